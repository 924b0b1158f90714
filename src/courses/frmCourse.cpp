#include "courses/frmCourse.h"

#include "core/FileIcons.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeHelpers.h"
#include "courses/CourseRights.h"
#include "courses/data/CourseModule.h"
#include "courses/frmAddCourse.h"
#include "courses/frmCategory.h"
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

const QString kCourses = QStringLiteral("Courses");
const QString kFolderCopy = QStringLiteral("Folder Copy");

TreeManagerKind courseKind()
{
    TreeManagerKind kind;
    kind.frameCaption = QStringLiteral("Available Course(s):");
    kind.listName = QStringLiteral("CourseList");
    kind.listAccessibleName = QStringLiteral("Available Course(s)");
    kind.addCaption = QStringLiteral("&New Course");
    kind.stateFile = QStringLiteral("coursetree.tmp");
    kind.messageTitle = kCourses;
    kind.itemStatus = QStringLiteral(" (Course)");
    kind.itemInFolderStatus = QStringLiteral(" (Course in Folder)");
    kind.itemDeleted = QStringLiteral("Course has been deleted.");
    kind.rights = [] { return GetSecurityRight(CourseEditArea); };
    kind.checkItem = Course_CheckCourse;
    kind.checkFolder = Course_CheckFolder;
    kind.itemDescription = [](qint32 courseRef) { return Course_GetItem(0, courseRef).toString(); };
    kind.folderDescription = [](qint32 href) { return Course_GetItem(6, href).toString(); };
    kind.fill = [](ctl::TreeView& tree, bool simpleList) {
        if (!simpleList)
            Course_ShowFolders(tree, false, false);
        Course_FillCourseList(tree, simpleList, false);
    };
    kind.renameItem = Course_RenameCourse;
    kind.renameFolder = Course_RenameFolder;
    return kind;
}

QString folderKey(qint32 href)
{
    return QLatin1Char('!') + QString::number(href);
}

} // namespace

frmCourse::frmCourse(QWidget* parent) : TreeManager(courseKind(), parent)
{
    setObjectName(QStringLiteral("frmCourse"));
    setWindowTitle(QStringLiteral("Course Manager"));
    m_repBtn = addSideButton(QStringLiteral("RepBtn"), QStringLiteral("Reports"));
    connectControls();
    buildMenu();
    // Form_Load
    bool registered = false;
    m_repBtn->setIcon(GetFileTypeIcon(QStringLiteral(".htm"), 16, &registered));
    Form_Refresh();
}

void frmCourse::connectControls()
{
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { CourseList_DblClick(); });
    connect(m_list, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton b) { CourseList_MouseUp(b); });
    connect(m_list, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_F2)
            Rename();
        else if (key == Qt::Key_Menu)
            CourseList_MouseUp(Qt::RightButton);
    });
    connect(m_repBtn, &QPushButton::clicked, this, [this] { RepBtn_Click(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_addCat, &QPushButton::clicked, this, [this] { AddCat_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { DelBtn_Click(); });
}

void frmCourse::ApplyUserRights()
{
    TreeManager::ApplyUserRights();
    m_repBtn->setEnabled(GetSecurityRight(CourseReportsArea) == 9);
}

void frmCourse::CourseList_DblClick()
{
    if (IsItemNode(m_list->selectedNode()))
        EditBtn_Click();
}

void frmCourse::AddBtn_Click()
{
    frmAddCourse editor(this);
    if (ctl::TreeNode* selected = m_list->selectedNode())
        editor.CatList().setTag(targetFolderKey(selected));
    editor.Form_Setup();
    DialogResult = 0;
    dlg::showModal(&editor);
    const qint32 key = DialogResult;
    const QString title = DialogResultText;
    if (key <= 0)
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (!simpleList()) {
            Course_NewCourseToList(*m_list, key, title);
        } else {
            ctl::TreeNode* node = m_list->addNode(QString(), QLatin1Char('?') + QString::number(key), title,
                                                  QStringLiteral("card"), QStringLiteral("cardselect"));
            m_list->scrollToItem(node);
            m_list->setSelectedNode(node);
        }
    }
    CourseList_NodeClick(m_list->selectedNode());
}

void frmCourse::AddCat_Click()
{
    FolderOpening opening;
    ctl::TreeNode* selected = m_list->selectedNode();
    opening.preselect = selected ? targetFolderKey(selected) : QStringLiteral("!0");
    opening.openerTree = m_list;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        OpenFolderDialog(opening, this);
    }
    DialogResult = 0;
    if (m_list->nodeCount() > 0)
        CourseList_NodeClick(m_list->selectedNode());
}

