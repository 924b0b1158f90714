/*
 * Runs the main window inside the test process, from opening to sign-off, and checks its tools,
 * captions, panels, child windows and dialogs as a user would meet them. A typical test sets the
 * connection and rights globals, opens the window through a MainWindowScope and triggers actions
 * by name, while a dlg::Responder answers the dialogs that would otherwise block. Placeholder list
 * screens are hooked in through the tool registry, so the window's own opening code places them.
 * Globals and registries are shared by the whole process, so the scope cleans up behind itself.
 * The last test stands apart and checks the picture keys of document paths.
 */
#include "TestSupport.h"

#include "core/FileIcons.h"
#include "core/GlobalCode.h"
#include "core/INIfile.h"
#include "core/Seams.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "program/ProgramScreens.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <set>
#include <string>

namespace {

using ToolSet = std::set<std::string>;

// One character per rights area, with the area number as index. The highest area changed below is
// 90, so 256 characters leave room to overwrite any of them in place; '9' is the full level.
const QString kFullRights(256, QLatin1Char('9'));

// Stand-ins for the list screens of later subsystems.
class FakeCourseManager : public QWidget {};
// Separate types although they are equally empty: SharedScreen is asked for a screen by its type,
// and the width test tells the children apart with dynamic_cast. They have no Q_OBJECT, so
// qobject_cast would not do.
class FakeContactManager : public QWidget {};
class FakeOrganisations : public QWidget {};

// A file that cannot be opened reads as empty text. A check that something is contained then fails
// as it should, but a check that something is absent passes, so pair the latter with a positive
// check on the same file.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Qt counts a hidden action as disabled too, so a tool that is not shown is missing from this set
// just like one that is switched off.
ToolSet enabledToolNames(const frmMain* main)
{
    ToolSet out;
    for (QAction* a : main->Tools())
        if (a->isEnabled())
            out.insert(a->objectName().toStdString());
    return out;
}

// The baseline for the rights table, which subtracts the switched-off tools from it. Being a set,
// it would merge two actions with the same object name into one entry, so the names have to stay
// distinct.
ToolSet allTools(const frmMain* main)
{
    ToolSet out;
    for (QAction* a : main->Tools())
        out.insert(a->objectName().toStdString());
    return out;
}

// The lambdas run when the window calls the tool, not here, so no widget exists until then.
// ID_Organisations is left out because the sign-off test hooks it in differently.
void registerListScreens()
{
    RegisterTool(QStringLiteral("ID_CourseManager"), [] { ShowChildScreen(SharedScreen<FakeCourseManager>()); });
    RegisterTool(QStringLiteral("ID_ContactManager"), [] { ShowChildScreen(SharedScreen<FakeContactManager>()); });
}

// Opens the main window the way the splash does, and takes it (with whatever the test
// registered) away again afterwards without the closing work.
class MainWindowScope {
public:
    // Prepares the opening but does not open anything, which leaves the test room to set
    // DBConnected and the rights first. The default width of 1280 brings neither the resolution
    // warning nor a shifted course window, so tests that count messages are not disturbed by them.
    explicit MainWindowScope(int screenWidth = 1280)
    {
        shell::setScreenWidth(screenWidth);
        registerListScreens();
    }
    ~MainWindowScope()
    {
        // The window goes first, while the hooks it was opened with are still registered. It may
        // be gone already, as after ID_Exit in the sign-off test; MainWindow() is null then and
        // deleting null does nothing.
        delete MainWindow();
        // The list covers the hooks of all tests here, so a scope may unregister ID_Organisations
        // without having registered it. That has to stay harmless.
        for (const char* id : {"ID_CourseManager", "ID_ContactManager", "ID_Organisations"})
            UnregisterTool(QLatin1String(id));
        UnregisterScreen(QStringLiteral("frmDBProps"));
        UnloadScreens();
        // The program's own screens again, for the tests that follow in this process.
        RegisterProgramScreens();
        // Widgets given to deleteLater() wait for an event loop, and none runs between tests.
        // Sending the pending events here destroys them now, so they cannot turn up among the
        // widgets of a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::setScreenWidth(0);
        // Connection and rights go back to "none". Other globals that tests change, such as
        // DBQType, DBQUseODBC, ShowIDs and NoTextCol, are not reset here, so a test that depends
        // on one of them sets it itself.
        DBConnected = false;
        CurrentSecurityRights.clear();
    }
    // Can be called again once the previous window is deleted, as the caption test does. The
    // result may be null when opening fails, so callers assert on it before using it.
    frmMain* open()
    {
        ShowMainWindow();
        return MainWindow();
    }
};

// ---------------------------------------------------------------- without a database

TEST(MainWindow, WithoutDatabaseReportsItAndOffersOnlyTheDatabaseChoice)
{
    // Locals are destroyed in reverse order: the responder goes first, then the scope with the
    // window, and the program folder last, so its files are still there while the window is taken
    // down.
    tbtest::ProgramFolder folder;
    MainWindowScope scope;
    dlg::Responder responder;
    registerListScreens();
    DBConnected = false;
    DBQName = QStringLiteral("gone");
    DBQFileName = QStringLiteral("/nowhere/gone.db");

    frmMain* main = scope.open();
    ASSERT_NE(main, nullptr);
    // Exactly one message: the screen is wide enough to bring no warning of its own, so this one
    // must come from the missing database.
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Must select a valid datasource"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Tolvenbrook"));
    EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Exclamation);
    // Kept until another database is chosen: the next start tries it again.
    EXPECT_EQ(DBQName, QStringLiteral("gone"));
    EXPECT_EQ(DBQFileName, QStringLiteral("/nowhere/gone.db"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tolvenbrook"));
    // The list screens are registered at this point, so an empty area shows that opening without a
    // database leaves them out on purpose.
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(main->DBInvalid());
    EXPECT_EQ(main->PanelText(3), QStringLiteral("No Database.  "));
    EXPECT_FALSE(main->findChild<QLabel*>(QStringLiteral("Panel3"))->isEnabled());

    // Compared as a whole set, so a tool that is wrongly on fails the test as surely as one that
    // is wrongly off. The menus themselves, such as ID_File and ID_Tools, belong to it because
    // their entries could not be reached otherwise.
    const ToolSet expected{"ID_File", "ID_New",        "ID_RegisterDB", "ID_SwitchDatabase", "ID_LogOff",
                           "ID_Exit", "ID_Window",     "ID_Tile",       "ID_Cascade",        "ID_ArrangeIcons",
                           "ID_Help", "ID_OnlineHelp", "ID_About",      "ID_Tools"};
    EXPECT_EQ(enabledToolNames(main), expected);
}

// ---------------------------------------------------------------- rights

struct RightsCase {
    const char* name;
    QList<QPair<int, QChar>> levels; // changes to a user with full rights
    // Tools that must be off for these levels. Everything else in the window must be on, so a
    // right that switches off too much is caught as well.
    ToolSet disabled;
};

// Starts from a copy of the full rights and overwrites single characters. With {0,'3'} and
// {15,'0'} the result is '3' at index 0, '0' at index 15 and '9' in the other 254 places. Area
// numbers must stay below 256.
QString rightsText(const RightsCase& c)
{
    QString rights = kFullRights;
    for (const auto& [area, level] : c.levels)
        rights[area] = level;
    return rights;
}

TEST(MainWindow, ToolsFollowTheUsersRights)
{
    tbtest::ProgramFolder folder;
    MainWindowScope scope;
    dlg::Responder responder;
    DBConnected = true;
    // A PostgreSQL login, so that the database password tool is shown.
    DBQType = DBQTypePostgres;
    DBQUseODBC = false;
    CurrentSecurityRights = kFullRights;
    frmMain* main = scope.open();
    ASSERT_NE(main, nullptr);
    const ToolSet all = allTools(main);

    // '8' is one below full and already switches off the tools that need full access, while
    // ID_Users stays on at '1' and goes off at '0'. The second and fourth rows belong together:
    // both have area 15 at '0', but with area 0 at '3' ID_Security alone goes off, and ID_Users is
    // switched off only while area 0 is full. Area 37 at '0' must change nothing.
    const QList<RightsCase> cases = {
        {"full rights", {}, {}},
        {"security menu below full hides the users test", {{0, '3'}, {15, '0'}}, {"ID_Security"}},
        {"users entry needs only view", {{15, '1'}}, {}},
        {"users entry off at level 0", {{15, '0'}}, {"ID_Users"}},
        {"database password needs full", {{16, '3'}}, {"ID_DBSecurity"}},
        {"contacts menu; area 37 left out", {{1, '8'}, {37, '0'}}, {"ID_Contacts"}},
        {"courses menu alone keeps fast enrolment", {{2, '3'}}, {"ID_Courses"}},
        {"document manager", {{3, '8'}}, {"ID_ReportManager"}},
        {"switch database", {{4, '8'}}, {"ID_SwitchDatabase"}},
        {"new database", {{5, '8'}}, {"ID_New"}},
        {"register database", {{6, '8'}}, {"ID_RegisterDB"}},
        {"issue awards", {{7, '8'}}, {"ID_IssueAwards"}},
        {"organisations", {{9, '8'}}, {"ID_Organisations"}},
        {"calendar", {{10, '8'}}, {"ID_ScheduleManager"}},
        {"fast enrolment", {{11, '8'}}, {"ID_FastEnroll"}},
        {"options menu", {{12, '8'}}, {"ID_Options"}},
        {"import", {{13, '8'}}, {"ID_Import"}},
        {"export", {{14, '8'}}, {"ID_Export"}},
        {"contact manager", {{20, '8'}}, {"ID_ContactManager"}},
        {"contact maintenance", {{21, '8'}}, {"ID_ContactMaintenance"}},
        {"contact reports", {{22, '8'}}, {"ID_ContactReports"}},
        {"course manager", {{45, '8'}}, {"ID_CourseManager"}},
        {"course maintenance", {{46, '8'}}, {"ID_CourseMaintenance"}},
        {"course reports", {{47, '8'}}, {"ID_CourseReports"}},
        {"database options", {{90, '8'}}, {"ID_DatabaseOptions"}},
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentSecurityRights = rightsText(c);
        // The same window is signed in again for each row, so a tool that the previous row
        // switched off must come back on here. Login() therefore has to set both states and not
        // just disable.
        main->Login();
        // For the "new database" row this is the full set without ID_New,
        ToolSet expected;
        for (const std::string& id : all)
            if (!c.disabled.count(id))
                expected.insert(id);
        EXPECT_EQ(enabledToolNames(main), expected);
        EXPECT_FALSE(main->DBInvalid());
    }

    // No rights at all: every tested tool is off, the untested ones stay usable.
    CurrentSecurityRights.clear();
    // The rights text is empty now, so no area has a character at all. Login() has to take that as
    // no access and must not index into the text.
    main->Login();
    const ToolSet untested{"ID_File", "ID_LogOff", "ID_TestDB", "ID_Properties", "ID_Exit", "ID_Window", "ID_Tile",
                           "ID_Cascade", "ID_ArrangeIcons", "ID_Help", "ID_OnlineHelp", "ID_About", "ID_Web",
                           "ID_Tools", "ID_CustomAttributes", "ID_CreditCardPayments", "ID_LocalOptions",
                           "ID_AwardBoard",
                           // examined only under a Security menu at full access
                           "ID_Users", "ID_DBSecurity"};
    EXPECT_EQ(enabledToolNames(main), untested);

    // The first panel follows the tool under the pointer; no status text empties it.
    main->Tool(QStringLiteral("ID_SwitchDatabase"))->hover();
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Change to a different Tolvenbrook ODBC Database"));
    main->Tool(QStringLiteral("ID_Import"))->hover();
    EXPECT_EQ(main->PanelText(1), QString());
    EXPECT_TRUE(responder.messages().isEmpty());
}

// ---------------------------------------------------------------- screen width

TEST(MainWindow, NarrowScreenIsWarnedAboutAndOpeningGoesOn)
{
    struct WidthCase {
        int width;
        bool warned;
        // Expected x of the course window inside the MDI area. At 1024 it is -60, which puts its
        // left edge out of view; at 800 and 1280 it starts at 0.
        int courseShift;
    };
    // Folder, scope and responder are made anew inside the loop, so each width gets a window of
    // its own and a message list that starts empty.
    for (const WidthCase c : {WidthCase{800, true, 0}, WidthCase{1024, false, -60}, WidthCase{1280, false, 0}}) {
        SCOPED_TRACE(c.width);
        tbtest::ProgramFolder folder;
        MainWindowScope scope(c.width);
        dlg::Responder responder;
        registerListScreens();
        DBConnected = true;
        CurrentSecurityRights = kFullRights;
        frmMain* main = scope.open();
        ASSERT_NE(main, nullptr);

        if (c.warned) {
            ASSERT_EQ(responder.messages().size(), 1);
            EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Tolvenbrook is best run in 1024x768 or higher."));
            EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Screen Resolution Warning"));
            EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Exclamation);
        } else {
            EXPECT_TRUE(responder.messages().isEmpty());
        }
        // Course manager first, contact manager second, side by side.
        const QList<QMdiSubWindow*> children = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        // Fatal on purpose, because the lines below index both entries. The list is in creation
        // order, since the default order need not match the order of opening being checked.
        ASSERT_EQ(children.size(), 2);
        EXPECT_NE(dynamic_cast<FakeCourseManager*>(children[0]->widget()), nullptr);
        EXPECT_NE(dynamic_cast<FakeContactManager*>(children[1]->widget()), nullptr);
        EXPECT_EQ(children[0]->y(), children[1]->y());
        EXPECT_EQ(children[0]->x(), c.courseShift);
        EXPECT_GT(children[1]->x(), 0);
        EXPECT_FALSE(main->DBInvalid());
    }
}

