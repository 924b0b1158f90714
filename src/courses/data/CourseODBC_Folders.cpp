// Filing courses in folders, their characteristics, and whole folders deleted, copied and
// moved; each change all or nothing.
#include "courses/data/CourseODBC.h"

#include "core/TreeHelpers.h"
#include "courses/data/CourseODBC_p.h"

using namespace coursedb;

const FolderTables& coursedb::courseFolders()
{
    // Built on the first call and then shared by the folder functions here, so they all work on
    // the same tables. The values are matched to the members of FolderTables by position, so their
    // order matters.
    static const FolderTables tables{"CoursesHierarchy",   "CoursesRelationships", "Courses", "CourseRef",
                                     "CourseHierarchyRef", "ADO_Course_",          "Course",  3};
    return tables;
}

// ---------------------------------------------------------------- folder links of a course

void ADO_Course_ShowCourseRelations(qint32 courseRef, ctl::TreeView& tree)
{
    folders::ShowRelations(courseFolders(), courseRef, tree);
}

bool ADO_Course_UpdateCourseRelations(qint32 courseRef, const ctl::TreeView& tree)
{
    return folders::UpdateRelations(courseFolders(), courseRef, tree);
}

CourseLinkResult ADO_Course_AddCourseRelations(qint32 courseRef, qint32 href)
{
    return folders::AddRelation(courseFolders(), courseRef, href);
}

bool ADO_Course_RemoveCourseRelations(qint32 courseRef, qint32 href)
{
    return folders::RemoveRelation(courseFolders(), courseRef, href);
}

bool ADO_Course_UpdateConcessions(qint32 courseRef, const ctl::ListView& list)
{
    // The keys are read from the list before the transaction starts, so the work inside does not
    // depend on the control.
    QList<qint32> keys;
    // Each item key is one leading character and then the number: "A12" gives 12. A key whose rest
    // is not a number gives 0.
    for (const ctl::ListItem* item : list.items())
        keys.append(item->key().mid(1).toInt());
    // An empty list is passed on as well, so writeCourseChars also runs for a course with no
    // characteristics chosen.
    return RunInTransaction(QStringLiteral("ADO_Course_UpdateConcessions"), [&] { writeCourseChars(courseRef, keys); });
}

// ---------------------------------------------------------------- whole folders

bool ADO_Course_DeleteFolder(qint32 href)
{
    return folders::DeleteFolder(courseFolders(), href);
}

qint32 ADO_Course_CopyFolder(qint32 source, qint32 target, bool copyLinks)
{
    return folders::CopyFolder(courseFolders(), source, target, copyLinks);
}

qint32 ADO_Course_MoveFolder(qint32 source, qint32 target, bool copyLinks)
{
    return folders::MoveFolder(courseFolders(), source, target, copyLinks);
}
