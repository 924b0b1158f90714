/*
 * Tests changing the password of the PostgreSQL login, both the dialog itself and what the server
 * and the stored settings hold afterwards. The first test works over a plain SQLite file: every
 * refusal there comes from the dialog's own checks, before a server could be asked. The fixture
 * then creates a throwaway database and role, connects the program as that role, and lets the
 * tests type into the real dialog. Their outcome is judged from outside by signing in with
 * separate connections, and from inside by the global login variables, the open connection,
 * key.dat and the log. The globals outlive a test, so each one has to put them back.
 */
#include "TestSupport.h"

#include "core/Connect.h"
#include "core/DatabaseLogin.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/Schema.h"
#include "core/Security.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/DatabaseSwitch.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmDBPass.h"
#include "shell/frmMain.h"
#include "platform/shell/Shell.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

namespace {

template <class T>
T* child(QDialog* d, const char* name)
{
    // A widget that is missing or of another class is recorded as a failure under its name. The
    // null is still returned, because the ASSERT macros cannot be used in a function that returns
    // a value.
    T* w = d->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Key by key; letters beyond ASCII arrive as the text of a key without a code, as an
// input method delivers them.
void typeText(QWidget* box, const QString& text)
{
    for (const QChar c : text) {
        // The border is the end of ASCII: 'a' (0x61) is sent as a plain key click, while 'ä'
        // (0xE4) or a full-width 'p' (0xFF50) travels as the text of the event.
        if (c.unicode() < 0x80)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Fills the three boxes by their object names. Whatever a box holds is selected and deleted first,
// so the result does not depend on earlier typing.
void typePasswords(QDialog* d, const QString& old, const QString& new1, const QString& new2)
{
    for (const auto& [name, text] :
         {std::pair{"OldPass", old}, std::pair{"NewPass1", new1}, std::pair{"NewPass2", new2}}) {
        auto* box = child<QLineEdit>(d, name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        typeText(box, text);
        // Comparing the box with the text catches a length limit or an input filter that drops
        // characters; without it a later "wrong password" would be hard to explain.
        EXPECT_EQ(box->text(), text);
    }
}

// A file that cannot be opened reads as empty, so a log that was not written counts as one that
// does not hold the password.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---------------------------------------------------------------- the checks before any change

TEST(DatabasePassword, ChecksKeepTheDialogOpenAndTheConnection)
{
    tbtest::ProgramFolder folder;
    DiscardDBConnection();
    DBConnection().open(ado::ConnectionSettings::sqliteFile(folder.file(QStringLiteral("database/p.db")), true));
    // The address is kept to show after each case that the refused attempt left the same
    // connection object in use instead of dropping it and opening another.
    ado::Connection* connection = &DBConnection();
    DBPassword = QStringLiteral("Secret-1");

    struct Case {
        const char* what;
        QString old, new1, new2;
        QString message;
        // Title and style have defaults, so a case may stop after its message; the last one alone
        // overrides both.
        QString title = QStringLiteral("Security");
        int style = dlg::OkOnly | dlg::Critical;
    };
    const QString noPassword = QStringLiteral(
        "A PostgreSQL login cannot be left without a password. Type a new password.");
    // Together the cases fix the order of the checks. The fourth is wrong on two counts, a wrong
    // old password and an empty new one, and must report "Invalid Password!", so the old password
    // is judged before emptiness is. The third differs from the valid password in the case of one
    // letter, "secret-1" against "Secret-1", and is refused all the same.
    const QList<Case> cases = {
        {"confirmation differs", QStringLiteral("Secret-1"), QStringLiteral("abc"), QStringLiteral("abd"),
         QStringLiteral("New Password doesn't match Confirm Password!")},
        {"confirmation differs in letter case only", QStringLiteral("Secret-1"), QStringLiteral("abc"),
         QStringLiteral("ABC"), QStringLiteral("New Password doesn't match Confirm Password!")},
        {"old password in other letters", QStringLiteral("secret-1"), QStringLiteral("abc"), QStringLiteral("abc"),
         QStringLiteral("Invalid Password!")},
        {"old password wrong while removing", QStringLiteral("nope"), QString(), QString(),
         QStringLiteral("Invalid Password!")},
        // The login could never sign in again.
        {"new password left empty", QStringLiteral("Secret-1"), QString(), QString(), noPassword,
         QStringLiteral("Database Password"), dlg::OkOnly | dlg::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh responder for each case lets the message count below start from zero.
        dlg::Responder r;
        bool stayed = false;
        // The handler has to be in place before ShowDBPass, since it works on the dialog while
        // that call is still waiting for it to close.
        r.onModal(QStringLiteral("frmDBPass"), [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Database Password"));
            EXPECT_EQ(child<QLineEdit>(d, "OldPass")->echoMode(), QLineEdit::Password);
            for (const char* box : {"OldPass", "NewPass1", "NewPass2"})
                EXPECT_EQ(TypedLimit(child<QLineEdit>(d, box)), 1024) << box;
            EXPECT_EQ(child<QLabel>(d, "Label3")->buddy(), child<QLineEdit>(d, "NewPass1"));
            // The note says what the dialog does: no way to remove the password is offered.
            const QString note = child<QLabel>(d, "Label1")->text();
            EXPECT_TRUE(note.contains(QStringLiteral("changes the password of the PostgreSQL login")))
                << qPrintable(note);
            EXPECT_FALSE(note.contains(QStringLiteral("remove"))) << qPrintable(note);
            typePasswords(d, c.old, c.new1, c.new2);
            QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
            // Visibility must be read between the two clicks: after Cancel the dialog is gone
            // whether or not OK had closed it.
            stayed = d->isVisible();
            // What was typed is kept for correction.
            EXPECT_EQ(child<QLineEdit>(d, "NewPass2")->text(), c.new2);
            QTest::mouseClick(child<QPushButton>(d, "CancelBtn"), Qt::LeftButton);
        });
        ShowDBPass();
        EXPECT_TRUE(stayed);
        // An ASSERT, because the lines below index the first message.
        ASSERT_EQ(r.messages().size(), 1);
        EXPECT_EQ(r.messages()[0].text, c.message);
        EXPECT_EQ(r.messages()[0].title, c.title);
        EXPECT_EQ(r.messages()[0].style, c.style);
        EXPECT_EQ(&DBConnection(), connection);
        EXPECT_TRUE(DBConnectionOpen());
        EXPECT_EQ(DBPassword, QStringLiteral("Secret-1"));
    }
    // The connection and the password are process-wide, so they are cleared for the tests that
    // follow.
    DiscardDBConnection();
    DBPassword.clear();
}

// The expected form is SCRAM-SHA-256$4096:salt$storedKey:serverKey. Neither '$' nor ':' occurs in
// the Base64 alphabet, so splitting on them cannot cut through a salt or a key.
TEST(DatabasePassword, VerifierHasTheServersFormAndAFreshSalt)
{
    const QString a = ScramSha256Verifier(QStringLiteral("Secret-1"));
    const QString b = ScramSha256Verifier(QStringLiteral("Secret-1"));
    const QStringList parts = a.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("SCRAM-SHA-256"));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("4096:")));
    // Position 5 is just past "4096:"; what remains is the Base64 text of a 16-byte salt.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].mid(5).toLatin1()).size(), 16);
    const QStringList keys = parts[2].split(QLatin1Char(':'));
    ASSERT_EQ(keys.size(), 2);
    // Both keys are SHA-256 results, hence 32 bytes once decoded.
    EXPECT_EQ(QByteArray::fromBase64(keys[0].toLatin1()).size(), 32);
    EXPECT_EQ(QByteArray::fromBase64(keys[1].toLatin1()).size(), 32);
    // The password is the same in both calls, so the salt has to be what makes the two results
    // differ.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("Secret")));
}

// ---------------------------------------------------------------- against the server

// A login of its own on a fresh database, so the server's own password is never touched.
class DatabasePasswordServer : public ::testing::Test {
protected:
    // Creates database, schema, role and grants as the administrator, then points the program's
    // globals at them and connects as the role. m_ready is set as the very last step, so a test
    // that finds it true has the whole setup behind it.
    void SetUp() override
    {
        m_folder = std::make_unique<tbtest::ProgramFolder>();
        m_server = tbtest::testPgServer();
        if (!m_server.valid || !tbtest::makeEmptyDatabase(ado::Engine::Postgres, m_folder->path(), m_settings)) {
            // Under CI a missing server is a failure, so these tests cannot drop out unnoticed; on
            // a developer's machine they are skipped.
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "TB_TEST_PG names no reachable PostgreSQL server";
            GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";
        }
        // Roles belong to the whole PostgreSQL server and not to one database, so process id and
        // random number keep parallel runs apart, as in tb_pw_4711_90210. Small letters, digits
        // and underscores also let the name stand unquoted in the SQL below.
        m_role = QStringLiteral("tb_pw_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate());
        {
            ado::Connection admin;
            admin.open(m_settings);
            CreateSchema(admin, SchemaScript().isEmpty() ? schemaFromSource() : SchemaScript());
            admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_role, kOld));
            // GRANT ON ALL TABLES reaches just the tables that exist at that moment, so the schema
            // has to be created first. The same holds for the sequences.
            admin.execute(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO ") + m_role);
            admin.execute(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO ") + m_role);
        }
        // For type 2, PostgreSQL, DBQName carries host and port, such as localhost:5432, and
        // DBQFileName the database.
        DBQType = 2;
        DBQUseODBC = false;
        DBQName = m_settings.host + QLatin1Char(':') + QString::number(m_settings.port);
        DBQFileName = m_settings.database;
        DBUserID = m_role;
        DBPassword = kOld;
        DiscardDBConnection();
        ASSERT_TRUE(ConnectDatabase(false));
        DBConnected = true;
        // Makes sure the program is signed in as the new role. The change is sent as ALTER ROLE
        // CURRENT_USER, so under the administrator's login it would alter the wrong account.
        ASSERT_EQ(DBConnection().settings().user, m_role);

        shell::setScreenWidth(1280);
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        RegisterDatabaseTools();
        m_ready = true;
    }

    // Also runs when SetUp gave up half way, which is why database and role are dropped only if
    // their names were set.
    void TearDown() override
    {
        // Comes first because an injector may hold references to locals of the finished test body;
        // a statement run by the cleanup would otherwise write into a destroyed list.
        ado::Connection::setFaultInjector(nullptr);
        delete MainWindow();
        UnregisterTool(QStringLiteral("ID_SwitchDatabase"));
        UnregisterTool(QStringLiteral("ID_DBSecurity"));
        UnregisterScreen(QStringLiteral("frmDBProps"));
        UnloadScreens();
        // Widgets released with deleteLater go when their DeferredDelete events are delivered, and
        // no event loop runs here to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::setScreenWidth(0);
        CurrentSecurityRights.clear();
        // PostgreSQL refuses to drop a database that still has sessions, so the program's
        // connection goes before dropDatabase.
        DiscardDBConnection();
        DBConnected = false;
        DBUserID.clear();
        DBPassword.clear();
        if (!m_settings.database.isEmpty())
            tbtest::dropDatabase(m_settings);
        // The role goes after the database: PostgreSQL will not drop a role that still holds
        // privileges, and those vanish with the tables. As the test database no longer exists, the
        // connection is made to "postgres". Errors are swallowed so that a failed cleanup does not
        // fail the test.
        if (!m_role.isEmpty()) {
            try {
                ado::Connection admin;
                ado::ConnectionSettings s = m_settings;
                s.database = QStringLiteral("postgres");
                admin.open(s);
                admin.execute(QStringLiteral("DROP ROLE IF EXISTS ") + m_role);
            } catch (...) {
            }
        }
        m_folder.reset();
    }

    // Stands in when SchemaScript() is empty; it returns an empty string if the file cannot be
    // opened.
    static QString schemaFromSource()
    {
        QFile f(QStringLiteral(TB_SOURCE_DIR "/data/schema/schema.sql"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Tries the role and password on a connection of its own, leaving the program's untouched. Any
    // DbError counts as "no", so the tests pair each refusal with a password that does get in,
    // which shows the server was answering.
    bool canLogin(const QString& password) const
    {
        ado::ConnectionSettings s = m_settings;
        s.user = m_role;
        s.password = password;
        try {
            ado::Connection c;
            c.open(s);
            return true;
        } catch (const ado::DbError&) {
            return false;
        }
    }

    frmMain* openMain()
    {
        ShowMainWindow();
        return MainWindow();
    }

    // Changes the password through the dialog, as the user would; returns what was shown.
    QList<dlg::Asked> changeThroughDialog(frmMain* main, const QString& old, const QString& next)
    {
        dlg::Responder r;
        r.onModal(QStringLiteral("frmDBPass"), [&](QDialog* d) {
            typePasswords(d, old, next, next);
            QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
            // A successful change closes the dialog by itself. After a refusal it is still open,
            // and without Cancel the trigger() below would not return.
            if (d->isVisible())
                QTest::mouseClick(child<QPushButton>(d, "CancelBtn"), Qt::LeftButton);
        });
        main->Tool(QStringLiteral("ID_DBSecurity"))->trigger();
        return r.messages();
    }

    static QStringList texts(const QList<dlg::Asked>& asked)
    {
        QStringList out;
        for (const dlg::Asked& a : asked)
            out << a.text;
        return out;
    }

    // The capital letter matters, since one test types this in small letters and expects a
    // refusal. It is also placed between quotes in CREATE ROLE as it stands, so it must not
    // contain a quote.
    const QString kOld = QStringLiteral("Old-pass1");
    std::unique_ptr<tbtest::ProgramFolder> m_folder;
    tbtest::PgServer m_server;
    ado::ConnectionSettings m_settings;
    QString m_role;
    bool m_ready = false;
};

TEST_F(DatabasePasswordServer, RightChangeLetsOnlyTheNewPasswordIn)
{
    ASSERT_TRUE(m_ready);
    // The quote would end an SQL literal and the semicolon would separate connection settings, so
    // a password pasted unescaped into either would show up here.
    const QString fresh = QStringLiteral("N3w-pass;'x");
    QStringList statements;
    // Returning false lets every statement through; the injector serves purely as a listener.
    ado::Connection::setFaultInjector([&](const QString& sql) {
        statements << sql;
        return false;
    });
    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->Tool(QStringLiteral("ID_DBSecurity"))->isVisible());
    ASSERT_TRUE(main->Tool(QStringLiteral("ID_DBSecurity"))->isEnabled());
    const QString caption = main->windowTitle();

    // The old password in other letters first.
    QList<dlg::Asked> shown = changeThroughDialog(main, kOld.toLower(), fresh);
    ASSERT_EQ(texts(shown), QStringList{QStringLiteral("Invalid Password!")});
    EXPECT_EQ(shown[0].title, QStringLiteral("Security"));
    EXPECT_TRUE(canLogin(kOld));

    shown = changeThroughDialog(main, kOld, fresh);
    ASSERT_EQ(texts(shown), QStringList{QStringLiteral("Password Changed!")});
    EXPECT_EQ(shown[0].title, QStringLiteral("Password"));
    EXPECT_EQ(shown[0].style, dlg::OkOnly | dlg::Information);

    // The global, the open connection's settings and the server must all agree on the new
    // password, or the next reconnect would fail.
    EXPECT_EQ(DBPassword, fresh);
    EXPECT_TRUE(DBConnectionOpen());
    EXPECT_EQ(DBConnection().settings().password, fresh);
    EXPECT_TRUE(canLogin(fresh));
    EXPECT_FALSE(canLogin(kOld));
    EXPECT_EQ(MainWindow(), main);
    EXPECT_EQ(main->windowTitle(), caption);

    // Stored for the next start, enciphered.
    const QString keys = AppFile(QStringLiteral("key.dat"));
    EXPECT_EQ(ReadSecureSetting(keys, m_settings.database), EncodeStoredLogin(m_role, fresh));
    EXPECT_FALSE(readBytes(keys).contains(fresh.toUtf8()));

    // Only the verifier went to the server; the password is in no statement and no log.
    const QStringList changes = statements.filter(QStringLiteral("ALTER ROLE"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].startsWith(QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD 'SCRAM-SHA-256$4096:")));
    // Searching for the start of the password, without its quote, also finds an escaped form such
    // as N3w-pass;''x.
    for (const QString& sql : statements)
        EXPECT_FALSE(sql.contains(QStringLiteral("N3w-pass"))) << sql.toStdString();
    EXPECT_FALSE(readBytes(AppFile(QStringLiteral("log.txt"))).contains("N3w-pass"));
}

TEST_F(DatabasePasswordServer, LongPasswordsWithAnyCharacterAreTakenWhole)
{
    ASSERT_TRUE(m_ready);
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    // Twenty rounds of a ten-character pattern, well inside the limit of 1024. It mixes in a
    // quote, a blank, braces, ';' and '@', the signs most likely to upset a connection string or
    // the splitting of a stored login.
    QString longOne;
    for (int i = 0; i < 200; ++i)
        longOne += QLatin1Char("aZ9;@%{} '"[i % 10]);
    ASSERT_EQ(texts(changeThroughDialog(main, kOld, longOne)), QStringList{QStringLiteral("Password Changed!")});
    EXPECT_TRUE(canLogin(longOne));
    // The first 14 characters must not get in, which shows that the password was not cut short on
    // its way to the server.
    EXPECT_FALSE(canLogin(longOne.left(14)));
    // The stored login comes back whole for the next start.
    QString user;
    QString password;
    ASSERT_TRUE(
        DecodeStoredLogin(ReadSecureSetting(AppFile(QStringLiteral("key.dat")), m_settings.database), user, password));
    EXPECT_EQ(user, m_role);
    EXPECT_EQ(password, longOne);
    // And an empty one is refused before the server is asked.
    EXPECT_EQ(ChangeDatabaseLoginPassword(DBConnection().settings(), QString()), LoginPasswordChange::Refused);
    EXPECT_TRUE(canLogin(longOne));
}

TEST_F(DatabasePasswordServer, FailedChangeKeepsTheOldPasswordAndReconnects)
{
    ASSERT_TRUE(m_ready);
    // Just the statement that changes the password fails; connecting and the queries around it go
    // through, so the program is able to reconnect.
    ado::Connection::setFaultInjector([](const QString& sql) { return sql.startsWith(QLatin1String("ALTER ROLE")); });
    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    bool stayed = false;
    r.onModal(QStringLiteral("frmDBPass"), [&](QDialog* d) {
        typePasswords(d, kOld, QStringLiteral("N3w-pass"), QStringLiteral("N3w-pass"));
        QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
        stayed = d->isVisible();
        QTest::mouseClick(child<QPushButton>(d, "CancelBtn"), Qt::LeftButton);
    });
    main->Tool(QStringLiteral("ID_DBSecurity"))->trigger();

    ASSERT_EQ(r.messageTexts(), QStringList{QStringLiteral("The password could not be changed.")});
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Password"));
    EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Critical);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(DBPassword, kOld);
    EXPECT_TRUE(DBConnectionOpen());
    // Asking the server proves the connection works and belongs to the role, which the open flag
    // alone would not.
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT current_user")).toString(), m_role);
    EXPECT_TRUE(canLogin(kOld));
    EXPECT_FALSE(canLogin(QStringLiteral("N3w-pass")));
    EXPECT_EQ(MainWindow(), main);
    EXPECT_FALSE(readBytes(AppFile(QStringLiteral("log.txt"))).contains("N3w-pass"));
}

TEST_F(DatabasePasswordServer, PasswordsBeyondAsciiAreHashedAsTheServerPreparesThem)
{
    ASSERT_TRUE(m_ready);
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    struct Case {
        const char* what;
        QString password;
        QString sameForTheServer; // what libpq prepares alike, so it signs in too
    };
    // PostgreSQL clients normalise a password before hashing it: 'a' followed by U+0308 becomes
    // 'ä', U+FF50 becomes 'p', a soft hyphen disappears and a no-break space becomes a blank. A
    // verifier made from the raw text would lock out both spellings.
    const QList<Case> cases = {
        {"accents, decomposed", QStringLiteral("pa\u0308sswo\u0308rd"), QStringLiteral("p\u00e4ssw\u00f6rd")},
        {"full-width letters", QStringLiteral("\uff50\uff41\uff53\uff53"), QStringLiteral("pass")},
        {"a soft hyphen and a no-break space", QStringLiteral("pa\u00adss\u00a0word"), QStringLiteral("pass word")},
    };
    // The cases form a chain: each change types the password set by the one before, hence the
    // ASSERT on its message.
    QString current = kOld;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(texts(changeThroughDialog(main, current, c.password)),
                  QStringList{QStringLiteral("Password Changed!")});
        EXPECT_TRUE(canLogin(c.password));
        EXPECT_TRUE(canLogin(c.sameForTheServer));
        EXPECT_FALSE(canLogin(current));
        current = c.password;
    }
}

TEST_F(DatabasePasswordServer, LoginThatCannotConnectStartsOver)
{
    ASSERT_TRUE(m_ready);
    dlg::Responder r;
    // A QPointer turns null when the window is destroyed, which is what the end of the test looks
    // for.
    QPointer<frmMain> main = openMain();
    ASSERT_FALSE(main.isNull());
    {
        ado::Connection admin;
        admin.open(m_settings);
        // NOLOGIN bars new sign-ins but leaves running sessions alone. The program's connection
        // therefore still works until the password change has to open another one.
        admin.execute(QStringLiteral("ALTER ROLE ") + m_role + QStringLiteral(" NOLOGIN"));
    }
    // Cancel is not clicked here, since this failure is expected to close the dialog.
    r.onModal(QStringLiteral("frmDBPass"), [&](QDialog* d) {
        typePasswords(d, kOld, QStringLiteral("N3w-pass"), QStringLiteral("N3w-pass"));
        QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
    });
    main->Tool(QStringLiteral("ID_DBSecurity"))->trigger();
    // Delivers the pending deletions, so that the window is really gone before the QPointer is
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Start-up may add messages of its own after the first, so the count is left open.
    ASSERT_FALSE(r.messages().isEmpty());
    EXPECT_EQ(r.messages()[0].text,
              QStringLiteral("Unable to open the database for exclusive access, may already be in use elsewhere."));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Password"));
    EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Exclamation);
    // Nothing could be reopened: the main window closed and start-up ran again.
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(DBPassword, kOld);
    for (const QString& text : r.messageTexts())
        EXPECT_FALSE(text.contains(QStringLiteral("N3w-pass")));
}

} // namespace
