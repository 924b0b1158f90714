/*
 * Runs the main window with its menus, status panels and child windows. Each menu entry is an
 * action kept in m_tools under an id; a click passes that id to ToolClick, which handles the
 * window's own commands and hands other ids to RunRegisteredTool. ShowMainWindow creates the
 * window, Form_Load opens the first screens, and Login then switches the tools on or off by
 * connection and user rights. Closing shuts the program down and either quits or, after
 * Unload(true), runs Main again.
 */
#include "shell/frmMain.h"
#include "platform/shell/Shell.h"

#include "core/FileIcons.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/Seams.h"
#include "core/Startup.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/DatabaseSwitch.h"
#include "shell/NewDatabase.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmAbout.h"
#include "shell/frmLocalOptions.h"
#include "shell/frmRegisterDB.h"
#include "shell/frmSplash.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace {

// The current main window. The pointer turns null by itself if the window is deleted, and closing
// clears it earlier.
QPointer<frmMain> g_main;

const QString kProductName = QStringLiteral("Tolvenbrook");
const QString kNoDatabase = QStringLiteral("No Database.  ");

// How far the Course Manager moves left after tiling on a screen 1024 pixels wide.
constexpr int kCourseManagerShiftPixels = 60;

// Tools usable with or without a database.
const char* const kAlwaysAvailable[] = {
    "ID_File", "ID_New",     "ID_RegisterDB",   "ID_SwitchDatabase", "ID_LogOff",     "ID_Exit",  "ID_Window",
    "ID_Tile", "ID_Cascade", "ID_ArrangeIcons", "ID_Help",           "ID_OnlineHelp", "ID_About", "ID_Tools",
};

// Each tool is disabled when the user's level in its area is below full access.
struct RightsTest {
    const char* tool;
    qint16 area;
};
// Applied by Login after everything has been enabled, and only with a database. ID_New,
// ID_RegisterDB and ID_SwitchDatabase are also in kAlwaysAvailable, so rights limit them while
// connected, but without a database they stay usable. An entry naming a menu, such as ID_Contacts,
// closes the whole menu.
const RightsTest kRightsTests[] = {
    {"ID_Contacts", RightsArea::ContactsMenu},
    {"ID_Courses", RightsArea::CoursesMenu},
    {"ID_ReportManager", RightsArea::DocumentManager},
    {"ID_SwitchDatabase", RightsArea::SwitchDatabase},
    {"ID_New", RightsArea::NewDatabase},
    {"ID_RegisterDB", RightsArea::RegisterDatabase},
    {"ID_IssueAwards", RightsArea::IssueAwards},
    {"ID_Organisations", RightsArea::OrganisationsScreen},
    {"ID_ScheduleManager", RightsArea::Calendar},
    {"ID_Import", RightsArea::ImportData},
    {"ID_Export", RightsArea::ExportData},
    {"ID_FastEnroll", RightsArea::FastEnrolment},
    {"ID_Options", RightsArea::OptionsMenu},
    {"ID_DatabaseOptions", RightsArea::DatabaseOptions},
    {"ID_ContactManager", RightsArea::ContactManager},
    {"ID_ContactMaintenance", RightsArea::ContactMaintenance},
    {"ID_CourseManager", RightsArea::CourseManager},
    {"ID_CourseMaintenance", RightsArea::CourseMaintenance},
    {"ID_ContactReports", RightsArea::ContactReports},
    {"ID_CourseReports", RightsArea::CourseReports},
};

} // namespace

int ScreenWidthPixels()
{
    return shell::screenWidth();
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // The window deletes itself after closing, which is why ShowMainWindow creates it with new and
    // keeps only a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kProductName);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    buildMenus();

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
    }
    // A screen reader reads a panel's text as its name; what the panel is goes beside it.
    m_panels[0]->setAccessibleDescription(QStringLiteral("Tool status"));
    m_panels[1]->setAccessibleDescription(QStringLiteral("Signed in"));
    m_panels[2]->setAccessibleDescription(QStringLiteral("Database"));
    // The stretch gives the first panel all the spare width; the permanent panels stay at the
    // right and are not covered by temporary messages.
    bar->addWidget(m_panels[0], 1);
    bar->addPermanentWidget(m_panels[1]);
    bar->addPermanentWidget(m_panels[2]);
}

