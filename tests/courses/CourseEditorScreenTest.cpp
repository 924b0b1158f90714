// The course editor, driven as a person uses it: details, characteristics, folder ticks, save.
#include "CourseScreenSupport.h"

#include "courses/CourseRights.h"
#include "courses/frmAddCourse.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

using namespace coursetest;

namespace {

// Drives frmAddCourse through its own controls. A test writes its rows with the fixture's helpers,
// opens the editor with open(), clicks and types by object name, then compares three things: what
// the controls show, what m_responder recorded, and what the tables hold. Nodes in the folder tree
// are keyed "!" plus the folder's number, "!0" being the root. Some tests change the default
// locale, which belongs to the whole process, so it is kept here and put back after every test.
class CourseEditorScreenTest : public CourseEditorFixture {
protected:
    void SetUp() override
    {
        // The base goes first, so the locale remembered below is the one in force once the common
        // set-up is done.
        CourseEditorFixture::SetUp();
        m_locale = QLocale();
    }
    void TearDown() override
    {
        // The editor is let go before the base is torn down, so no widget of it outlives the
        // fixture's own state.
        m_editor.reset();
        QLocale::setDefault(m_locale);
        CourseEditorFixture::TearDown();
    }
    // A plain click on a folder node, as the user ticks it.
    static void clickNode(ctl::TreeView& tree, const QString& key)
    {
        // The key must name a node that is in the tree, as the result is used without a check.
        ctl::TreeNode* node = tree.node(key);
        // The rectangle asked for next is in viewport coordinates. A row scrolled out of sight has
        // its centre outside the viewport, and the click would miss it.
        tree.scrollToItem(node);
        const QPoint at = tree.visualItemRect(node).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    }
    // Gives one word for each tab in tab order, so a failed comparison prints which tab differs.
    QStringList tabsEnabled(frmAddCourse& e)
    {
        QStringList out;
        for (int i = 0; i < e.TabStrip1().count(); ++i)
            out << (e.TabStrip1().isTabEnabled(i) ? QStringLiteral("on") : QStringLiteral("off"));
        return out;
    }

    QLocale m_locale;
};

// Three presses of the same button: no name, a name and reference already in use, then the same
// name with another reference. "Basics" with "B1" is refused while "Basics" with "B2" is stored,
// so a name alone may be repeated.
TEST_P(CourseEditorScreenTest, NewCourseNeedsANameRefusesADuplicateAndIsFiledAtTheRoot)
{
    course(QStringLiteral("Basics"), QStringLiteral("B1"));
    characteristic(QStringLiteral("Evening"));
    frmAddCourse& e = open();
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Add Course"));
    // Until the course has a key of its own only the first tab can be reached; the save further
    // down opens the other four.
    EXPECT_EQ(tabsEnabled(e), (QStringList{"on", "off", "off", "off", "off"}));
    // Qt reads a single ampersand in a tab's text as a shortcut mark, so the one to be shown is
    // doubled.
    EXPECT_EQ(e.TabStrip1().tabText(4), QStringLiteral("Resources && Attendance"));
    EXPECT_TRUE(tickedKeys(e.CatList()).isEmpty());

    click(&e, "AddBtn");
    type(&e, "Title", QStringLiteral("Basics"));
    type(&e, "RefName", QStringLiteral("B1"));
    click(&e, "AddBtn");
    EXPECT_EQ(e.AddBtn().text(), QStringLiteral("&Add Course"));
    // The button's tag holds the key of the course being edited. Zero after the refusal means no
    // row was made.
    EXPECT_EQ(e.AddBtnTag(), 0);
    EXPECT_TRUE(e.DataChanged());
    // Nothing clears the responder between the two presses, so both messages are here in order,
    // each as title, bar, text.
    EXPECT_EQ(shown(m_responder),
              (QStringList{"Form not complete|The followings fields must be completed:\r    Course Name\r",
                           "Add Course|Course already exists in database."}));

    type(&e, "RefName", QStringLiteral("B2"));
    click(&e, "AddBtn");
    const qint32 key = e.AddBtnTag();
    // An assertion, since the tables are queried by this key below.
    ASSERT_GT(key, 0);
    EXPECT_EQ(e.AddBtn().text(), QStringLiteral("&Update Course"));
    EXPECT_EQ(tabsEnabled(e), (QStringList{"on", "on", "on", "on", "on"}));
    EXPECT_EQ(listItems(e.AvailChar()).size(), 1);
    EXPECT_FALSE(e.DataChanged());
    // No folder was ticked, and the course is still filed once, under 0, the root.
    EXPECT_EQ(linksOf(key), QList<qint32>{0});

    // Closing without changes asks nothing and hands the course back.
    m_responder.clear();
    click(&e, "ExitBtn");
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(m_responder.messages().isEmpty());
    // The opener learns of the new course through these two globals: its key and its name.
    EXPECT_EQ(DialogResult, key);
    EXPECT_EQ(DialogResultText, QStringLiteral("Basics"));
}

// The second argument of open() is the key of the folder the user stood on. That folder arrives
// ticked and selected, and the further ticks add to it instead of replacing it.
TEST_P(CourseEditorScreenTest, ANewCourseStartsInTheChosenFolderAndTicksFileIt)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    frmAddCourse& e = open(0, QStringLiteral("!") + QString::number(a));
    EXPECT_EQ(tickedKeys(e.CatList()), QStringList{QStringLiteral("!") + QString::number(a)});
    EXPECT_EQ(e.CatList().selectedNode()->key(), QStringLiteral("!") + QString::number(a));
    // The tick set by the editor itself is no edit by the user, so closing now would ask nothing.
    EXPECT_FALSE(e.DataChanged());
    clickNode(e.CatList(), QStringLiteral("!") + QString::number(b));
    clickNode(e.CatList(), QStringLiteral("!0"));
    EXPECT_TRUE(e.DataChanged());
    type(&e, "Title", QStringLiteral("Filed"));
    click(&e, "AddBtn");
    ASSERT_GT(e.AddBtnTag(), 0);
    // One link for the starting folder and one for each of the two clicked, all written by the
    // single save.
    EXPECT_EQ(linksOf(e.AddBtnTag()), (QList<qint32>{0, a, b}));
}

