// Filing a course in folders, its characteristics, and whole folders deleted, copied and moved.
#include "CourseTestSupport.h"

#include "core/TreeHelpers.h"

using namespace coursetest;

namespace {

// Builds a tree node's key from a prefix and a folder's key: "!" and 12 give "!12". The root is
// folder 0, so its node is "!0".
QString folderKey(const char* prefix, qint32 key)
{
    return QLatin1String(prefix) + QString::number(key);
}

// Works on two tables: CoursesHierarchy holds each folder with its parent, and
// CoursesRelationships pairs a course with a folder. Parent 0 and folder 0 both mean the root,
// which has no row of its own. The helpers use the tables directly, so results are checked
// independently of the functions under test.
class CourseFoldersTest : public CourseDbTest {
protected:
    qint32 folder(const QString& label, qint32 parent = 0)
    {
        return insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, ?) RETURNING HRef"),
                      {label, parent});
    }
    // Files the course without going through Course_AddCourseRelations, so a test can also create
    // a link to a folder that does not exist.
    void link(qint32 courseRef, qint32 href)
    {
        exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
             {courseRef, href});
    }
    // The course's folders, by key.
    QList<qint32> linksOf(qint32 courseRef)
    {
        QList<qint32> out;
        auto rs = db().openRecordset(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships "
                                                    "WHERE CourseRef = ? ORDER BY CourseHierarchyRef"),
                                     {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(QStringLiteral("CourseHierarchyRef")));
        return out;
    }
    // Labels of the folders under parent, by label.
    QStringList labelsUnder(qint32 parent)
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT Label FROM CoursesHierarchy WHERE Parent = ? ORDER BY Label"), {parent});
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("Label"));
        return out;
    }
    qint32 folderNamed(const QString& label, qint32 parent)
    {
        return value(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Label = ? AND Parent = ?"),
                     {label, parent})
            .toInt();
    }
    // The table name becomes part of the SQL text, since a name cannot be bound as a parameter;
    // pass only literals.
    qint64 rows(const char* table) { return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)); }
    qint64 rowsOf(const char* table, qint32 courseRef)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)
                         + QStringLiteral(" WHERE CourseRef = ?"),
                     {courseRef});
    }
};

