/*
 * Drives program start-up through Main() and checks what the splash window then does: with or
 * without a database it either waits on a timer and gives way to the main window, or stays up and
 * asks for a sign-in. The first two tests run without a database in a folder of their own. The
 * rest share a fixture that prepares the database, the ini file and the global sign-in state.
 * Windows, sign-in globals and the registered hooks are process-wide, so tests put them back
 * before the next one runs.
 */
#include "TestSupport.h"
#include "program/ProgramScreens.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/INIfile.h"
#include "core/Seams.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"
#include "shell/frmSplash.h"
#include "platform/shell/Shell.h"
#include "shell/ScreenRegistry.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Object names as the form sets them; findChild looks the controls up by these strings, so
// renaming a control in the form breaks the lookup here.
const char* const kSignInControls[] = {"txtUserName", "txtPassword", "OkBtn", "CancelBtn", "Label7", "Label6"};

// Finds the splash by object name among the top-level windows. A hidden splash counts as gone, so
// null means "none on screen", not "none in memory".
frmSplash* visibleSplash()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmSplash") && w->isVisible())
            return qobject_cast<frmSplash*>(w);
    return nullptr;
}

// Deletes hidden splashes too, unlike visibleSplash(), which skips them. topLevelWidgets() returns
// its own list, so deleting a widget does not disturb the loop.
void unloadSplashes()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmSplash"))
            delete w;
}

// The marker text keeps an absent file distinct from an empty one when two readings are compared.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// isVisible() is true only when the parents are shown as well, so the splash itself must be on
// screen for shown = true. A failed ASSERT leaves this helper only; the calling test goes on.
void expectSignInControls(frmSplash* s, bool shown)
{
    for (const char* name : kSignInControls) {
        QWidget* w = s->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->isVisible(), shown) << name;
    }
}

TEST(Splash, WithoutDatabaseTheSplashShowsVersionZeroAndOpensTheMainWindow)
{
    tbtest::ProgramFolder folder;
    RegisterShellSeams();
    // The main window without a database asks for one.
    dlg::Responder quiet;
    Main();
    frmSplash* s = visibleSplash();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(DBConnected);
    // The figure after the slash is 0.00 here because no database is open; the database test below
    // expects 3.00 in the same place.
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Version ") + GetVersionString() + QStringLiteral(" (1020/0.00)"));
    expectSignInControls(s, false);
    auto* timer = s->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2500);
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The real delay of 2500 ms has been checked by now; 10 ms spares the test the wait.
    timer->setInterval(10);
    EXPECT_TRUE(QTest::qWaitFor([] { return MainWindow() != nullptr; }, 3000));
    delete MainWindow();
    UnloadScreens();
    EXPECT_EQ(visibleSplash(), nullptr);
    unloadSplashes();
    RegisterProgramScreens(); // the program's own hooks again
}

// The program unloads its windows while the splash still waits for its timer (a start over
// that ends there): the splash goes, and no main window opens later over what runs then.
TEST(Splash, ASplashClosedByTheProgramOpensNoMainWindowLater)
{
    tbtest::ProgramFolder folder;
    RegisterShellSeams();
    dlg::Responder quiet;
    Main();
    frmSplash* s = visibleSplash();
    ASSERT_NE(s, nullptr);
    auto* timer = s->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // Shortened before the unload, so that the 200 ms wait below spans twenty intervals: a timer
    // that survived the unload would have fired and opened the main window.
    timer->setInterval(10);
    // A QPointer turns null when its object is destroyed, which tells a deleted splash from one
    // that is merely hidden.
    QPointer<frmSplash> closed = s;
    UnloadScreens();
    EXPECT_EQ(visibleSplash(), nullptr);
    QTest::qWait(200);
    EXPECT_EQ(MainWindow(), nullptr);
    // Carries out deletions queued with deleteLater() before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // Does nothing when the test passes, as the pointer is null; after a failure it removes the
    // window that should not have opened.
    delete MainWindow();
    unloadSplashes();
    RegisterProgramScreens(); // the program's own hooks again
}