// "Alpha" begins with one characteristic and one folder, and a second of each is added on screen.
// Whatever stops the save, the tables must keep the first pair only, while the editor keeps the
// user's edits.
TEST_P(CourseEditorScreenTest, ARefusedOrFailedUpdateLeavesCharacteristicsAndLinks)
{
    const qint32 f1 = folder(QStringLiteral("F1")), f2 = folder(QStringLiteral("F2"));
    const qint32 c1 = characteristic(QStringLiteral("Day")), c2 = characteristic(QStringLiteral("Night"));
    const qint32 a = course(QStringLiteral("Alpha"), QStringLiteral("A"));
    course(QStringLiteral("Other"), QStringLiteral("O"));
    link(a, f1);
    exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {a, c1});

    frmAddCourse& e = open(a);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Alpha"));
    EXPECT_EQ(tickedKeys(e.CatList()), QStringList{QStringLiteral("!") + QString::number(f1)});
    // The button applies the selected rows, so any selection the list opened with is dropped and
    // only "Night" moves over.
    e.AvailChar().clearSelection();
    e.AvailChar().item(QStringLiteral("!") + QString::number(c2))->setSelected(true);
    click(&e, "AddCBtn");
    EXPECT_EQ(listItems(e.UsedChar()).size(), 2);
    clickNode(e.CatList(), QStringLiteral("!") + QString::number(f2));
    // Name and reference together now equal those of the other course, which is what the duplicate
    // check refuses.
    type(&e, "Title", QStringLiteral("Other"));
    type(&e, "RefName", QStringLiteral("O"));
    click(&e, "AddBtn");
    EXPECT_EQ(shown(m_responder), QStringList{"Update Course|Course already exists in database."});
    EXPECT_EQ(charsOf(a), QList<qint32>{c1});
    EXPECT_EQ(linksOf(a), QList<qint32>{f1});

    // A write failing, the links' too (sent with the unit's last statements): nothing saved.
    type(&e, "Title", QStringLiteral("Alpha two"));
    for (const char* failing : {"INSERT INTO CourseChar", "INSERT INTO CoursesRelationships"}) {
        SCOPED_TRACE(failing);
        failStatementsStartingWith(QLatin1String(failing), m_responder);
        click(&e, "AddBtn");
        // The injector is set for the Connection class, not for one object, so it is removed
        // before the tables are read and before the next round.
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(charsOf(a), QList<qint32>{c1});
        EXPECT_EQ(linksOf(a), QList<qint32>{f1});
        // The title is checked as well as the inserts: its update must be undone along with the
        // statement that failed.
        EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {a}).toString(),
                  QStringLiteral("Alpha"));
        EXPECT_TRUE(e.DataChanged());
    }

    // Yes to the close question with a refused save keeps the editor open; No closes it.
    type(&e, "Title", QStringLiteral("Other"));
    m_responder.clear();
    // The answer is queued before the click, because the question is asked and answered while the
    // click is still running.
    m_responder.answerMessage(dlg::Yes);
    click(&e, "ExitBtn");
    EXPECT_TRUE(e.isVisible());
    // At least the question and the refusal; the size is asserted because the first entry is
    // indexed next.
    ASSERT_GE(shown(m_responder).size(), 2);
    EXPECT_EQ(shown(m_responder)[0], QStringLiteral("Warning|Some of the data has changed.\nOkay to update before "
                                                    "exiting?"));
    m_responder.answerMessage(dlg::No);
    click(&e, "ExitBtn");
    EXPECT_FALSE(e.isVisible());
    // Zero tells the opener that no course was handed back.
    EXPECT_EQ(DialogResult, 0);
    EXPECT_EQ(charsOf(a), QList<qint32>{c1});
}