frmMain::~frmMain()
{
    // After a log-off a new window may already be registered while this one still waits for its
    // deletion, so only its own entry is cleared.
    if (g_main == this)
        g_main = nullptr;
}

// Creates the action on the first use of an id and reuses it afterwards. ID_FastEnroll stands in
// two menus but is one action, so enabling or disabling it acts on both; the caption and status
// text of the second call are ignored.
QAction* frmMain::addTool(QMenu* menu, const QString& id, const QString& caption, const QString& status)
{
    QAction* action = m_tools.value(id);
    if (!action) {
        action = new QAction(caption, this);
        action->setObjectName(id);
        m_tools.insert(id, action);
        m_statusTexts.insert(id, status);
        connect(action, &QAction::triggered, this, [this, id] { ToolClick(id); });
        connect(action, &QAction::hovered, this, [this, id] { showToolStatus(id); });
    }
    menu->addAction(action);
    return action;
}

// Registers the menu's own action as a tool, so a whole menu can be disabled by its id just like
// an entry. Its click is not connected; only hovering is.
QMenu* frmMain::addMenu(QMenu* parentMenu, const QString& id, const QString& caption)
{
    QMenu* menu = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
    // The suffix keeps the menu's object name apart from its action's, which is the plain id.
    menu->setObjectName(id + QStringLiteral("_Menu"));
    QAction* action = menu->menuAction();
    action->setObjectName(id);
    m_tools.insert(id, action);
    m_statusTexts.insert(id, QString());
    connect(action, &QAction::hovered, this, [this, id] { showToolStatus(id); });
    return menu;
}

