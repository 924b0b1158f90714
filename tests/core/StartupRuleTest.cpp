#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/Schema.h"
#include "core/Seams.h"
#include "platform/OdbcSandbox.h"
#include "platform/dialogs/Dialogs.h"
#include "program/ProgramScreens.h"

#include <QDialog>
#include <QFile>

namespace {

enum class Kind { NoSettings, DirectFile, MissingFile, DataSource, SourceWithoutFile, DirectServer, RefusedLogin };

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
    if (!pg.valid && qEnvironmentVariableIsSet("CI"))
        FAIL() << "TB_TEST_PG names no reachable PostgreSQL server";
    const struct {
        const char* name;
        Kind kind;
        bool connected;
        const char* message; // start of the one message shown, or none
    } cases[] = {
        {"no settings file", Kind::NoSettings, false, nullptr},
        {"direct file", Kind::DirectFile, true, nullptr},
        {"missing file", Kind::MissingFile, false, "Tolvenbrook couldn't connect to an datasource.\n"},
        {"data source", Kind::DataSource, true, nullptr},
        {"data source without a file", Kind::SourceWithoutFile, false, nullptr},
        {"direct PostgreSQL", Kind::DirectServer, true, nullptr},
        {"refused login", Kind::RefusedLogin, false, "PostgreSQL requires password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool server = c.kind == Kind::DirectServer || c.kind == Kind::RefusedLogin;
        if (server && !pg.valid)
            continue;
        tbtest::ProgramFolder folder;
        tbtest::OdbcSandbox sandbox;
        DiscardDBConnection();
        DBConnected = false;
        DBUserID.clear();
        DBPassword.clear();
        const QString db = folder.file(QStringLiteral("database/main.db"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        ado::ConnectionSettings pgDb;
        QByteArray settings;
        QString named = db;
        switch (c.kind) {
        case Kind::NoSettings: named.clear(); break;
        case Kind::DirectFile: settings = ini(QString(), db, false, 1); break;
        case Kind::MissingFile:
            settings = ini(QString(), folder.file(QStringLiteral("database/gone.db")), false, 1);
            // As designed, a file not found is looked for once more in the program folder.
            named = folder.path() + QLatin1Char('/') + folder.file(QStringLiteral("database/gone.db"));
            break;
        case Kind::DataSource:
        case Kind::SourceWithoutFile:
            sandbox.writeOdbcIni(
                QStringLiteral(
                    "[ODBC Data Sources]\nStart Source=SQLite3\n\n[Start Source]\nDriver=SQLite3\nDatabase=%1\n")
                    .arg(db));
            named = c.kind == Kind::DataSource ? db : QString();
            settings = ini(QStringLiteral("Start Source"), named, true, 1);
            break;
        case Kind::DirectServer:
        case Kind::RefusedLogin: {
            ASSERT_TRUE(tbtest::makeEmptyDatabase(ado::Engine::Postgres, folder.path(), pgDb));
            {
                ado::Connection admin;
                admin.open(pgDb);
                CreateSchema(admin, tbtest::schemaScript());
            }
            named = pgDb.database;
            settings = ini(pgDb.host + QLatin1Char(':') + QString::number(pgDb.port), named, false, 2);
            DBUserID = pgDb.user;
            DBPassword = c.kind == Kind::DirectServer ? pgDb.password : QStringLiteral("wrong");
            break;
        }
        }
        if (!settings.isEmpty()) {
            QFile f(folder.file(QStringLiteral("prog.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        int splashes = 0;
        seams::ShowSplash = [&](bool) { ++splashes; };
        seams::CheckLogin = [](const QString&, const QString&) { return true; };
        dlg::Responder r;
        r.onModal(QStringLiteral("frmDBLogon"), [](QDialog* d) { d->reject(); });

        Main();
        EXPECT_EQ(DBConnected, c.connected);
        EXPECT_EQ(DBConnectionOpen(), c.connected);
        EXPECT_EQ(splashes, 1);
        if (c.message) {
            ASSERT_FALSE(r.messages().isEmpty());
            EXPECT_TRUE(r.messages()[0].text.startsWith(QString::fromUtf8(c.message)))
                << r.messages()[0].text.toStdString();
        } else {
            EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        }
        ShutdownProgram();
        // A database that could not be reached stays named for the next start.
        QFile f(folder.file(QStringLiteral("prog.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(("[DBQFilename]=" + named + "\r\n").toUtf8()));
        DBConnected = false;
        DiscardDBConnection();
        tbtest::dropDatabase(pgDb);
    }
    DBUserID.clear();
    DBPassword.clear();
    RegisterProgramScreens();
}

} // namespace