// One row of the fee table: the locale, the keys typed, the text after the box is left, and the
// amount expected in the database. The last is written with a point whatever the locale, so German
// "12,5" is shown as "12,50" and stored as "12.5".
struct FeeBoxCase {
    QLocale::Language language;
    QLocale::Country country;
    const char* typed;
    const char* shown;
    const char* stored;
};

// Typing "12.3.4" shows that a second decimal point is dropped while the digits stay: the result
// is 12.34.
TEST_P(CourseEditorScreenTest, TheFeeIsReadAndShownInTheRegionalForm)
{
    const FeeBoxCase cases[] = {
        {QLocale::English, QLocale::UnitedKingdom, "1250", "1,250.00", "1250"},
        {QLocale::German, QLocale::Germany, "12,5", "12,50", "12.5"},
        {QLocale::German, QLocale::Germany, "1500", "1.500,00", "1500"},
        {QLocale::English, QLocale::UnitedKingdom, "12.3.4", "12.34", "12.34"},
    };
    const qint32 a = course(QStringLiteral("Fees"));
    for (const FeeBoxCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set before the editor is opened, so it is built as well as used under this locale.
        QLocale::setDefault(QLocale(c.language, c.country));
        frmAddCourse& e = open(a);
        type(&e, "Fee", QLatin1String(c.typed));
        EXPECT_EQ(e.Fee().text(), QLatin1String(c.shown));
        click(&e, "AddBtn");
        EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {a})),
                  Currency::fromText(QLatin1String(c.stored)));
        // A pasted text that is no number is shown as none.
        e.Fee().setText(QStringLiteral("abc"));
        // Leaving the box is what reads and rewrites its text, so it is given the focus and then
        // left by Tab. The expected "0.00" has a point in the German rounds too.
        e.Fee().setFocus();
        QTest::keyClick(&e.Fee(), Qt::Key_Tab);
        EXPECT_EQ(e.Fee().text(), QStringLiteral("0.00"));
        // The rejected text may have marked the form as changed; with the flag cleared, close()
        // has nothing to ask.
        e.setDataChanged(false);
        e.close();
    }
}

// A fee pasted over the one shown, by either paste key or the context menu, is held to nine
// characters as typing it is: "123456789012" gives 123,456,789.00.
TEST_P(CourseEditorScreenTest, APastedFeeMeetsTheTypingRule)
{
    // The expected text below has commas between thousands and a point before the pence, so the
    // locale is fixed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789012"));
    const struct {
        const char* how;
        std::function<void(QLineEdit*)> paste;
    } cases[] = {
        {"Shift+Insert", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Ctrl+V", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); }},
        {"the context menu's Paste",
         [](QLineEdit* box) {
             const QPoint at = box->rect().center();
             // The menu is opened by a context menu event, which needs the point both in the box's
             // coordinates and on the screen.
             QContextMenuEvent ask(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
             QCoreApplication::sendEvent(box, &ask);
             QMenu* menu = nullptr;
             // The box may have more than one menu among its children; the visible one is the one
             // just opened.
             for (QMenu* m : box->findChildren<QMenu*>())
                 menu = m->isVisible() ? m : menu;
             // An assertion inside a lambda returns from the lambda only; the test itself goes on
             // to its text checks.
             ASSERT_NE(menu, nullptr);
             QAction* paste = nullptr;
             // Only the start is compared, as Qt may append the shortcut to the caption after a
             // tab.
             for (QAction* a : menu->actions())
                 paste = a->text().startsWith(QLatin1String("&Paste")) ? a : paste;
             ASSERT_NE(paste, nullptr);
             QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
         }},
    };
    const qint32 a = course(QStringLiteral("Fees"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each way of pasting starts from a fee of 5, so a paste that did nothing cannot pass on
        // the amount left by the round before.
        exec(QStringLiteral("UPDATE Courses SET Fee = 5 WHERE CourseRef = ?"), {a});
        frmAddCourse& e = open(a);
        QLineEdit* box = &e.Fee();
        box->setFocus();
        // With everything selected the paste replaces the old fee. Otherwise its characters would
        // count towards the nine.
        box->selectAll();
        c.paste(box);
        // The cut is made on the paste itself, before any formatting. The formatted text below has
        // 14 characters, so the limit applies to what is entered and not to what is shown.
        EXPECT_EQ(box->text(), QStringLiteral("123456789"));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text(), QStringLiteral("123,456,789.00"));
        click(&e, "AddBtn");
        EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {a})),
                  Currency::fromText(QStringLiteral("123456789")));
        e.close();
    }
}

