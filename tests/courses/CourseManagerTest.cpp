// The course manager and the folder dialog, driven as a person uses them.
#include "CourseManagerSupport.h"

#include "core/TreeHelpers.h"
#include "courses/CourseRights.h"
#include "courses/frmAddCourse.h"
#include "core/frmCategory.h"
#include "courses/frmCourse.h"
#include "courses/frmCourseMainAddEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace coursetest;

namespace {

// A course gets one node for each folder it is linked to, keyed ?course!folder, so course 3 in
// folder 5 is ?3!5. A course linked to folder 0, the root, is keyed ?course alone. The simple list
// uses that short key for every course, wherever it is filed.
TEST_P(CourseManagerTest, CoursesShowInEveryFolderTheyAreFiledInAndOnceInTheSimpleList)
{
    const qint32 f5 = folder(QStringLiteral("Five")), f7 = folder(QStringLiteral("Seven"));
    const qint32 sub = folder(QStringLiteral("Inner"), f5);
    const qint32 c = course(QStringLiteral("Twelve"), QString(), QStringLiteral("About twelve"));
    const qint32 top = course(QStringLiteral("Top"));
    link(c, f5);
    link(c, f7);
    link(top, 0);
    frmCourse& m = open();
    const QString inFive = QStringLiteral("?%1!%2").arg(c).arg(f5);
    EXPECT_TRUE(keys().contains(inFive));
    EXPECT_TRUE(keys().contains(QStringLiteral("?%1!%2").arg(c).arg(f7)));

    const struct {
        QString key;
        QString status;
    } cases[] = {
        {inFive, QStringLiteral("Twelve (Course in Folder)")},
        {QStringLiteral("?%1").arg(top), QStringLiteral("Top (Course)")},
        {fk(f5), QStringLiteral("Five (Root Folder)")},
        {fk(sub), QStringLiteral("Inner (Sub Folder)")},
    };
    // Each select() also runs the node click, which fills the status text. The rows cover the four
    // kinds of node: course in a folder, course at the root, root folder and subfolder.
    for (const auto& k : cases) {
        select(k.key);
        EXPECT_EQ(m.StatusText(), k.status);
    }
    select(inFive);
    EXPECT_EQ(child<QPlainTextEdit>(&m, "Description")->toPlainText(), QStringLiteral("About twelve"));

    // Folders open at close are open again after reopening.
    m.CourseList().node(fk(f7))->setExpanded(true);
    // One folder is left open and the other closed, so a reopen that expands all of them, or none,
    // fails.
    m.CourseList().node(fk(f5))->setExpanded(false);
    // The close has to come before open(), which builds the new form before the assignment
    // destroys the old one. After that call the reference m is dangling and only again may be
    // used.
    m.close();
    frmCourse& again = open();
    EXPECT_TRUE(again.CourseList().node(fk(f7))->isExpanded());
    EXPECT_FALSE(again.CourseList().node(fk(f5))->isExpanded());

    // Ticking CheckView swaps the folder tree for the simple list.
    QTest::mouseClick(child<QCheckBox>(&again, "CheckView"), Qt::LeftButton);
    QStringList texts;
    for (ctl::TreeNode* n : again.CourseList().nodesInAddOrder())
        texts << n->key() + QLatin1Char('=') + n->text();
    // The whole list is compared, order included: Top comes before Twelve although it was created
    // later, Twelve appears once despite its two links, and no folder key is left.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("?%1=Top").arg(top), QStringLiteral("?%1=Twelve").arg(c)}));
    EXPECT_FALSE(child<QPushButton>(&again, "AddCat")->isEnabled());

    // Back from the simple list, the folders open before it are open again.
    QTest::mouseClick(child<QCheckBox>(&again, "CheckView"), Qt::LeftButton);
    EXPECT_TRUE(again.CourseList().node(fk(f7))->isExpanded());
    EXPECT_FALSE(again.CourseList().node(fk(f5))->isExpanded());
    EXPECT_TRUE(child<QPushButton>(&again, "AddCat")->isEnabled());
}

// The step reads which folder the editor has ticked before it types anything, then saves and
// leaves. It runs inside the AddBtn click on the manager, so ticked is filled by the time that
// click returns.
TEST_P(CourseManagerTest, ANewCourseStartsInTheSelectedCoursesFolderAndIsSelectedThere)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 c = course(QStringLiteral("Existing"));
    link(c, a);
    QStringList ticked;
    m_step = [&](QDialog* d) {
        auto* e = static_cast<frmAddCourse*>(d);
        // The fixture hands both the course editor and the folder dialog to the same m_step, so
        // the cast holds only because this button opens the course editor.
        ticked = tickedKeys(e->CatList());
        type(d, "Title", QStringLiteral("Newcomer"));
        click(d, "AddBtn");
        click(d, "ExitBtn");
    };
    frmCourse& m = open();
    select(QStringLiteral("?%1!%2").arg(c).arg(a));
    click(&m, "AddBtn");
    EXPECT_EQ(ticked, QStringList{fk(a)});
    const qint32 added = value(QStringLiteral("SELECT CourseRef FROM Courses WHERE Title = 'Newcomer'")).toInt();
    // The key expected below is built from this reference, so the test stops here if no course was
    // stored.
    ASSERT_GT(added, 0);
    EXPECT_EQ(selectedKey(), QStringLiteral("?%1!%2").arg(added).arg(a));
    EXPECT_EQ(m.StatusText(), QStringLiteral("Newcomer (Course in Folder)"));
}

