// The course trees: folder nodes, course nodes in folder and flat form, the repair, and the
// folder records behind them.
#include "CourseTestSupport.h"

#include "core/TreeHelpers.h"

using namespace coursetest;

namespace {

// The tree's nodes in the order of adding, as "key=text" with "<parent" when under one.
QStringList nodesOf(const ctl::TreeView& tree)
{
    // The order is that of adding and not of display, so comparisons also pin down that a parent
    // is added before its children. A folder 3 labelled Tax under folder 1 reads "!3=Tax<!1".
    QStringList out;
    for (const ctl::TreeNode* n : tree.nodesInAddOrder()) {
        QString line = n->key() + QLatin1Char('=') + n->text();
        // Top-level nodes have no parent and get no "<" part, which is how a course at the root is
        // told from one in a folder.
        if (n->parentNode())
            line += QLatin1Char('<') + n->parentNode()->key();
        out << line;
    }
    return out;
}

// Builds node keys: "!" marks a folder and "?" a course, so k("!", 3) is "!3". A course inside a
// folder joins both, "?5!3", which keeps its nodes distinct when it shows under several folders.
QString k(const char* prefix, qint32 key)
{
    return QLatin1String(prefix) + QString::number(key);
}

class CourseTreeTest : public CourseDbTest {
protected:
    // Parent 0 means the top level. Nothing is checked, so a parent that does not exist can be
    // stored as well, as the missing-parent test does with 7777.
    qint32 folder(const QString& label, qint32 parent = 0)
    {
        return insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, ?) RETURNING HRef"),
                      {label, parent});
    }
    void link(qint32 courseRef, qint32 href)
    {
        // The folder key 0 files the course at the root; a key without a folder row is accepted
        // too and gives a dangling link.
        exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
             {courseRef, href});
    }
    qint64 links(qint32 courseRef)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships WHERE CourseRef = ?"), {courseRef});
    }
    // Counts the links of all courses together, so a test can show that a call wrote none for any
    // of them.
    qint64 linkRows() { return count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships")); }
    qint64 folders() { return count(QStringLiteral("SELECT COUNT(*) FROM CoursesHierarchy")); }
};

TEST_P(CourseTreeTest, ACourseShowsUnderEachFolderAndAtTheRootAndOneWithoutLinksIsFiled)
{
    // Sales is stored before Admin, against the alphabet, so that an order by label can be told
    // from the order of storing.
    const qint32 h1 = folder(QStringLiteral("Sales")), h2 = folder(QStringLiteral("Admin"));
    const qint32 gone = 9999; // a link to a folder without a node
    const qint32 c = course(QStringLiteral("Bookkeeping")), loose = course(QStringLiteral("Accounts"));
    link(c, h1);
    link(c, h2);
    link(c, 0);
    link(c, gone);

    ctl::TreeView tree;
    Course_ShowFolders(tree, false, false);
    Course_FillCourseList(tree, false, false);
    // Folders come first by label, then courses by title. Bookkeeping has four links but three
    // nodes: one at the root for link 0, one in each folder, and none for 9999. With Accounts at
    // the root that makes six nodes.
    EXPECT_EQ(nodesOf(tree), (QStringList{
                                 k("!", h2) + "=Admin",
                                 k("!", h1) + "=Sales",
                                 k("?", loose) + "=Accounts",
                                 k("?", c) + "=Bookkeeping",
                                 k("?", c) + k("!", h1) + "=Bookkeeping<" + k("!", h1),
                                 k("?", c) + k("!", h2) + "=Bookkeeping<" + k("!", h2),
                             }));
    const ctl::TreeNode* card = tree.node(k("?", c) + k("!", h1));
    EXPECT_EQ(card->picture(), QStringLiteral("card"));
    EXPECT_EQ(card->selectedPicture(), QStringLiteral("cardselect"));
    EXPECT_EQ(tree.node(k("!", h1))->picture(), QStringLiteral("rootclosed"));
    EXPECT_EQ(tree.node(k("!", h1))->selectedPicture(), QStringLiteral("rootopen"));
    EXPECT_EQ(tree.selectedNode(), tree.nodeAt(1));
    // Accounts had no link, so the fill itself stored one; the next check shows that it points to
    // folder 0.
    EXPECT_EQ(links(loose), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships WHERE CourseRef = ? AND "
                                   "CourseHierarchyRef = 0"),
                    {loose}),
              1);

    // A second fill finds the link and adds no other.
    Course_ShowFolders(tree, false, false);
    // The link to 0 written by the first fill now counts as filing the course. The node count
    // stays at 6 because showing the folders again starts the tree afresh instead of adding to it.
    Course_FillCourseList(tree, false, false);
    EXPECT_EQ(links(loose), 1);
    EXPECT_EQ(tree.nodeCount(), 6);
}