// The ids given here are the keys used by kAlwaysAvailable, kRightsTests and ToolClick; changing
// one means changing it there as well.
void frmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MenuBar1"));

    QMenu* file = addMenu(nullptr, QStringLiteral("ID_File"), QStringLiteral("&File"));
    addTool(file, QStringLiteral("ID_New"), QStringLiteral("&New SQLite Database"),
            QStringLiteral("New Tolvenbrook Database"));
    addTool(file, QStringLiteral("ID_RegisterDB"), QStringLiteral("&Register Tolvenbrook Database (SQLite)"));
    file->addSeparator();
    addTool(file, QStringLiteral("ID_SwitchDatabase"), QStringLiteral("&Switch Database"),
            QStringLiteral("Change to a different Tolvenbrook ODBC Database"));
    addTool(file, QStringLiteral("ID_LogOff"), QStringLiteral("&Log Off"), QStringLiteral("Log Off"));
    file->addSeparator();
    addTool(file, QStringLiteral("ID_TestDB"), QStringLiteral("&Update Database"), QStringLiteral("Test Database"));
    addTool(file, QStringLiteral("ID_Properties"), QStringLiteral("&Properties"),
            QStringLiteral("Database Properties"));
    file->addSeparator();
    addTool(file, QStringLiteral("ID_Import"), QStringLiteral("&Import Data"));
    addTool(file, QStringLiteral("ID_Export"), QStringLiteral("&Export Data"));
    file->addSeparator();
    addTool(file, QStringLiteral("ID_Exit"), QStringLiteral("E&xit ..."), QStringLiteral("Quit Program"));

    QMenu* security = addMenu(nullptr, QStringLiteral("ID_Security"), QStringLiteral("&Security"));
    addTool(security, QStringLiteral("ID_Users"), QStringLiteral("&Users"), QStringLiteral("Users"));
    security->addSeparator();
    addTool(security, QStringLiteral("ID_DBSecurity"), QStringLiteral("Database Password"),
            QStringLiteral("Set Database Password"));

    QMenu* contacts = addMenu(nullptr, QStringLiteral("ID_Contacts"), QStringLiteral("&Contacts"));
    addTool(contacts, QStringLiteral("ID_ContactManager"), QStringLiteral("&Contact Manager"),
            QStringLiteral("Contact Manager"));
    addTool(contacts, QStringLiteral("ID_FastEnroll"), QStringLiteral("&Fast Enrol Screen"),
            QStringLiteral("Fast Enroll Screen"));
    addTool(contacts, QStringLiteral("ID_ContactReports"), QStringLiteral("&Reports"));
    contacts->addSeparator();
    addTool(contacts, QStringLiteral("ID_ContactMaintenance"), QStringLiteral("Contact &Maintenance"));

    QMenu* courses = addMenu(nullptr, QStringLiteral("ID_Courses"), QStringLiteral("C&ourses"));
    addTool(courses, QStringLiteral("ID_CourseManager"), QStringLiteral("&Course Manager"),
            QStringLiteral("Course Manager"));
    addTool(courses, QStringLiteral("ID_FastEnroll"), QStringLiteral("&Fast Enrol Screen"));
    addTool(courses, QStringLiteral("ID_CourseReports"), QStringLiteral("&Reports"));
    courses->addSeparator();
    addTool(courses, QStringLiteral("ID_CourseMaintenance"), QStringLiteral("Course &Maintenance"));
    addTool(courses, QStringLiteral("ID_AwardBoard"), QStringLiteral("Create Award Boards"));

    QMenu* tools = addMenu(nullptr, QStringLiteral("ID_Tools"), QStringLiteral("T&ools"));
    addTool(tools, QStringLiteral("ID_CustomAttributes"), QStringLiteral("&Custom Attributes"));
    addTool(tools, QStringLiteral("ID_CreditCardPayments"), QStringLiteral("Credit Card &Payments"));
    addTool(tools, QStringLiteral("ID_IssueAwards"), QStringLiteral("Issue &Awards"));
    addTool(tools, QStringLiteral("ID_Organisations"), QStringLiteral("O&rganisations"));
    addTool(tools, QStringLiteral("ID_ReportManager"), QStringLiteral("&Document Manager"),
            QStringLiteral("Report Manager"));
    addTool(tools, QStringLiteral("ID_ScheduleManager"), QStringLiteral("C&alendar"),
            QStringLiteral("Schedule Manager"));
    tools->addSeparator();
    QMenu* options = addMenu(tools, QStringLiteral("ID_Options"), QStringLiteral("&Options ..."));
    addTool(options, QStringLiteral("ID_DatabaseOptions"), QStringLiteral("&Database Options"));
    addTool(options, QStringLiteral("ID_LocalOptions"), QStringLiteral("&Local Options"));

    QMenu* window = addMenu(nullptr, QStringLiteral("ID_Window"), QStringLiteral("&Window"));
    addTool(window, QStringLiteral("ID_Tile"), QStringLiteral("&Tile"), QStringLiteral("Tile Windows"));
    addTool(window, QStringLiteral("ID_Cascade"), QStringLiteral("&Cascade"), QStringLiteral("Cascade Window"));
    addTool(window, QStringLiteral("ID_ArrangeIcons"), QStringLiteral("&Arrange Icons"),
            QStringLiteral("Arrange Icons"));

    QMenu* help = addMenu(nullptr, QStringLiteral("ID_Help"), QStringLiteral("&Help"));
    addTool(help, QStringLiteral("ID_OnlineHelp"), QStringLiteral("&User Guide"), QStringLiteral("Online Help"));
    help->addSeparator();
    addTool(help, QStringLiteral("ID_About"), QStringLiteral("&About Tolvenbrook"),
            QStringLiteral("About Tolvenbrook"));
    addTool(help, QStringLiteral("ID_Web"), QStringLiteral("Offical &Website"));
}

// Panels are counted from 1, so panel 3 is m_panels[2]; any number outside 1 to 3 gives an empty
// text.
QString frmMain::PanelText(int panel) const
{
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1]->text() : QString();
}

void frmMain::SetPanelText(int panel, const QString& text)
{
    if (panel >= 1 && panel <= 3)
        m_panels[panel - 1]->setText(text);
}

// A tool without a status text clears the panel, so the text of the tool hovered before does not
// linger.
void frmMain::showToolStatus(const QString& toolId)
{
    SetPanelText(1, m_statusTexts.value(toolId));
}

// An id that is not in the menus is ignored.
void frmMain::setToolEnabled(const QString& toolId, bool enabled)
{
    if (QAction* a = m_tools.value(toolId))
        a->setEnabled(enabled);
}