// Escape in these boxes must go through the same question as the Exit button: Cancel keeps the
// editor and the typed text, No closes it.
TEST_P(CourseEditorScreenTest, EscapeInTheFeeOrLimitBoxAsksBeforeClosing)
{
    const qint32 a = course(QStringLiteral("Fees"));
    for (const char* box : {"Fee", "Limit"}) {
        SCOPED_TRACE(box);
        frmAddCourse& e = open(a);
        auto* edit = child<QLineEdit>(&e, box);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("12"));
        m_responder.clear();
        m_responder.answerMessage(dlg::Cancel);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(shown(m_responder),
                  QStringList{"Warning|Some of the data has changed.\nOkay to update before exiting?"});
        EXPECT_TRUE(e.isVisible());
        // Only the end is compared, since the box may have held a text before the typing.
        EXPECT_TRUE(edit->text().endsWith(QLatin1String("12")));
        m_responder.answerMessage(dlg::No);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(e.isVisible());
    }
}

// With seven enrolled, a limit of 5 becomes 7 on leaving the box, which makes the course full and
// disables adding. A limit of 0 means none, so adding is possible again with the same seven.
TEST_P(CourseEditorScreenTest, ALimitBelowTheStudentsIsRaisedToThem)
{
    const qint32 a = course(QStringLiteral("Full"));
    for (int i = 0; i < 7; ++i)
        enrol(a, contact(QStringLiteral("Student %1").arg(i)));
    frmAddCourse& e = open(a);
    type(&e, "Limit", QStringLiteral("5"));
    EXPECT_EQ(e.Limit().text(), QStringLiteral("7"));
    EXPECT_FALSE(child<QPushButton>(&e, "AddStudentBtn")->isEnabled());
    type(&e, "Limit", QStringLiteral("0"));
    EXPECT_TRUE(child<QPushButton>(&e, "AddStudentBtn")->isEnabled());
}

TEST_P(CourseEditorScreenTest, WithoutTheRightToEditNothingCanBeChanged)
{
    const qint32 f1 = folder(QStringLiteral("F1"));
    const qint32 a = course(QStringLiteral("Locked"));
    link(a, f1);
    // Rights are set before the editor is opened, like the rest of what it is to find.
    rights({{CourseEditArea, '2'}});
    frmAddCourse& e = open(a);
    EXPECT_FALSE(e.AddBtn().isVisible());
    EXPECT_TRUE(e.Title().isReadOnly());
    EXPECT_TRUE(e.Fee().isReadOnly());
    EXPECT_FALSE(child<QPushButton>(&e, "AddCBtn")->isEnabled());
    clickNode(e.CatList(), QStringLiteral("!0"));
    // Space acts on the selected node, so the root is selected outright; the click above is the
    // other way a tick could be made.
    e.CatList().setSelectedNode(e.CatList().node(QStringLiteral("!0")));
    QTest::keyClick(&e.CatList(), Qt::Key_Space);
    EXPECT_EQ(tickedKeys(e.CatList()), QStringList{QStringLiteral("!") + QString::number(f1)});
    EXPECT_FALSE(e.DataChanged());
    click(&e, "ExitBtn");
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(m_responder.messages().isEmpty());
}

TEST_P(CourseEditorScreenTest, ANewCharacteristicIsListedAsAvailableNotApplied)
{
    const qint32 a = course(QStringLiteral("Chars"));
    // Registered before the click that opens the dialog, because the click does not return until
    // the dialog has closed.
    m_responder.onModal(QStringLiteral("frmCourseMainAddEdit"), [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Characteristics"));
        EXPECT_EQ(child<QLabel>(d, "Label_0")->text(), QStringLiteral("Characteristics:"));
        type(d, "CatName", QStringLiteral("Weekend"));
        click(d, "AddBtn");
    });
    frmAddCourse& e = open(a);
    e.TabStrip1().setCurrentIndex(1);
    click(&e, "NewCBtn");
    EXPECT_EQ(listItems(e.AvailChar()),
              QStringList{QStringLiteral("!%1=Weekend")
                              .arg(value(QStringLiteral("SELECT ConcessionRef FROM CourseCharNames")).toInt())});
    EXPECT_EQ(e.UsedChar().count(), 0);
    // The new name joins the list common to all courses. This course has not taken it on, so it
    // counts as unchanged.
    EXPECT_FALSE(e.DataChanged());
}

TB_ENGINE_TESTS(CourseEditorScreenTest);

} // namespace
