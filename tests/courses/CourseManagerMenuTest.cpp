// The course manager's pop-up menu, clipboard, renaming in place, new folders and
// duplication, driven as a person uses them.
#include "CourseManagerSupport.h"

#include "core/GlobalCode.h"
#include "core/INIfile.h"
#include "courses/CourseRights.h"
#include "courses/frmDuplicateOpts.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

using namespace coursetest;

namespace {

// Builds the tree key of a course. Course 5 in folder 3 is "?5!3"; without a folder, at the root
// level or in the simple list, it is "?5".
QString ck(qint32 courseRef, qint32 href = 0)
{
    return QStringLiteral("?") + QString::number(courseRef)
           + (href ? QStringLiteral("!") + QString::number(href) : QString());
}

// Fixture that works the course manager through its pop-up. Most tests call choose() to run a tool
// on a node and then compare the tree, the database and the last message.
class CourseManagerMenuTest : public CourseManagerTest {
protected:
    void SetUp() override
    {
        CourseManagerTest::SetUp();
        // The options dialog is modal, so what a test does in it has to be in m_step before the
        // tool is chosen; without a step it is cancelled.
        m_responder.onModal(QStringLiteral("frmDuplicateOpts"), [this](QDialog* d) {
            if (m_step)
                m_step(d);
            else
                d->reject();
        });
    }
    // A right click on the node, as a person opens the pop-up.
    QMenu& rightClick(const QString& key)
    {
        ctl::TreeView& tree = m_manager->CourseList();
        ctl::TreeNode* node = tree.node(key);
        // A node scrolled out of view has a rectangle outside the viewport, and a click there
        // would miss it.
        tree.scrollToItem(node);
        QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, tree.visualItemRect(node).center());
        // The menu is returned whether or not it opened, so callers check isVisible() themselves.
        // It stays open while the test goes on.
        return m_manager->Menu();
    }
    // Gives null for an id the manager does not know, which choose() checks before it uses the
    // action.
    QAction* tool(const char* id) { return m_manager->Tool(QLatin1String(id)); }
    // Chooses a tool of the pop-up opened on the node.
    void choose(const QString& key, const char* id)
    {
        // Goes through the real menu, so a tool that is hidden or greyed for this node is
        // reported. The ASSERT below leaves this function but not the test that called it.
        QMenu& menu = rightClick(key);
        EXPECT_TRUE(menu.isVisible());
        QAction* action = tool(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isVisible() && action->isEnabled()) << id;
        // trigger() does nothing on a disabled action and does not close a menu by itself, so the
        // check after it shows that the manager closed the pop-up.
        action->trigger();
        EXPECT_FALSE(menu.isVisible());
    }
    // The tools shown, each "caption" or "caption (off)" when greyed.
    QStringList shownTools()
    {
        QStringList out;
        // Separators, hidden actions and actions without an object name are passed over, so the
        // result lists the named tools alone.
        const auto add = [&out](const QList<QAction*>& actions) {
            for (QAction* a : actions)
                if (!a->isSeparator() && a->isVisible() && !a->objectName().isEmpty())
                    out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        };
        add(m_manager->Menu().actions());
        // The entries of the "new" submenu are added at the end; they are read without the submenu
        // being opened.
        add(m_manager->Menu().findChild<QMenu*>(QStringLiteral("ID_NewMenu"))->actions());
        return out;
    }
    // Types into the label opened for editing and ends with Enter (or Esc).
    void typeLabel(const QString& text, bool enter = true)
    {
        // There is an editor only while a label is open for typing, so a null here means that the
        // tool before did not open it.
        QLineEdit* box = m_manager->CourseList().labelEditor();
        ASSERT_NE(box, nullptr);
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
        QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Escape);
        // The box hands its text over once the key's own handling is done.
        QCoreApplication::processEvents();
    }
    // The last message box, "title|text"; empty when none was shown.
    QString lastMessage()
    {
        // Messages pile up until m_responder.clear() is called, so this may return one from an
        // earlier step if the last action showed none.
        const QStringList all = shown(m_responder);
        return all.isEmpty() ? QString() : all.last();
    }
    QString textOf(const QString& key) { return m_manager->CourseList().node(key)->text(); }
    QString title(qint32 courseRef)
    {
        // Reads the stored title, so a test can tell a changed database from a label that changed
        // in the tree alone.
        return value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {courseRef}).toString();
    }
    QStringList labelsUnder(qint32 parent)
    {
        // Sorted by label, so the result does not depend on the order of creation. Parent 0 stands
        // for the root level.
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT Label FROM CoursesHierarchy WHERE Parent = ? ORDER BY Label"), {parent});
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("Label"));
        return out;
    }
};