void frmMain::SetConnectionCaption()
{
    QString caption = kProductName;
    if (DBQType == DBQTypePostgres)
        caption += QStringLiteral(" using PostgreSQL with Datasource [") + DBQFileName + QLatin1Char(']');
    else
        caption += QStringLiteral(" SQLite with Datasource [") + DBQFileName + QLatin1Char(']');
    // ODBC is independent of the database type, so this ending can follow either of the two
    // captions above.
    if (DBQUseODBC)
        caption += QStringLiteral(" via ODBC");
    setWindowTitle(caption);
    // Only a PostgreSQL login has a password of its own to change; a SQLite file has none.
    if (QAction* a = Tool(QStringLiteral("ID_DBSecurity")))
        a->setVisible(DBQType == DBQTypePostgres);
}

// Opens the two starting screens when a database is connected and calls Login last in either case;
// without a connection Login leaves just the always available tools enabled.
void frmMain::Form_Load()
{
    if (QAction* a = Tool(QStringLiteral("ID_OnlineHelp")))
        a->setIcon(GetFileTypeIcon(QStringLiteral(".pdf"), 16));
    if (QAction* a = Tool(QStringLiteral("ID_ReportManager"))) {
        bool registered = false;
        QIcon icon = GetFileTypeIcon(QStringLiteral(".rpt"), 16, &registered);
        // When no program is registered for ".rpt" files, the icon for ".doc" files is used in its
        // place.
        if (!registered)
            icon = GetFileTypeIcon(QStringLiteral(".doc"), 16);
        a->setIcon(icon);
    }

    if (DBConnected) {
        SetConnectionCaption();
        const int width = ScreenWidthPixels();
        if (width < 1024)
            dlg::messageBox(QStringLiteral("Tolvenbrook is best run in 1024x768 or higher."),
                            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Screen Resolution Warning"));
        // The Course Manager's window is recognised as the one missing from this earlier list. If
        // the tool opens none, course stays null and the shift below is skipped.
        const QList<QMdiSubWindow*> before = m_mdi->subWindowList();
        RunRegisteredTool(QStringLiteral("ID_CourseManager"));
        QMdiSubWindow* course = nullptr;
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (!before.contains(sub))
                course = sub;
        // Opened only after the search above, which would otherwise find two new windows.
        RunRegisteredTool(QStringLiteral("ID_ContactManager"));
        // Tiling sets every position, so the shift has to follow it. It applies at a width of
        // exactly 1024: a window at x = 0 ends up at -60.
        TileVertically();
        if (width == 1024 && course)
            course->move(course->x() - kCourseManagerShiftPixels, course->y());
    } else {
        // The settings stay until another database is chosen: a server down for a minute
        // must not cost the user the choice of database.
        dlg::messageBox(QStringLiteral("Must select a valid datasource"), dlg::OkOnly | dlg::Exclamation);
    }
    Login();
}

bool frmMain::CheckDB(const QVariant& value)
{
    Q_UNUSED(value);
    return true;
}

// Starts from the state without a database, with all tools off and m_dbInvalid set, and works
// upwards from there, so the early return leaves a consistent window.
void frmMain::Login()
{
    // While this is set, showDatabaseProperties disables the name box and does not refresh the
    // database panel.
    m_dbInvalid = true;
    SetPanelText(2, QStringLiteral("Logged in at ")
                        + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                        + QStringLiteral("  "));
    SetPanelText(3, kNoDatabase);
    m_panels[2]->setEnabled(false);

    // The const view keeps Qt from detaching, that is copying, the shared container for a loop
    // that only reads it.
    for (QAction* a : std::as_const(m_tools))
        a->setEnabled(false);
    for (const char* id : kAlwaysAvailable)
        setToolEnabled(QLatin1String(id), true);
    if (!DBConnected)
        return;

    CheckDB(0);
    // Everything is enabled first and the tests below only take away. A tool enabled after them
    // would escape its rights test.
    for (QAction* a : std::as_const(m_tools))
        a->setEnabled(true);

    // With the menu itself disabled its entries cannot be reached, so they are tested only in the
    // other branch.
    if (GetSecurityRight(RightsArea::SecurityMenu) < FullAccessRight) {
        setToolEnabled(QStringLiteral("ID_Security"), false);
    } else {
        // Any level above 0 opens the users screen, while the database password needs full access.
        if (GetSecurityRight(RightsArea::Users) == 0)
            setToolEnabled(QStringLiteral("ID_Users"), false);
        if (GetSecurityRight(RightsArea::DatabasePassword) < FullAccessRight)
            setToolEnabled(QStringLiteral("ID_DBSecurity"), false);
    }
    for (const RightsTest& t : kRightsTests)
        if (GetSecurityRight(t.area) < FullAccessRight)
            setToolEnabled(QLatin1String(t.tool), false);

    LoadSystemValues();
    // The two spaces only pad the panel; showDatabaseProperties removes them before it shows the
    // name for editing.
    SetPanelText(3, GetSystemValue(1) + QStringLiteral("  "));
    m_panels[2]->setEnabled(true);
    m_dbInvalid = false;
}

// Carries out a menu click by its id. An id without a branch here goes to RunRegisteredTool, so a
// new screen can be added by registering it, without a change to this method.
void frmMain::ToolClick(const QString& id)
{
    if (id == QLatin1String("ID_New")) {
        CreateNewDatabase(this);
    } else if (id == QLatin1String("ID_RegisterDB")) {
        ShowRegisterDB(this);
    } else if (id == QLatin1String("ID_LogOff")) {
        // Closes this window and starts the program again in the same call. The window is then
        // only waiting to be deleted, so nothing may use it after this.
        Unload(true);
    } else if (id == QLatin1String("ID_TestDB")) {
        // Nothing to do: the schema is brought up to date on every connection.
    } else if (id == QLatin1String("ID_Properties")) {
        showDatabaseProperties();
    } else if (id == QLatin1String("ID_Exit")) {
        Unload(false);
    } else if (id == QLatin1String("ID_LocalOptions")) {
        frmLocalOptions* options = SharedScreen<frmLocalOptions>();
        // The shared instance may have been built at an earlier opening, so its values are read
        // again each time.
        options->Form_Load();
        dlg::showModal(options);
    } else if (id == QLatin1String("ID_Tile")) {
        TileVertically();
    } else if (id == QLatin1String("ID_Cascade")) {
        m_mdi->cascadeSubWindows();
    } else if (id == QLatin1String("ID_ArrangeIcons")) {
        ArrangeIcons();
    } else if (id == QLatin1String("ID_OnlineHelp")) {
        QString guide = AppFile(QStringLiteral("tolvenbrook.pdf"));
        OpenDocument(this, guide, QString());
    } else if (id == QLatin1String("ID_About")) {
        frmAbout about(this);
        dlg::showModal(&about);
    } else if (id == QLatin1String("ID_Web")) {
        QString address = QLatin1String(kWebSiteAddress);
        OpenDocument(this, address, QString());
    } else {
        // The screens of the other subsystems, once they are built; menu titles do nothing.
        RunRegisteredTool(id);
    }
}

// Shows the properties with the name from the status panel, then reads the stored name back into
// the panel.
void frmMain::showDatabaseProperties()
{
    QDialog* props = LoadRegisteredScreen(QStringLiteral("frmDBProps"));
    // Nothing is shown when no such screen could be loaded.
    if (!props)
        return;
    QString name = PanelText(3);
    // Removes the panel's padding: "No Database.  " becomes "No Database.".
    if (name.endsWith(QLatin1String("  ")))
        name.chop(2);
    // The box is found by its object name, so "DName" must match the name the dialog gives it.
    if (auto* box = props->findChild<QLineEdit*>(QStringLiteral("DName"))) {
        box->setText(name);
        // A disabled box also tells frmDBProps::done not to store its text, so the words "No
        // Database." never become a database's name.
        if (m_dbInvalid)
            box->setEnabled(false);
    }
    dlg::showModal(props);
    // Closing the dialog stores the name, which may have been edited, so the panel takes it from
    // the system values again.
    if (!m_dbInvalid)
        SetPanelText(3, GetSystemValue(1) + QStringLiteral("  "));
}

// Lays the visible windows side by side at full height. Creation order keeps their places the same
// whichever one is active; hidden and minimized windows are left out.
void frmMain::TileVertically()
{
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            open.append(sub);
    if (open.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    // Equal shares, except that a window whose layout needs more than its share gets what it
    // needs (its captions would be cut otherwise) and the others share the rest.
    QList<int> widths(open.size(), 0);
    // Each round fixes the windows that need more than an equal share, which makes the share of
    // the others smaller, so they have to be tested again. With 1000 pixels and needs of 500, 200
    // and 200 the first share is 333; the first window gets 500, and the next round gives the
    // others 250 each. A width of 0 means not fixed yet.
    for (bool settled = false; !settled;) {
        settled = true;
        int rest = area.width(), sharing = 0;
        for (int i = 0; i < open.size(); ++i) {
            if (widths[i] > 0)
                rest -= widths[i];
            else
                ++sharing;
        }
        // Every window has a fixed width, so there is nothing left to share out and the division
        // below would be by 0.
        if (sharing == 0)
            break;
        const int share = rest / sharing;
        for (int i = 0; i < open.size(); ++i) {
            const int needed = open[i]->minimumSizeHint().width();
            // A window that needs the whole area or more is not given it, since nothing would be
            // left for the others; it takes an equal share.
            if (widths[i] == 0 && needed > share && needed < area.width()) {
                widths[i] = needed;
                settled = false;
            }
        }
        if (settled) {
            // The last sharing window gets the pixels lost in the division: 1000 among three gives
            // 333, 333 and 334.
            int last = -1;
            for (int i = 0; i < open.size(); ++i)
                if (widths[i] == 0) {
                    widths[i] = share;
                    last = i;
                }
            if (last >= 0)
                widths[last] += rest - share * sharing;
        }
    }
    int x = 0;
    for (int i = 0; i < open.size(); ++i) {
        // Back to the normal state first, so that the geometry set next is the one the window
        // shows.
        if (open[i]->isMaximized())
            open[i]->showNormal();
        // At least one pixel each way, even when the area is empty or the share came out at zero
        // or below.
        open[i]->setGeometry(x, 0, qMax(1, widths[i]), qMax(1, area.height()));
        dlg::keepSize(open[i]); // tiled: its lists filling later must not widen it over the others
        x += widths[i];
    }
}

// Lines up the minimized windows from the left in one row, their lower edges on the bottom of the
// area, in creation order.
void frmMain::ArrangeIcons()
{
    const int bottom = m_mdi->viewport()->height();
    int x = 0;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

// Closes the window and, with thenMain, starts the program again, as logging off does.
void frmMain::Unload(bool thenMain)
{
    // Must be set before close, because closeEvent runs inside that call and reads it to decide
    // about quitting.
    m_runMainAgain = thenMain;
    close();
    // By now closeEvent has shut the program down and cleared g_main, so the new start finds no
    // main window. This object still exists, as its deletion waits for the event loop.
    if (thenMain)
        Main();
}

// Common end of every way to close the window. The close is always accepted, and m_closed makes
// the shutdown run once even if a second close event arrives.
void frmMain::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        // Runs while g_main is still set, so code called during the shutdown can still reach the
        // window through MainWindow.
        ShutdownProgram();
        if (g_main == this)
            g_main = nullptr;
        if (!m_runMainAgain)
            QuitProgram();
    }
    event->accept();
}

// Null before the window is created and again once it has closed, so callers have to test the
// result.
frmMain* MainWindow()
{
    return g_main.data();
}

void ShowMainWindow()
{
    auto* main = new frmMain();
    // Set before Form_Load runs, so the screens it opens can already find their main window.
    g_main = main;
    // Sized before it shows, so the first tiling already has the whole screen to share.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    // Comes after showing, because it tiles the child windows by the size the window has on the
    // screen.
    main->Form_Load();
}

// Hands UnloadScreens to the core through a function hook, so code there can call it without
// including anything from the shell, and registers the database tools.
void RegisterMainWindow()
{
    seams::UnloadScreens = [] { UnloadScreens(); };
    RegisterDatabaseTools();
}
