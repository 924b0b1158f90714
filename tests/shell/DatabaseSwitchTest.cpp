/*
 * Tests switching the running program to another database through the selection dialog. Each test
 * opens the main window, queues up what the user will do in the dialog, triggers the switch tool,
 * and then checks messages, caption, status panels, enabled tools and the connection. Databases
 * carry different names in their System table, and the fake list windows note that name when
 * refreshed, so a record tells which database was connected at that moment. Covered are no change,
 * success, failure with and without going back, a foreign database, an unknown user, a change of
 * engine and an ODBC data source. The connection, the login and the current user are globals
 * shared by all of this, and the fixture resets them.
 */
#include "TestSupport.h"
#include "program/ProgramScreens.h"
#include "platform/OdbcSandbox.h"

#include "core/GlobalCode.h"
#include "core/Schema.h"
#include "core/Seams.h"
#include "core/Security.h"
#include "core/System.h"
#include "platform/controls/Controls.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/DatabaseSwitch.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "platform/shell/Shell.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <set>

namespace {

// One character per right; '9' in all 256 places grants everything. Position 10 governs the
// calendar, as SetUp shows by lowering it.
const QString kEveryRight(256, QLatin1Char('9'));

// What each list window saw of the database when it was refreshed, in order.
QStringList g_refreshed;

// The name is read from the connected database and not from a cached value, so an entry such as
// "Courses:Second College" proves the refresh came after the new connection was in place.
void recordRefresh(const char* screen)
{
    const QVariant name = DBConnection().scalar(QStringLiteral("SELECT SystemValue FROM System WHERE Ref = ?"), {1});
    g_refreshed << QLatin1String(screen) + QLatin1Char(':') + name.toString();
}

} // namespace

namespace switchtest {

// Stand-ins for the list windows: two that refresh, one without a refresh.
class FakeCourseList : public QWidget {
    Q_OBJECT
public slots:
    // A slot here and Q_INVOKABLE in the other list: the two ways to make a method callable by
    // name through Qt's meta-object. The windows share no base class with a refresh, so the switch
    // has to find both that way.
    void Form_Refresh() { recordRefresh("Courses"); }
};

class FakeContactList : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE void Form_Refresh() { recordRefresh("Contacts"); }
};

// Has no Form_Refresh at all; the switch must pass it by without an error and leave it open.
class FakeOtherWindow : public QWidget {};

} // namespace switchtest

namespace {

using switchtest::FakeContactList;
using switchtest::FakeCourseList;
using switchtest::FakeOtherWindow;

using tbtest::schemaScript;

// Gives the form used both in DBQName and in the dialog's server box, for instance localhost:5432.
QString serverOf(const ado::ConnectionSettings& s)
{
    return s.host + QLatin1Char(':') + QString::number(s.port);
}

// A SQLite file gives "Tolvenbrook SQLite with Datasource [/tmp/a.db]"; the ODBC test appends its
// own ending.
QString captionFor(const ado::ConnectionSettings& s)
{
    return QStringLiteral("Tolvenbrook")
           + (s.engine == ado::Engine::Postgres ? QStringLiteral(" using PostgreSQL with Datasource [")
                                                : QStringLiteral(" SQLite with Datasource ["))
           + s.database + QLatin1Char(']');
}

// A set of names makes two snapshots comparable whatever order the tools come in.
std::set<QString> enabledTools(const frmMain* main)
{
    std::set<QString> out;
    for (QAction* a : main->Tools())
        if (a->isEnabled())
            out.insert(a->objectName());
    return out;
}

// Start-up creates the splash screen itself, so it has to be looked for among the top-level
// widgets. Null means that none is showing.
frmSplash* shownSplash()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<frmSplash*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

using DialogStep = std::function<void(QDialog*)>;

// Answers the database selection dialog with the steps in turn; Cancel once they are used up.
void answerSelections(dlg::Responder& r, QList<DialogStep>& steps)
{
    r.onModal(QStringLiteral("frmODBCLogon"), [&steps](QDialog* d) {
        // An unplanned further dialog is cancelled, so that a failing switch ends instead of
        // waiting for input.
        if (steps.isEmpty()) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
            return;
        }
        // The step leaves the list before it runs, so a dialog opened while it is still at work
        // gets the next one. The list is held by reference: it must live as long as the handler,
        // and tests can read from it whether all steps were used.
        steps.takeFirst()(d);
    });
}