// Runs start-up against a test database. SetUp leaves full rights and an empty user name and
// password, the state from which start-up tries its empty sign-in.
class SplashTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the database is relied on.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterShellSeams();
        shell::setScreenWidth(1280);
        // One digit for each of the 256 areas. Starting non-empty means that a test which finds
        // the text empty after its first start-up knows the failed sign-in cleared it.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        CurrentUserName.clear();
        CurrentUserPassword.clear();
        // Start-up reads the database to open from here.
        WriteIniFile(AppFile(QStringLiteral("prog.ini")));
    }
    void TearDown() override
    {
        // Comes first so that no statement issued during the clean-up is made to fail.
        ado::Connection::setFaultInjector({});
        unloadSplashes();
        delete MainWindow();
        UnloadScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::setScreenWidth(0);
        RegisterProgramScreens(); // the program's own hooks again
        CurrentSecurityRights.clear();
        tbtest::DbTest::TearDown();
    }

    void addUser(const QString& name, const QString& password, const QString& rights)
    {
        dlg::Responder quiet;
        ASSERT_GT(Users_AddUser(name, password, rights), 0);
    }

    // Needs a user with a non-empty name in the table, otherwise the empty sign-in succeeds and
    // the timer runs instead. Returns null if no splash appeared, so callers assert on the result.
    frmSplash* startInSignIn()
    {
        Main();
        frmSplash* s = visibleSplash();
        if (s) {
            EXPECT_FALSE(s->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
            expectSignInControls(s, true);
        }
        return s;
    }
};

TEST_P(SplashTest, StartUpAsksForSignInOnlyWhenTheEmptySignInFails)
{
    const struct {
        const char* name;
        // QString() is null, while QStringLiteral("") is empty but not null; the isNull() test
        // below therefore adds a user for the second case and none for the first.
        QString user; // added before start-up; null for none
        bool unreadable;
        bool signIn;
    } cases[] = {
        {"no users", QString(), false, false},
        {"a user with empty name and password", QStringLiteral(""), false, false},
        {"named users only", QStringLiteral("Anna"), false, true},
        {"Users cannot be read", QString(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM Users"));
        if (!c.user.isNull())
            addUser(c.user, c.user, QString(256, QLatin1Char('2')));
        // Clears the windows of the previous case, so that the splash and main window found below
        // belong to this start-up.
        delete MainWindow();
        UnloadScreens();
        dlg::Responder r;
        // Answers the one message expected when Users cannot be read; the other cases must show
        // none.
        r.answerMessage(dlg::Cancel);
        if (c.unreadable)
            ado::Connection::setFaultInjector(
                [](const QString& sql) { return sql.contains(QLatin1String("FROM Users")); });
        Main();
        ado::Connection::setFaultInjector({});
        ASSERT_TRUE(DBConnected);
        EXPECT_EQ(r.messages().size(), c.unreadable ? 1 : 0);
        frmSplash* s = visibleSplash();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  QStringLiteral("Version ") + GetVersionString() + QStringLiteral(" (1020/3.00)"));
        auto* timer = s->findChild<QTimer*>(QStringLiteral("Timer1"));
        EXPECT_EQ(timer->isActive(), !c.signIn);
        expectSignInControls(s, c.signIn);
        if (c.signIn) {
            EXPECT_TRUE(CurrentSecurityRights.isEmpty());
            continue;
        }
        // With no users start-up leaves full access, 9, in every area; otherwise the levels come
        // from the user's row, so '2' - '0' gives 2.
        const char level = c.user.isNull() ? '9' : '2';
        for (int area = 0; area < 256; ++area)
            ASSERT_EQ(GetSecurityRight(qint16(area)), level - '0') << area;
        timer->setInterval(10);
        EXPECT_TRUE(QTest::qWaitFor([] { return MainWindow() != nullptr; }, 3000));
        EXPECT_EQ(visibleSplash(), nullptr);
        EXPECT_TRUE(CurrentUserName.isEmpty());
    }
}

TEST_P(SplashTest, WrongPasswordIsRefusedAndTheRightOneOpensTheMainWindow)
{
    // A long name and passphrase, within the editor's 50 characters.
    const QString name = QStringLiteral("Annabel Featherstonehaugh-Smythe");
    // The quote, backticks, spaces and comma must come through storing and checking unchanged.
    const QString password = QStringLiteral("it's a `long` passphrase, 42");
    const QString rights = QString(256, QLatin1Char('3'));
    addUser(name, password, rights);
    frmSplash* s = startInSignIn();
    ASSERT_NE(s, nullptr);
    auto* user = s->findChild<QLineEdit*>(QStringLiteral("txtUserName"));
    auto* pass = s->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    auto* ok = s->findChild<QPushButton*>(QStringLiteral("OkBtn"));
    EXPECT_EQ(TypedLimit(user), 50);
    EXPECT_EQ(TypedLimit(pass), 50);
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label7"))->text(), QStringLiteral("User Name:"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("Password:"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label7"))->buddy(), user);

    // Typed in capitals to show that the name is matched without regard to case, and that
    // CurrentUserName later holds the typed form, not the stored one.
    QTest::keyClicks(user, name.toUpper());
    QTest::keyClicks(pass, QStringLiteral("wrong"));
    {
        // Lives only for this block, so the refusal is counted apart from the successful sign-in,
        // which has its own responder below.
        dlg::Responder r;
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ(r.messages().size(), 1);
        EXPECT_EQ(r.messages()[0].text, QStringLiteral("Invalid Username or Password!"));
        EXPECT_EQ(r.messages()[0].title, QStringLiteral("Login"));
        EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Critical);
    }
    EXPECT_EQ(visibleSplash(), s);
    // After a refusal the name is selected for retyping, while the password text stays as typed.
    EXPECT_EQ(user->selectedText(), name.toUpper());
    EXPECT_EQ(pass->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(CurrentSecurityRights.isEmpty());
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    pass->clear();
    QTest::keyClicks(pass, password);
    dlg::Responder r;
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(r.asked().isEmpty());
    EXPECT_NE(MainWindow(), nullptr);
    EXPECT_EQ(visibleSplash(), nullptr);
    EXPECT_EQ(CurrentUserName, name.toUpper());
    EXPECT_EQ(CurrentUserPassword, password);
    EXPECT_EQ(CurrentSecurityRights, rights);
}