// ---------------------------------------------------------------- caption and status

class MainWindowCaption : public tbtest::DbTest {};

// Runs once per database engine that the fixture is instantiated for. Inside it, the window is
// opened both directly and as an ODBC data source, so the caption is checked for each combination.
TEST_P(MainWindowCaption, NamesTheConnectionAndTheDatabase)
{
    ASSERT_TRUE(m_ready);
    MainWindowScope scope;
    dlg::Responder responder;
    CurrentSecurityRights = kFullRights;
    // System value 1 is the name that the third panel shows, with two spaces added behind it.
    SetSystemValue(1, QStringLiteral("Riverside Training"));
    const QString file = DBQFileName;
    const qint16 type = DBQType;
    // Forms the middle of the caption. With a file value of x, a PostgreSQL login through ODBC
    // reads "Tolvenbrook using PostgreSQL with Datasource [x] via ODBC", and a direct SQLite one
    // "Tolvenbrook SQLite with Datasource [x]".
    const QString kind = isPostgres() ? QStringLiteral(" using PostgreSQL with Datasource [")
                                      : QStringLiteral(" SQLite with Datasource [");

    for (const bool odbc : {false, true}) {
        SCOPED_TRACE(odbc ? "data source" : "direct");
        DBQUseODBC = odbc;
        // Type and file are put back to the values noted before the loop, so the second pass does
        // not depend on what the first window may have done to them.
        DBQType = type;
        DBQFileName = file;
        frmMain* main = scope.open();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->windowTitle(), QStringLiteral("Tolvenbrook") + kind + file + QLatin1Char(']')
                                           + (odbc ? QStringLiteral(" via ODBC") : QString()));
        // The title bar shows it as it stands: Qt's desktop platforms append a display name that
        // was set to every title not ending with it, and the program's (NameProgram) is empty.
        ASSERT_NE(main->windowHandle(), nullptr);
        EXPECT_EQ(main->windowHandle()->title(), main->windowTitle());
        EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty())
            << QGuiApplication::applicationDisplayName().toStdString();
        // Only a PostgreSQL login has a password the program can change.
        EXPECT_EQ(main->Tool(QStringLiteral("ID_DBSecurity"))->isVisible(), isPostgres());
        EXPECT_TRUE(main->PanelText(2).startsWith(QStringLiteral("Logged in at ")));
        EXPECT_TRUE(main->PanelText(2).endsWith(QStringLiteral("  ")));
        EXPECT_EQ(main->PanelText(3), QStringLiteral("Riverside Training  "));
        EXPECT_TRUE(main->findChild<QLabel*>(QStringLiteral("Panel3"))->isEnabled());
        // The next open() has to build a window from the changed DBQUseODBC value; a window left
        // standing would still carry the old caption.
        delete main;
    }

    // Database properties: the name box starts with the shown name, and a name changed
    // there shows at once.
    frmMain* main = scope.open();
    ASSERT_NE(main, nullptr);
    QDialog props;
    props.setObjectName(QStringLiteral("frmDBProps"));
    auto* name = new QLineEdit(&props);
    // The handler below looks the box up by this object name, so the two have to stay the same.
    name->setObjectName(QStringLiteral("DName"));
    // The factory hands out a pointer to a local dialog, so nothing may ask for this screen after
    // the test body. The scope's destructor removes the registration.
    RegisterScreen(QStringLiteral("frmDBProps"), [&props] { return &props; });
    QString shown;
    // Reads the box while the dialog is up, which shows that it was filled before the dialog ran.
    // The stored name is then changed behind it, and accept() lets the trigger below return.
    responder.onModal(QStringLiteral("frmDBProps"), [&](QDialog* d) {
        shown = d->findChild<QLineEdit*>(QStringLiteral("DName"))->text();
        SetSystemValue(1, QStringLiteral("Riverside College"));
        d->accept();
    });
    // Returns after the modal dialog has closed, so the values captured by the handler can be
    // checked straight away.
    main->Tool(QStringLiteral("ID_Properties"))->trigger();
    EXPECT_EQ(shown, QStringLiteral("Riverside Training"));
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(main->PanelText(3), QStringLiteral("Riverside College  "));
}