// The link must be replaced, not added to: the node under A goes, the node under B appears and is
// selected, and B is the only link left in the database.
TEST_P(CourseManagerTest, ACourseMovedToAnotherFolderInTheEditorMovesInTheTree)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    const qint32 c = course(QStringLiteral("Mover"));
    link(c, a);
    m_step = [&](QDialog* d) {
        auto* e = static_cast<frmAddCourse*>(d);
        // Space toggles the tick on the selected node. A starts ticked because the course is filed
        // there, so the first pass unticks it and the second ticks B.
        for (const QString& key : {fk(a), fk(b)}) {
            e->CatList().setSelectedNode(e->CatList().node(key));
            QTest::keyClick(&e->CatList(), Qt::Key_Space);
        }
        click(d, "AddBtn");
        click(d, "ExitBtn");
    };
    frmCourse& m = open();
    select(QStringLiteral("?%1!%2").arg(c).arg(a));
    click(&m, "EditBtn");
    EXPECT_FALSE(keys().contains(QStringLiteral("?%1!%2").arg(c).arg(a)));
    EXPECT_EQ(selectedKey(), QStringLiteral("?%1!%2").arg(c).arg(b));
    EXPECT_EQ(linksOf(c), QList<qint32>{b});
}

// X is only in Box, Y is in Box and Other, Z is only in Other. Deleting Box must therefore delete
// X with its event and enrolment, take one link from Y and leave Z alone.
TEST_P(CourseManagerTest, DeletingAFolderTakesOnlyTheCoursesFiledNowhereElse)
{
    const qint32 box = folder(QStringLiteral("Box")), other = folder(QStringLiteral("Other"));
    const qint32 x = course(QStringLiteral("X")), y = course(QStringLiteral("Y")), z = course(QStringLiteral("Z"));
    link(x, box);
    link(y, box);
    link(y, other);
    link(z, other);
    const qint32 ev = event(x, 1, 20250101);
    enrol(x, contact(QStringLiteral("Lee")));
    frmCourse& m = open();
    select(fk(box));

    // A failure midway leaves everything as it was, tree included: Yes to the question, then
    // Cancel to the failure.
    m_responder.answerMessage(dlg::Yes);
    failStatementsStartingWith(QStringLiteral("DELETE FROM CoursesHierarchy"), m_responder);
    click(&m, "DelBtn");
    // The injector is set on the connection class, not on one object, so it stays in force until
    // it is emptied. Left in place, it would make the second delete below fail as well.
    ado::Connection::setFaultInjector({});
    EXPECT_TRUE(Course_CheckCourse(x));
    // Both folder rows, Box and Other, are still there.
    EXPECT_EQ(rows("CoursesHierarchy"), 2);
    EXPECT_EQ(linksOf(y), (QList<qint32>{box, other}));
    EXPECT_TRUE(keys().contains(fk(box)));

    // Messages from the failed try are dropped, so that index 0 below is the question asked by
    // this delete.
    m_responder.clear();
    m_responder.answerMessage(dlg::Yes);
    select(fk(box));
    click(&m, "DelBtn");
    ASSERT_FALSE(shown(m_responder).isEmpty());
    EXPECT_EQ(shown(m_responder)[0],
              QStringLiteral("Confirm Deletion|Are you sure you want to remove 'Box' and all its contents?"));
    EXPECT_FALSE(Course_CheckCourse(x));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {ev}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {x}), 0);
    EXPECT_EQ(linksOf(y), QList<qint32>{other});
    EXPECT_EQ(linksOf(z), QList<qint32>{other});
    EXPECT_FALSE(keys().contains(fk(box)));
    EXPECT_TRUE(keys().contains(QStringLiteral("?%1!%2").arg(y).arg(other)));
}