// The fill finds each course's links by its key, counted into place when the keys lie close
// together and searched for when they lie far apart: both give each course under its folders
// in folder order, however the links were stored.
TEST_P(CourseTreeTest, EachCourseShowsUnderItsFoldersInFolderOrderWhereverItsKeyLies)
{
    // With 0 the course keys are 7, 8 and 9, close together; with 5000000 the middle one becomes
    // 5000008 and leaves a wide gap.
    for (const qint32 far : {0, 5000000}) {
        SCOPED_TRACE(far);
        // Both rounds use the same database, so the first round's rows must go before keys 7 and 9
        // are inserted again.
        exec(QStringLiteral("DELETE FROM CoursesRelationships"));
        exec(QStringLiteral("DELETE FROM Courses"));
        exec(QStringLiteral("DELETE FROM CoursesHierarchy"));
        const qint32 h1 = folder(QStringLiteral("Sales")), h2 = folder(QStringLiteral("Admin"));
        const qint32 h3 = folder(QStringLiteral("Tax"), h1);
        const qint32 a = 7, b = 8 + far, c = 9;
        // The keys are given outright instead of being left to the database, since their distance
        // is what the test varies.
        exec(QStringLiteral("INSERT INTO Courses (CourseRef, Title) VALUES (?, 'Bookkeeping'), (?, 'Accounts'), "
                            "(?, 'Costing')"),
             {a, b, c});
        // The links are stored out of order on purpose: course b gets h3, then h1, then h2, with
        // other courses' links in between, yet must be listed under h1, h2, h3.
        for (const auto& [courseRef, href] : {std::pair{b, h3}, {a, h2}, {b, h1}, {c, h2}, {b, h2}, {a, h1}})
            link(courseRef, href);

        ctl::TreeView tree;
        Course_ShowFolders(tree, false, false);
        Course_FillCourseList(tree, false, false);
        // Gives the expected line for a course in a folder: course 7 in folder 3 becomes
        // "?7!3=Bookkeeping<!3".
        const auto under = [](qint32 courseRef, qint32 href, const char* title) {
            return k("?", courseRef) + k("!", href) + QLatin1Char('=') + QLatin1String(title) + QLatin1Char('<')
                   + k("!", href);
        };
        // Courses follow their titles and not their keys, so b comes first whether its key is 8 or
        // 5000008. Each has a link to a real folder, so none appears at the root.
        EXPECT_EQ(nodesOf(tree), (QStringList{
                                     k("!", h2) + "=Admin",
                                     k("!", h1) + "=Sales",
                                     k("!", h3) + "=Tax<" + k("!", h1),
                                     under(b, h1, "Accounts"),
                                     under(b, h2, "Accounts"),
                                     under(b, h3, "Accounts"),
                                     under(a, h1, "Bookkeeping"),
                                     under(a, h2, "Bookkeeping"),
                                     under(c, h2, "Costing"),
                                 }));
    }
}

TEST_P(CourseTreeTest, TheFlatFormListsEachCourseOnceAndWritesNothing)
{
    const qint32 h1 = folder(QStringLiteral("Sales"));
    // The lower-case title tells the sort orders apart: ignoring case it comes before Bookkeeping,
    // while by character code it would come last.
    const qint32 b = course(QStringLiteral("Bookkeeping")), a = course(QStringLiteral("accounts"));
    const qint32 c = course(QStringLiteral("Costing"));
    link(b, h1);
    link(b, 0);

    ctl::TreeView tree;
    Course_ShowFolders(tree, false, false);
    Course_FillCourseList(tree, true, false);
    // The folder node shown just before is gone, and Bookkeeping appears once despite its two
    // links.
    EXPECT_EQ(nodesOf(tree),
              (QStringList{k("?", a) + "=accounts", k("?", b) + "=Bookkeeping", k("?", c) + "=Costing"}));
    // Two of the courses have no link and still have none: unlike the folder form, the flat form
    // does not file them at the root.
    EXPECT_EQ(linkRows(), 2);
}