TEST_P(SplashTest, SignInBoxesStopAtFiftyCharacters)
{
    addUser(QStringLiteral("Anna"), QStringLiteral("pw"), QString(256, QLatin1Char('1')));
    frmSplash* s = startInSignIn();
    ASSERT_NE(s, nullptr);
    for (const char* box : {"txtUserName", "txtPassword"}) {
        auto* edit = s->findChild<QLineEdit*>(QLatin1String(box));
        // Types ten characters more than the limit: 60 go in, 50 must remain.
        QTest::keyClicks(edit, QString(60, QLatin1Char('x')));
        EXPECT_EQ(edit->text().size(), 50) << box;
    }
}

TEST_P(SplashTest, CancelEndsTheProgramWithoutTheClosingWork)
{
    addUser(QStringLiteral("Anna"), QStringLiteral("pw"), QString(256, QLatin1Char('1')));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape key" : "Cancel button");
        frmSplash* s = startInSignIn();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(DBConnectionOpen());
        const QByteArray ini = readFile(AppFile(QStringLiteral("prog.ini")));
        // Queued, because a quit asked for before exec() starts would be lost. With the splash as
        // context object, the call is dropped if the splash is destroyed first.
        QTimer::singleShot(0, s, [s, escape] {
            if (escape)
                QTest::keyClick(s->findChild<QLineEdit*>(QStringLiteral("txtUserName")), Qt::Key_Escape);
            else
                QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
        });
        // If the quit never comes, exit(1) after ten seconds ends the loop and the check for 0
        // fails, instead of the test hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        // The program's event loop ends: the quit was asked for.
        EXPECT_EQ(QApplication::exec(), 0);
        guard.stop();
        EXPECT_EQ(visibleSplash(), nullptr);
        EXPECT_FALSE(DBConnectionOpen());
        EXPECT_EQ(MainWindow(), nullptr);
        // The closing work would leave traces in these files. A log that does not exist reads as
        // "<missing>", which passes the last check too.
        EXPECT_EQ(readFile(AppFile(QStringLiteral("prog.ini"))), ini);
        EXPECT_FALSE(QFile::exists(AppFile(QStringLiteral("key.dat"))));
        EXPECT_FALSE(readFile(AppFile(QStringLiteral("log.txt"))).contains("finished"));
    }
}

TB_ENGINE_TESTS(SplashTest);

} // namespace
