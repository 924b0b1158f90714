/*
 * Runs the course manager window as a specialisation of TreeManager: a filled-in TreeManagerKind
 * hands the shared tree its captions, queries and edit functions, and the class adds the course
 * editor, the reports button and the pasting of duplicates. An editor opened here returns the
 * course key in DialogResult and the title in DialogResultText, with a key of 0 or less meaning
 * nothing to show. New nodes are put in the tree while m_inNodeClick is set, and
 * CourseList_NodeClick() then runs once for the resulting selection. Pasting depends on the shared
 * CopyPending flag together with the clipboard of this window.
 */
#include "courses/frmCourse.h"

#include "core/FileIcons.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeHelpers.h"
#include "courses/CourseRights.h"
#include "courses/data/CourseModule.h"
#include "courses/frmAddCourse.h"
#include "core/frmCategory.h"
#include "courses/frmDuplicateOpts.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

const QString kCoursesTitle = QStringLiteral("Courses");

// Binds the course procedures to the slots of the shared tree. The lookups for description and
// finding take 0 for a course and 6 for a folder as their first argument; the two must not be
// mixed, as both kinds are found by plain number.
TreeManagerKind courseKind()
{
    TreeManagerKind kind;
    kind.frameCaption = QStringLiteral("Available Course(s):");
    kind.listName = QStringLiteral("CourseList");
    kind.listAccessibleName = QStringLiteral("Available Course(s)");
    kind.addCaption = QStringLiteral("&New Course");
    kind.stateFile = QStringLiteral("coursetree.tmp");
    kind.messageTitle = kCoursesTitle;
    kind.itemStatus = QStringLiteral(" (Course)");
    kind.itemInFolderStatus = QStringLiteral(" (Course in Folder)");
    kind.itemDeleted = QStringLiteral("Course has been deleted.");
    // Asked at each call, not stored, so the answer is the one current when the tree wants it.
    kind.rights = [] { return GetSecurityRight(CourseEditArea); };
    kind.checkItem = Course_CheckCourse;
    kind.checkFolder = Course_CheckFolder;
    kind.itemDescription = [](qint32 courseRef) { return Course_GetItem(0, courseRef).toString(); };
    kind.folderDescription = [](qint32 href) { return Course_GetItem(6, href).toString(); };
    // One query for each selection rather than a check and then the description.
    kind.findItem = [](qint32 courseRef) { return Course_FindItem(0, courseRef); };
    kind.findFolder = [](qint32 href) { return Course_FindItem(6, href); };
    // The same pair of codes as above, chosen by the flag: true gives 0, false gives 6.
    kind.findAhead = [](bool item, qint32 number) { Course_FindItemAhead(item ? 0 : 6, number); };
    kind.fill = [](ctl::TreeView& tree, bool simpleList) {
        Course_FillCourseList(tree, simpleList, false, !simpleList);
    };
    kind.fillQueries = CourseTreeQueries;
    kind.newItemCaption = "Course";
    kind.editCaption = "Edit/View";
    kind.pasteTools = {{"ID_PasteDuplicate", "Paste Duplicate"}};
    kind.middleTools = {{"ID_DuplicateOptions", "Duplicate Options", true, true}};
    kind.copyLinksQuestion = QStringLiteral("Copy all Course Links as well?");
    kind.alreadyFiled = QStringLiteral("Course already exists at this level");
    kind.renameItem = Course_RenameCourse;
    kind.renameFolder = Course_RenameFolder;
    kind.addFolder = [](qint32 parent, const QString& label) { return Course_AddFolder(parent, label, QString()); };
    kind.moveFolder = Course_MoveFolder;
    kind.copyFolder = Course_CopyFolder;
    kind.addLink = Course_AddCourseRelations;
    kind.removeLink = Course_RemoveCourseRelations;
    kind.repair = [](ctl::TreeView& tree) { Course_RepairCourseList(tree, false); };
    kind.openFolderDialog = [](const TreeFolderOpening& o, QWidget* owner) {
        return OpenFolderDialog(o, {&Course_ShowFolders, &Course_AddCat, &Course_UpdateFolder}, owner);
    };
    kind.itemDeletePrompt = QStringLiteral("Okay to delete course '");
    kind.deleteItem = Course_DeleteCourse;
    // The database goes first: if the folder cannot be deleted there, the tree is left untouched
    // and false is returned.
    kind.deleteFolder = [](ctl::TreeView& tree, ctl::TreeNode* folder) {
        if (!Course_DeleteFolder(TreeNodeNumber(folder)))
            return false;
        // Has to be read before removeNode(), after which the folder node must not be used.
        const bool hadChildren = folder->childCount() > 0;
        tree.removeNode(folder->key());
        // A folder without children leaves nothing to repair, which spares the call.
        if (hadChildren)
            Course_RepairCourseList(tree, true);
        return true;
    };
    return kind;
}

} // namespace

frmCourse::frmCourse(QWidget* parent) : TreeManager(courseKind(), parent)
{
    setObjectName(QStringLiteral("frmCourse"));
    setWindowTitle(QStringLiteral("Course Manager"));
    m_repBtn = addSideButton(QStringLiteral("RepBtn"), QStringLiteral("Reports"));
    connect(m_list, &ctl::TreeView::itemDoubleClicked, this, [this] { CourseList_DblClick(); });
    connect(m_repBtn, &QPushButton::clicked, this, [this] { RepBtn_Click(); });
    // Form_Load
    bool registered = false;
    m_repBtn->setIcon(GetFileTypeIcon(QStringLiteral(".htm"), 16, &registered));
    // Comes last, when the reports button and the connections are in place.
    Form_Refresh();
}