void retype(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

DialogStep choose(const ado::ConnectionSettings& s)
{
    // The settings are captured by value because the step runs later, when the dialog opens, and
    // the argument may be gone by then.
    return [s](QDialog* d) {
        if (s.engine == ado::Engine::Postgres) {
            // Option 3 is a PostgreSQL server with its own boxes for server and database; option 2
            // below takes the path of a SQLite file.
            d->findChild<QRadioButton*>(QStringLiteral("Opt_3"))->click();
            retype(d->findChild<QLineEdit*>(QStringLiteral("txtServerName")), serverOf(s));
            retype(d->findChild<QLineEdit*>(QStringLiteral("txtServerCatalog")), s.database);
        } else {
            d->findChild<QRadioButton*>(QStringLiteral("Opt_2"))->click();
            retype(d->findChild<QLineEdit*>(QStringLiteral("txtDBAccessPath")), s.database);
        }
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    };
}

DialogStep keepCurrent()
{
    // Option 0 stays with the database in use; confirming it with OK must have the same effect as
    // Cancel.
    return [](QDialog* d) {
        d->findChild<QRadioButton*>(QStringLiteral("Opt_0"))->click();
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    };
}

DialogStep cancel()
{
    return
        [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton); };
}

class DatabaseSwitch : public tbtest::DbTest {
protected:
    // Builds on the base fixture's database, signs Ann in with one right withheld, and registers
    // two list windows that can be refreshed. If the base fixture could not supply a database,
    // nothing further is set up.
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        if (!m_ready)
            return;
        g_refreshed.clear();
        shell::setScreenWidth(1280);
        RegisterTool(QStringLiteral("ID_CourseManager"), [] { ShowChildScreen(SharedScreen<FakeCourseList>()); });
        RegisterTool(QStringLiteral("ID_ContactManager"), [] { ShowChildScreen(SharedScreen<FakeContactList>()); });
        RegisterDatabaseTools();