// Names need only be unique within one level: Fresh can be stored three times under different
// parents, while B cannot take the name of Taken, which lies beside it at the root.
TEST_P(CourseManagerTest, TheFolderDialogAddsUnderEachTickAndRefusesATakenName)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    folder(QStringLiteral("Taken"));
    m_step = [&](QDialog* d) {
        auto* f = static_cast<frmCategory*>(d);
        // The selected folder A starts ticked; the root and B are ticked by the user.
        EXPECT_EQ(tickedKeys(*f->CatList), QStringList{fk(a)});
        // !0 is the key of the root, in the same form fk() gives for folders.
        for (const QString& key : {QStringLiteral("!0"), fk(b)}) {
            f->CatList->setSelectedNode(f->CatList->node(key));
            QTest::keyClick(f->CatList, Qt::Key_Space);
        }
        type(d, "CatName", QStringLiteral("Fresh"));
        click(d, "AddBtn");
    };
    frmCourse& m = open();
    // Nothing is selected by hand here, because the manager opens with its first folder, A,
    // already selected.
    click(&m, "AddCat");
    // One row each for the root, A and B. The loop below checks the parents one by one, since a
    // total of 3 could also come from two rows under the same parent.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesHierarchy WHERE Label = 'Fresh'")), 3);
    for (qint32 parent : {0, a, b})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesHierarchy WHERE Label = 'Fresh' AND Parent = ?"),
                        {parent}),
                  1);
    // Three folders from the start and three new ones make at least six nodes.
    EXPECT_TRUE(keys().size() >= 6);

    // Renaming B to a name taken at its level is refused and the dialog stays open.
    bool stayed = false;
    // The same dialog also serves for editing a folder. Its AddBtn then reads Update.
    m_step = [&](QDialog* d) {
        EXPECT_EQ(child<QPushButton>(d, "AddBtn")->text(), QStringLiteral("&Update"));
        type(d, "CatName", QStringLiteral("Taken"));
        click(d, "AddBtn");
        // Visibility is read between the refused save and the exit, because after ExitBtn the
        // dialog is gone and the check outside could no longer tell.
        stayed = d->isVisible();
        // The refused name is still in the box, so a No is set up for a question on leaving. It
        // has to be ready before the click, as the click does not return until any such question
        // is answered.
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    m_responder.clear();
    select(fk(b));
    click(&m, "EditBtn");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(shown(m_responder)
                    .contains(QStringLiteral(
                        "Update Folder|Folder with this name already exists in the database at this level.")));
    EXPECT_EQ(m.CourseList().node(fk(b))->text(), QStringLiteral("B"));
}

// Level 2 in the edit area allows a new folder but opens an existing one read only, without the
// save button. Level 1 allows neither adding nor deleting, while the report button follows its own
// area.
TEST_P(CourseManagerTest, RightsDecideWhatTheButtonsAndTheFolderDialogAllow)
{
    const qint32 a = folder(QStringLiteral("A"));
    rights({{CourseEditArea, '2'}});
    // Both flags start at the opposite of what is expected, so the test also fails if the dialog
    // never opens and the step never runs.
    bool saveShown = true, locked = false;
    m_step = [&](QDialog* d) {
        saveShown = child<QPushButton>(d, "AddBtn")->isVisible();
        locked = child<QLineEdit>(d, "CatName")->isReadOnly();
        click(d, "ExitBtn");
    };
    {
        frmCourse& m = open();
        EXPECT_TRUE(child<QPushButton>(&m, "AddCat")->isEnabled());
        select(fk(a));
        click(&m, "EditBtn");
        EXPECT_FALSE(saveShown);
        EXPECT_TRUE(locked);
    }
    // The rights are changed before a new manager is opened. The block above ends the life of the
    // first reference, since open() destroys the form it refers to.
    rights({{CourseEditArea, '1'}, {CourseReportsArea, '9'}});
    frmCourse& m = open();
    EXPECT_FALSE(child<QPushButton>(&m, "AddBtn")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&m, "AddCat")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&m, "DelBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&m, "RepBtn")->isEnabled());
}

