/*
 * Tests the database properties dialog: which connection settings it lists, and how it stores the
 * name typed into it. The first test plants chosen settings in a SQLite connection and compares
 * the rows, with the stress on no password being shown. The second opens the dialog from the main
 * window's tool on each engine and rereads the stored name from the database after closing. Both
 * set process-wide variables for the connection and the login, which have to be cleared again at
 * the end.
 */
#include "TestSupport.h"

#include "core/Connect.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/DatabaseSwitch.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmDBProps.h"
#include "shell/frmMain.h"
#include "platform/shell/Shell.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Puts key and text of a row into one string, such as "?5|    UID=admin", so that a single list
// comparison covers numbering, order and indentation.
QStringList rowsOf(const ctl::ListView* list)
{
    QStringList out;
    for (ctl::ListItem* row : list->items())
        out << row->key() + QLatin1Char('|') + row->text();
    return out;
}

// The dialog over a SQLite connection whose settings read as the given pairs.
QStringList listedFor(const QString& file, const Pairs& info)
{
    DiscardDBConnection();
    ado::ConnectionSettings s = ado::ConnectionSettings::sqliteFile(file, true);
    // The pairs are set before opening, because the dialog takes its rows from the settings of the
    // open connection.
    s.info = info;
    DBConnection().open(s);
    frmDBProps dialog;
    dialog.Form_Load();
    // The dialog is loaded but not shown, so isVisible() would be false for all its widgets;
    // isHidden() tells that this button was hidden on purpose.
    EXPECT_TRUE(dialog.OpenBtn->isHidden());
    EXPECT_EQ(dialog.DName->text(), DBQName + QStringLiteral(" - ") + DBQFileName);
    EXPECT_EQ(TypedLimit(dialog.DName), 50);
    const QStringList rows = rowsOf(dialog.DBList);
    DiscardDBConnection();
    return rows;
}

