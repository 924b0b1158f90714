/*
 * Tests the security map reader and the user administration screens: the user list, the user
 * editor and the password dialog. Rights are handled as a text with one digit per area, and the
 * tests compare that text in the editor, in the Users table and in the signed-in user's global.
 * The editor and password dialog are modal, so a test hands its steps over as a function, which
 * the fixture's responder runs while the dialog is open; results are checked after the opening
 * click returns. The map tests need only files, while the screen tests run on a database fixture
 * that sets and restores the global rights and warning colour.
 */
#include "TestSupport.h"

#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/AdminScreens.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmAddEditUser.h"
#include "shell/frmLocalOptions.h"
#include "shell/frmMain.h"
#include "shell/frmUsers.h"
#include "shell/frmUsersPassword.h"
#include "platform/shell/Shell.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <set>

namespace {

// A rights text of full length: the position is the area number, 0 to 255, and the character is
// the level.
QString allAreas(char digit)
{
    return QString(256, QLatin1Char(digit));
}

// Works on its own copy of the text. Example: withAreas(allAreas('1'), {{24, '9'}}) changes only
// the character at index 24. The area must lie inside the text, so start from a full-length one.
QString withAreas(QString rights, std::initializer_list<std::pair<int, char>> levels)
{
    for (const auto& [area, digit] : levels)
        rights[area] = QLatin1Char(digit);
    return rights;
}

// Read from the source tree, so the tests see the file that is shipped and not a copy that another
// test may have replaced.
const QString kShippedMap = QStringLiteral(TB_SOURCE_DIR "/data/system/secmap.dat");

// ---------------------------------------------------------------- the shipped map

TEST(SecurityMap, ShippedMapOffersEveryAreaTheScreensAskFor)
{
    QList<SecurityMapLine> lines;
    QString problem;
    ASSERT_TRUE(ReadSecurityMap(kShippedMap, QStringLiteral("english"), &lines, &problem)) << problem.toStdString();

    // The areas the screens read, and those among them that are only ever tested for
    // full access (shown as Yes or No).
    std::set<int> expected;
    // Together the ranges and the list name 67 different areas. Because the sets are compared
    // whole at the end, an area missing from the map fails the test, and so does one added to the
    // map without being added here.
    for (int a = 0; a <= 7; ++a)
        expected.insert(a);
    for (int a : {9,  10, 11, 12, 13, 14, 15, 16, 17, 8,  20, 21, 37, 45,  46,  90,
                  47, 48, 49, 50, 51, 52, 53, 54, 55, 58, 85, 95, 96, 104, 105, 120})
        expected.insert(a);
    for (int a = 22; a <= 36; ++a)
        expected.insert(a);
    for (int a = 59; a <= 70; ++a)
        expected.insert(a);
    // These areas have graded levels and must carry a key starting with "?"; any other area in the
    // map must not.
    const std::set<int> levelAreas = {15, 23, 25, 26, 27, 28, 29, 30, 31, 33, 34, 35, 48,
                                      51, 52, 58, 59, 60, 61, 62, 63, 66, 67, 69, 85, 120};

    std::set<int> found;
    int groups = 0;
    for (const SecurityMapLine& line : lines) {
        SCOPED_TRACE(line.key.toStdString());
        EXPECT_FALSE(line.text.isEmpty());
        if (line.isGroup()) {
            ++groups;
            continue;
        }
        const int area = SecurityAreaOfKey(line.key);
        // A negative number names no area, so the test stops rather than put it into the set.
        ASSERT_GE(area, 0);
        // The map may list one area under several groups, as it does with 27; the set keeps it
        // once.
        found.insert(area);
        EXPECT_EQ(line.key.startsWith(QLatin1Char('?')), levelAreas.count(area) == 1) << "area " << area;
    }
    EXPECT_EQ(found, expected);
    EXPECT_GE(groups, 8);

    // The shipped file keeps its CR LF line ends.
    QFile f(kShippedMap);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
}

TEST(SecurityMap, GrammarOfTheMap)
{
    tbtest::ProgramFolder folder;
    const QString path = folder.file(QStringLiteral("map.dat"));
    // Each call rewrites the same file; Truncate keeps the tail of a longer earlier content from
    // being read as part of a shorter one.
    const auto read = [&](const QByteArray& content, QList<SecurityMapLine>* lines, QString* problem) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        f.close();
        return ReadSecurityMap(path, QStringLiteral("english"), lines, problem);
    };

    QList<SecurityMapLine> lines;
    QString problem;
    // Twelve lines give six entries. Lines before the section or before its first group are
    // dropped, as are lines without "]=" and everything from the next section header on. The
    // section name is matched without regard to case or outer spaces. An area line may lack its
    // opening bracket or have text before it.
    ASSERT_TRUE(read("[?1]=Before any section\r\n"
                     "  [English]  \r\n"
                     "[?2]=Before any group\r\n"
                     "a comment without the marker\r\n"
                     "[!G1]=  First group  \r\n"
                     "?3]=No opening bracket\r\n"
                     "x[#4]=Yes or no\r\n"
                     "[Note]=Shown without a level\r\n"
                     "[!G2]=Second\r\n"
                     "[?3]=Again, in another group\r\n"
                     "[end]\r\n"
                     "[?5]=After the end\r\n",
                     &lines, &problem))
        << problem.toStdString();
    QStringList keys;
    // nodeKey() is the line's own key followed by that of its group, which is how area 3 can stand
    // under both groups: "?3!G1" and "?3!G2".
    for (const SecurityMapLine& l : lines)
        keys << l.nodeKey() + QLatin1Char('=') + l.text;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("!G1=First group"), QStringLiteral("?3!G1=No opening bracket"),
                                 QStringLiteral("#4!G1=Yes or no"), QStringLiteral("Note!G1=Shown without a level"),
                                 QStringLiteral("!G2=Second"), QStringLiteral("?3!G2=Again, in another group")}));

    // A faulty map and a piece of the message it must produce; the rest of the wording is left
    // open.
    struct Bad {
        const char* name;
        QByteArray content;
        const char* says;
    };
    const Bad bad[] = {
        {"no section", "[french]\r\n[!G]=Group\r\n[?1]=Area\r\n", "has no [ENGLISH] section"},
        {"bracket after the marker", "[english]\r\n[!G]=Group\r\n?1]=Area [new]\r\n", "line 3"},
        {"area beyond 255", "[english]\r\n[!G]=Group\r\n[?256]=Area\r\n", "line 3"},
        {"area without a number", "[english]\r\n[!G]=Group\r\n[#x]=Area\r\n", "line 3"},
        {"key used twice", "[english]\r\n[!G]=Group\r\n[?1]=Area\r\n[?1]=Again\r\n", "line 4"},
        {"group used twice", "[english]\r\n[!G]=Group\r\n[!G]=Group\r\n", "line 3"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        problem.clear();
        EXPECT_FALSE(read(b.content, &lines, &problem));
        // The first faulty map is read into a list still holding the six entries from above, so
        // this also shows that a failed read empties the list.
        EXPECT_TRUE(lines.isEmpty());
        EXPECT_TRUE(problem.contains(QLatin1String(b.says))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QStringLiteral("No security areas can be shown."))) << problem.toStdString();
    }
    EXPECT_FALSE(
        ReadSecurityMap(folder.file(QStringLiteral("missing.dat")), QStringLiteral("english"), &lines, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("could not be read"))) << problem.toStdString();
}