        // Ann may not use the calendar here.
        CurrentSecurityRights = kEveryRight;
        // Starts from full rights and lowers the one at position 10 from '9' to '8', which is
        // enough to disable the calendar tool. The later tests read from that tool whose rights
        // are in force.
        QString restricted = kEveryRight;
        restricted[10] = QLatin1Char('8');
        ASSERT_GT(Users_AddUser(QStringLiteral("Ann"), QStringLiteral("secret"), restricted), 0);
        SetSystemValue(1, QStringLiteral("First College"));
        CurrentUserName = QStringLiteral("Ann");
        CurrentUserPassword = QStringLiteral("secret");
        // Signing in comes last, after the user has been stored under full rights; from here on
        // Ann's own rights apply.
        ASSERT_EQ(CheckLogin(CurrentUserName, CurrentUserPassword), 1);
    }

    void TearDown() override
    {
        // The main window goes first, while its tools and the screens it shows are still
        // registered.
        delete MainWindow();
        for (const char* id : {"ID_CourseManager", "ID_ContactManager", "ID_SwitchDatabase", "ID_DBSecurity"})
            UnregisterTool(QLatin1String(id));
        UnregisterScreen(QStringLiteral("frmDBProps"));
        UnloadScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::setScreenWidth(0);
        RegisterProgramScreens(); // the program's own hooks again
        CurrentUserName.clear();
        CurrentUserPassword.clear();
        CurrentSecurityRights.clear();
        DBUserID.clear();
        DBPassword.clear();
        tbtest::DbTest::TearDown();
        // Dropped at the very end, because a test may finish while connected to one of these and
        // PostgreSQL refuses to drop a database in use.
        for (const ado::ConnectionSettings& s : m_extra)
            tbtest::dropDatabase(s);
    }

    // A further database with the program's schema, filled by fill while it is the connection.
    bool makeDatabase(ado::Engine engine, const QString& name, ado::ConnectionSettings& out,
                      const std::function<void()>& fill)
    {
        // Leaves the program connected to the first database again, whichever engine was asked
        // for. False means that the new one could not be made, and the connection has not been
        // touched in that case.
        if (engine == ado::Engine::Sqlite) {
            out = ado::ConnectionSettings::sqliteFile(
                m_folder->file(QStringLiteral("database/") + name + QStringLiteral(".db")));
            if (!QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), out.database))
                return false;
            // QFile::copy carries the permissions over as well, so a write-protected template
            // would give a database that cannot be filled.
            QFile::setPermissions(out.database, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            if (!tbtest::makeEmptyDatabase(engine, m_folder->path(), out)) {
                if (qEnvironmentVariableIsSet("CI"))
                    ADD_FAILURE() << "TB_TEST_PG names no reachable PostgreSQL server";
                return false;
            }
            // Noted before the schema is created, so the database is still dropped if a later step
            // throws.
            m_extra << out;
        }
        // The fill functions work on the global connection, so it has to point at the new database
        // while they run.
        DiscardDBConnection();
        DBConnection().open(out);
        if (engine == ado::Engine::Postgres)
            CreateSchema(DBConnection(), schemaScript());
        // Ann is signed in with a restricted set by now. The rights are raised for the filling and
        // put back afterwards, so that the test starts as the user it expects.
        const QString rights = CurrentSecurityRights;
        CurrentSecurityRights = kEveryRight;
        fill();
        CurrentSecurityRights = rights;
        DiscardDBConnection();
        DBConnection().open(m_settings);
        return true;
    }

    frmMain* openMain()
    {
        ShowMainWindow();
        return MainWindow();
    }

    // Holds just the PostgreSQL databases; SQLite files lie in the program folder.
    QList<ado::ConnectionSettings> m_extra;
};

// ---------------------------------------------------------------- nothing to change

TEST_P(DatabaseSwitch, CancelOrTheSameDatabaseChangesNothing)
{
    ASSERT_TRUE(m_ready);
    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    const QString caption = main->windowTitle();
    const QString loggedIn = main->PanelText(2);
    const auto tools = enabledTools(main);
    ado::Connection* connection = &DBConnection();
    EXPECT_EQ(caption, captionFor(m_settings));

    // Three ways of changing nothing: Cancel, keeping the current database, and naming the same
    // database again by its address. The last one is the least obvious, as the dialog does return
    // a choice.
    QList<DialogStep> steps{cancel(), keepCurrent(), choose(m_settings)};
    answerSelections(r, steps);
    for (int i = 0; i < 3; ++i) {
        main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();
        // Zero is expected even when OK was clicked, since the outcome of the switch counts and
        // not the button.
        EXPECT_EQ(DialogResult, 0);
    }
    // An empty list shows that the dialog really opened all three times; otherwise the unchanged
    // state below would prove little.
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(main->windowTitle(), caption);
    EXPECT_EQ(main->PanelText(2), loggedIn);
    EXPECT_EQ(main->PanelText(3), QStringLiteral("First College  "));
    EXPECT_EQ(enabledTools(main), tools);
    EXPECT_EQ(&DBConnection(), connection);
    EXPECT_TRUE(DBConnectionOpen());
    // No refresh either: the open windows must not reload when the database stays the same.
    EXPECT_TRUE(g_refreshed.isEmpty());
}

// ---------------------------------------------------------------- success