TEST_P(CourseTreeTest, TheTickStyleGivesUntickedBoxesWithTheSecondPicture)
{
    const qint32 h1 = folder(QStringLiteral("Sales"));
    const qint32 c = course(QStringLiteral("Bookkeeping"));
    link(c, h1);
    ctl::TreeView tree;
    Course_ShowFolders(tree, true, true);
    Course_FillCourseList(tree, false, true);
    for (const ctl::TreeNode* n : tree.nodesInAddOrder()) {
        SCOPED_TRACE(n->key().toStdString());
        // Image 6 is the unticked box. The named picture stays empty because this style shows
        // numbered images, and the second image tells folders (3) from courses (4).
        EXPECT_EQ(n->image(), 6);
        EXPECT_FALSE(IsNodeTicked(n));
        EXPECT_TRUE(n->picture().isEmpty());
    }
    EXPECT_EQ(tree.node(QStringLiteral("!0"))->secondImage(), 3);
    EXPECT_EQ(tree.node(k("!", h1))->secondImage(), 3);
    EXPECT_EQ(tree.node(k("?", c) + k("!", h1))->secondImage(), 4);
}

TEST_P(CourseTreeTest, FolderTreesWithoutFoldersAndWithAMissingParent)
{
    // Set up before the first call so that any message would be recorded; the last check of the
    // test expects none, even with a missing parent.
    dlg::Responder responder;
    ctl::TreeView plain, tick;
    Course_ShowFolders(plain, false, false);
    Course_ShowFolders(tick, true, true);
    EXPECT_EQ(plain.nodeCount(), 0);
    // Without any folder the tick form still offers its root node, so there is something to tick
    // for the top level; the plain form stays empty.
    EXPECT_EQ(nodesOf(tick), QStringList{QStringLiteral("!0=Root Level")});

    const qint32 zeta = folder(QStringLiteral("Zeta")), alpha = folder(QStringLiteral("alpha"));
    const qint32 child = folder(QStringLiteral("Child"), zeta);
    const qint32 grandChild = folder(QStringLiteral("Grandchild"), child);
    // No folder has the key 7777, so this one has no place in the tree. Its child is left out with
    // it, although the child's own parent row exists.
    const qint32 orphan = folder(QStringLiteral("Orphan"), 7777);
    folder(QStringLiteral("Orphan's child"), orphan);
    // A parent renamed after its children were made still holds them.
    exec(QStringLiteral("UPDATE CoursesHierarchy SET Label = 'Omega' WHERE HRef = ?"), {zeta});

    Course_ShowFolders(plain, false, false);
    // Six folders are stored and four are shown. The order ignores case, as alpha stands before
    // Omega, and the renamed parent keeps its children because they refer to its key and not its
    // label.
    EXPECT_EQ(nodesOf(plain), (QStringList{
                                  k("!", alpha) + "=alpha",
                                  k("!", zeta) + "=Omega",
                                  k("!", child) + "=Child<" + k("!", zeta),
                                  k("!", grandChild) + "=Grandchild<" + k("!", child),
                              }));
    // Folders below the top level use the closed and open pictures; the "root" variants are for
    // the top level only.
    EXPECT_EQ(plain.node(k("!", child))->picture(), QStringLiteral("closed"));
    EXPECT_EQ(plain.node(k("!", child))->selectedPicture(), QStringLiteral("open"));

    Course_ShowFolders(tick, true, true);
    // The same folders as in the plain form, but the top-level ones now hang under "!0"; deeper
    // ones keep their own parent.
    EXPECT_EQ(nodesOf(tick), (QStringList{
                                 QStringLiteral("!0=Root Level"),
                                 k("!", alpha) + "=alpha<!0",
                                 k("!", zeta) + "=Omega<!0",
                                 k("!", child) + "=Child<" + k("!", zeta),
                                 k("!", grandChild) + "=Grandchild<" + k("!", child),
                             }));
    EXPECT_TRUE(responder.messages().isEmpty());
}