TEST_P(CourseFoldersTest, TheEditorsTreeTicksTheCoursesFoldersAndSavesThemBack)
{
    const qint32 sales = folder(QStringLiteral("Sales")), admin = folder(QStringLiteral("Admin"));
    const qint32 c = course(QStringLiteral("Bookkeeping"));
    link(c, 0);
    link(c, sales);
    link(c, 4242); // a folder no longer in the tree
    ctl::TreeView tree;
    Course_ShowFolders(tree, true, true);
    ToggleNodeTick(tree.node(folderKey("!", admin))); // a tick left from before is cleared
    // The stale link to 4242 has no node and must be passed over. The root is ticked too, yet the
    // node selected is the real folder.
    Course_ShowCourseRelations(c, tree);
    EXPECT_TRUE(IsNodeTicked(tree.node(QStringLiteral("!0"))));
    EXPECT_TRUE(IsNodeTicked(tree.node(folderKey("!", sales))));
    EXPECT_FALSE(IsNodeTicked(tree.node(folderKey("!", admin))));
    EXPECT_EQ(tree.selectedNode(), tree.node(folderKey("!", sales)));

    struct Case {
        const char* name;
        QList<QString> ticked;
        QList<qint32> links;
    };
    const Case cases[] = {
        {"nothing ticked files it at the root", {}, {0}},
        {"root and two folders",
         {QStringLiteral("!0"), folderKey("!", sales), folderKey("!", admin)},
         {0, sales, admin}},
        {"one folder", {folderKey("!", admin)}, {admin}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Image 7 is a ticked node and 6 an unticked one. Setting each node's image leaves nothing
        // over from the case before.
        for (ctl::TreeNode* n : tree.nodesInAddOrder())
            n->setImage(cs.ticked.contains(n->key()) ? 7 : 6);
        // The cases share one course, so a save must replace the earlier links instead of adding
        // to them; the first case also drops the stale link 4242.
        EXPECT_TRUE(Course_UpdateCourseRelations(c, tree));
        QList<qint32> expected = cs.links;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(linksOf(c), expected);
    }

    // A failure after the delete leaves the links as they were.
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO CoursesRelationships"), responder);
    // With nothing ticked the save would file the course at the root, but that insert fails, so
    // the link to admin from the last case must still be there.
    for (ctl::TreeNode* n : tree.nodesInAddOrder())
        n->setImage(6);
    EXPECT_FALSE(Course_UpdateCourseRelations(c, tree));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(linksOf(c), QList<qint32>{admin});
}

TEST_P(CourseFoldersTest, AddingALinkTellsAddedAlreadyFiledAndFailedApart)
{
    const qint32 sales = folder(QStringLiteral("Sales"));
    const qint32 c = course(QStringLiteral("Bookkeeping"));
    EXPECT_EQ(Course_AddCourseRelations(c, sales), CourseLinkResult::Added);
    EXPECT_EQ(Course_AddCourseRelations(c, sales), CourseLinkResult::AlreadyFiled);
    EXPECT_EQ(Course_AddCourseRelations(c, 0), CourseLinkResult::Added);
    EXPECT_EQ(linksOf(c), (QList<qint32>{0, sales}));

    // A folder or course deleted meanwhile files nothing: the tree's manager says so.
    dlg::Responder responder;
    EXPECT_EQ(Course_AddCourseRelations(c, 77), CourseLinkResult::Gone);
    EXPECT_EQ(Course_AddCourseRelations(c + 1000, sales), CourseLinkResult::Gone);
    EXPECT_TRUE(responder.messages().isEmpty());
    failStatementsStartingWith(QStringLiteral("INSERT INTO CoursesRelationships"), responder);
    // The new folder's own insert goes to CoursesHierarchy and does not match the failing prefix,
    // so the folder exists and the result is Failed, not Gone.
    EXPECT_EQ(Course_AddCourseRelations(c, folder(QStringLiteral("Admin"))), CourseLinkResult::Failed);
    ado::Connection::setFaultInjector({});

    EXPECT_TRUE(Course_RemoveCourseRelations(c, sales));
    EXPECT_TRUE(Course_RemoveCourseRelations(c, sales)); // no such link: nothing changes
    EXPECT_EQ(linksOf(c), QList<qint32>{0});
}

TEST_P(CourseFoldersTest, CharacteristicsAreRewrittenFromTheList)
{
    const qint32 c = course(QStringLiteral("Bookkeeping"));
    QList<qint32> chars;
    for (const char* name : {"Daytime", "Evening", "Weekend"})
        chars << insert(QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES (?) RETURNING ConcessionRef"),
                        {QLatin1String(name)});
    // This row is missing from the list below, so it must disappear: were it kept, the sum would
    // be too high by chars[0].
    exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {c, chars[0]});
    ctl::ListView used;
    used.addItem(QStringLiteral("!%1").arg(chars[1]), QStringLiteral("Evening"));
    used.addItem(QStringLiteral("!%1").arg(chars[2]), QStringLiteral("Weekend"));
    EXPECT_TRUE(Course_UpdateConcessions(c, used));
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(ConcessionRef) FROM CourseChar WHERE CourseRef = ?"), {c}),
              chars[1] + chars[2]);
    used.clearItems();
    EXPECT_TRUE(Course_UpdateConcessions(c, used));
    EXPECT_EQ(rowsOf("CourseChar", c), 0);
}