TEST_P(DatabaseSwitch, SuccessSignsInAgainAndRefreshesTheOpenWindows)
{
    ASSERT_TRUE(m_ready);
    const ado::Engine engine = GetParam();
    ado::ConnectionSettings second;
    ASSERT_TRUE(makeDatabase(engine, QStringLiteral("second"), second, [] {
        // The name is stored here in small letters while "Ann" is signed in, so the switch has to
        // match user names without regard to case.
        Users_AddUser(QStringLiteral("ann"), QStringLiteral("secret"), kEveryRight);
        SetSystemValue(1, QStringLiteral("Second College"));
    }));
    ado::ConnectionSettings open;
    // This database has no users at all, which stands for one that anybody may enter with full
    // rights.
    ASSERT_TRUE(
        makeDatabase(engine, QStringLiteral("open"), open, [] { SetSystemValue(1, QStringLiteral("Open House")); }));

    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    ShowChildScreen(SharedScreen<FakeOtherWindow>());
    // Two of the three windows are the fake lists. No test triggers their tools, so they come up
    // together with the main window.
    ASSERT_EQ(main->MdiArea()->subWindowList().size(), 3);
    EXPECT_FALSE(main->Tool(QStringLiteral("ID_ScheduleManager"))->isEnabled());

    struct Step {
        const char* what;
        ado::ConnectionSettings target;
        QString name;
        bool calendar;
    };
    // The calendar goes from disabled to enabled, stays so, and is disabled again on the way back.
    // Rights left over from the previous database would show at the first step or at the last.
    const QList<Step> path = {
        {"to a database where Ann has every right", second, QStringLiteral("Second College"), true},
        {"to a database without users", open, QStringLiteral("Open House"), true},
        {"back to the first", m_settings, QStringLiteral("First College"), false},
    };
    for (const Step& s : path) {
        SCOPED_TRACE(s.what);
        r.clear();
        g_refreshed.clear();
        // The list lives for one round, so the handler is registered anew each time to refer to
        // the current one.
        QList<DialogStep> steps{choose(s.target)};
        answerSelections(r, steps);
        main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();

        // Exactly one message: a user who is known in the new database is signed in without being
        // asked.
        ASSERT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r.messages()[0].text, QStringLiteral("Database switch confirmed."));
        EXPECT_EQ(r.messages()[0].title, QStringLiteral("Database Changed"));
        EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Information);
        EXPECT_EQ(main->windowTitle(), captionFor(s.target));
        EXPECT_EQ(main->PanelText(3), s.name + QStringLiteral("  "));
        EXPECT_TRUE(main->PanelText(2).startsWith(QStringLiteral("Logged in at ")));
        EXPECT_EQ(main->Tool(QStringLiteral("ID_ScheduleManager"))->isEnabled(), s.calendar);
        EXPECT_FALSE(main->DBInvalid());
        // The most recently opened window first; the window without a refresh is passed by.
        EXPECT_EQ(g_refreshed,
                  (QStringList{QStringLiteral("Contacts:") + s.name, QStringLiteral("Courses:") + s.name}));
        // The switch refreshes windows in place; none of them is closed or opened a second time.
        EXPECT_EQ(main->MdiArea()->subWindowList().size(), 3);
        EXPECT_EQ(DBQFileName, s.target.database);
        EXPECT_TRUE(DBConnected);
    }
    EXPECT_EQ(CurrentUserName, QStringLiteral("Ann"));
}

// ---------------------------------------------------------------- failure

ado::ConnectionSettings missingDatabase(const ado::ConnectionSettings& like, const QString& folder, int n = 1)
{
    // Copies engine, host and login from a working connection and changes the database alone, so
    // that its absence is the reason for the failure. The number keeps two missing ones apart, as
    // in missing1.db and missing2.db.
    ado::ConnectionSettings s = like;
    s.database = like.engine == ado::Engine::Postgres ? QStringLiteral("tb_no_such_database_%1").arg(n)
                                                      : folder + QStringLiteral("/database/missing%1.db").arg(n);
    return s;
}