// ---------------------------------------------------------------- the screens

class UserScreensTest : public tbtest::DbTest {
protected:
    // Signs in with full rights, gives the test its own copy of the map, and registers the screens
    // before any tool can be run. The modal handlers go in last and stay for the whole test; the
    // work they run is swapped through m_editorWork and m_passwordWork.
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        if (!m_ready)
            return;
        CurrentSecurityRights = allAreas('9');
        m_savedColour = NoTextCol;
        NoTextCol = 0x0000FF; // red, as 0xBBGGRR
        // The editor reads the map from the program folder, so a test can delete or spoil this
        // copy without touching the shipped file.
        QFile::copy(kShippedMap, AppFile(QStringLiteral("system/secmap.dat")));
        // Nobody signed in from an earlier test: an empty table lets anyone in.
        ASSERT_EQ(CheckLogin(QString(), QString()), 1);
        RegisterAdminScreens();
        responder = std::make_unique<dlg::Responder>();
        // Runs while the editor is open. The window is made active first, since typed keys and
        // focus depend on it, then the test's steps run, and their outcome is noted before the
        // editor is closed.
        responder->onModal(QStringLiteral("frmAddEditUser"), [this](QDialog* d) {
            auto* editor = static_cast<frmAddEditUser*>(d);
            ++editorsShown;
            activate(editor);
            if (m_editorWork)
                m_editorWork(editor);
            // Noted before the handler ends, because the dialog is closed afterwards in either
            // case.
            editorLeftOpen = editor->isVisible();
            // Left open by the test: closed without the question.
            editor->Warn = false;
        });
        responder->onModal(QStringLiteral("frmUsersPassword"), [this](QDialog* d) {
            activate(d);
            if (m_passwordWork)
                m_passwordWork(static_cast<frmUsersPassword*>(d));
            passwordLeftOpen = d->isVisible();
        });
    }
    void TearDown() override
    {
        // The fault goes first so that the clean-up's own statements work; the responder goes
        // next, as its handlers point back into this fixture.
        ado::Connection::setFaultInjector({});
        responder.reset();
        UnloadScreens();
        // Windows closed during the test may only be queued for deletion; they have to be gone
        // before the next test opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CurrentSecurityRights.clear();
        NoTextCol = m_savedColour;
        tbtest::DbTest::TearDown();
    }

    // Without an active window setFocus() gives no real keyboard focus, and steps that rely on it
    // would fail for no visible reason.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Added by an administrator, whoever is signed in now.
    qint32 addUser(const QString& name, const QString& password, const QString& rights)
    {
        // A user cannot be given levels above those of whoever is signed in, so full rights are
        // lent for the call and the former ones put back afterwards.
        const QString signedIn = CurrentSecurityRights;
        CurrentSecurityRights = allAreas('9');
        dlg::Responder quiet;
        const qint32 id = Users_AddUser(name, password, rights);
        CurrentSecurityRights = signedIn;
        EXPECT_GT(id, 0);
        return id;
    }
    int userCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(); }
    // Gives an empty text when no row has this id.
    QString rightsOf(qint32 id)
    {
        return db().scalar(QStringLiteral("SELECT SecurityRights FROM Users WHERE UserID = ?"), {id}).toString();
    }

    // The user list, opened from the main window's tool.
    frmUsers* openList()
    {
        EXPECT_TRUE(RunRegisteredTool(QStringLiteral("ID_Users")));
        // Shared screens are registered under their type name, so the same lookup serves to find
        // the list and to prove that it is gone.
        auto* list = qobject_cast<frmUsers*>(FindSharedScreen(typeid(frmUsers).name()));
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_TRUE(list->isVisible());
        }
        return list;
    }
    // Presses the button through real mouse events, so a disabled button does nothing, as it would
    // for a user.
    static void click(QAbstractButton* button)
    {
        // On a check box's own box and caption, not on the empty width beside them.
        if (auto* check = qobject_cast<QCheckBox*>(button)) {
            // The style works out the clickable rectangle from the widget's state and caption, so
            // the option needs both; the click then goes to the middle of that rectangle.
            QStyleOptionButton option;
            option.initFrom(check);
            option.text = check->text();
            const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, check);
            QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, box.center());
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks a button that must open the editor and runs the given steps inside it. The click
    // returns only when the modal editor has closed, so the steps may capture the caller's locals
    // by reference. An ASSERT that fails in the steps leaves only the steps.
    void openEditor(QPushButton* opener, std::function<void(frmAddEditUser*)> work)
    {
        m_editorWork = std::move(work);
        const int before = editorsShown;
        click(opener);
        // Catches a disabled button or a failed opening; otherwise the steps would be skipped
        // silently and the test would pass without having checked them.
        EXPECT_EQ(editorsShown, before + 1) << "the editor did not open";
        // Dropped at once, as the function refers to locals of the calling test.
        m_editorWork = nullptr;
    }
    static void selectAll(frmUsers* list)
    {
        for (ctl::ListItem* item : list->MainList->items())
            item->setSelected(true);
    }

    // Needs a key that exists in the tree. The group is opened and the node scrolled into view
    // first, because a hidden node has no usable rectangle and the click would land elsewhere.
    static void clickNode(frmAddEditUser* editor, const QString& key, Qt::MouseButton button = Qt::LeftButton)
    {
        ctl::TreeNode* node = editor->SecurityList->node(key);
        if (ctl::TreeNode* group = node->parentNode())
            group->setExpanded(true);
        editor->SecurityList->scrollToItem(node);
        const QPoint at = editor->SecurityList->visualItemRect(node).center();
        QTest::mouseClick(editor->SecurityList->viewport(), button, Qt::NoModifier, at);
    }
    // The level text in a node's brackets.
    static QString shown(frmAddEditUser* editor, const QString& key)
    {
        // The level follows the caption after two spaces. For "Contacts  [Full Access]" the text
        // is cut three characters past the match, behind the bracket, and the closing bracket is
        // dropped, which leaves "Full Access".
        const QString text = editor->SecurityList->node(key)->text();
        const qsizetype at = text.indexOf(QLatin1String("  ["));
        return at < 0 || !text.endsWith(QLatin1Char(']')) ? QStringLiteral("<none>") : text.mid(at + 3).chopped(1);
    }
    // Adds to whatever the box already holds; tests that want to replace the text clear it first.
    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }
    static QColor labelColour(QLabel* label) { return label->palette().color(QPalette::WindowText); }

    std::unique_ptr<dlg::Responder> responder;
    // Steps for the next dialog of each kind; when empty, the handler only activates the dialog
    // and notes its state.
    std::function<void(frmAddEditUser*)> m_editorWork;
    std::function<void(frmUsersPassword*)> m_passwordWork;
    int editorsShown = 0;
    // Whether the dialog was still open when the steps had finished, which is how a test tells a
    // refused save from a completed one.
    bool editorLeftOpen = false;
    bool passwordLeftOpen = false;
    qint32 m_savedColour = 0;
};