void frmCourse::ApplyUserRights()
{
    TreeManager::ApplyUserRights();
    // Only the value 9 enables the reports; every other level, higher or lower, disables them.
    m_repBtn->setEnabled(GetSecurityRight(CourseReportsArea) == 9);
}

void frmCourse::CourseList_DblClick()
{
    // A double click on a folder, or with nothing selected, opens no editor.
    if (IsItemNode(m_list->selectedNode()))
        EditBtn_Click();
}

// Opens an empty editor and adds the saved course to the tree, either through
// Course_NewCourseToList() or, in the simple list, as one root node.
void frmCourse::AddBtn_Click()
{
    frmAddCourse editor(this);
    // The folder for the new course is handed over in the tag of the category list, before
    // Form_Setup() runs; without a selection the tag is left alone.
    if (ctl::TreeNode* selected = m_list->selectedNode())
        editor.CatList().setTag(targetFolderKey(selected));
    editor.Form_Setup();
    DialogResult = 0;
    dlg::showModal(&editor);
    // Both results are copied at once, since later dialogs write to the same globals.
    const qint32 key = DialogResult;
    const QString title = DialogResultText;
    if (key <= 0)
        return;
    {
        // Adding and selecting nodes would otherwise set off the click handling midway; the flag
        // falls back at the brace, before the one deliberate call below.
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (!simpleList()) {
            Course_NewCourseToList(*m_list, key, title);
        } else {
            // Course 42 gets the key "?42"; the leading "?" is what marks a course for
            // prepareMenu() and PasteDuplicate().
            ctl::TreeNode* node = m_list->addNode(QString(), QLatin1Char('?') + QString::number(key), title,
                                                  QStringLiteral("card"), QStringLiteral("cardselect"));
            m_list->scrollToItem(node);
            m_list->setSelectedNode(node);
        }
    }
    CourseList_NodeClick(m_list->selectedNode());
}

void frmCourse::editItem(ctl::TreeNode* selected, qint32 courseRef)
{
    frmAddCourse editor(this);
    // The course is loaded before Form_Setup(), the reverse of nothing being loaded for a new one.
    Course_ShowCourse(editor, courseRef);
    editor.Form_Setup();
    DialogResult = 0;
    dlg::showModal(&editor);
    const qint32 key = DialogResult;
    const QString title = DialogResultText;
    if (key <= 0)
        return;
    // In the simple list a new label is enough, as there are no folders the course could have
    // moved between.
    if (simpleList()) {
        selected->setText(title);
        return;
    }
    // A course can stand in several folders and the edit may have changed them, so its nodes are
    // removed and placed again. "selected" may be one of those removed and must not be used from
    // here on.
    removeItemNodes(key);
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Course_NewCourseToList(*m_list, key, title);
    }
    CourseList_NodeClick(m_list->selectedNode());
}

// ---------------------------------------------------------------- the pop-up menu

void frmCourse::prepareMenu(ctl::TreeNode* selected)
{
    // Offered only for a pending copy of a course: a clipboard key such as "?42" qualifies, a
    // folder's key does not.
    Tool(QStringLiteral("ID_PasteDuplicate"))
        ->setVisible(CopyPending && m_clipboard && m_clipboard->key.startsWith(QLatin1Char('?')));
}

void frmCourse::ownTool(const QString& id)
{
    if (id == QLatin1String("ID_PasteDuplicate"))
        PasteDuplicate();
    else if (id == QLatin1String("ID_DuplicateOptions"))
        ShowDuplicateOptions(this);
}

void frmCourse::RepBtn_Click()
{
    if (QDialog* wizard = LoadRegisteredScreen(QStringLiteral("frmCourseWiz")))
        dlg::showModal(wizard);
}

// ---------------------------------------------------------------- duplication

void frmCourse::PasteDuplicate()
{
    // Copies the course on the clipboard as a new course into the folder of the selection, then
    // shows it and starts renaming.
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected || !m_clipboard || !CopyPending)
        return;
    const qint32 target = folderOf(selected);
    if (targetGone(target))
        return;
    // Drops the "?" before reading the number: "?42" gives 42.
    const qint32 source = LeadingNumber(m_clipboard->key.mid(1));
    // The source may have been deleted since it was copied; the clipboard is then emptied so that
    // the paste is not offered again.
    if (!Course_CheckCourse(source)) {
        CourseList_NodeClick(selected);
        clearClipboard();
        return;
    }
    CourseDuplicate copy;
    {
        WaitCursor wait;
        copy = Course_PasteDuplicate(source, m_clipboard->text, target);
    }
    // Cleared whether or not a duplicate came about, so each copy can be pasted this way once.
    CopyPending = false;
    if (copy.courseRef <= 0)
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Course_NewCourseToList(*m_list, copy.courseRef, copy.title);
    }
    CourseList_NodeClick(m_list->selectedNode());
    Rename();
}

// ---------------------------------------------------------------- registration

frmCourse* ShowCourseManager()
{
    frmCourse* manager = SharedScreen<frmCourse>();
    ShowChildScreen(manager);
    return manager;
}

// Makes the manager and the course editor reachable by name. AddBtn_Click() and editItem() do not
// use this registration; they build an editor of their own for each opening.
void RegisterCourseManager()
{
    RegisterTool(QStringLiteral("ID_CourseManager"), [] { ShowCourseManager(); });
    // The course editor for the screens it hosts, which open it too (fast enrolment).
    RegisterScreen(QStringLiteral("frmAddCourse"), []() -> QDialog* { return ReloadedScreen<frmAddCourse>(); });
}