TEST_P(DatabaseSwitch, FailedSwitchOffersTheLastDatabaseBack)
{
    ASSERT_TRUE(m_ready);
    const ado::ConnectionSettings missing = missingDatabase(m_settings, m_folder->path());
    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    const QString caption = main->windowTitle();
    const QString firstFile = DBQFileName;

    // The second failure is of the other kind where a server is at hand, so the restore
    // has to bring back the kind of connection as well.
    ado::ConnectionSettings otherKind = missingDatabase(m_settings, m_folder->path(), 2);
    // A run on PostgreSQL fails over to a SQLite file and a run on SQLite to a server. With no
    // server available the second failure stays with SQLite.
    if (isPostgres()) {
        otherKind = ado::ConnectionSettings::sqliteFile(m_folder->file(QStringLiteral("database/missing2.db")));
    } else if (const tbtest::PgServer pg = tbtest::testPgServer(); pg.valid) {
        otherKind.engine = ado::Engine::Postgres;
        otherKind.host = pg.host;
        otherKind.port = pg.port;
        otherKind.database = QStringLiteral("tb_no_such_database_2");
        // The login is needed to get as far as the server, so that the attempt fails over the
        // missing database.
        DBUserID = pg.user;
        DBPassword = pg.password;
    }

    // The failed choice, then the dialog again: another failure, then Cancel.
    QList<DialogStep> steps{choose(missing), choose(otherKind), cancel()};
    answerSelections(r, steps);
    // The answers are used in the order of the messages: Ok for the first failure, Ok for the
    // second, then Yes to the offer that follows Cancel.
    r.answerMessage(dlg::Ok);
    r.answerMessage(dlg::Ok);
    r.answerMessage(dlg::Yes);
    // Should the restore itself fail, the next question is answered No rather than forever Yes.
    r.answerMessage(dlg::No);
    r.answerMessage(dlg::No);
    main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();

    const QList<dlg::Asked> m = r.messages();
    ASSERT_EQ(m.size(), 4) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    SCOPED_TRACE(r.messageTexts().join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Tolvenbrook couldn't connect to an datasource.")));
    EXPECT_TRUE(m[1].text.startsWith(QStringLiteral("Tolvenbrook couldn't connect to an datasource.")));
    EXPECT_EQ(m[2].text, QStringLiteral("Restore last valid Tolvenbrook database?"));
    EXPECT_EQ(m[2].title, QStringLiteral("ODBC Connect"));
    EXPECT_EQ(m[2].style, dlg::YesNo | dlg::Question);
    EXPECT_EQ(m[3].text, QStringLiteral("Database switch confirmed."));
    // The restored database is the one that worked, however it was reached.
    EXPECT_EQ(DBQFileName, firstFile);
    // The second attempt had changed the type where a server was available, so this shows that the
    // kind of connection was restored along with the name.
    EXPECT_EQ(DBQType, isPostgres() ? 2 : 1);
    EXPECT_EQ(main->windowTitle(), caption);
    EXPECT_EQ(main->PanelText(3), QStringLiteral("First College  "));
    EXPECT_EQ(MainWindow(), main);
    // Two entries, one for each list window: they were refreshed once, after the restore, and not
    // for the failed attempts.
    EXPECT_EQ(g_refreshed.size(), 2);
}

// Another program's database is recognised before anything is written to it, and the
// database in use before stays in use, named for the next start.
TEST_P(DatabaseSwitch, AnotherProgramsDatabaseIsRefusedAndTheLastOneKept)
{
    ASSERT_TRUE(m_ready);
    ado::ConnectionSettings foreign;
    if (isPostgres()) {
        ASSERT_TRUE(tbtest::makeEmptyDatabase(ado::Engine::Postgres, m_folder->path(), foreign));
        m_extra << foreign;
    } else {
        // The file does not exist yet, so creating it is allowed for the moment; the flag is taken
        // back below, before the program gets the settings.
        foreign = ado::ConnectionSettings::sqliteFile(m_folder->file(QStringLiteral("database/invoices.db")));
        foreign.createFile = true;
    }
    {
        // The block ends this connection before the program tries the same database.
        ado::Connection other;
        other.open(foreign);
        other.execute(QStringLiteral("CREATE TABLE Invoices (Number INTEGER)"));
    }
    foreign.createFile = false;
    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    const QString caption = main->windowTitle();
    const QString firstFile = DBQFileName;

    QList<DialogStep> steps{choose(foreign)};
    answerSelections(r, steps);
    main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();

    ASSERT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.messages()[0].text,
              QStringLiteral("The database '") + foreign.database
                  + QStringLiteral("' holds none of Tolvenbrook's tables, so it cannot be used."));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Invalid Database"));
    // The checks from here on show that the program is still at work on its first database, down
    // to a query that reads its name.
    EXPECT_TRUE(DBConnected);
    EXPECT_TRUE(DBConnectionOpen());
    EXPECT_EQ(DBQFileName, firstFile);
    EXPECT_EQ(main->windowTitle(), caption);
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT SystemValue FROM System WHERE Ref = ?"), {1}).toString(),
              QStringLiteral("First College"));
    ado::Connection look;
    look.open(foreign);
    // Still one table, Invoices: the program recognised the database as foreign before creating
    // any of its own tables there.
    EXPECT_EQ(ado::userTableCount(look), 1);
}