void frmCourse::EditBtn_Click()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint32 number = TreeNodeNumber(selected);
    // The node's own key decides: a stale kind must never send a course's number to a folder
    // procedure.
    if (IsItemNode(selected)) {
        if (!Course_CheckCourse(number)) {
            CourseList_NodeClick(selected);
            return;
        }
        frmAddCourse editor(this);
        Course_ShowCourse(editor, number);
        editor.Form_Setup();
        DialogResult = 0;
        dlg::showModal(&editor);
        const qint32 key = DialogResult;
        const QString title = DialogResultText;
        if (key <= 0)
            return;
        if (simpleList()) {
            selected->setText(title);
            return;
        }
        removeItemNodes(key);
        {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            Course_NewCourseToList(*m_list, key, title);
        }
        CourseList_NodeClick(m_list->selectedNode());
        return;
    }
    if (!Course_CheckFolder(number)) {
        CourseList_NodeClick(selected);
        return;
    }
    FolderOpening opening;
    ctl::TreeNode* parent = selected->parentNode();
    opening.parentKey = parent ? TreeNodeNumber(parent) : 0;
    opening.preselect = parent ? parent->key() : QStringLiteral("!0");
    opening.folderKey = number;
    opening.name = selected->text();
    opening.description = Course_GetItem(6, number).toString();
    opening.readOnly = GetSecurityRight(CourseEditArea) < 3;
    opening.openerTree = m_list;
    const qint32 result = OpenFolderDialog(opening, this);
    const QString label = DialogResultText;
    DialogResult = 0;
    if (result >= 1) {
        selected->setText(label);
        CourseList_NodeClick(selected);
    }
}