// Leaving the simple list must look at the rights again. Simply enabling the button on the way
// back would pass for level 2 and fail for level 1.
TEST_P(CourseManagerTest, TheWayBackFromTheSimpleListGivesNewFolderOnlyToThoseWhoMayAdd)
{
    folder(QStringLiteral("A"));
    const struct {
        char level;
        bool add;
    } cases[] = {{'1', false}, {'2', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        rights({{CourseEditArea, c.level}});
        frmCourse& m = open();
        auto* view = child<QCheckBox>(&m, "CheckView");
        EXPECT_EQ(m.StatusText(), QStringLiteral("A (Root Folder)"));
        QTest::mouseClick(view, Qt::LeftButton);
        EXPECT_FALSE(child<QPushButton>(&m, "AddCat")->isEnabled());
        // Only a folder: the list is empty, and so is what it told of the folder.
        EXPECT_EQ(m.CourseList().nodeCount(), 0);
        EXPECT_EQ(m.StatusText(), QString());
        // The second click unticks the box and brings the folder tree back.
        QTest::mouseClick(view, Qt::LeftButton);
        EXPECT_EQ(child<QPushButton>(&m, "AddCat")->isEnabled(), c.add);
    }
}

// Gone is filed in A and at the root, so it has two nodes, ?gone!a and ?gone. Clicking one of them
// must remove both.
TEST_P(CourseManagerTest, ACourseDeletedElsewhereLosesItsNodes)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 gone = course(QStringLiteral("Gone")), stays = course(QStringLiteral("Stays"));
    link(gone, a);
    link(gone, 0);
    link(stays, a);
    frmCourse& m = open();
    // The rows are deleted straight from the database while the manager is open, so its tree still
    // holds the nodes until one is clicked.
    exec(QStringLiteral("DELETE FROM CoursesRelationships WHERE CourseRef = ?"), {gone});
    exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {gone});
    select(QStringLiteral("?%1").arg(gone));
    EXPECT_EQ(shown(m_responder).value(0), QStringLiteral("Courses|Course has been deleted."));
    // The prefix matches the root node as well as the one inside the folder.
    for (const QString& k : keys())
        EXPECT_FALSE(k.startsWith(QStringLiteral("?%1").arg(gone))) << k.toStdString();
    EXPECT_EQ(selectedKey(), fk(a));
    EXPECT_EQ(m.StatusText(), QStringLiteral("A (Root Folder)"));
}

TEST_P(CourseManagerTest, EveryInputControlOfTheCourseScreensHasAName)
{
    frmCourse& m = open();
    // These screens are never shown; their child widgets exist once they are constructed, which is
    // enough for the search below.
    frmAddCourse editor;
    frmCategory dialog(FolderOpening{});
    frmCourseMainAddEdit item;
    for (QWidget* screen : std::initializer_list<QWidget*>{&m, &editor, &dialog, &item}) {
        QList<QWidget*> inputs;
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)
                || qobject_cast<QTreeView*>(w))
                inputs << w;
        // Without this check a screen where the search finds nothing would pass, as the loop below
        // would have nothing to test.
        EXPECT_FALSE(inputs.isEmpty());
        for (QWidget* w : inputs) {
            // An editable combo box holds a line edit of its own. That inner field is skipped,
            // because the combo box is in the list itself and must carry the name.
            if (!qobject_cast<QComboBox*>(w->parentWidget())) {
                EXPECT_FALSE(ctl::accessibleNameOf(w).isEmpty())
                    << screen->objectName().toStdString() << "." << w->objectName().toStdString();
            }
        }
    }
}

// TEST_P only defines the cases. Googletest runs none of them until the suite is instantiated, so
// a parameterised suite needs a line like this.
TB_ENGINE_TESTS(CourseManagerTest);

} // namespace