// Node keys join the area's key with its group's key. The two entries for area 27 differ only in
// the group, so they are two nodes showing one level.
const QString kContacts = QStringLiteral("?23!Contacts");
const QString kApplyChars = QStringLiteral("#24!Contacts");
const QString kCitiesInLists = QStringLiteral("?27!ContactLists");
const QString kCitiesInOrgs = QStringLiteral("?27!Organisations");

TEST_P(UserScreensTest, NewUserLevelsStepWithTheLeftButtonAndMenusWithTheRight)
{
    // Zoe is stored first and has full rights; starting with Anna's level 1 therefore proves that
    // name order decides, not the order of adding.
    addUser(QStringLiteral("Zoe"), QStringLiteral("pw"), allAreas('9'));
    const qint32 anna = addUser(QStringLiteral("Anna"), QStringLiteral("pw"), allAreas('1'));
    frmUsers* list = openList();
    ASSERT_NE(list, nullptr);
    QString saved;
    openEditor(list->AddBtn, [&](frmAddEditUser* e) {
        EXPECT_EQ(e->windowTitle(), QStringLiteral("User Settings"));
        EXPECT_EQ(e->AddBtn->text(), QStringLiteral("&Add"));
        EXPECT_FALSE(e->NewFrame->isHidden());
        EXPECT_TRUE(e->EditFrame->isHidden());
        EXPECT_TRUE(e->CopyFromChk->isEnabled());
        EXPECT_TRUE(e->UserList->isHidden());
        EXPECT_FALSE(e->Warn);
        // A new user starts with the first user in name order.
        EXPECT_EQ(e->RightsText(), allAreas('1'));
        EXPECT_EQ(e->SecurityList->nodes().first()->key(), QStringLiteral("!Security"));
        EXPECT_TRUE(e->SecurityList->nodes().first()->isBold());

        // The graded levels go round in the order 1, 2, 3, 9 and back to 1, so four clicks from
        // "View/Select Only" end where they began.
        const QStringList steps = {QStringLiteral("Add Only"), QStringLiteral("Add and Edit Only"),
                                   QStringLiteral("Full Access"), QStringLiteral("View/Select Only")};
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("View/Select Only"));
        for (const QString& step : steps) {
            clickNode(e, kContacts);
            EXPECT_EQ(shown(e, kContacts), step);
        }
        EXPECT_TRUE(e->Warn);
        // The timer paints the save button while changes are unsaved.
        const QColor warn = ColourFromRGB(NoTextCol);
        // The colour is set by a timer and not by the click, so the test waits for it instead of
        // looking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return e->AddBtn->palette().color(QPalette::Button) == warn; }, 2000));

        // Yes or no: 1 reads No, then No, Yes, No.
        EXPECT_EQ(shown(e, kApplyChars), QStringLiteral("No"));
        for (const char* step : {"No", "Yes", "No"}) {
            clickNode(e, kApplyChars);
            EXPECT_EQ(shown(e, kApplyChars), QLatin1String(step));
        }

        // One area under two groups is one level.
        clickNode(e, kCitiesInLists);
        EXPECT_EQ(shown(e, kCitiesInLists), QStringLiteral("Add Only"));
        EXPECT_EQ(shown(e, kCitiesInOrgs), QStringLiteral("Add Only"));

        // The right button offers the levels of the area's kind.
        clickNode(e, kContacts, Qt::RightButton);
        ASSERT_TRUE(e->ID_SecurityMenu->isVisible());
        EXPECT_FALSE(e->ID_YesNo->isVisible());
        // trigger() runs the action without a click on the menu, so the menu stays open and has to
        // be hidden by hand before the next step.
        e->ID_SecurityMenu->findChild<QAction*>(QStringLiteral("ID_Add/Edit"))->trigger();
        e->ID_SecurityMenu->hide();
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("Add and Edit Only"));
        clickNode(e, kApplyChars, Qt::RightButton);
        ASSERT_TRUE(e->ID_YesNo->isVisible());
        e->ID_YesNo->findChild<QAction*>(QStringLiteral("ID_Yes"))->trigger();
        e->ID_YesNo->hide();
        EXPECT_EQ(shown(e, kApplyChars), QStringLiteral("Yes"));
        // A group has no level.
        const QString before = e->RightsText();
        e->SecurityList->node(QStringLiteral("!Contacts"))->setExpanded(false);
        QTest::mouseClick(e->SecurityList->viewport(), Qt::RightButton, Qt::NoModifier,
                          e->SecurityList->visualItemRect(e->SecurityList->node(QStringLiteral("!Contacts"))).center());
        EXPECT_FALSE(e->ID_SecurityMenu->isVisible());
        EXPECT_FALSE(e->ID_YesNo->isVisible());
        EXPECT_EQ(e->RightsText(), before);

        // From the keyboard: Space steps the selected area.
        clickNode(e, kContacts);
        // The menu left this area at 3, so one click makes it 9, and the Space key then wraps it
        // round to 1.
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("Full Access"));
        QTest::keyClick(e->SecurityList, Qt::Key_Space);
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("View/Select Only"));

        type(e->UserName, QStringLiteral("Bob"));
        type(e->NewPass1, QStringLiteral("secret"));
        type(e->NewPass2, QStringLiteral("secret"));
        // Taken before the save so that it can be compared below with what reached the table.
        saved = e->RightsText();
        click(e->AddBtn);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_FALSE(editorLeftOpen);
    // The stream shows any unexpected message texts, which tells why the add was stopped.
    EXPECT_TRUE(responder->messages().isEmpty()) << responder->messageTexts().join(QLatin1Char('|')).toStdString();
    // After a successful add this global holds the new user's id, which the checks below use to
    // find the row.
    ASSERT_GT(DialogResult, 0);
    EXPECT_EQ(DialogResultText, QStringLiteral("Bob"));
    // Sum of the steps above, starting from Anna's 1s: area 23 ends at 1 after the Space key, 24
    // at 9 through Yes, and 27 at 2 after a single click.
    const QString expected = withAreas(allAreas('1'), {{23, '1'}, {24, '9'}, {27, '2'}});
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(rightsOf(DialogResult), expected);
    // Anna served only as the template; her own row must stay as it was.
    EXPECT_EQ(rightsOf(anna), allAreas('1'));
    // A row put into the list after an add is keyed "!" plus the id; rows loaded from the table
    // are keyed "?" plus the id, as later tests use.
    ctl::ListItem* added = list->MainList->findItem(QStringLiteral("!%1").arg(DialogResult));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(), QStringLiteral("Bob"));
    EXPECT_EQ(CheckLogin(QStringLiteral("Bob"), QStringLiteral("secret")), 1);
}