TB_ENGINE_TESTS(MainWindowCaption);

// ---------------------------------------------------------------- sign-off

class MainWindowSignOff : public tbtest::DbTest {};

// Looks for a visible splash, because one that is merely hidden may still be among the top-level
// widgets. Null therefore means that no sign-in is on screen, not that no splash object exists.
frmSplash* splashShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<frmSplash*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// The keys are typed into whatever the boxes already hold, so this relies on the splash starting
// with empty ones, after a sign-off too. A failed assertion leaves just this helper and not the
// test, which is why callers check MainWindow() afterwards.
void signIn(const QString& user, const QString& password)
{
    frmSplash* splash = splashShown();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->txtUserName->isVisible());
    QTest::keyClicks(splash->txtUserName, user);
    QTest::keyClicks(splash->txtPassword, password);
    QTest::mouseClick(splash->OkBtn, Qt::LeftButton);
}

// Follows one process through start, sign-in, log-off, a second sign-in and exit. Log-off must
// destroy the window and its screens yet keep the program running, while exit must end it; the log
// file shows the difference.
TEST_P(MainWindowSignOff, SignsOffAndInAgainInOneProcess)
{
    ASSERT_TRUE(m_ready);
    MainWindowScope scope;
    dlg::Responder responder;
    registerListScreens();
    // Shown directly and not through ShowChildScreen, so it is a window of its own outside the MDI
    // area. That is why the count below stays at 2 after it is opened, and it lets the test see
    // that log-off removes such windows as well.
    RegisterTool(QStringLiteral("ID_Organisations"), [] { SharedScreen<FakeOrganisations>()->show(); });
    RegisterMainWindow();
    RegisterShellSeams();
    // Full rights last just for adding the user and are cleared before Main(), so the sign-in
    // starts without any left over.
    CurrentSecurityRights = kFullRights;
    ASSERT_GT(Users_AddUser(QStringLiteral("Ann"), QStringLiteral("secret"), kFullRights), 0);
    CurrentSecurityRights.clear();
    const QString ini = AppFile(QStringLiteral("prog.ini"));
    const QString keys = AppFile(QStringLiteral("key.dat"));
    const QString log = AppFile(QStringLiteral("log.txt"));
    WriteIniFile(ini);

    Main();
    // The user was added as "Ann" and signs in as "ann", so the case of the name must not matter.
    signIn(QStringLiteral("ann"), QStringLiteral("secret"));
    // QPointer turns null when its object is destroyed, which lets the checks after log-off ask
    // about widgets that a plain pointer could no longer be used for.
    QPointer<frmMain> first = MainWindow();
    ASSERT_FALSE(first.isNull());
    first->Tool(QStringLiteral("ID_Organisations"))->trigger();
    QPointer<QWidget> course = SharedScreen<FakeCourseManager>();
    QPointer<QWidget> organisations = SharedScreen<FakeOrganisations>();
    ASSERT_EQ(first->MdiArea()->subWindowList().size(), 2);

    // With both files removed, finding them again after log-off proves that log-off wrote them.
    // The same is done before exit.
    QFile::remove(ini);
    QFile::remove(keys);
    first->Tool(QStringLiteral("ID_LogOff"))->trigger();
    // The trigger may leave deletions pending, and no event loop runs here to carry them out. The
    // QPointer checks are meaningful only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(course.isNull());
    EXPECT_TRUE(organisations.isNull());
    EXPECT_TRUE(QFile::exists(ini));
    EXPECT_TRUE(QFile::exists(keys));
    // One start line and no finish line: log-off does not end the log. The count also proves that
    // the file could be read, without which the absence check below would say nothing.
    EXPECT_EQ(readText(log).count(QStringLiteral("Error Log started at")), 1);
    EXPECT_FALSE(readText(log).contains(QStringLiteral("Error Log finished at")));
    EXPECT_EQ(MainWindow(), nullptr);

    // Main() is not called again, so the splash must have come back by itself as part of the
    // log-off.
    signIn(QStringLiteral("Ann"), QStringLiteral("secret"));
    frmMain* second = MainWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(CurrentUserName, QStringLiteral("Ann"));

    QFile::remove(ini);
    QFile::remove(keys);
    // Unlike log-off, exit must leave no splash behind and must write the finish line to the log.
    second->Tool(QStringLiteral("ID_Exit"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(splashShown(), nullptr);
    EXPECT_TRUE(QFile::exists(ini));
    EXPECT_TRUE(QFile::exists(keys));
    EXPECT_TRUE(readText(log).contains(QStringLiteral("Error Log finished at")));
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.messageTexts().join(QLatin1Char('|')).toStdString();

    RegisterProgramScreens(); // the program's own hooks again
    // The scope does not reset the signed-in user, so it is done here for the tests that follow.
    CurrentUserName.clear();
    CurrentUserPassword.clear();
}

TB_ENGINE_TESTS(MainWindowSignOff);

// ---------------------------------------------------------------- options and help

TEST(MainWindow, LocalOptionsStoreOnlyOnOk)
{
    tbtest::ProgramFolder folder;
    MainWindowScope scope;
    dlg::Responder responder;
    DBConnected = true;
    CurrentSecurityRights = kFullRights;
    // Both options start from known values, so a change made by the cancelled dialog would show.
    // White reads the same in either byte order.
    ShowIDs = 1;
    NoTextCol = 0xFFFFFF;
    frmMain* main = scope.open();
    ASSERT_NE(main, nullptr);

    // A colour chosen and then cancelled changes nothing.
    responder.answerColour(QColor(255, 0, 0));
    responder.onModal(QStringLiteral("frmLocalOptions"), [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Local Options"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("WarnColour")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
    });
    main->Tool(QStringLiteral("ID_LocalOptions"))->trigger();
    EXPECT_EQ(NoTextCol, 0xFFFFFF);
    EXPECT_EQ(ShowIDs, 1);

    // A second round with its own colour answer and handler; from here on it answers the dialog in
    // place of the first responder, which is still alive.
    dlg::Responder second;
    second.answerColour(QColor(255, 0, 0));
    second.onModal(QStringLiteral("frmLocalOptions"), [](QDialog* d) {
        auto* ids = d->findChild<QCheckBox*>(QStringLiteral("ShowIDs"));
        // Reopening shows the stored values, not the cancelled colour.
        EXPECT_TRUE(ids->isChecked());
        EXPECT_EQ(
            d->findChild<QPushButton*>(QStringLiteral("WarnColour"))->styleSheet().contains(QStringLiteral("#ffffff")),
            true);
        // Space toggles a focused or directly addressed check box, so ShowIDs goes from 1 to 0
        // once OK is clicked.
        QTest::keyClick(ids, Qt::Key_Space);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("WarnColour")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    });
    main->Tool(QStringLiteral("ID_LocalOptions"))->trigger();
    EXPECT_EQ(ShowIDs, 0);
    // Red 255, green 0 and blue 0 give 255 + 0 * 256 + 0 * 65536 = 0x0000FF. The order QColor uses
    // for its own RGB value would give 0xFF0000.
    EXPECT_EQ(NoTextCol, 0x0000FF); // red, low byte first
    // The dialog changes the globals; the ini file is written from them here. The text is matched
    // as far as the second comma, so further switches may follow it.
    WriteIniFile(folder.file(QStringLiteral("prog.ini")));
    EXPECT_TRUE(readText(folder.file(QStringLiteral("prog.ini"))).contains(QStringLiteral("[Switches]=1,0,")));
}

TEST(MainWindow, HelpMenuOpensTheGuideTheSiteAndTheAboutBox)
{
    tbtest::ProgramFolder folder;
    MainWindowScope scope;
    dlg::Responder responder;
    DBConnected = true;
    CurrentSecurityRights = kFullRights;
    // The build writes the guide beside the program; start-up copies it into the folder.
    const QString built = QStringLiteral(TB_BINARY_DIR "/tolvenbrook.pdf");
    // A missing guide reads as empty text and fails here, before the copy can fail for a less
    // obvious reason.
    ASSERT_TRUE(readText(built).startsWith(QStringLiteral("%PDF")));
    ASSERT_TRUE(QFile::copy(built, folder.file(QStringLiteral("tolvenbrook.pdf"))));
    QList<QUrl> opened;
    // Records each address and reports success, so no viewer or browser is started by the test.
    const shell::OpenHandler previous = shell::setOpenHandler([&](const QUrl& u) {
        opened.append(u);
        return true;
    });
    frmMain* main = scope.open();
    ASSERT_NE(main, nullptr);

    main->Tool(QStringLiteral("ID_OnlineHelp"))->trigger();
    main->Tool(QStringLiteral("ID_Web"))->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder.file(QStringLiteral("tolvenbrook.pdf"))));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));

    // Each opening starts from the box's own caption, so the version shows once.
    for (int i = 0; i < 2; ++i) {
        QString version;
        // Both captured values start out as the opposite of what is expected, so the checks fail
        // if the handler does not run.
        bool sysInfo = true;
        responder.onModal(QStringLiteral("frmAbout"), [&](QDialog* d) {
            version = d->findChild<QLabel*>(QStringLiteral("Label1"))->text();
            sysInfo = d->findChild<QPushButton*>(QStringLiteral("SysInfoBtn"))->isVisible();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
        });
        main->Tool(QStringLiteral("ID_About"))->trigger();
        EXPECT_EQ(version, QStringLiteral("Version ") + GetVersionString() + QStringLiteral(" (1020/0.00)"));
        EXPECT_FALSE(sysInfo);
    }
    // The handler above refers to the local list, so the previous one has to be back in place
    // before that list goes out of scope.
    shell::setOpenHandler(previous);
    EXPECT_TRUE(responder.messages().isEmpty());
}