void frmCourse::DelBtn_Click()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (selected) {
        const qint32 number = TreeNodeNumber(selected);
        const QString text = selected->text();
        // The node's own key decides: a stale kind must never send a course's number to a folder
        // procedure.
        if (IsItemNode(selected)) {
            if (dlg::messageBox(QStringLiteral("Okay to delete course '") + text + QLatin1Char('\''),
                                dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                == dlg::Yes) {
                WaitCursor wait;
                // A failed delete is reported by the service; the tree keeps showing what is stored.
                if (Course_DeleteCourse(number)) {
                    removeItemNodes(number);
                    selectFirstAndRefresh();
                }
            }
        } else if (dlg::messageBox(QStringLiteral("Are you sure you want to remove '") + text
                                       + QStringLiteral("' and all its contents?"),
                                   dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                   == dlg::Yes) {
            WaitCursor wait;
            if (Course_DeleteFolder(number)) {
                const bool hadChildren = selected->childCount() > 0;
                {
                    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
                    m_list->removeNode(selected->key());
                    if (hadChildren)
                        Course_RepairCourseList(*m_list, true);
                }
                selectFirstAndRefresh();
            }
        }
    }
    clearClipboard();
}

// ---------------------------------------------------------------- the pop-up menu

void frmCourse::buildMenu()
{
    m_menu = Named(new QMenu(this), QStringLiteral("ID_Folder"));
    const auto tool = [this](QMenu* menu, const char* id, const char* caption) {
        AddMenuTool(menu, id, caption, [this](const QString& toolId) { Menu_ToolClick(toolId); });
    };
    m_newMenu = Named(m_menu->addMenu(QStringLiteral("New")), QStringLiteral("ID_NewMenu"));
    m_newMenu->menuAction()->setObjectName(QStringLiteral("ID_New"));
    tool(m_newMenu, "ID_NewRootFolder", "Root Folder");
    tool(m_newMenu, "ID_NewFolder", "Folder");
    m_newMenu->addSeparator();
    tool(m_newMenu, "ID_SubItem", "Course");
    m_menu->addSeparator();
    tool(m_menu, "ID_Cut", "Cut");
    tool(m_menu, "ID_Copy", "Copy");
    tool(m_menu, "ID_Paste", "Paste");
    tool(m_menu, "ID_PasteRoot", "Paste on Root");
    tool(m_menu, "ID_PasteDuplicate", "Paste Duplicate");
    m_menu->addSeparator();
    tool(m_menu, "ID_DuplicateOptions", "Duplicate Options");
    m_menu->addSeparator();
    tool(m_menu, "ID_Edit", "Edit/View");
    tool(m_menu, "ID_DeleteLink", "Delete Link");
    tool(m_menu, "ID_Delete", "Delete");
    tool(m_menu, "ID_Rename", "Rename");
    m_menu->addSeparator();
    // The text-entry tool: typing and Enter search the tree.
    m_findBox = AddFindTool(m_menu, [this] { Menu_ToolKeyDown(QStringLiteral("ID_Find"), Qt::Key_Return); });
    m_menu->addSeparator();
    tool(m_menu, "ID_Refresh", "Refresh");
}

QAction* frmCourse::Tool(const QString& toolId) const
{
    return m_menu->findChild<QAction*>(toolId);
}

void frmCourse::CourseList_MouseUp(Qt::MouseButton button)
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (button != Qt::RightButton || simpleList() || !selected)
        return;
    // A right click selects without a click of its own: the kind must be the selected node's.
    CourseList_NodeClick(selected);
    selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint16 level = GetSecurityRight(CourseEditArea);
    const bool course = IsItemNode(selected);
    Tool(QStringLiteral("ID_DeleteLink"))->setVisible(course);
    Tool(QStringLiteral("ID_DuplicateOptions"))->setVisible(course);
    Tool(QStringLiteral("ID_Delete"))->setEnabled(m_delBtn->isEnabled());
    for (const char* id : {"ID_Rename", "ID_Copy", "ID_Cut", "ID_DeleteLink", "ID_DuplicateOptions"})
        Tool(QLatin1String(id))->setEnabled(level >= 3);
    // A new folder needs the right to add, as the "New Folder" button does.
    Tool(QStringLiteral("ID_NewRootFolder"))->setEnabled(level >= 2);
    Tool(QStringLiteral("ID_NewFolder"))->setEnabled(level >= 2);
    Tool(QStringLiteral("ID_SubItem"))->setEnabled(m_addBtn->isEnabled());

    QAction* paste = Tool(QStringLiteral("ID_Paste"));
    if (!m_cutPending && !m_copyPending) {
        paste->setVisible(false);
        Tool(QStringLiteral("ID_PasteRoot"))->setVisible(false);
    } else {
        Tool(QStringLiteral("ID_PasteRoot"))->setVisible(true);
        ctl::TreeNode* parent = selected->parentNode();
        if (course && !parent) {
            paste->setVisible(false);
        } else {
            paste->setVisible(true);
            paste->setText(QStringLiteral("Paste in ") + (course ? parent->text() : selected->text()));
        }
    }
    Tool(QStringLiteral("ID_PasteDuplicate"))
        ->setVisible(m_copyPending && m_clipboard && m_clipboard->key.startsWith(QLatin1Char('?')));

    const QRect rect = m_list->visualItemRect(selected);
    m_menu->popup(m_list->viewport()->mapToGlobal(rect.center()));
}

void frmCourse::Menu_ToolClick(const QString& id)
{
    m_menu->hide();
    if (id == QLatin1String("ID_NewRootFolder"))
        NewFolder(m_list->selectedNode(), false);
    else if (id == QLatin1String("ID_NewFolder"))
        NewFolder(m_list->selectedNode(), true);
    else if (id == QLatin1String("ID_SubItem"))
        AddBtn_Click();
    else if (id == QLatin1String("ID_Cut"))
        CutOrCopy(true);
    else if (id == QLatin1String("ID_Copy"))
        CutOrCopy(false);
    else if (id == QLatin1String("ID_Paste"))
        PasteItem();
    else if (id == QLatin1String("ID_PasteRoot"))
        PasteOnRoot();
    else if (id == QLatin1String("ID_PasteDuplicate"))
        PasteDuplicate();
    else if (id == QLatin1String("ID_DuplicateOptions"))
        ShowDuplicateOptions(this);
    else if (id == QLatin1String("ID_Edit"))
        EditBtn_Click();
    else if (id == QLatin1String("ID_DeleteLink"))
        DeleteLink();
    else if (id == QLatin1String("ID_Delete"))
        DelBtn_Click();
    else if (id == QLatin1String("ID_Rename"))
        Rename();
    else if (id == QLatin1String("ID_Refresh"))
        RefBtn_Click();
}