TEST_P(CourseFoldersTest, CopiesAreNamedAfterTheirSourceAndTheirPlace)
{
    const qint32 sales = folder(QStringLiteral("Sales")), other = folder(QStringLiteral("Other"));
    const qint32 holder = folder(QStringLiteral("Holder"));
    // Takes the label Sales inside holder, so that a copy of the top-level Sales meets a clash
    // there.
    folder(QStringLiteral("Sales"), holder);
    const QString longLabel = QString(45, QLatin1Char('x'));
    const qint32 longOne = folder(longLabel);

    struct Case {
        qint32 source, target;
        QString name;
    };
    // The order matters, as each copy stays for the next case: the first three go next to their
    // source and meet the earlier copies, giving no number, then 2, then 3. In other the label is
    // free and is kept. The long label has 45 characters; with the 8 of "Copy of " that makes 53,
    // so 42 are kept to give 50.
    const Case cases[] = {
        {sales, 0, QStringLiteral("Copy of Sales")},
        {sales, 0, QStringLiteral("Copy (2) of Sales")},
        {sales, 0, QStringLiteral("Copy (3) of Sales")},
        {sales, other, QStringLiteral("Sales")},
        {sales, holder, QStringLiteral("Copy (0) of Sales")},
        {longOne, 0, QStringLiteral("Copy of ") + longLabel.left(42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cleared so that the check below proves that this call set it.
        DialogResult = 0;
        const qint32 key = Course_CopyFolder(c.source, c.target, false);
        EXPECT_GT(key, 0);
        EXPECT_EQ(DialogResult, key);
        EXPECT_EQ(key, folderNamed(c.name, c.target));
    }
    EXPECT_EQ(rows("CoursesRelationships"), 0);
}

TEST_P(CourseFoldersTest, ACopyWithLinksFilesTheCoursesInTheNewFoldersAndAFailureLeavesNothing)
{
    const qint32 sales = folder(QStringLiteral("Sales")), north = folder(QStringLiteral("North"), sales);
    const qint32 town = folder(QStringLiteral("Town"), north);
    const qint32 target = folder(QStringLiteral("Archive"));
    const qint32 a = course(QStringLiteral("A")), b = course(QStringLiteral("B"));
    link(a, sales);
    link(b, town);

    // Passing true also files the courses: each keeps its old folder and gains the matching new
    // one, a in the copy of Sales, b two levels down in the copy of Town.
    const qint32 copy = Course_CopyFolder(sales, target, true);
    ASSERT_GT(copy, 0);
    const qint32 newNorth = folderNamed(QStringLiteral("North"), copy);
    const qint32 newTown = folderNamed(QStringLiteral("Town"), newNorth);
    ASSERT_GT(newTown, 0);
    EXPECT_EQ(linksOf(a), (QList<qint32>{sales, copy}));
    EXPECT_EQ(linksOf(b), (QList<qint32>{town, newTown}));

    // Into its own sub-folder: the subtree as it was; the target's children there are copies.
    const qint32 inner = Course_CopyFolder(sales, north, false);
    ASSERT_GT(inner, 0);
    EXPECT_EQ(labelsUnder(inner), QStringList{QStringLiteral("North")});
    EXPECT_EQ(labelsUnder(folderNamed(QStringLiteral("North"), inner)), QStringList{QStringLiteral("Copy of Town")});

    const qint64 before = rows("CoursesHierarchy"), linksBefore = rows("CoursesRelationships");
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO CoursesRelationships"), responder);
    // Folders already inserted when a link fails must go as well, so both row counts are compared
    // with those taken before.
    EXPECT_EQ(Course_CopyFolder(sales, 0, true), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(DialogResult, -1);
    EXPECT_EQ(rows("CoursesHierarchy"), before);
    EXPECT_EQ(rows("CoursesRelationships"), linksBefore);
    ASSERT_EQ(responder.messages().size(), 2);
    EXPECT_EQ(shown(responder).last(), QStringLiteral("Folder Copy|Folder copying terminated unexpectly."));
}

TEST_P(CourseFoldersTest, DeletingAFolderTakesItsSubtreeAndTheCoursesFiledOnlyThere)
{
    // Top holds Mid, which holds Low; Elsewhere lies beside Top.
    const qint32 top = folder(QStringLiteral("Top")), mid = folder(QStringLiteral("Mid"), top);
    const qint32 low = folder(QStringLiteral("Low"), mid), elsewhere = folder(QStringLiteral("Elsewhere"));
    const qint32 onlyLow = course(QStringLiteral("Only low")), twoInside = course(QStringLiteral("Two inside"));
    const qint32 shared = course(QStringLiteral("Shared")), atRoot = course(QStringLiteral("Root too"));
    const qint32 outside = course(QStringLiteral("Outside")), unlinked = course(QStringLiteral("Unlinked"));
    link(onlyLow, low);
    link(twoInside, top);
    // Two links, but both inside the subtree to be deleted: what decides is whether a link leads
    // outside it, not how many there are.
    link(twoInside, mid);
    link(shared, mid);
    link(shared, elsewhere);
    link(atRoot, low);
    link(atRoot, 0);
    link(outside, elsewhere);
    const qint32 contactRef = contact(QStringLiteral("Lee"));
    // One course to be deleted and one to survive get the same dependent rows, to show that the
    // delete removes the first set and leaves the second.
    for (qint32 c : {onlyLow, shared}) {
        const qint32 ev = event(c, 1, 20250101);
        enrol(c, contactRef);
        attended(c, contactRef, ev);
        staffRow(c, ev, contactRef, 2, 20250101, 900, 1000);
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), c, ev, 1, 20250101, 900, 1000);
    }

    // Moving into its own sub-folder is refused, changing nothing.
    dlg::Responder responder;
    EXPECT_EQ(Course_MoveFolder(top, low, true), -1);
    EXPECT_EQ(Course_MoveFolder(top, top, true), -1);
    EXPECT_EQ(shown(responder), QStringList(2, QStringLiteral("Folder Copy|A folder cannot be pasted into itself or "
                                                              "into one of its sub-folders.")));
    EXPECT_EQ(rows("CoursesHierarchy"), 4);

    EXPECT_TRUE(Course_DeleteFolder(top));
    EXPECT_EQ(rows("CoursesHierarchy"), 1);
    for (qint32 gone : {onlyLow, twoInside}) {
        EXPECT_FALSE(Course_CheckCourse(gone));
        for (const char* table : {"CoursesRelationships", "CourseEvents", "StudentsEnrolled", "AttendanceRecord",
                                  "StaffEmployed", "VenuesEmployed"})
            EXPECT_EQ(rowsOf(table, gone), 0) << table;
    }
    EXPECT_EQ(linksOf(shared), QList<qint32>{elsewhere});
    for (const char* table :
         {"CourseEvents", "StudentsEnrolled", "AttendanceRecord", "StaffEmployed", "VenuesEmployed"})
        EXPECT_EQ(rowsOf(table, shared), 1) << table;
    // A link to the root counts as a place outside the subtree, so this course loses just its link
    // to Low.
    EXPECT_EQ(linksOf(atRoot), QList<qint32>{0});
    EXPECT_EQ(linksOf(outside), QList<qint32>{elsewhere});
    // In no folder at all, so it must not be mistaken for a course filed only in the subtree.
    EXPECT_TRUE(Course_CheckCourse(unlinked));
    EXPECT_TRUE(Course_CheckCourse(atRoot));
}

TEST_P(CourseFoldersTest, AMoveIsACopyWithLinksAndADeleteAsOneChange)
{
    const qint32 sales = folder(QStringLiteral("Sales")), north = folder(QStringLiteral("North"), sales);
    const qint32 archive = folder(QStringLiteral("Archive"));
    const qint32 a = course(QStringLiteral("A"));
    link(a, north);

    dlg::Responder responder;
    // The copy is made first and this fails the delete that follows, so undoing the move has to
    // remove the new folders and links too.
    failStatementsStartingWith(QStringLiteral("DELETE FROM CoursesHierarchy"), responder);
    EXPECT_EQ(Course_MoveFolder(sales, archive, true), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(rows("CoursesHierarchy"), 3);
    EXPECT_EQ(linksOf(a), QList<qint32>{north});

    const qint32 moved = Course_MoveFolder(sales, archive, true);
    ASSERT_GT(moved, 0);
    EXPECT_EQ(DialogResult, moved);
    // The label is unchanged: had the failed attempt left its copy in Archive, this one would
    // clash and there would be two folders.
    EXPECT_EQ(labelsUnder(archive), QStringList{QStringLiteral("Sales")});
    const qint32 newNorth = folderNamed(QStringLiteral("North"), moved);
    // The course survives because it is filed in the new North before the old one is deleted. With
    // the steps reversed, its only link would lie in the deleted subtree and the course would go
    // with it.
    EXPECT_EQ(linksOf(a), QList<qint32>{newNorth});
    EXPECT_FALSE(Course_CheckFolder(sales));
    EXPECT_TRUE(Course_CheckCourse(a));
}

TB_ENGINE_TESTS(CourseFoldersTest);

} // namespace