TEST_P(DatabaseSwitch, GivingUpStartsOverWithoutADatabase)
{
    ASSERT_TRUE(m_ready);
    const ado::ConnectionSettings missing = missingDatabase(m_settings, m_folder->path());
    // Two rounds that end alike. With a working database before, the user is offered it back and
    // answers No; without one there is nothing to offer, so that question must be missing.
    for (const bool hadDatabase : {true, false}) {
        SCOPED_TRACE(hadDatabase ? "answered No" : "no database before");
        dlg::Responder r;
        DBConnected = hadDatabase;
        if (!hadDatabase)
            DiscardDBConnection();
        QPointer<frmMain> main = openMain();
        ASSERT_FALSE(main.isNull());
        // Opening the main window without a database may already have brought up messages;
        // clearing them lets the positions below count from the switch.
        r.clear();

        QList<DialogStep> steps{choose(missing), cancel()};
        answerSelections(r, steps);
        r.answerMessage(dlg::Ok);
        if (hadDatabase)
            r.answerMessage(dlg::No);
        main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();
        // The window is deleted later and not at once, so the pending deletions are delivered
        // before the QPointer is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QStringList expected{QStringLiteral("Restore last valid Tolvenbrook database?"),
                             QStringLiteral("No valid database selected!")};
        if (!hadDatabase)
            expected.removeFirst();
        const QStringList texts = r.messageTexts();
        // One more than expected, since the first message reports the failed connection. There may
        // be further ones from start-up, hence "at least".
        ASSERT_GE(texts.size(), expected.size() + 1) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(texts.mid(1, expected.size()), expected);
        // Because of that first message, expected.size() is the position of the last expected one:
        // 2 when the restore was offered, 1 when it was not.
        const dlg::Asked last = r.messages()[expected.size()];
        EXPECT_EQ(last.title, QStringLiteral("Database Changed"));
        EXPECT_EQ(last.style, dlg::OkOnly | dlg::Exclamation);
        // The main window closed and start-up ran again, which found no database either.
        EXPECT_TRUE(main.isNull());
        EXPECT_FALSE(DBConnected);
        EXPECT_TRUE(g_refreshed.isEmpty());

        // Back to the first database for the next round.
        DiscardDBConnection();
        // The connection alone would not do: the type, name and file globals are what the dialog
        // and the switch go by, so they have to describe the same database again.
        DBConnection().open(m_settings);
        DBQType = isPostgres() ? 2 : 1;
        DBQUseODBC = false;
        DBQFileName = m_settings.database;
        DBQName = isPostgres() ? serverOf(m_settings) : QStringLiteral("");
    }
}