void frmCourse::Menu_ToolKeyDown(const QString& id, int keyCode)
{
    if (id != QLatin1String("ID_Find") || (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter))
        return;
    ctl::TreeNode* before = m_list->selectedNode();
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        SelectNodeByText(m_list, m_findBox->text());
    }
    m_menu->hide();
    if (m_list->selectedNode() != before)
        CourseList_NodeClick(m_list->selectedNode());
}

void frmCourse::RepBtn_Click()
{
    if (QDialog* wizard = LoadRegisteredScreen(QStringLiteral("frmCourseWiz")))
        dlg::showModal(wizard);
}

// ---------------------------------------------------------------- the clipboard

void frmCourse::CutOrCopy(bool cut)
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint32 number = TreeNodeNumber(selected);
    if (IsItemNode(selected) ? !Course_CheckCourse(number) : !Course_CheckFolder(number)) {
        CourseList_NodeClick(selected);
        return;
    }
    m_cutPending = cut;
    m_copyPending = !cut;
    m_clipboard = ClipboardNode{selected->key(),
                                selected->text(),
                                selected->picture(),
                                selected->selectedPicture(),
                                0,
                                selected->parentNode() ? selected->parentNode()->key() : QString(),
                                selected->childCount() > 0};
}

void frmCourse::PasteItem()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected)
        return;
    if (IsItemNode(selected) && !selected->parentNode()) {
        PasteOnRoot();
        return;
    }
    paste(IsItemNode(selected) ? TreeNodeNumber(selected->parentNode()) : TreeNodeNumber(selected));
}

void frmCourse::PasteOnRoot()
{
    paste(0);
}

void frmCourse::paste(qint32 target)
{
    if (!m_clipboard || (!m_cutPending && !m_copyPending))
        return;
    if (m_clipboard->key.startsWith(QLatin1Char('?')))
        pasteCourse(target);
    else
        pasteFolder(target);
}

void frmCourse::pasteFolder(qint32 target)
{
    const qint32 source = LeadingNumber(m_clipboard->key.mid(1));
    if (!Course_CheckFolder(source)) {
        CourseList_NodeClick(m_list->selectedNode());
        clearClipboard();
        return;
    }
    qint32 copy = -1;
    if (m_cutPending) {
        // A move carries the course links along, so no course is left without its folder.
        WaitCursor wait;
        copy = Course_MoveFolder(source, target);
    } else {
        const ctl::TreeNode* node = m_list->findNode(m_clipboard->key);
        const bool hasChildren = node ? node->childCount() > 0 : m_clipboard->hadChildren;
        const bool links = hasChildren
                           && dlg::messageBox(QStringLiteral("Copy all Course Links as well?"),
                                              dlg::YesNo | dlg::Question, kFolderCopy)
                                  == dlg::Yes;
        WaitCursor wait;
        copy = Course_CopyFolder(source, target, links);
    }
    DialogResult = 0;
    if (copy < 1)
        return; // refused or failed, and said so: the clipboard stays for another place
    clearClipboard();
    WaitCursor wait;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Course_ShowFolders(*m_list, false, false);
        Course_FillCourseList(*m_list, simpleList(), false);
        ExpandAllNodes(m_list);
    }
    ctl::TreeNode* made = m_list->findNode(folderKey(copy));
    if (made)
        selectAndRefresh(made);
    else
        m_list->setSelectedNode(nullptr);
}