TEST_P(UserScreensTest, AdministratorTickRefusesChangesAndGivesTheLevelsBack)
{
    // Area 24 is set apart with 0 so that giving back the old levels is told from merely filling
    // in one digit.
    const qint32 anna = addUser(QStringLiteral("Anna"), QStringLiteral("pw"), withAreas(allAreas('2'), {{24, '0'}}));
    const qint32 bob = addUser(QStringLiteral("Bob"), QStringLiteral("pw"), allAreas('3'));
    frmUsers* list = openList();
    openEditor(list->AddBtn, [&](frmAddEditUser* e) {
        const QString before = e->RightsText();
        ASSERT_EQ(before, withAreas(allAreas('2'), {{24, '0'}}));
        click(e->AdminChk);
        EXPECT_TRUE(e->Warn);
        EXPECT_EQ(e->RightsText(), allAreas('9'));
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("Full Access"));
        EXPECT_EQ(shown(e, kApplyChars), QStringLiteral("Yes"));

        // While the box is ticked a click on an area explains itself and changes nothing.
        clickNode(e, kContacts);
        ASSERT_EQ(responder->messages().size(), 1);
        EXPECT_EQ(responder->messages()[0].text, QStringLiteral("Uncheck the SystemAdmin box to change value."));
        EXPECT_EQ(responder->messages()[0].style, dlg::OkOnly | dlg::Information);
        EXPECT_EQ(responder->messages()[0].title, QStringLiteral("Tolvenbrook"));
        EXPECT_EQ(e->RightsText(), allAreas('9'));

        click(e->AdminChk);
        EXPECT_EQ(e->RightsText(), before);
        EXPECT_EQ(shown(e, kApplyChars), QStringLiteral("No"));

        // Copying another user's levels unticks the administrator box first.
        click(e->AdminChk);
        click(e->CopyFromChk);
        EXPECT_FALSE(e->AdminChk->isChecked());
        EXPECT_FALSE(e->UserList->isHidden());
        // Entries carry the user's id as data, so Bob is found by id and not by his place in the
        // list. Choosing him copies his levels at once.
        e->UserList->setListIndex(e->UserList->findEntryData(bob));
        EXPECT_EQ(e->RightsText(), allAreas('3'));
        click(e->CopyFromChk);
        EXPECT_TRUE(e->UserList->isHidden());
        // Unticking hides the list but keeps the copied levels.
        EXPECT_EQ(e->RightsText(), allAreas('3'));
        // Unsaved: the question, answered No.
        responder->answerMessage(dlg::No);
        click(e->ExitBtn);
    });
    ASSERT_EQ(responder->messages().size(), 2);
    EXPECT_EQ(responder->messages()[1].text,
              QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"));
    EXPECT_EQ(responder->messages()[1].title, QStringLiteral("Warning"));
    EXPECT_EQ(responder->messages()[1].style, dlg::YesNoCancel | dlg::Question | dlg::DefaultButton2);
    EXPECT_FALSE(editorLeftOpen);
    // Still only Anna and Bob: answering No left the editor without adding anyone.
    EXPECT_EQ(userCount(), 2);
    EXPECT_EQ(rightsOf(anna), withAreas(allAreas('2'), {{24, '0'}}));
}