TEST(DatabaseProperties, ListsTheConnectionWithoutAnyPassword)
{
    tbtest::ProgramFolder folder;
    DBQName = QStringLiteral("Courses");
    DBQFileName = QStringLiteral("/data/courses.db");
    const QString file = folder.file(QStringLiteral("database/props.db"));
    const QString heading = QStringLiteral("?1|Connection properties for Courses:");
    // row(3, "UID=admin") gives "?3|    UID=admin".
    auto row = [](int n, const char* text) { return QStringLiteral("?%1|    ").arg(n) + QLatin1String(text); };

    struct Case {
        const char* what;
        Pairs info;
        QStringList rows;
    };
    // The heading has key ?1 and the setting at position i, counted from zero, has ?(i + 2). A
    // password is left out without renumbering the rest: with PWD third, the keys run ?2, ?3, ?5.
    // The case with "ab;PWD=;x=s3cret" needs whole pairs to be filtered, since splitting text at
    // the semicolons would let the tail through. PWDHint shows that the entire key is compared and
    // not its beginning.
    const QList<Case> cases = {
        {"driver, file, password, user",
         {{"Driver", "{SQLite3}"}, {"DBQ", "/data/courses.db"}, {"PWD", "s3cret"}, {"UID", "admin"}},
         {heading, row(2, "Driver={SQLite3}"), row(3, "DBQ=/data/courses.db"), row(5, "UID=admin")}},
        {"a password key in small letters", {{"pwd", "s3cret"}, {"UID", "admin"}}, {heading, row(3, "UID=admin")}},
        {"PASSWORD in any letter case",
         {{"Password", "s3cret"}, {"PassWord", "s3cret"}, {"Data Source", "db1"}},
         {heading, row(4, "Data Source=db1")}},
        {"a password holding the separator",
         {{"Password", "ab;PWD=;x=s3cret"}, {"User id", "clerk"}},
         {heading, row(3, "User id=clerk")}},
        {"a key that only begins like a password is a setting of its own",
         {{"PWDHint", "none"}},
         {heading, row(2, "PWDHint=none")}},
        {"nothing to show", {}, {heading}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList rows = listedFor(file, c.info);
        EXPECT_EQ(rows, c.rows) << rows.join(QLatin1Char('\n')).toStdString();
        // Holds independently of the expected rows, so a mistake in the table cannot hide a
        // password on display.
        EXPECT_FALSE(rows.join(QString()).contains(QStringLiteral("s3cret")));
    }

    // Without an open connection only the heading shows.
    frmDBProps dialog;
    dialog.Form_Load();
    EXPECT_EQ(rowsOf(dialog.DBList), QStringList{heading});
    DBQName.clear();
    DBQFileName.clear();
}

// ---------------------------------------------------------------- through the main window

class DatabasePropertiesWindow : public tbtest::DbTest {
protected:
    // The windows and registrations go while the database still exists; the base class cleans up
    // last.
    void TearDown() override
    {
        delete MainWindow();
        UnregisterTool(QStringLiteral("ID_SwitchDatabase"));
        UnregisterTool(QStringLiteral("ID_DBSecurity"));
        UnregisterScreen(QStringLiteral("frmDBProps"));
        UnloadScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::setScreenWidth(0);
        CurrentSecurityRights.clear();
        DBUserID.clear();
        DBPassword.clear();
        tbtest::DbTest::TearDown();
    }
};

TEST_P(DatabasePropertiesWindow, ShowsTheNameAndStoresItOnClosing)
{
    ASSERT_TRUE(m_ready);
    // Opened as the program opens it, so the settings carry the login's password.
    if (!isPostgres())
        DBPassword = QStringLiteral("file-s3cret");
    const QString password = DBPassword;
    DiscardDBConnection();
    ASSERT_TRUE(ConnectDatabase(false));
    // Without this the later check that no row shows the password would prove nothing, as there
    // might be none to show.
    ASSERT_TRUE(DBConnection().connectionString().contains(password));
    SetSystemValue(1, QStringLiteral("Riverside Training"));
    shell::setScreenWidth(1280);
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    RegisterDatabaseTools();
    dlg::Responder r;
    ShowMainWindow();
    frmMain* main = MainWindow();
    ASSERT_NE(main, nullptr);

    // One handler serves both openings and tells them apart by this count: the first types a new
    // name, the second leaves it alone.
    int openings = 0;
    r.onModal(QStringLiteral("frmDBProps"), [&](QDialog* d) {
        ++openings;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Database Properties"));
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("DName"));
        auto* list = d->findChild<ctl::ListView*>(QStringLiteral("DBList"));
        ASSERT_TRUE(name && list);
        EXPECT_TRUE(name->isEnabled());
        const QStringList rows = rowsOf(list);
        EXPECT_EQ(rows.first(), QStringLiteral("?1|Connection properties for ") + DBQName + QLatin1Char(':'));
        EXPECT_EQ(rows.size(), DBConnection().settings().info.size()); // all but the password, plus the heading
        EXPECT_FALSE(rows.join(QString()).contains(password));
        EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("OpenBtn"))->isVisible());
        if (openings == 1) {
            EXPECT_EQ(name->text(), QStringLiteral("Riverside Training"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Lakeside College"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
        } else {
            // Closed without a change: the shown name is written back as it is.
            EXPECT_EQ(name->text(), QStringLiteral("Lakeside College"));
            // Escape ends a QDialog through reject(), so this also covers storing the name without
            // the OK button.
            QTest::keyClick(d, Qt::Key_Escape);
        }
    });
    main->Tool(QStringLiteral("ID_Properties"))->trigger();
    EXPECT_EQ(main->PanelText(3), QStringLiteral("Lakeside College  "));
    // Rereads the values from the database, so that the comparison does not rest on what the
    // dialog left in memory.
    LoadSystemValues();
    EXPECT_EQ(GetSystemValue(1), QStringLiteral("Lakeside College"));

    main->Tool(QStringLiteral("ID_Properties"))->trigger();
    EXPECT_EQ(openings, 2);
    LoadSystemValues();
    EXPECT_EQ(GetSystemValue(1), QStringLiteral("Lakeside College"));
    EXPECT_TRUE(r.messages().isEmpty());

    // A disabled name box (no usable database) is never written.
    frmDBProps* props = SharedScreen<frmDBProps>();
    // Loading fills the box, so the text is changed afterwards. The box is then disabled and the
    // dialog rejected directly, the way Escape would do it, and the stored name must survive.
    props->Form_Load();
    props->DName->setText(QStringLiteral("Not stored"));
    props->DName->setEnabled(false);
    props->reject();
    LoadSystemValues();
    EXPECT_EQ(GetSystemValue(1), QStringLiteral("Lakeside College"));
}

TB_ENGINE_TESTS(DatabasePropertiesWindow);

} // namespace