TEST_P(CourseManagerMenuTest, ThePopUpOffersWhatTheSelectionClipboardAndRightsAllow)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 c = course(QStringLiteral("Basics")), top = course(QStringLiteral("Top"));
    link(c, a);
    link(top, 0);
    const QString always = QStringLiteral("Refresh");
    // Each case fills the clipboard if it names a tool, opens the pop-up on key and checks the
    // tools listed in has and hasNot; other tools are not looked at.
    const struct Case {
        const char* name;
        QString clipboardKey; // chosen before, with clipboardTool
        const char* clipboardTool;
        QString key;
        char level; // in the course area
        QStringList has, hasNot;
    } cases[] = {
        {"empty clipboard",
         {},
         nullptr,
         fk(a),
         '9',
         {QStringLiteral("Cut"), QStringLiteral("Copy")},
         {QStringLiteral("Paste"), QStringLiteral("Paste on Root"), QStringLiteral("Paste Duplicate"),
          QStringLiteral("Paste in A")}},
        {"course copied, folder selected",
         ck(c, a),
         "ID_Copy",
         fk(a),
         '9',
         {QStringLiteral("Paste in A"), QStringLiteral("Paste on Root"), QStringLiteral("Paste Duplicate")},
         {}},
        {"folder cut, top-level course selected",
         fk(a),
         "ID_Cut",
         ck(top),
         '9',
         {QStringLiteral("Paste on Root")},
         {QStringLiteral("Paste in A"), QStringLiteral("Paste Duplicate")}},
        {"level 2",
         {},
         nullptr,
         ck(c, a),
         '2',
         {QStringLiteral("Cut (off)"), QStringLiteral("Copy (off)"), QStringLiteral("Rename (off)"),
          QStringLiteral("Delete Link (off)"), QStringLiteral("Duplicate Options (off)"),
          QStringLiteral("Delete (off)"), QStringLiteral("Root Folder"), QStringLiteral("Folder"),
          QStringLiteral("Course")},
         {}},
        {"level 1",
         {},
         nullptr,
         ck(c, a),
         '1',
         {QStringLiteral("Root Folder (off)"), QStringLiteral("Folder (off)"), QStringLiteral("Course (off)"),
          QStringLiteral("Edit/View"), QStringLiteral("Find")},
         {}},
        {"a folder has no link to delete",
         {},
         nullptr,
         fk(a),
         '9',
         {QStringLiteral("Rename"), QStringLiteral("Delete")},
         {QStringLiteral("Delete Link"), QStringLiteral("Duplicate Options")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The manager is opened anew after the rights are set, so each case starts from a tree
        // built under its own level.
        rights({{CourseEditArea, k.level}});
        open();
        // The clipboard is filled through the menu as well, so a case that uses it needs a level
        // at which Cut and Copy are active.
        if (k.clipboardTool)
            choose(k.clipboardKey, k.clipboardTool);
        rightClick(k.key);
        ASSERT_TRUE(m_manager->Menu().isVisible());
        const QStringList shown = shownTools();
        EXPECT_TRUE(shown.contains(always));
        // The whole entry has to match: "Cut (off)" is met by a visible but greyed tool, "Cut" by
        // an active one.
        for (const QString& t : k.has)
            EXPECT_TRUE(shown.contains(t)) << t.toStdString() << " in " << shown.join(u',').toStdString();
        for (const QString& t : k.hasNot)
            EXPECT_FALSE(shown.contains(t)) << t.toStdString() << " in " << shown.join(u',').toStdString();
        // The menu is closed by hand, because no tool was chosen that would close it before the
        // next round.
        m_manager->Menu().hide();
    }

    // The simple list offers no pop-up.
    rights({});
    frmCourse& m = open();
    // Ticking the box switches to the simple list, where the course stands without a folder; that
    // is why the key below is ck(c) and not ck(c, a).
    QTest::mouseClick(child<QCheckBox>(&m, "CheckView"), Qt::LeftButton);
    rightClick(ck(c));
    EXPECT_FALSE(m.Menu().isVisible());
}

TEST_P(CourseManagerMenuTest, CoursesAreCopiedCutAndUnlinkedBetweenFolders)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    const qint32 c = course(QStringLiteral("Basics")), d = course(QStringLiteral("Drawing"));
    link(c, a);
    link(d, a);
    open();

    // A copy into a second folder shows the course in both; once more is refused.
    choose(ck(c, a), "ID_Copy");
    choose(fk(b), "ID_Paste");
    // linksOf() gives the folders a course is linked to, with 0 for the root level. The copy adds
    // B and keeps A.
    EXPECT_EQ(linksOf(c), (QList<qint32>{a, b}));
    EXPECT_TRUE(keys().contains(ck(c, a)));
    // After a paste the new node is selected, not the one that was copied.
    EXPECT_EQ(selectedKey(), ck(c, b));
    EXPECT_EQ(m_manager->StatusText(), QStringLiteral("Basics (Course in Folder)"));
    choose(ck(c, a), "ID_Copy");
    choose(fk(b), "ID_Paste");
    EXPECT_EQ(lastMessage(), QStringLiteral("Tolvenbrook|Course already exists at this level"));
    EXPECT_EQ(linksOf(c), (QList<qint32>{a, b}));
    // The refusal keeps the clipboard for another place.
    choose(ck(c, a), "ID_PasteRoot");
    // No new copy was made after the refusal, so this link to the root can come only from the
    // clipboard that was kept.
    EXPECT_EQ(linksOf(c), (QList<qint32>{0, a, b}));
    EXPECT_TRUE(keys().contains(ck(c)));

    // A cut from A to B moves the course: its link to A goes.
    choose(ck(d, a), "ID_Cut");
    choose(ck(c, b), "ID_Paste"); // a course inside B: "Paste in B"
    // The target was a course, so the paste went to the folder around it, and the cut removed the
    // link to A.
    EXPECT_EQ(linksOf(d), QList<qint32>{b});
    EXPECT_FALSE(keys().contains(ck(d, a)));
    EXPECT_EQ(selectedKey(), ck(d, b));

    // Delete Link on the only link puts the course at the root level, selected.
    choose(ck(d, b), "ID_DeleteLink");
    // A course is not left without a link: removing the last one puts link 0 in its place, and the
    // course record itself stays.
    EXPECT_EQ(linksOf(d), QList<qint32>{0});
    EXPECT_EQ(selectedKey(), ck(d));
    EXPECT_EQ(m_manager->StatusText(), QStringLiteral("Drawing (Course)"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE CourseRef = ?"), {d}), 1);
}

TEST_P(CourseManagerMenuTest, FoldersAreCopiedWithTheirLinksOnRequestAndNeverIntoThemselves)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    const qint32 sub = folder(QStringLiteral("Sub"), a);
    const qint32 c = course(QStringLiteral("Basics"));
    link(c, a);
    open();

    // A folder with courses asks whether its links go too.
    m_responder.answerMessage(dlg::Yes);
    choose(fk(a), "ID_Copy");
    choose(fk(b), "ID_Paste");
    EXPECT_EQ(lastMessage(), QStringLiteral("Folder Copy|Copy all Course Links as well?"));
    EXPECT_EQ(labelsUnder(b), QStringList{QStringLiteral("A")});
    // The copy has a reference of its own, which is read from the database because B has this one
    // child.
    const qint32 copy = value(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Parent = ?"), {b}).toInt();
    // Answering Yes links the course to the copied folder too, while the original link remains.
    EXPECT_EQ(linksOf(c), (QList<qint32>{a, copy}));
    EXPECT_EQ(labelsUnder(copy), QStringList{QStringLiteral("Sub")});
    EXPECT_EQ(selectedKey(), fk(copy));

    // A cut folder pasted into its own sub-folder is refused; nothing changes, the clipboard stays.
    const qint64 folders = rows("CoursesHierarchy");
    choose(fk(a), "ID_Cut");
    choose(fk(sub), "ID_Paste");
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Folder Copy|A folder cannot be pasted into itself or into one of its sub-folders."));
    EXPECT_EQ(rows("CoursesHierarchy"), folders);
    EXPECT_EQ(linksOf(c), (QList<qint32>{a, copy}));
    // Opening the menu again shows that the cut folder is still on the clipboard, as "Paste in B"
    // is offered.
    rightClick(fk(b));
    EXPECT_TRUE(tool("ID_Paste")->isVisible());
    EXPECT_EQ(tool("ID_Paste")->text(), QStringLiteral("Paste in B"));
    m_manager->Menu().hide();

    // A copy into its own sub-folder copies the subtree as it stood, once.
    m_responder.answerMessage(dlg::No);
    choose(fk(a), "ID_Copy");
    choose(fk(sub), "ID_Paste");
    // Exactly two rows are added, a new A inside Sub and a new Sub inside that. The target lies
    // within the source, so a copy that also took in its own new folders would add more.
    EXPECT_EQ(rows("CoursesHierarchy"), folders + 2);
    const qint32 inner = value(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Parent = ?"), {sub}).toInt();
    EXPECT_EQ(labelsUnder(sub), QStringList{QStringLiteral("A")});
    EXPECT_EQ(labelsUnder(inner), QStringList{QStringLiteral("Sub")});
    // The question was answered with No, so the course has the same links as before.
    EXPECT_EQ(linksOf(c), (QList<qint32>{a, copy}));
    EXPECT_TRUE(keys().contains(fk(inner)));
}

TEST_P(CourseManagerMenuTest, RenamingInPlaceStoresTheNewNameOrKeepsTheOld)
{
    const qint32 f1 = folder(QStringLiteral("One")), f2 = folder(QStringLiteral("Two")),
                 f3 = folder(QStringLiteral("Three"));
    const qint32 c = course(QStringLiteral("Basics")), other = course(QStringLiteral("Advanced"), QStringLiteral("X"));
    // The course stands in three folders, so a rename made at one of its nodes has to reach the
    // other two.
    for (qint32 f : {f1, f2, f3})
        link(c, f);
    link(other, f1);
    open();

    // Another course's title, whatever its reference: refused, the label reverts.
    choose(ck(c, f2), "ID_Rename");
    typeLabel(QStringLiteral("Advanced"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Rename Course|Course with this name already."));
    // A refused name must show in neither place, so both the label and the stored title are
    // checked.
    EXPECT_EQ(textOf(ck(c, f2)), QStringLiteral("Basics"));
    EXPECT_EQ(title(c), QStringLiteral("Basics"));

    // 101 characters store 100, shown in all three folders.
    const QString longTitle = QString(101, QLatin1Char('n'));
    choose(ck(c, f2), "ID_Rename");
    typeLabel(longTitle);
    // 101 characters are one more than is stored, so the last one is cut off.
    EXPECT_EQ(title(c), longTitle.left(100));
    for (qint32 f : {f1, f2, f3})
        EXPECT_EQ(textOf(ck(c, f)), longTitle.left(100));
    EXPECT_EQ(m_manager->StatusText(), longTitle.left(100) + QStringLiteral(" (Course in Folder)"));

    // An empty label reverts silently; Esc keeps the old label.
    m_responder.clear();
    choose(ck(c, f1), "ID_Rename");
    typeLabel(QString());
    choose(ck(c, f1), "ID_Rename");
    // Passing false ends the typing with Esc, which drops the text.
    typeLabel(QStringLiteral("Never"), false);
    // The messages were cleared before the two attempts, so an empty list covers both of them.
    EXPECT_TRUE(m_responder.messages().isEmpty());
    EXPECT_EQ(title(c), longTitle.left(100));
    EXPECT_EQ(textOf(ck(c, f1)), longTitle.left(100));

    // A folder: refused beside a sibling of that label, stored otherwise.
    choose(fk(f1), "ID_Rename");
    typeLabel(QStringLiteral("Two"));
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Rename Folder|Folder with this name already exists in the database at this level."));
    EXPECT_EQ(textOf(fk(f1)), QStringLiteral("One"));
    choose(fk(f1), "ID_Rename");
    typeLabel(QStringLiteral("First"));
    EXPECT_EQ(textOf(fk(f1)), QStringLiteral("First"));
    // The new label is stored at the root level, and the two siblings are untouched.
    EXPECT_EQ(labelsUnder(0), (QStringList{QStringLiteral("First"), QStringLiteral("Three"), QStringLiteral("Two")}));

    // Rights taken away while the box is open: nothing is stored.
    choose(fk(f1), "ID_Rename");
    // The level drops after the box was opened with full rights, so the check has to be made again
    // when the label is stored.
    rights({{CourseEditArea, '2'}});
    typeLabel(QStringLiteral("Later"));
    EXPECT_EQ(textOf(fk(f1)), QStringLiteral("First"));
    // The labels are sorted, and "Later" would also come first, so this one entry shows whether
    // the rename went through.
    EXPECT_EQ(labelsUnder(0).first(), QStringLiteral("First"));
    // Below level 3 F2 opens nothing.
    m_manager->CourseList().setFocus();
    QTest::keyClick(&m_manager->CourseList(), Qt::Key_F2);
    EXPECT_EQ(m_manager->CourseList().labelEditor(), nullptr);
}

TEST_P(CourseManagerMenuTest, NewFoldersAndDuplicatesGetFreeNamesAndOpenTheirLabel)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 c = course(QStringLiteral("Basics"));
    link(c, a);
    open();

    choose(fk(a), "ID_NewFolder");
    QLineEdit* box = m_manager->CourseList().labelEditor();
    ASSERT_NE(box, nullptr);
    // Enter without typing accepts the suggested name "New Folder", so the next new folder in A
    // finds it taken.
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Chosen on a course inside A, the tool makes the folder in A, beside the course.
    choose(ck(c, a), "ID_NewFolder");
    EXPECT_EQ(labelsUnder(a), (QStringList{QStringLiteral("New Folder"), QStringLiteral("New Folder (2)")}));
    EXPECT_EQ(m_manager->CourseList().selectedNode()->text(), QStringLiteral("New Folder (2)"));
    EXPECT_EQ(m_manager->StatusText(), QStringLiteral("New Folder (2) (Sub Folder)"));
    typeLabel(QStringLiteral("Evening"));
    EXPECT_EQ(labelsUnder(a), (QStringList{QStringLiteral("Evening"), QStringLiteral("New Folder")}));
    // Elsewhere the name is free again.
    choose(fk(a), "ID_NewRootFolder");
    typeLabel(QStringLiteral("New Folder"));
    // A name has to be free just among its siblings, so the root level may hold "New Folder"
    // although A has one too.
    EXPECT_TRUE(labelsUnder(0).contains(QStringLiteral("New Folder")));

    // Basics duplicated twice; each copy's label opens for typing.
    DuplicateOptions = 0;
    // The copies take "Copy of" first and then "Copy of (2)", with the number before the title and
    // not after it.
    for (const char* expected : {"Copy of Basics", "Copy of (2) Basics"}) {
        choose(ck(c, a), "ID_Copy");
        choose(fk(a), "ID_PasteDuplicate");
        ctl::TreeNode* made = m_manager->CourseList().selectedNode();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->text(), QLatin1String(expected));
        EXPECT_NE(m_manager->CourseList().labelEditor(), nullptr);
        // Esc closes the label editor and keeps the name that was given, so the second round meets
        // a taken "Copy of Basics".
        QTest::keyClick(m_manager->CourseList().labelEditor(), Qt::Key_Escape);
        // The copy pastes once.
        rightClick(fk(a));
        // Once pasted, the duplicate is no longer offered, which is why each round starts with a
        // new ID_Copy.
        EXPECT_FALSE(tool("ID_PasteDuplicate")->isVisible());
        m_manager->Menu().hide();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE Title LIKE 'Copy of%'")), 2);
}

TEST_P(CourseManagerMenuTest, APasteIntoAFolderDeletedMeanwhileTakesNothingAndKeepsTheClipboard)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 c = course(QStringLiteral("Basics"));
    link(c, a);
    open();
    const qint64 courses = count(QStringLiteral("SELECT COUNT(*) FROM Courses"));
    const struct {
        // Each case pairs a way to fill the clipboard with a paste, so moving a course,
        // duplicating one and moving a folder are all tried.
        const char* cut;   // the tool that fills the clipboard
        const char* paste; // the tool run after the target's folder is gone
        QString source;    // the node cut or copied
    } cases[] = {
        {"ID_Cut", "ID_Paste", ck(c, a)},
        {"ID_Copy", "ID_PasteDuplicate", ck(c, a)},
        {"ID_Cut", "ID_Paste", fk(a)},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.paste);
        // Every round deletes its target, so each one needs a new folder.
        const qint32 gone = folder(QStringLiteral("Gone"));
        // The folder was added directly to the database; the refresh brings it into the tree so
        // that it can be clicked.
        m_manager->RefBtn_Click();
        const qint64 folders = count(QStringLiteral("SELECT COUNT(*) FROM CoursesHierarchy"));
        choose(step.source, step.cut);
        // choose() cannot be used here, because the folder has to vanish between the opening of
        // the menu and the choice of the tool.
        rightClick(fk(gone));
        exec(QStringLiteral("DELETE FROM CoursesHierarchy WHERE HRef = ?"), {gone});
        tool(step.paste)->trigger();
        EXPECT_EQ(lastMessage(), QStringLiteral("Courses|Folder has been deleted."));
        // The refused paste also takes the stale node out of the tree.
        EXPECT_EQ(m_manager->CourseList().findNode(fk(gone)), nullptr);
        // The cut course keeps its link to A: the old link must not go before the new place is
        // known to exist.
        EXPECT_EQ(linksOf(c), QList<qint32>{a});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses")), courses);
        // The one row missing is the deleted target; the paste itself added and removed nothing.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesHierarchy")), folders - 1);
        // The clipboard stays for another place.
        rightClick(fk(a));
        EXPECT_TRUE(tool("ID_PasteRoot")->isVisible());
        m_manager->Menu().hide();
    }
}

TEST_P(CourseManagerMenuTest, ThePopUpOpensAtThePointerAndAPasteRefusedOnRightsSaysWhy)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 b = folder(QStringLiteral("B"));
    const qint32 c = course(QStringLiteral("Basics"));
    link(c, a);
    open();
    ctl::TreeView& tree = m_manager->CourseList();
    const QRect rect = tree.visualItemRect(tree.node(ck(c, a)));
    // Two points on the same row: a menu placed by the node and not by the pointer would open at
    // the same x for both and fail one round.
    for (int x : {rect.left() + 30, rect.left() + 90}) {
        SCOPED_TRACE(x);
        const QPoint at(x, rect.center().y());
        QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
        ASSERT_TRUE(m_manager->Menu().isVisible());
        EXPECT_EQ(m_manager->Menu().pos().x(), tree.viewport()->mapToGlobal(at).x());
        m_manager->Menu().hide();
    }

    // Copied with the right to, pasted after the level fell below 3: refused, and said so.
    choose(ck(c, a), "ID_Copy");
    // The level changes after the copy, so the clipboard is filled although the user may no longer
    // paste.
    rights({{CourseEditArea, '2'}});
    m_responder.clear();
    for (const char* paste : {"ID_Paste", "ID_PasteRoot"}) {
        SCOPED_TRACE(paste);
        rightClick(fk(b));
        // The tool is triggered directly. Since a disabled action would do nothing, the message
        // also shows that Paste is still active at level 2.
        tool(paste)->trigger();
        EXPECT_EQ(lastMessage(), QStringLiteral("Courses|Only users with the correct access rights can paste."));
    }
    EXPECT_EQ(linksOf(c), QList<qint32>{a});
}

TEST_P(CourseManagerMenuTest, DuplicateOptionsShowAndKeepTheMask)
{
    const qint32 c = course(QStringLiteral("Basics"));
    link(c, 0);
    open();
    // The mask holds one bit for each box: 96 is 32 + 64, so two boxes are expected to be ticked.
    DuplicateOptions = 96;
    QStringList ticked;
    m_step = [&](QDialog* d) {
        // The handler is registered under this dialog's name, so the cast from QDialog fits the
        // object passed in.
        auto* opts = static_cast<frmDuplicateOpts*>(d);
        for (QCheckBox* box : opts->CopyChk)
            if (box->isChecked())
                ticked << box->text();
        click(d, "ExitBtn");
    };
    choose(ck(c), "ID_DuplicateOptions");
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("Facilities"), QStringLiteral("Venues")}));
    // Leaving with Ok and no change builds the same mask again from the ticks.
    EXPECT_EQ(DuplicateOptions, 96);

    // Cancel keeps the mask; Ok takes the ticks.
    m_step = [](QDialog* d) {
        // The tick is changed before Cancel, so a dialog that wrote each click straight into the
        // mask would be caught.
        static_cast<frmDuplicateOpts*>(d)->CopyChk[0]->click();
        click(d, "CanBtn");
    };
    choose(ck(c), "ID_DuplicateOptions");
    EXPECT_EQ(DuplicateOptions, 96);
    m_step = [](QDialog* d) {
        static_cast<frmDuplicateOpts*>(d)->CopyChk[1]->click();
        click(d, "ExitBtn");
    };
    choose(ck(c), "ID_DuplicateOptions");
    // The second box, CopyChk[1], stands for the value 2: 96 + 2 = 98.
    EXPECT_EQ(DuplicateOptions, 98);

    // The program's end writes the mask.
    DuplicateOptions = 96;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("prog.ini"));
    WriteIniFile(ini);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The mask is written as a decimal number on a line of its own, ended by carriage return and
    // line feed.
    EXPECT_TRUE(file.readAll().contains("[Dup_Course_Opt]=96\r\n"));
    // DuplicateOptions is global and outlives the test, so it is not left at the value used here.
    DuplicateOptions = 31;
}

