/*
 * Runs the whole program start once for each kind of prog.ini and compares the outcome with a
 * table. Each round builds a fresh program folder with its database, data source or PostgreSQL
 * database, writes prog.ini, and replaces splash, login check and dialogs by scripted ones before
 * calling Main. It then checks the connection, the message shown and, where a set-up was on offer,
 * the tables in the database. ShutdownProgram follows, and prog.ini is read back. Connection and
 * login live in globals, so they are reset before and after each round.
 */
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/Schema.h"
#include "core/Seams.h"
#include "platform/OdbcSandbox.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"
#include "program/ProgramScreens.h"

#include <QDialog>
#include <QDir>
#include <QFile>

namespace {

// Selects what a round prepares, while the table of cases holds what is expected of it. The two
// empty kinds occur twice there, once for each answer to the offer to set the database up.
enum class Kind {
    NoSettings,
    DirectFile,
    MissingFile,
    DataSource,
    SourceWithoutFile,
    DirectServer,
    RefusedLogin,
    EmptyFile,
    ForeignFile,
    EmptyServer,
    ForeignServer
};

// Builds the text of prog.ini. In these tests type 1 goes with SQLite and 2 with PostgreSQL, and
// name holds the ODBC data source or, for a direct server, host and port.
QByteArray ini(const QString& name, const QString& file, bool odbc, int type)
{
    return QStringLiteral("[DBQName]=%1\r\n[DBQFilename]=%2\r\n[DBQUseODBC]=%3\r\n[DBQType]=%4\r\n")
        .arg(name, file, odbc ? QStringLiteral("True") : QStringLiteral("False"))
        .arg(type)
        .toUtf8();
}

// The start-up connection rule in all its cases: what is tried, what the user is told, and
// that prog.ini still names the database after the program closes.
TEST(StartupRule, EachKindOfSettingsConnectsOrSaysWhy)
{
    const tbtest::PgServer pg = tbtest::testPgServer();
    // On a developer's machine the server cases are skipped when there is no PostgreSQL; under CI
    // that would hide lost coverage, so it fails the test instead.
    if (!pg.valid && qEnvironmentVariableIsSet("CI"))
        FAIL() << "TB_TEST_PG names no reachable PostgreSQL server";
    const struct {
        const char* name;
        Kind kind;
        bool connected;
        const char* message; // start of the one message shown, or none
        // With -1 no answer is prepared, as for the messages that only inform, such as the one
        // about another program's database.
        int answer = -1;     // to that message, where it asks
    } cases[] = {
        {"no settings file", Kind::NoSettings, false, nullptr},
        {"direct file", Kind::DirectFile, true, nullptr},
        {"missing file", Kind::MissingFile, false, "Tolvenbrook couldn't connect to an datasource.\n"},
        {"data source", Kind::DataSource, true, nullptr},
        {"data source without a file", Kind::SourceWithoutFile, false, nullptr},
        {"direct PostgreSQL", Kind::DirectServer, true, nullptr},
        {"refused login", Kind::RefusedLogin, false, "PostgreSQL requires password"},
        {"empty file, set up", Kind::EmptyFile, true, "The database '", dlg::Yes},
        {"empty file, left", Kind::EmptyFile, false, "The database '", dlg::No},
        {"another program's file", Kind::ForeignFile, false, "The database '"},
        {"empty PostgreSQL database, set up", Kind::EmptyServer, true, "The database '", dlg::Yes},
        {"empty PostgreSQL database, left", Kind::EmptyServer, false, "The database '", dlg::No},
        {"another program's PostgreSQL database", Kind::ForeignServer, false, "The database '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool server = c.kind == Kind::DirectServer || c.kind == Kind::RefusedLogin || c.kind == Kind::EmptyServer
                            || c.kind == Kind::ForeignServer;
        if (server && !pg.valid)
            continue;
        tbtest::ProgramFolder folder;
        tbtest::OdbcSandbox sandbox;
        // What an earlier round or test left in the globals would count as a connection or a login
        // of this one.
        DiscardDBConnection();
        DBConnected = false;
        DBUserID.clear();
        DBPassword.clear();
        QDir().mkpath(folder.file(QStringLiteral("system")));
        QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/schema.sql"),
                    folder.file(QStringLiteral("system/schema.sql")));
        const QString db = folder.file(QStringLiteral("database/main.db"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
        // QFile::copy takes over the permissions of its source, so the copy is made writable in
        // case the template is read-only.
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        // Filled in by the server cases only; the others pass it on to dropDatabase as it is here.
        ado::ConnectionSettings pgDb;
        QByteArray settings;
        // The file or database prog.ini must name after shutdown. Each kind below adjusts it
        // together with the settings it writes, and the last check of the round relies on the two
        // agreeing.
        QString named = db;
        switch (c.kind) {
        // The settings stay empty too, so no prog.ini is written, and shutdown is expected to
        // write one with an empty file name.
        case Kind::NoSettings: named.clear(); break;
        case Kind::DirectFile: settings = ini(QString(), db, false, 1); break;
        case Kind::MissingFile:
            // A full path is never looked for in the program folder, nor saved with it prefixed.
            named = folder.file(QStringLiteral("database/gone.db"));
            settings = ini(QString(), named, false, 1);
            break;
        case Kind::EmptyFile:
        case Kind::ForeignFile: {
            named = folder.file(QStringLiteral("database/other.db"));
            // An empty file, as an empty shipped template leaves it, or another program's.
            QFile empty(named);
            // Opening for writing creates a file of zero bytes, which SQLite accepts as a database
            // without tables.
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            empty.close();
            if (c.kind == Kind::ForeignFile) {
                ado::Connection other;
                other.open(ado::ConnectionSettings::sqliteFile(named));
                other.execute(QStringLiteral("CREATE TABLE Invoices (Number INTEGER)"));
            }
            settings = ini(QString(), named, false, 1);
            break;
        }
        case Kind::DataSource:
        case Kind::SourceWithoutFile:
            // The data source names the database in both cases; they differ only in whether
            // prog.ini does. Without the file name there the program stays unconnected, and does
            // so without a message.
            sandbox.writeOdbcIni(
                QStringLiteral(
                    "[ODBC Data Sources]\nStart Source=SQLite3\n\n[Start Source]\nDriver=SQLite3\nDatabase=%1\n")
                    .arg(db));
            named = c.kind == Kind::DataSource ? db : QString();
            settings = ini(QStringLiteral("Start Source"), named, true, 1);
            break;
        case Kind::DirectServer:
        case Kind::RefusedLogin:
        case Kind::EmptyServer:
        case Kind::ForeignServer: {
            ASSERT_TRUE(tbtest::makeEmptyDatabase(ado::Engine::Postgres, folder.path(), pgDb));
            {
                ado::Connection admin;
                admin.open(pgDb);
                // The foreign database gets one table of its own, the empty one nothing, and the
                // other two the full schema, so that a refused login fails for its password alone.
                if (c.kind == Kind::ForeignServer)
                    admin.execute(QStringLiteral("CREATE TABLE Invoices (Number INTEGER)"));
                else if (c.kind != Kind::EmptyServer)
                    CreateSchema(admin, tbtest::schemaScript());
            }
            named = pgDb.database;
            // For instance "localhost:5432". The login is not part of prog.ini here and is handed
            // over in the globals.
            settings = ini(pgDb.host + QLatin1Char(':') + QString::number(pgDb.port), named, false, 2);
            DBUserID = pgDb.user;
            DBPassword = c.kind == Kind::RefusedLogin ? QStringLiteral("wrong") : pgDb.password;
            break;
        }
        }
        if (!settings.isEmpty()) {
            QFile f(folder.file(QStringLiteral("prog.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        int splashes = 0;
        // The lambda refers to a local of this round, so it is good only until the round ends;
        // Main and ShutdownProgram both run within it.
        seams::ShowSplash = [&](bool) { ++splashes; };
        seams::CheckLogin = [](const QString&, const QString&) { return true; };
        dlg::Responder r;
        // Should the logon dialog open, it is cancelled, so a refused login ends without a
        // connection instead of waiting for input.
        r.onModal(QStringLiteral("frmDBLogon"), [](QDialog* d) { d->reject(); });
        if (c.answer >= 0)
            r.answerMessage(c.answer);

        Main();
        EXPECT_EQ(DBConnected, c.connected);
        // The flag and the real state of the connection are kept apart, so both are checked.
        EXPECT_EQ(DBConnectionOpen(), c.connected);
        // The splash appears exactly once, whether or not a connection was made.
        EXPECT_EQ(splashes, 1);
        if (c.message) {
            ASSERT_FALSE(r.messages().isEmpty());
            // Only the start is compared, since a text such as "The database '" goes on with a
            // name that changes from run to run.
            EXPECT_TRUE(r.messages()[0].text.startsWith(QString::fromUtf8(c.message)))
                << r.messages()[0].text.toStdString();
        } else {
            EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        }
        if (c.kind == Kind::EmptyFile || c.kind == Kind::ForeignFile || c.kind == Kind::EmptyServer
            || c.kind == Kind::ForeignServer) {
            // Set up whole, or left exactly as it was: no version table in a refused one.
            ado::Connection look;
            ado::ConnectionSettings s = server ? pgDb : ado::ConnectionSettings::sqliteFile(named);
            look.open(s);
            EXPECT_EQ(ado::tableExists(look, QStringLiteral("Contacts")), c.connected);
            EXPECT_EQ(ado::tableExists(look, QStringLiteral("Version")), c.connected);
            // An empty database has no tables and the foreign one has just Invoices, so more than
            // one proves that the schema was created.
            EXPECT_EQ(ado::userTableCount(look) > 1, c.connected);
        }
        ShutdownProgram();
        // A database that could not be reached stays named for the next start.
        QFile f(folder.file(QStringLiteral("prog.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(("[DBQFilename]=" + named + "\r\n").toUtf8()));
        DBConnected = false;
        // The program's connection goes before the database does: PostgreSQL by default refuses to
        // drop a database that is still in use.
        DiscardDBConnection();
        tbtest::dropDatabase(pgDb);
    }
    DBUserID.clear();
    DBPassword.clear();
    RegisterProgramScreens();
}

} // namespace