TEST_P(CourseTreeTest, FolderLabelsAreUniqueUnderOneParent)
{
    dlg::Responder responder;
    const qint32 sales = Course_AddFolder(0, QStringLiteral("Sales"), QStringLiteral("Selling"));
    ASSERT_GT(sales, 0);
    const qint32 admin = Course_AddFolder(0, QStringLiteral("Admin"), QString());
    struct Case {
        qint32 parent;
        const char* label;
        bool added;
    };
    // "SALES" is refused because labels are compared without regard to case. The same label under
    // Admin is accepted, as uniqueness holds per parent, and "O'Brien's" checks that a quote in a
    // label gets through.
    for (const Case& c : {Case{0, "Sales", false}, Case{0, "SALES", false}, Case{admin, "Sales", true},
                          Case{sales, "O'Brien's", true}}) {
        SCOPED_TRACE(c.label);
        const qint32 r = Course_AddFolder(c.parent, QLatin1String(c.label), QString());
        EXPECT_EQ(r > 0, c.added);
        if (!c.added) {
            EXPECT_EQ(r, 0);
        }
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Label FROM CoursesHierarchy WHERE Parent = ?"), {sales}).toString(),
              QStringLiteral("O'Brien's"));
    // Adding a taken label is refused by the return value 0 alone; only renaming and updating,
    // tried below, tell the user.
    EXPECT_TRUE(responder.messages().isEmpty());

    // Renaming to its own label succeeds; to a sibling's is refused with the message.
    EXPECT_EQ(Course_RenameFolder(QStringLiteral("Sales"), sales, 0), sales);
    // The refusal ignores case too, "admin" against the stored "Admin". The folder's own row must
    // not count as a duplicate, or the rename to "Sales" just above would fail.
    EXPECT_EQ(Course_RenameFolder(QStringLiteral("admin"), sales, 0), 0);
    EXPECT_EQ(Course_UpdateFolder(QStringLiteral("Admin"), QStringLiteral("x"), sales, 0), 0);
    // Two messages for three calls: the rename to the folder's own label raised none, and the
    // titles tell which function refused.
    EXPECT_EQ(shown(responder),
              (QStringList{"Rename Folder|Folder with this name already exists in the database at this level.",
                           "Update Folder|Folder with this name already exists in the database at this level."}));
    EXPECT_EQ(Course_UpdateFolder(QStringLiteral("Marketing"), QStringLiteral("Ads"), sales, 0), sales);
    EXPECT_EQ(value(QStringLiteral("SELECT Label || '/' || Description FROM CoursesHierarchy WHERE HRef = ?"), {sales})
                  .toString(),
              QStringLiteral("Marketing/Ads"));

    EXPECT_TRUE(Course_CheckFolder(sales));
    EXPECT_FALSE(Course_CheckFolder(sales + 1000));
    // The same missing key gave false a moment ago. With the lookup failing the answer is true, so
    // an error is not taken as proof that the folder is gone. The prefix must match the start of
    // that query, or the fault never strikes.
    failStatementsStartingWith(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE HRef"), responder);
    EXPECT_TRUE(Course_CheckFolder(sales + 1000));
}

TEST_P(CourseTreeTest, AddCatAddsAFolderUnderEachTickedParentOrAtTheTop)
{
    const qint32 sales = folder(QStringLiteral("Sales")), admin = folder(QStringLiteral("Admin"));
    ctl::TreeView tick, manager;
    Course_ShowFolders(tick, true, true);
    Course_ShowFolders(manager, false, false);
    ToggleNodeTick(tick.node(k("!", sales)));
    ToggleNodeTick(tick.node(k("!", admin)));

    // Two parents are ticked, so one call stores two rows labelled Leads and the two folders
    // become four.
    Course_AddCat(QStringLiteral("Leads"), QString(), tick, manager);
    EXPECT_EQ(folders(), 4);
    // Sales has just this one child, so its parent key is enough to find the new row.
    const qint32 underSales
        = value(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Parent = ?"), {sales}).toInt();
    const qint32 underAdmin
        = value(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Parent = ?"), {admin}).toInt();
    // The new folders appear in the manager tree without it being shown again, each under the
    // parent that was ticked in the other tree.
    EXPECT_EQ(manager.node(k("!", underSales))->parentNode()->key(), k("!", sales));
    EXPECT_EQ(manager.node(k("!", underAdmin))->parentNode()->key(), k("!", admin));
    EXPECT_EQ(manager.node(k("!", underAdmin))->picture(), QStringLiteral("closed"));
    // One of the two new nodes ends up selected: the one under Sales, which follows Admin in the
    // tick tree although it was ticked first.
    EXPECT_EQ(manager.selectedNode(), manager.node(k("!", underSales)));

    // Showing the folders again clears the ticks; otherwise the next folder would go under Sales
    // and Admin instead of to the top.
    Course_ShowFolders(tick, true, true);
    Course_AddCat(QStringLiteral("Top"), QString(), tick, manager);
    const qint32 top = value(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Label = 'Top'")).toInt();
    EXPECT_EQ(folders(), 5);
    // findNode() may give null, so this is asserted before the node is used in the checks that
    // follow.
    ASSERT_NE(manager.findNode(k("!", top)), nullptr);
    EXPECT_EQ(manager.node(k("!", top))->parentNode(), nullptr);
    EXPECT_EQ(manager.node(k("!", top))->picture(), QStringLiteral("rootclosed"));
}

TEST_P(CourseTreeTest, RepairFilesCoursesWithoutALinkAtTheRootInBothForms)
{
    const qint32 h1 = folder(QStringLiteral("Sales"));
    const qint32 filed = course(QStringLiteral("Filed")), a = course(QStringLiteral("Alpha")),
                 b = course(QStringLiteral("Beta"));
    link(filed, h1);
    ctl::TreeView tree;
    Course_RepairCourseList(tree, false);
    // Only the courses the repair has filed are listed, by title; Filed already has a folder and
    // does not appear.
    EXPECT_EQ(nodesOf(tree), (QStringList{k("?", a) + "=Alpha", k("?", b) + "=Beta"}));
    EXPECT_EQ(links(a), 1);
    EXPECT_EQ(links(b), 1);

    // Alpha and Beta were filed by the first repair, so a new course is needed to give the second
    // form something to do.
    const qint32 c = course(QStringLiteral("Gamma"));
    Course_RepairCourseList(tree, true);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses")), 4);
    EXPECT_EQ(links(c), 1);
    EXPECT_NE(tree.findNode(k("?", c)), nullptr);
}

// A course whose every link names a folder that is gone is unfiled: it shows at the root and
// is filed there, its links to the missing folders taken away, by the fill and by the repair
// alike. One with a folder that is there keeps every link.
TEST_P(CourseTreeTest, ACourseFiledOnlyInMissingFoldersShowsAtTheRootAndIsFiledThere)
{
    // Kept has one real folder and one missing one, while Lost has two missing ones; the two
    // courses differ only in whether a real folder is left.
    const qint32 sales = folder(QStringLiteral("Sales"));
    const qint32 kept = course(QStringLiteral("Kept")), lost = course(QStringLiteral("Lost"));
    link(kept, sales);
    link(kept, 9999);
    link(lost, 9998);
    link(lost, 9999);
    ctl::TreeView tree;
    Course_ShowFolders(tree, false, false);
    Course_FillCourseList(tree, false, false);
    EXPECT_EQ(nodesOf(tree),
              (QStringList{k("!", sales) + "=Sales", k("?", kept) + k("!", sales) + "=Kept<" + k("!", sales),
                           k("?", lost) + "=Lost"}));
    EXPECT_EQ(value(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"), {lost})
                  .toInt(),
              0);
    // Lost goes from two dangling links to a single link to 0, so the old links are replaced and
    // not merely added to. Kept still has both of its own, the dangling one included.
    EXPECT_EQ(links(lost), 1);
    EXPECT_EQ(links(kept), 2);

    // Stored only after the fill, which would otherwise have filed it and left the repair nothing
    // to find.
    const qint32 stray = course(QStringLiteral("Stray"));
    link(stray, 9999);
    ctl::TreeView repaired;
    Course_RepairCourseList(repaired, false);
    // Lost is absent because the fill has filed it at the root by now, and Kept because one of its
    // folders exists.
    EXPECT_EQ(nodesOf(repaired), QStringList{k("?", stray) + "=Stray"});
    EXPECT_EQ(value(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"), {stray})
                  .toInt(),
              0);
    EXPECT_EQ(links(stray), 1);
}

TEST_P(CourseTreeTest, ANewCourseGetsANodeUnderEachFolderAndTheLastIsSelected)
{
    const qint32 h1 = folder(QStringLiteral("Sales")), h2 = folder(QStringLiteral("Admin"));
    const qint32 c = course(QStringLiteral("Bookkeeping"));
    link(c, h1);
    link(c, h2);
    link(c, 8888);
    ctl::TreeView tree;
    Course_ShowFolders(tree, false, false);
    Course_NewCourseToList(tree, c, QStringLiteral("Bookkeeping (new)"));
    // Two folders and two course nodes; the link to 8888 adds none. The course text is the one
    // passed in, not the stored title.
    EXPECT_EQ(tree.nodeCount(), 4);
    EXPECT_EQ(tree.node(k("?", c) + k("!", h1))->text(), QStringLiteral("Bookkeeping (new)"));
    // The last node follows the order of the folders' keys, not of the tree, where Admin stands
    // first.
    EXPECT_EQ(tree.selectedNode(), tree.node(k("?", c) + k("!", h2)));
}

// TEST_P only defines the tests; they run once the suite is instantiated, so a new suite needs
// such a line of its own.
TB_ENGINE_TESTS(CourseTreeTest);

} // namespace