TEST_P(CourseManagerMenuTest, FindSelectsTheNextNodeHoldingTheText)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 c1 = course(QStringLiteral("Basics")), c2 = course(QStringLiteral("Welding basics"));
    link(c1, a);
    link(c2, a);
    open();
    select(ck(c1, a));
    // The search box belongs to the pop-up, so the menu has to be open before the box is used.
    QMenu& menu = rightClick(ck(c1, a));
    ASSERT_TRUE(menu.isVisible());
    // Capitals against "Welding basics" show that the search ignores case and finds text inside a
    // label.
    m_manager->FindBox().setText(QStringLiteral("BASICS"));
    // The search starts after the selected node; otherwise "Basics", which matches too, would be
    // found again.
    QTest::keyClick(&m_manager->FindBox(), Qt::Key_Return);
    EXPECT_EQ(selectedKey(), ck(c2, a));
    EXPECT_EQ(m_manager->StatusText(), QStringLiteral("Welding basics (Course in Folder)"));
    // No wrap to the top: the selection stays.
    rightClick(ck(c2, a));
    // The box still holds "BASICS". No node below matches, so the selection stays where it is and
    // does not go back to the first course.
    QTest::keyClick(&m_manager->FindBox(), Qt::Key_Return);
    EXPECT_EQ(selectedKey(), ck(c2, a));
}

// Instantiates the parametrised tests above; without this GoogleTest would not run them.
TB_ENGINE_TESTS(CourseManagerMenuTest);

} // namespace
