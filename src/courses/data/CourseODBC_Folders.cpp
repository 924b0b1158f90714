// Filing courses in folders, their characteristics, and whole folders deleted, copied and
// moved; each change all or nothing.
#include "courses/data/CourseODBC.h"

#include "core/TreeHelpers.h"
#include "courses/data/CourseODBC_p.h"

#include <QHash>
#include <QSet>

using namespace coursedb;

namespace {

constexpr int kLabelLength = 50;

// A folder row as the copy reads it.
struct FolderRow {
    qint32 parent = 0;
    QString label, description;
};

QHash<qint32, FolderRow> readFolders()
{
    QHash<qint32, FolderRow> out;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT HRef, Parent, Label, Description FROM CoursesHierarchy"));
    for (; !rs->eof(); rs->moveNext())
        out.insert(rs->integer(QStringLiteral("HRef")),
                   {rs->integer(QStringLiteral("Parent")), rs->text(QStringLiteral("Label")),
                    rs->text(QStringLiteral("Description"))});
    return out;
}

QList<qint32> coursesFiledIn(qint32 href)
{
    QList<qint32> out;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT CourseRef FROM CoursesRelationships "
                                                   "WHERE CourseHierarchyRef = ? ORDER BY CourseRef"),
                                    {href});
    for (; !rs->eof(); rs->moveNext())
        out.append(rs->integer(QStringLiteral("CourseRef")));
    return out;
}

// The subtree with every course filed only there (the root counts as elsewhere), deepest
// folders first, each folder's links just before it.
void deleteSubtree(const QList<qint32>& subtree)
{
    const QSet<qint32> inside(subtree.begin(), subtree.end());
    QSet<qint32> seen;
    for (qint32 href : subtree)
        for (qint32 courseRef : coursesFiledIn(href)) {
            if (seen.contains(courseRef))
                continue;
            seen.insert(courseRef);
            RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships "
                                                           "WHERE CourseRef = ?"),
                                            {courseRef});
            bool elsewhere = false;
            for (; !rs->eof() && !elsewhere; rs->moveNext())
                elsewhere = !inside.contains(rs->integer(QStringLiteral("CourseHierarchyRef")));
            if (!elsewhere)
                deleteCourse(courseRef);
        }
    for (qsizetype i = subtree.size() - 1; i >= 0; --i) {
        DBConnection().execute(QStringLiteral("DELETE FROM CoursesRelationships WHERE CourseHierarchyRef = ?"),
                               {subtree[i]});
        DBConnection().execute(QStringLiteral("DELETE FROM CoursesHierarchy WHERE HRef = ?"), {subtree[i]});
    }
}

// Copies the subtree as it is now under target; the new top folder's key, -1 when the source
// does not exist. A copy beside its source is "Copy of" it, then "Copy (2) of" ...; elsewhere
// its own label, then "Copy (0) of" ...; names cut to 50 characters.
qint32 copySubtree(qint32 source, qint32 target, bool copyLinks)
{
    const QList<qint32> subtree = folderSubtree(source);
    if (subtree.isEmpty())
        return -1;
    const QHash<qint32, FolderRow> rows = readFolders();
    QHash<qint32, qint32> newKeys;
    for (qint32 href : subtree) {
        const FolderRow row = rows.value(href);
        int counter = row.parent == target ? 2 : 0;
        // Its parent's copy when the parent is in the subtree, else the target.
        const qint32 newParent = newKeys.value(row.parent, target);
        QString name = (counter > 0 ? QStringLiteral("Copy of ") + row.label : row.label).left(kLabelLength);
        qint32 key = addFolder(newParent, name, row.description);
        while (key == 0) {
            name = (QStringLiteral("Copy (") + QString::number(counter++) + QStringLiteral(") of ") + row.label)
                       .left(kLabelLength);
            key = addFolder(newParent, name, row.description);
        }
        newKeys.insert(href, key);
        if (copyLinks)
            for (qint32 courseRef : coursesFiledIn(href))
                DBConnection().execute(
                    QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
                    {courseRef, key});
    }
    return newKeys.value(source);
}

} // namespace

QList<qint32> coursedb::folderSubtree(qint32 href)
{
    QHash<qint32, QList<qint32>> children;
    bool found = false;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT HRef, Parent FROM CoursesHierarchy ORDER BY HRef"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 key = rs->integer(QStringLiteral("HRef"));
        found = found || key == href;
        children[rs->integer(QStringLiteral("Parent"))].append(key);
    }
    if (!found)
        return {};
    QList<qint32> out{href};
    for (qsizetype i = 0; i < out.size(); ++i)
        for (qint32 child : children.value(out[i]))
            if (!out.contains(child)) // a damaged table with a loop still ends
                out.append(child);
    return out;
}