// ---------------------------------------------------------------- file-type pictures

TEST(FileIcons, DocumentsShareOnePicturePerType)
{
    tbtest::ProgramFolder folder;
    QFile prog1(folder.file(QStringLiteral("one.exe")));
    QFile prog2(folder.file(QStringLiteral("two.exe")));
    // The two programs have to exist on disk, though they may be empty. A program gets a picture
    // under its own path, while other documents share one by type.
    ASSERT_TRUE(prog1.open(QIODevice::WriteOnly) && prog2.open(QIODevice::WriteOnly));
    ImageList images;

    const struct {
        QString path;
        // The expected key, which the list stores with '!' in front. "report.final.doc" is judged
        // by its last dot and gives ".DOC" in capitals, "README" gives a bare ".", and "site.url"
        // shares ".HTM" with web pages.
        QString type;
    } cases[] = {
        {QStringLiteral("/docs/report.final.doc"), QStringLiteral(".DOC")},
        {QStringLiteral("/docs/README"), QStringLiteral(".")},
        {QStringLiteral("/docs/site.url"), QStringLiteral(".HTM")},
        {QStringLiteral("/docs/page.htm"), QStringLiteral(".HTM")},
        {prog1.fileName(), prog1.fileName()},
        {prog2.fileName(), prog2.fileName()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(GetDocumentImageKey(c.path, images), c.type);
        ASSERT_TRUE(images.contains(QLatin1Char('!') + c.type));
        EXPECT_FALSE(images.value(QLatin1Char('!') + c.type).isNull());
    }
    // Six paths but five pictures: .DOC, the bare dot, .HTM used twice, and one for each program.
    EXPECT_EQ(images.size(), 5);
    // A folder gets a fixed key and adds no picture, so the count stays at 5.
    EXPECT_EQ(GetDocumentImageKey(folder.path(), images), QStringLiteral("folder"));
    EXPECT_EQ(images.size(), 5);
    // A file without a type shows the generic file picture, not that of the working folder.
    EXPECT_EQ(images.value(QStringLiteral("!.")).cacheKey(),
              GetFileTypeIcon(QStringLiteral(".tbnosuchtype"), 16).cacheKey());

    // A type the desktop does not know still gets a picture.
    bool registered = true;
    // The flag starts as true, so finding it false proves that the call really set it.
    EXPECT_FALSE(GetFileTypeIcon(QStringLiteral(".tbnosuchtype"), 16, &registered).isNull());
    EXPECT_FALSE(registered);
}

} // namespace