TEST_P(DatabaseSwitch, UnknownUserMustSignInAgain)
{
    ASSERT_TRUE(m_ready);
    ado::ConnectionSettings other;
    // Bob is the sole user here, so the name and password Ann signed in with are not valid in this
    // database.
    ASSERT_TRUE(makeDatabase(GetParam(), QStringLiteral("other"), other, [] {
        Users_AddUser(QStringLiteral("Bob"), QStringLiteral("b0b"), kEveryRight);
        SetSystemValue(1, QStringLiteral("Bob's Place"));
    }));
    // This test follows start-up on to the sign-in screen and a second main window, so both
    // registrations are made before anything is opened.
    RegisterMainWindow();
    RegisterShellSeams();
    dlg::Responder r;
    QPointer<frmMain> main = openMain();
    ASSERT_FALSE(main.isNull());

    QList<DialogStep> steps{choose(other)};
    answerSelections(r, steps);
    main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.messages()[0].text,
              QStringLiteral("Must re-logon on this database, as invalid username/password detected."));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Security"));
    EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Information);
    // The old window must be gone, since it was opened with the rights of a user this database
    // does not know.
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(g_refreshed.isEmpty());

    // Start-up again: the sign-in screen of the new database.
    frmSplash* splash = shownSplash();
    // An ASSERT, as the typing below needs the sign-in screen.
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->txtUserName->isVisible());
    QTest::keyClicks(splash->txtUserName, QStringLiteral("Bob"));
    QTest::keyClicks(splash->txtPassword, QStringLiteral("b0b"));
    QTest::mouseClick(splash->OkBtn, Qt::LeftButton);
    // A new window, as the pointer to the first one is null by now; its caption and name panel
    // have to belong to the new database.
    frmMain* again = MainWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), captionFor(other));
    EXPECT_EQ(again->PanelText(3), QStringLiteral("Bob's Place  "));
}

// ---------------------------------------------------------------- from one engine to the other

TEST_P(DatabaseSwitch, MovesBetweenSqliteAndPostgresAndBack)
{
    ASSERT_TRUE(m_ready);
    const ado::Engine otherEngine = isPostgres() ? ado::Engine::Sqlite : ado::Engine::Postgres;
    ado::ConnectionSettings other;
    // The engine under test may be SQLite while the other one needs a server, so the whole test is
    // skipped when that server is missing.
    if (!makeDatabase(otherEngine, QStringLiteral("crossing"), other, [] {
            Users_AddUser(QStringLiteral("Ann"), QStringLiteral("secret"), kEveryRight);
            SetSystemValue(1, QStringLiteral("Across"));
        }))
        GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";
    // Whichever of the two databases is on PostgreSQL; its login is needed below and compared once
    // more at the end.
    const ado::ConnectionSettings& pg = isPostgres() ? m_settings : other;
    // The login a PostgreSQL database is opened with; a SQLite file ignores it.
    DBUserID = pg.user;
    DBPassword = pg.password;

    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    struct Step {
        ado::ConnectionSettings target;
        QString name;
    };
    // There, back and there again, so both directions are taken whichever engine the run starts
    // on, and one of them twice.
    for (const Step& s : {Step{other, QStringLiteral("Across")}, Step{m_settings, QStringLiteral("First College")},
                          Step{other, QStringLiteral("Across")}}) {
        const bool toPostgres = s.target.engine == ado::Engine::Postgres;
        SCOPED_TRACE(toPostgres ? "to PostgreSQL" : "to SQLite");
        r.clear();
        QList<DialogStep> steps{choose(s.target)};
        answerSelections(r, steps);
        main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("Database switch confirmed.")});
        EXPECT_EQ(main->windowTitle(), captionFor(s.target));
        EXPECT_EQ(DBQType, toPostgres ? 2 : 1);
        EXPECT_EQ(DBConnection().dialect(), toPostgres ? ado::Dialect::Postgres : ado::Dialect::Sqlite);
        // The tool for changing the login's password is of use on PostgreSQL alone, so it has to
        // appear and disappear with the engine.
        EXPECT_EQ(main->Tool(QStringLiteral("ID_DBSecurity"))->isVisible(), toPostgres);
        EXPECT_EQ(main->PanelText(3), s.name + QStringLiteral("  "));
        EXPECT_TRUE(main->PanelText(2).startsWith(QStringLiteral("Logged in at ")));
        // Ann lacks the calendar in the first database and has every right in the other.
        EXPECT_EQ(main->Tool(QStringLiteral("ID_ScheduleManager"))->isEnabled(),
                  s.target.database != m_settings.database);
        EXPECT_TRUE(main->Tool(QStringLiteral("ID_Properties"))->isEnabled());
        // The record is not cleared between the steps, so just its last two entries belong to this
        // one.
        EXPECT_EQ(g_refreshed.mid(g_refreshed.size() - 2),
                  (QStringList{QStringLiteral("Contacts:") + s.name, QStringLiteral("Courses:") + s.name}));
    }
    // Leaving the PostgreSQL database kept its login for the way back.
    EXPECT_EQ(ReadSecureSetting(AppFile(QStringLiteral("key.dat")), pg.database),
              pg.user + QLatin1Char('@') + pg.password);
}