// ---------------------------------------------------------------- folder links of a course

void ADO_Course_ShowCourseRelations(qint32 courseRef, ctl::TreeView& tree)
{
    const QList<ctl::TreeNode*> nodes = tree.nodesInAddOrder();
    for (ctl::TreeNode* n : nodes) {
        n->setImage(ImgUncheck);
        n->setExpanded(true);
    }
    QList<qint32> folders;
    RunWithRetry(QStringLiteral("ADO_Course_ShowCourseRelations"), [&] {
        folders.clear();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships "
                                                       "WHERE CourseRef = ? ORDER BY CourseHierarchyRef"),
                                        {courseRef});
        for (; !rs->eof(); rs->moveNext())
            folders.append(rs->integer(QStringLiteral("CourseHierarchyRef")));
    });
    for (qint32 href : folders)
        if (ctl::TreeNode* n = tree.findNode(QLatin1Char('!') + QString::number(href))) {
            n->setImage(ImgCheck);
            tree.scrollToItem(n);
            tree.setSelectedNode(n);
        }
}

bool ADO_Course_UpdateCourseRelations(qint32 courseRef, const ctl::TreeView& tree)
{
    QList<qint32> folders;
    for (const ctl::TreeNode* n : tree.nodesInAddOrder())
        if (IsNodeTicked(n) && n->key().startsWith(QLatin1Char('!')))
            folders.append(n->key().mid(1).toInt());
    return RunInTransaction(QStringLiteral("ADO_Course_UpdateCourseRelations"),
                            [&] { writeCourseLinks(courseRef, folders); });
}

CourseLinkResult ADO_Course_AddCourseRelations(qint32 courseRef, qint32 href)
{
    CourseLinkResult result = CourseLinkResult::Failed;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Course_AddCourseRelations"), [&] {
        result = CourseLinkResult::Failed;
        if (!OpenRecordset(QStringLiteral("SELECT CourseRef FROM CoursesRelationships WHERE CourseRef = ? "
                                          "AND CourseHierarchyRef = ?"),
                           {courseRef, href})
                 ->eof()) {
            result = CourseLinkResult::AlreadyFiled;
            return;
        }
        DBConnection().execute(
            QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
            {courseRef, href});
        result = CourseLinkResult::Added;
    });
    return ok ? result : CourseLinkResult::Failed;
}

bool ADO_Course_RemoveCourseRelations(qint32 courseRef, qint32 href)
{
    return RunWithRetry(QStringLiteral("ADO_Course_RemoveCourseRelations"), [&] {
        DBConnection().execute(
            QStringLiteral("DELETE FROM CoursesRelationships WHERE CourseRef = ? AND CourseHierarchyRef = ?"),
            {courseRef, href});
    });
}

bool ADO_Course_UpdateConcessions(qint32 courseRef, const ctl::ListView& list)
{
    QList<qint32> keys;
    for (const ctl::ListItem* item : list.items())
        keys.append(item->key().mid(1).toInt());
    return RunInTransaction(QStringLiteral("ADO_Course_UpdateConcessions"), [&] { writeCourseChars(courseRef, keys); });
}

// ---------------------------------------------------------------- whole folders

bool ADO_Course_DeleteFolder(qint32 href)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DeleteFolder"), [&] { deleteSubtree(folderSubtree(href)); });
}

qint32 ADO_Course_CopyFolder(qint32 source, qint32 target, bool copyLinks)
{
    DialogResult = -1;
    qint32 result = -1;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Course_CopyFolder"),
                                     [&] { result = copySubtree(source, target, copyLinks); });
    DialogResult = ok ? result : -1;
    return DialogResult;
}

qint32 ADO_Course_MoveFolder(qint32 source, qint32 target)
{
    DialogResult = -1;
    qint32 result = -1;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Course_MoveFolder"), [&] {
        result = -1;
        const QList<qint32> subtree = folderSubtree(source);
        if (subtree.isEmpty() || subtree.contains(target)) {
            result = subtree.isEmpty() ? -1 : 0;
            return;
        }
        // The links go along: the courses filed only in the folder stay filed.
        result = copySubtree(source, target, true);
        deleteSubtree(subtree);
    });
    DialogResult = ok && result > 0 ? result : -1;
    return ok ? result : -1;
}