TEST_P(UserScreensTest, RequiredFieldsPasswordsAndTheCancelQuestion)
{
    frmUsers* list = openList();
    openEditor(list->AddBtn, [&](frmAddEditUser* e) {
        // No user yet: nothing to copy, every area at full access.
        EXPECT_FALSE(e->CopyFromChk->isEnabled());
        EXPECT_EQ(e->RightsText(), allAreas('9'));
        const QColor warn = ColourFromRGB(NoTextCol);
        // Labels of required fields show the warning colour while their boxes are empty; the first
        // one loses it below as soon as a name is typed.
        for (QLabel* label : e->Label)
            EXPECT_EQ(labelColour(label), warn);

        click(e->AddBtn);
        ASSERT_EQ(responder->messages().size(), 1);
        EXPECT_EQ(
            responder->messages()[0].text,
            QStringLiteral("The followings fields must be completed:\n    User\n    Password\n    Confirm Password\n"));
        EXPECT_EQ(responder->messages()[0].title, QStringLiteral("Form not complete"));
        EXPECT_EQ(responder->messages()[0].style, dlg::OkOnly);

        type(e->UserName, QStringLiteral("Carol"));
        EXPECT_NE(labelColour(e->Label[0]), warn);
        // The two entries differ only in the case of one letter, so the comparison has to be
        // case-sensitive.
        type(e->NewPass1, QStringLiteral("Secret"));
        type(e->NewPass2, QStringLiteral("secret"));
        click(e->AddBtn);
        ASSERT_EQ(responder->messages().size(), 2);
        EXPECT_EQ(responder->messages()[1].text, QStringLiteral("Password doesn't match Confirm Password!"));
        EXPECT_EQ(responder->messages()[1].title, QStringLiteral("Password"));
        EXPECT_EQ(responder->messages()[1].style, dlg::OkOnly | dlg::Critical);
        EXPECT_TRUE(e->isVisible());

        // Cancel with changes asks; Cancel keeps the editor, No leaves without saving.
        responder->answerMessage(dlg::Cancel);
        click(e->ExitBtn);
        EXPECT_TRUE(e->isVisible());
        responder->answerMessage(dlg::No);
        click(e->ExitBtn);
        EXPECT_FALSE(e->isVisible());
    });
    // Missing fields, passwords that differ, and the question asked twice make four messages.
    EXPECT_EQ(responder->messages().size(), 4);
    // Zero marks an editor left without saving, against a positive id after an add and -1 after a
    // failed one.
    EXPECT_EQ(DialogResult, 0);
    EXPECT_EQ(userCount(), 0);
    EXPECT_EQ(list->MainList->count(), 0);
}