// ---------------------------------------------------------------- a data source

TEST_P(DatabaseSwitch, MovesToADataSourceTickedInTheList)
{
    ASSERT_TRUE(m_ready);
    tbtest::OdbcSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    ado::ConnectionSettings target;
    ASSERT_TRUE(makeDatabase(GetParam(), QStringLiteral("listed"), target, [] {
        Users_AddUser(QStringLiteral("Ann"), QStringLiteral("secret"), kEveryRight);
        SetSystemValue(1, QStringLiteral("Listed College"));
    }));
    // A name of its own for each engine: unixODBC keeps a data source's driver for a while.
    const QString dsn = isPostgres() ? QStringLiteral("Listed Server") : QStringLiteral("Listed File");
    if (isPostgres()) {
        // The name is written twice, in the list of sources and as the heading of its own section;
        // %1 fills both places at once.
        sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\n%1=PostgreSQL Unicode\n\n[%1]\n"
                                            "Driver=PostgreSQL Unicode\nServername=%2\nPort=%3\nDatabase=%4\n")
                                 .arg(dsn, target.host)
                                 .arg(target.port)
                                 .arg(target.database));
    } else {
        sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\n%1=SQLite3\n\n[%1]\nDriver=SQLite3\n"
                                            "Database=%2\nDescription=The listed one\n")
                                 .arg(dsn, target.database));
    }

    dlg::Responder r;
    frmMain* main = openMain();
    ASSERT_NE(main, nullptr);
    QList<DialogStep> steps{[dsn](QDialog* d) {
        auto* list = d->findChild<ctl::ListView*>(QStringLiteral("ODBClist"));
        // The sandbox describes a single data source, so it is expected in the first row, whose
        // key is ?0 in this list.
        ctl::ListItem* row = list->item(QStringLiteral("?0"));
        EXPECT_EQ(row->text(), dsn);
        row->setCheckState(0, Qt::Checked);
        // Ticking the row has to select the data source option by itself; the test does not click
        // it.
        EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("Opt_1"))->isChecked());
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    }};
    answerSelections(r, steps);
    main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();

    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("Database switch confirmed.")});
    EXPECT_TRUE(DBQUseODBC);
    EXPECT_EQ(DBQName, dsn);
    EXPECT_EQ(DBConnection().engine(), ado::Engine::Odbc);
    // The caption shows the database behind the data source, not the name of the source, and adds
    // how it was reached.
    EXPECT_EQ(main->windowTitle(), captionFor(target) + QStringLiteral(" via ODBC"));
    EXPECT_EQ(main->PanelText(3), QStringLiteral("Listed College  "));
    EXPECT_EQ(g_refreshed,
              (QStringList{QStringLiteral("Contacts:Listed College"), QStringLiteral("Courses:Listed College")}));
    EXPECT_TRUE(main->Tool(QStringLiteral("ID_ScheduleManager"))->isEnabled());

    // And back to the direct database: the data source's own name is not kept as the file.
    r.clear();
    // The handler registered above refers to this list, so giving it a new content is enough for
    // the second switch.
    steps = {choose(m_settings)};
    main->Tool(QStringLiteral("ID_SwitchDatabase"))->trigger();
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("Database switch confirmed.")});
    EXPECT_EQ(main->windowTitle(), captionFor(m_settings));
    // Left set, the flag would send the next connection through the data source again.
    EXPECT_FALSE(DBQUseODBC);
    DiscardDBConnection();
}

// The tests above take the engine as a parameter, which GetParam() returns, and run through this
// instantiation.
TB_ENGINE_TESTS(DatabaseSwitch);

} // namespace

#include "DatabaseSwitchTest.moc"