void frmCourse::pasteCourse(qint32 target)
{
    const qint32 courseRef = LeadingNumber(m_clipboard->key.mid(1));
    if (!Course_CheckCourse(courseRef)) {
        CourseList_NodeClick(m_list->selectedNode());
        clearClipboard();
        return;
    }
    const CourseLinkResult linked = Course_AddCourseRelations(courseRef, target);
    if (linked == CourseLinkResult::AlreadyFiled) {
        dlg::messageBox(QStringLiteral("Course already exists at this level"), dlg::OkOnly | dlg::Information);
        return;
    }
    if (linked != CourseLinkResult::Added)
        return; // the failure was reported
    const QString parentKey = target == 0 ? QString() : folderKey(target);
    const QString key = QLatin1Char('?') + QString::number(courseRef)
                        + (target == 0 ? QString() : QLatin1Char('!') + QString::number(target));
    ctl::TreeNode* node = nullptr;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (parentKey.isEmpty() || m_list->findNode(parentKey))
            node = m_list->addNode(parentKey, key, m_clipboard->text, m_clipboard->picture,
                                   m_clipboard->selectedPicture);
    }
    if (m_copyPending) {
        m_copyPending = false;
    } else {
        m_cutPending = false;
        const qint32 from = m_clipboard->parentKey.isEmpty() ? 0 : LeadingNumber(m_clipboard->parentKey.mid(1));
        if (from != target && Course_RemoveCourseRelations(courseRef, from)) {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            if (m_list->findNode(m_clipboard->key))
                m_list->removeNode(m_clipboard->key);
        }
    }
    if (node)
        selectAndRefresh(node);
    else
        RefBtn_Click(); // the target's node had gone: show what is stored
}

void frmCourse::DeleteLink()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!IsItemNode(selected))
        return;
    const qint32 courseRef = TreeNodeNumber(selected);
    const qint32 folder = selected->parentNode() ? TreeNodeNumber(selected->parentNode()) : 0;
    if (!Course_RemoveCourseRelations(courseRef, folder))
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_list->removeNode(selected->key());
        Course_RepairCourseList(*m_list, false);
    }
    ctl::TreeNode* found = nullptr;
    for (ctl::TreeNode* n : m_list->nodesInAddOrder())
        if (IsItemNode(n) && TreeNodeNumber(n) == courseRef) {
            found = n;
            break;
        }
    if (found) {
        selectAndRefresh(found);
    } else {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_list->setSelectedNode(nullptr);
    }
}

// ---------------------------------------------------------------- new folder and duplication

void frmCourse::NewFolder(ctl::TreeNode* node, bool underNode)
{
    qint32 parent = 0;
    if (underNode && node) {
        if (IsItemNode(node))
            parent = node->parentNode() ? TreeNodeNumber(node->parentNode()) : 0;
        else
            parent = TreeNodeNumber(node);
    }
    // A folder deleted meanwhile gets no sub-folder: the selection handler says it has gone.
    if (parent != 0 && !Course_CheckFolder(parent)) {
        CourseList_NodeClick(m_list->selectedNode());
        return;
    }
    QString name;
    const qint32 href = folders::AddNewFolder(
        [parent](const QString& label) { return Course_AddFolder(parent, label, QString()); }, name);
    if (href <= 0)
        return;
    ctl::TreeNode* made = nullptr;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        const QString parentKey = parent == 0 ? QString() : folderKey(parent);
        if (parentKey.isEmpty() || m_list->findNode(parentKey))
            made = parent == 0 ? m_list->addNode(QString(), folderKey(href), name, QStringLiteral("rootclosed"),
                                                 QStringLiteral("rootopen"))
                               : m_list->addNode(parentKey, folderKey(href), name, QStringLiteral("closed"),
                                                 QStringLiteral("open"));
    }
    if (!made)
        return;
    selectAndRefresh(made);
    Rename();
}

void frmCourse::PasteDuplicate()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected || !m_clipboard || !m_copyPending)
        return;
    qint32 target = TreeNodeNumber(selected);
    if (IsItemNode(selected))
        target = selected->parentNode() ? TreeNodeNumber(selected->parentNode()) : 0;
    const qint32 source = LeadingNumber(m_clipboard->key.mid(1));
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
    m_copyPending = false;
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

void RegisterCourseManager()
{
    RegisterTool(QStringLiteral("ID_CourseManager"), [] { ShowCourseManager(); });
}