TEST_P(UserScreensTest, AFailedOrRefusedAddKeepsTheEditorOpen)
{
    StartErrorLog();
    addUser(QStringLiteral("Admin"), QStringLiteral("pw"), allAreas('9'));
    frmUsers* list = openList();

    // The database refuses the insert; the error handler speaks, the entries stay.
    ado::Connection::setFaultInjector([](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")); });
    // Meant for the error handler's message, which appears while the save click is being handled.
    responder->answerMessage(dlg::Cancel);
    openEditor(list->AddBtn, [&](frmAddEditUser* e) {
        type(e->UserName, QStringLiteral("Dora"));
        type(e->NewPass1, QStringLiteral("pw"));
        type(e->NewPass2, QStringLiteral("pw"));
        click(e->AddBtn);
        EXPECT_TRUE(e->isVisible());
        // -1 tells a failed insert from a cancelled editor, which gives 0.
        EXPECT_EQ(DialogResult, -1);
        EXPECT_EQ(e->UserName->text(), QStringLiteral("Dora"));
        EXPECT_TRUE(e->Warn);
        // Once the database takes it again, the same entries save.
        ado::Connection::setFaultInjector({});
        click(e->AddBtn);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(responder->messages().size(), 1);
    ASSERT_GT(DialogResult, 0);
    EXPECT_EQ(userCount(), 2);
    EXPECT_EQ(list->MainList->count(), 2);

    // A name in use: the duplicate message, and the editor stays.
    responder->clear();
    openEditor(list->AddBtn, [&](frmAddEditUser* e) {
        // Differs from the stored "Dora" only in case, and must still count as the same name.
        type(e->UserName, QStringLiteral("dora"));
        type(e->NewPass1, QStringLiteral("x"));
        type(e->NewPass2, QStringLiteral("x"));
        click(e->AddBtn);
        EXPECT_TRUE(e->isVisible());
    });
    ASSERT_EQ(responder->messages().size(), 1);
    EXPECT_EQ(responder->messages()[0].text, QStringLiteral("User already exists in database."));
    EXPECT_TRUE(editorLeftOpen);
    EXPECT_EQ(list->MainList->count(), 2);
}

TEST_P(UserScreensTest, NobodyGivesALevelAboveHisOwn)
{
    // Full access to areas 15 and 17 lets the clerk use the list's buttons, while level 3
    // elsewhere leaves room for levels above his own.
    const QString clerkRights = withAreas(allAreas('3'), {{15, '9'}, {17, '9'}});
    const qint32 clerk = addUser(QStringLiteral("Clerk"), QStringLiteral("pw"), clerkRights);
    const qint32 other = addUser(QStringLiteral("Other"), QStringLiteral("pw"), allAreas('1'));
    // Signing in makes the clerk's rights the current ones, and these are what a save is measured
    // against.
    ASSERT_EQ(CheckLogin(QStringLiteral("clerk"), QStringLiteral("pw")), 1);
    frmUsers* list = openList();

    // Adding: the administrator tick is refused at the save, and the editor stays.
    openEditor(list->AddBtn, [&](frmAddEditUser* e) {
        type(e->UserName, QStringLiteral("New"));
        type(e->NewPass1, QStringLiteral("pw"));
        type(e->NewPass2, QStringLiteral("pw"));
        // The tick asks for 9 in every area, and the clerk holds only 3 in most of them.
        click(e->AdminChk);
        click(e->AddBtn);
        EXPECT_TRUE(e->isVisible());
        // With his own levels the add goes through.
        click(e->CopyFromChk);
        e->UserList->setListIndex(e->UserList->findEntryData(clerk));
        click(e->AddBtn);
        EXPECT_FALSE(e->isVisible());
    });
    ASSERT_EQ(responder->messages().size(), 1);
    EXPECT_EQ(responder->messages()[0].text, QStringLiteral("You cannot give rights above your own."));
    ASSERT_GT(DialogResult, 0);
    EXPECT_EQ(rightsOf(DialogResult), clerkRights);

    // Editing himself and another: one area above his own refuses the save for both.
    responder->clear();
    // Reads the rows afresh, after which the selection holds just the two users picked here.
    list->Form_Refresh();
    list->MainList->clearSelection();
    list->MainList->findItem(QStringLiteral("?%1").arg(clerk))->setSelected(true);
    list->MainList->findItem(QStringLiteral("?%1").arg(other))->setSelected(true);
    openEditor(list->EditBtn, [&](frmAddEditUser* e) {
        ASSERT_EQ(e->EditList->count(), 2);
        EXPECT_EQ(e->RightsText(), clerkRights);
        clickNode(e, kContacts); // 3 -> 9
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("Full Access"));
        click(e->AddBtn);
        EXPECT_TRUE(e->isVisible());
    });
    // One message for two users: the save is refused as a whole, so not even the first listed user
    // is written.
    EXPECT_EQ(responder->messages().size(), 1);
    EXPECT_EQ(rightsOf(clerk), clerkRights);
    EXPECT_EQ(rightsOf(other), allAreas('1'));
}

TEST_P(UserScreensTest, EditingWritesOneRightsTextToEveryListedUser)
{
    const qint32 anna = addUser(QStringLiteral("Anna"), QStringLiteral("pw"), allAreas('1'));
    const qint32 bob = addUser(QStringLiteral("Bob"), QStringLiteral("pw"), allAreas('2'));
    // A stored text of three digits stands for a user whose rights do not cover all areas.
    const qint32 cora = addUser(QStringLiteral("Cora"), QStringLiteral("pw"), QStringLiteral("333"));
    frmUsers* list = openList();
    ASSERT_EQ(list->MainList->count(), 3);
    selectAll(list);
    QString saved;
    openEditor(list->EditBtn, [&](frmAddEditUser* e) {
        EXPECT_EQ(e->AddBtn->text(), QStringLiteral("&Update"));
        EXPECT_TRUE(e->NewFrame->isHidden());
        EXPECT_FALSE(e->EditFrame->isHidden());
        EXPECT_FALSE(e->Warn);
        ASSERT_EQ(e->EditList->count(), 3);
        EXPECT_EQ(e->EditList->currentRow(), 0);
        EXPECT_EQ(e->EditList->item(2)->text(), QStringLiteral("Cora"));
        EXPECT_EQ(e->EditList->item(1)->data(Qt::UserRole).toInt(), bob);
        EXPECT_TRUE(e->CopyFromChk->isChecked());
        EXPECT_EQ(e->RightsText(), allAreas('1'));

        // Choosing a listed user shows his stored levels; a short text copies only its own.
        e->EditList->setCurrentRow(2);
        // The three stored digits replace areas 0 to 2; the rest keeps Anna's 1s, which were shown
        // before. The levels on show therefore depend on which users were chosen earlier.
        EXPECT_EQ(e->RightsText(), QStringLiteral("333") + allAreas('1').mid(3));
        // Bob's text is full length, so nothing of the earlier mixture remains.
        e->EditList->setCurrentRow(1);
        EXPECT_EQ(e->RightsText(), allAreas('2'));
        // Steps area 23 from 2 to 3, the only difference from Bob's levels in the text that is
        // saved.
        clickNode(e, kContacts);
        EXPECT_EQ(shown(e, kContacts), QStringLiteral("Add and Edit Only"));
        saved = e->RightsText();
        click(e->AddBtn);
        EXPECT_FALSE(e->isVisible());
    });
    ASSERT_EQ(saved.size(), 256);
    // All listed users get the text on show, not just the chosen one; Cora's short text becomes a
    // full one of 256 digits.
    for (const qint32 id : {anna, bob, cora})
        EXPECT_EQ(rightsOf(id), saved) << id;
    EXPECT_EQ(saved, withAreas(allAreas('2'), {{23, '3'}}));
}

// A screen reader names a combo box by its chosen entry ("admin"); what the list of users is for
// comes from the label whose buddy it is, as for every other control.
TEST_P(UserScreensTest, TheListOfUsersToCopyFromIsReadWithItsLabel)
{
    addUser(QStringLiteral("admin"), QStringLiteral("pw"), allAreas('9'));
    frmUsers* list = openList();
    selectAll(list);
    openEditor(list->EditBtn, [&](frmAddEditUser* e) {
        // When editing, the copy box starts ticked, so the list is on show without a click.
        ASSERT_TRUE(e->UserList->isVisible());
        EXPECT_EQ(e->UserList->currentText(), QStringLiteral("admin"));
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(e->UserList);
        ASSERT_NE(combo, nullptr);
        QStringList labels;
        // Each relation pairs an accessible object with its role; asking for Label gives the
        // objects that name the combo box.
        for (const auto& [label, relation] : combo->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{QStringLiteral("Use security based on user:")});
        // The helper drops the colon that ends the label's caption.
        EXPECT_EQ(ctl::accessibleNameOf(e->UserList), QStringLiteral("Use security based on user"));
    });
}

TEST_P(UserScreensTest, ListButtonsAndReadOnlyRightsFollowTheUsersLevels)
{
    const qint32 anna = addUser(QStringLiteral("Anna"), QStringLiteral("pw"), allAreas('1'));
    // The first two levels are those of areas 15 and 17; the flags tell which buttons of the list
    // are enabled and whether the editor opens read-only.
    struct Case {
        const char* name;
        char users;
        char passwords;
        bool add, del, password, readOnly;
    };
    // The levels are not a simple ladder: 2 allows adding but not editing, 3 allows editing but
    // not adding, and deleting needs 9. Setting passwords needs 9 in area 17, so the 3 in the
    // second row is not enough.
    const Case cases[] = {
        {"view only", '1', '0', false, false, false, true},    {"add only", '2', '3', true, false, false, true},
        {"add and edit", '3', '9', false, false, true, false}, {"full access", '9', '9', true, true, true, false},
        {"none", '0', '0', false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the list is opened, since its buttons are expected to show these levels from
        // the start.
        CurrentSecurityRights = withAreas(allAreas('9'), {{15, c.users}, {17, c.passwords}});
        frmUsers* list = openList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->AddBtn->isEnabled(), c.add);
        EXPECT_EQ(list->DelBtn->isEnabled(), c.del);
        EXPECT_EQ(list->SetPassBtn->isEnabled(), c.password);
        EXPECT_TRUE(list->EditBtn->isEnabled());
        EXPECT_TRUE(list->RefBtn->isEnabled());
        openEditor(list->EditBtn, [&](frmAddEditUser* e) {
            EXPECT_EQ(e->AddBtn->isHidden(), c.readOnly);
            EXPECT_EQ(e->AdminChk->isEnabled(), !c.readOnly);
            EXPECT_EQ(e->CopyFromChk->isEnabled(), !c.readOnly);
            const QString before = e->RightsText();
            clickNode(e, kContacts);
            // A click must leave the levels alone exactly when the editor is read-only, so one
            // comparison covers both directions.
            EXPECT_EQ(e->RightsText() == before, c.readOnly);
            // Where the click did change a level, leaving would otherwise ask about saving and add
            // a message to the count below.
            e->Warn = false;
            click(e->ExitBtn);
        });
        // The Delete key in the list does only what the delete button may.
        list->MainList->setFocus();
        // List positions start at 1, so this is Anna, the only row.
        list->MainList->setSelectedItem(list->MainList->itemAt(1));
        // An answer is queued only when a question is due. It is No, because Anna has to last
        // through every case.
        if (c.del)
            responder->answerMessage(dlg::No);
        QTest::keyClick(list->MainList, Qt::Key_Delete);
        EXPECT_EQ(responder->messages().size(), c.del ? 1 : 0);
        responder->clear();
        click(list->ExitBtn);
        // Removes the closed list for good, so that the next case opens a new one under its own
        // rights.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(rightsOf(anna), allAreas('1'));
}

TEST_P(UserScreensTest, DeletingAsksForEachSelectedUser)
{
    const qint32 anna = addUser(QStringLiteral("Anna"), QStringLiteral("pw"), allAreas('1'));
    const qint32 bob = addUser(QStringLiteral("Bob"), QStringLiteral("pw"), allAreas('1'));
    const qint32 cora = addUser(QStringLiteral("Cora"), QStringLiteral("pw"), allAreas('1'));
    frmUsers* list = openList();
    selectAll(list);
    // Answers are used in the order given, and the questions come in list order: Yes for Anna, No
    // for Bob, Yes for Cora.
    responder->answerMessage(dlg::Yes);
    responder->answerMessage(dlg::No);
    responder->answerMessage(dlg::Yes);
    click(list->DelBtn);
    ASSERT_EQ(responder->messages().size(), 3);
    EXPECT_EQ(responder->messages()[0].text, QStringLiteral("Okay to delete user 'Anna'"));
    EXPECT_EQ(responder->messages()[0].title, QStringLiteral("Confirm Deletion"));
    EXPECT_EQ(responder->messages()[0].style, dlg::YesNo | dlg::Question);
    EXPECT_EQ(responder->messages()[1].text, QStringLiteral("Okay to delete user 'Bob'"));
    EXPECT_EQ(responder->messages()[2].text, QStringLiteral("Okay to delete user 'Cora'"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID IN (?, ?)"), {anna, cora}).toInt(),
              0);
    EXPECT_EQ(rightsOf(bob), allAreas('1'));
    ASSERT_EQ(list->MainList->count(), 1);
    EXPECT_EQ(list->MainList->itemAt(1)->text(), QStringLiteral("Bob"));
    // Once the others are gone, the one remaining row is also the one selected.
    EXPECT_EQ(list->MainList->selectedItems().size(), 1);
    EXPECT_EQ(list->MainList->selectedItem(), list->MainList->itemAt(1));

    // Refresh reads the table again.
    addUser(QStringLiteral("Dan"), QStringLiteral("pw"), allAreas('1'));
    click(list->RefBtn);
    EXPECT_EQ(list->MainList->count(), 2);
}

TEST_P(UserScreensTest, PasswordDialogSetsTheChosenUsersPassword)
{
    addUser(QStringLiteral("Anna"), QStringLiteral("old"), allAreas('9'));
    const qint32 bob = addUser(QStringLiteral("Bob"), QStringLiteral("old"), allAreas('1'));
    frmUsers* list = openList();
    list->MainList->setSelectedItem(list->MainList->findItem(QStringLiteral("?%1").arg(bob)));
    // Four attempts are refused before the fifth succeeds: both boxes empty, the first box filled
    // and emptied again, only the first box filled, and two entries that differ in case.
    m_passwordWork = [&](frmUsersPassword* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Password"));
        EXPECT_EQ(d->UserName->text(), QStringLiteral("Bob"));
        EXPECT_FALSE(d->UserName->isEnabled());
        EXPECT_EQ(d->NewPass1->echoMode(), QLineEdit::Password);
        click(d->AddBtn);
        type(d->NewPass1, QStringLiteral("x"));
        d->NewPass1->clear();
        click(d->AddBtn);
        type(d->NewPass1, QStringLiteral("New one"));
        click(d->AddBtn);
        type(d->NewPass2, QStringLiteral("new one"));
        click(d->AddBtn);
        EXPECT_TRUE(d->isVisible());
        d->NewPass2->clear();
        type(d->NewPass2, QStringLiteral("New one"));
        click(d->AddBtn);
        EXPECT_FALSE(d->isVisible());
    };
    click(list->SetPassBtn);
    EXPECT_FALSE(passwordLeftOpen);
    const QString both = QStringLiteral(
        "The followings fields must be completed:\n    New Password\n    Confirm Password\n");
    // The refusals in order. The first two are equal, which shows that a cleared box counts as
    // empty even after something was typed into it.
    EXPECT_EQ(
        responder->messageTexts(),
        (QStringList{both, both, QStringLiteral("The followings fields must be completed:\n    Confirm Password\n"),
                     QStringLiteral("Password doesn't match Confirm Password!")}));
    EXPECT_EQ(responder->messages()[0].title, QStringLiteral("Form not complete"));
    EXPECT_EQ(responder->messages()[3].style, dlg::OkOnly | dlg::Critical);
    // Zero means the sign-in was refused. Bob's old password no longer works, while Anna, who was
    // not chosen, keeps hers.
    EXPECT_EQ(CheckLogin(QStringLiteral("Bob"), QStringLiteral("old")), 0);
    EXPECT_EQ(CheckLogin(QStringLiteral("Bob"), QStringLiteral("New one")), 1);
    EXPECT_EQ(CheckLogin(QStringLiteral("Anna"), QStringLiteral("old")), 1);

    // Cancel changes nothing.
    m_passwordWork = [&](frmUsersPassword* d) {
        type(d->NewPass1, QStringLiteral("other"));
        type(d->NewPass2, QStringLiteral("other"));
        click(d->ExitBtn);
    };
    click(list->SetPassBtn);
    EXPECT_EQ(CheckLogin(QStringLiteral("Bob"), QStringLiteral("New one")), 1);
}

TEST_P(UserScreensTest, AMissingOrBrokenMapGivesAnEmptyTreeAndAMessage)
{
    addUser(QStringLiteral("Anna"), QStringLiteral("pw"), allAreas('1'));
    const QString map = AppFile(QStringLiteral("system/secmap.dat"));
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"no section", "[!G]=Group\r\n[?1]=Area\r\n"},
        {"broken line", "[english]\r\n[!G]=Group\r\n[?1]=Area\r\n?2]=Area [x]\r\n"},
    };
    frmUsers* list = openList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for every case, so "missing" simply leaves the file out and the others start
        // from a new one.
        QFile::remove(map);
        if (c.content) {
            // The inner scope closes the file, so its content is on disk before the editor reads
            // it.
            QFile f(map);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        responder->clear();
        openEditor(list->AddBtn, [&](frmAddEditUser* e) {
            // A single faulty line empties the whole tree; the valid lines before it are not shown
            // either.
            EXPECT_EQ(e->SecurityList->nodeCount(), 0);
            // Clicks on the empty tree do nothing; the user can still be saved.
            QTest::mouseClick(e->SecurityList->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QTest::mouseClick(e->SecurityList->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
            EXPECT_FALSE(e->ID_SecurityMenu->isVisible());
            e->Warn = false;
            click(e->ExitBtn);
        });
        // One message per opening; the clicks on the empty tree add none.
        ASSERT_EQ(responder->messages().size(), 1);
        EXPECT_EQ(responder->messages()[0].title, QStringLiteral("User Settings"));
        EXPECT_EQ(responder->messages()[0].style, dlg::OkOnly | dlg::Exclamation);
        EXPECT_TRUE(responder->messages()[0].text.contains(QDir::toNativeSeparators(map)));
        EXPECT_TRUE(responder->messages()[0].text.endsWith(QStringLiteral("No security areas can be shown.")));
    }
}

TEST_P(UserScreensTest, UserListIsAChildWindowOfTheMainWindow)
{
    shell::setScreenWidth(1280);
    ShowMainWindow();
    frmMain* main = MainWindow();
    ASSERT_NE(main, nullptr);
    // Counts the user lists among the main window's child windows, so a second copy or one opened
    // outside the main window would show up in the number.
    const auto userWindows = [&] {
        int n = 0;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            n += qobject_cast<frmUsers*>(sub->widget()) ? 1 : 0;
        return n;
    };
    responder->clear();
    main->ToolClick(QStringLiteral("ID_Users"));
    auto* first = qobject_cast<frmUsers*>(FindSharedScreen(typeid(frmUsers).name()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Users"));
    EXPECT_EQ(userWindows(), 1);
    // The second click must bring back the window already open and not create another.
    main->ToolClick(QStringLiteral("ID_Users"));
    EXPECT_EQ(userWindows(), 1);
    EXPECT_EQ(FindSharedScreen(typeid(frmUsers).name()), first);

    // Exit closes the window; the tool then opens a fresh one.
    click(first->ExitBtn);
    // The closed window goes only when its queued deletion is carried out; until then it could
    // still be counted or found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(userWindows(), 0);
    EXPECT_EQ(FindSharedScreen(typeid(frmUsers).name()), nullptr);
    main->ToolClick(QStringLiteral("ID_Users"));
    EXPECT_EQ(userWindows(), 1);
    // The database switch refreshes open windows by name.
    auto* again = qobject_cast<frmUsers*>(FindSharedScreen(typeid(frmUsers).name()));
    addUser(QStringLiteral("Anna"), QStringLiteral("pw"), allAreas('1'));
    // A call by name works only while Form_Refresh is known to Qt's meta-object system; if it is
    // renamed or no longer a slot or invokable, this returns false at run time and the compiler
    // says nothing.
    EXPECT_TRUE(QMetaObject::invokeMethod(again, "Form_Refresh"));
    EXPECT_EQ(again->MainList->count(), 1);

    // Deleted here because the fixture's TearDown does not delete the main window itself; the
    // screen width is put back for the tests that follow.
    delete main;
    shell::setScreenWidth(0);
}

TB_ENGINE_TESTS(UserScreensTest);

} // namespace
