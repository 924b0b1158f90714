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

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kTreeStateFile = QStringLiteral("coursetree.tmp");
const QString kCourses = QStringLiteral("Courses");

// The number of a node: its key after the first character, up to the first non-digit.
qint32 keyNumber(const QString& key);

qint32 nodeNumber(const ctl::TreeNode* node)
{
    return keyNumber(node ? node->key() : QString());
}

bool isCourse(const ctl::TreeNode* node)
{
    return node && node->key().startsWith(QLatin1Char('?'));
}

qint32 keyNumber(const QString& key)
{
    qint64 value = 0;
    for (qsizetype i = 1; i < key.size() && key[i].isDigit() && value < 1000000000; ++i)
        value = value * 10 + key[i].digitValue();
    return qint32(value);
}

QString folderKey(qint32 href)
{
    return QLatin1Char('!') + QString::number(href);
}

// Titles and labels typed in place are stored to this length.
constexpr int kNameLength = 100;
const QString kFolderCopy = QStringLiteral("Folder Copy");

} // namespace

frmCourse::frmCourse(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCourse"));
    setWindowTitle(QStringLiteral("Course Manager"));
    buildControls();
    buildMenu();
    // Form_Load
    bool registered = false;
    m_repBtn->setIcon(GetFileTypeIcon(QStringLiteral(".htm"), 16, &registered));
    Form_Refresh();
}

void frmCourse::buildControls()
{
    auto* frame = Named(new QGroupBox(QStringLiteral("Available Course(s):"), this), QStringLiteral("Frame1"));
    m_courseList = Named(new ctl::TreeView(frame), QStringLiteral("CourseList"));
    m_courseList->setAccessibleName(QStringLiteral("Available Course(s)"));
    m_courseList->setHeaderHidden(true);
    auto* frameBox = new QVBoxLayout(frame);
    frameBox->addWidget(m_courseList);
    m_description = Named(new QPlainTextEdit(this), QStringLiteral("Description"));
    m_description->setReadOnly(true);
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setMaximumHeight(80);
    m_statBar = Named(new QStatusBar(this), QStringLiteral("StatBar"));
    m_status = Named(new QLabel(m_statBar), QStringLiteral("StatBarPanel1"));
    m_statBar->addWidget(m_status, 1);
    m_statBar->setSizeGripEnabled(false);

    m_addBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&New Course"));
    m_addCat = MakeButton(this, QStringLiteral("AddCat"), QStringLiteral("New &Folder"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit/View"));
    m_delBtn = MakeButton(this, QStringLiteral("DelBtn"), QStringLiteral("&Delete"));
    m_expandBtn = MakeButton(this, QStringLiteral("ExpandBtn"), QStringLiteral("Expand"));
    m_collapseBtn = MakeButton(this, QStringLiteral("CollaspeBtn"), QStringLiteral("Collapse"));
    m_refBtn = MakeButton(this, QStringLiteral("RefBtn"), QStringLiteral("Refresh"));
    m_repBtn = MakeButton(this, QStringLiteral("RepBtn"), QStringLiteral("Reports"));
    m_checkView = Named(new QCheckBox(QStringLiteral("Simple List"), this), QStringLiteral("CheckView"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));

    auto* side = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_addBtn, m_addCat, m_editBtn, m_delBtn, m_expandBtn,
                                                      m_collapseBtn, m_refBtn, m_repBtn, m_checkView})
        side->addWidget(w);
    side->addStretch(1);
    side->addWidget(m_exitBtn);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(frame, 1);
    left->addWidget(m_description);
    row->addLayout(left, 1);
    row->addLayout(side);
    auto* main = new QVBoxLayout(this);
    main->addLayout(row, 1);
    main->addWidget(m_statBar);

    connect(m_courseList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { CourseList_NodeClick(ctl::TreeView::asNode(item)); });
    // Moving through the tree by keyboard selects as a click does.
    connect(m_courseList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_inNodeClick && item && m_courseList->hasFocus())
            CourseList_NodeClick(ctl::TreeView::asNode(item));
    });
    connect(m_courseList, &QTreeWidget::itemDoubleClicked, this, [this] { CourseList_DblClick(); });
    connect(m_courseList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton b) { CourseList_MouseUp(b); });
    connect(m_courseList, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_F2)
            Rename();
        else if (key == Qt::Key_Menu)
            CourseList_MouseUp(Qt::RightButton);
    });
    m_courseList->setLabelEditHandler(
        [this](ctl::TreeNode* node, QString& text) { return CourseList_AfterLabelEdit(node, text); });
    connect(m_repBtn, &QPushButton::clicked, this, [this] { RepBtn_Click(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_addCat, &QPushButton::clicked, this, [this] { AddCat_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { DelBtn_Click(); });
    connect(m_expandBtn, &QPushButton::clicked, this, [this] { ExpandBtn_Click(); });
    connect(m_collapseBtn, &QPushButton::clicked, this, [this] { CollaspeBtn_Click(); });
    connect(m_refBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(m_checkView, &QCheckBox::clicked, this, [this] { CheckView_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            frame->close(); // the main window's frame deletes itself and this window with it
            return;
        }
        close();
        deleteLater();
    });
}

QString frmCourse::StatusText() const
{
    return m_status->text();
}

void frmCourse::setStatus(const QString& text)
{
    m_status->setText(text);
}

bool frmCourse::simpleList() const
{
    return m_checkView->isChecked();
}

void frmCourse::rebuild()
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    if (!simpleList()) {
        Course_ShowFolders(*m_courseList, false, false);
        Course_FillCourseList(*m_courseList, false, false);
        LoadTreeState(m_courseList, kTreeStateFile);
    } else {
        Course_FillCourseList(*m_courseList, true, false);
    }
}

void frmCourse::Form_Refresh()
{
    WaitCursor wait;
    rebuild();
    if (m_courseList->nodeCount() > 0)
        CourseList_NodeClick(m_courseList->selectedNode());
    clearClipboard();
    ApplyUserRights();
}

void frmCourse::RefBtn_Click()
{
    // One state file in the program folder for every caller.
    if (!simpleList())
        SaveTreeState(m_courseList, kTreeStateFile);
    refill();
}

void frmCourse::refill()
{
    WaitCursor wait;
    rebuild();
    if (m_courseList->nodeCount() > 0)
        CourseList_NodeClick(m_courseList->selectedNode());
    clearClipboard();
}

void frmCourse::CheckView_Click()
{
    // The state is saved from the tree only: the simple list shown on the way back has no
    // open folders, and saving it would close every folder the tree had open.
    if (simpleList()) {
        SaveTreeState(m_courseList, kTreeStateFile);
        m_courseList->setRootIsDecorated(false);
        m_addCat->setEnabled(false);
    } else {
        m_courseList->setRootIsDecorated(true);
        m_addCat->setEnabled(true);
    }
    refill();
}

void frmCourse::ExpandBtn_Click()
{
    if (m_courseList->nodeCount() == 0)
        return;
    ExpandAllNodes(m_courseList);
    CourseList_NodeClick(m_courseList->selectedNode());
}

void frmCourse::CollaspeBtn_Click()
{
    if (m_courseList->nodeCount() == 0)
        return;
    WaitCursor wait;
    CollapseAllNodes(m_courseList);
    CourseList_NodeClick(m_courseList->selectedNode());
}

void frmCourse::ApplyUserRights()
{
    m_addBtn->setEnabled(false);
    m_delBtn->setEnabled(false);
    m_repBtn->setEnabled(false);
    const qint16 level = GetSecurityRight(CourseEditArea);
    if (level >= 2)
        m_addBtn->setEnabled(true);
    if (level == 9)
        m_delBtn->setEnabled(true);
    // A new folder needs the same right as a new course.
    m_addCat->setEnabled(level >= 2 && !simpleList());
    if (GetSecurityRight(CourseReportsArea) == 9)
        m_repBtn->setEnabled(true);
}

void frmCourse::closeEvent(QCloseEvent* event)
{
    if (!simpleList())
        SaveTreeState(m_courseList, kTreeStateFile);
    clearClipboard();
    m_clipboard.reset();
    event->accept();
}

void frmCourse::selectFirstAndRefresh()
{
    if (m_courseList->nodeCount() > 0) {
        m_courseList->setSelectedNode(m_courseList->nodesInAddOrder().value(0));
        CourseList_NodeClick(m_courseList->selectedNode());
    } else {
        m_description->clear();
        setStatus(QString());
    }
}

void frmCourse::removeCourseNodes(qint32 courseRef)
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    for (ctl::TreeNode* node : m_courseList->nodesInAddOrder())
        if (isCourse(node) && nodeNumber(node) == courseRef && m_courseList->findNode(node->key()))
            m_courseList->removeNode(node->key());
}

void frmCourse::CourseList_NodeClick(ctl::TreeNode* node)
{
    bool gone = false;
    {
        QScopedValueRollback<bool> busy(m_inNodeClick, true);
        if (!m_courseList->selectedNode() || !node) {
            m_description->clear();
            setStatus(QString());
            return;
        }
        const qint32 number = nodeNumber(node);
        const bool topLevel = node->parentNode() == nullptr;
        if (isCourse(node)) {
            if (Course_CheckCourse(number)) {
                setStatus(node->text()
                          + (topLevel ? QStringLiteral(" (Course)") : QStringLiteral(" (Course in Folder)")));
                m_kindTag = QStringLiteral("1");
                m_courseList->setTag(m_kindTag);
                m_description->setPlainText(Course_GetItem(0, number).toString());
                return;
            }
            dlg::messageBox(QStringLiteral("Course has been deleted."), dlg::OkOnly | dlg::Information, kCourses);
            removeCourseNodes(number);
        } else {
            if (Course_CheckFolder(number)) {
                m_kindTag = QStringLiteral("2");
                m_courseList->setTag(m_kindTag);
                setStatus(node->text()
                          + (topLevel ? QStringLiteral(" (Root Folder)") : QStringLiteral(" (Sub Folder)")));
                m_description->setPlainText(Course_GetItem(6, number).toString());
                return;
            }
            dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information, kCourses);
            if (ctl::TreeNode* selected = m_courseList->selectedNode())
                m_courseList->removeNode(selected->key());
        }
        gone = true;
    }
    if (gone)
        selectFirstAndRefresh();
}

QString frmCourse::targetFolderKey(const ctl::TreeNode* node) const
{
    if (isCourse(node))
        return node->parentNode() ? node->parentNode()->key() : QStringLiteral("!0");
    return node->key();
}

void frmCourse::CourseList_DblClick()
{
    if (isCourse(m_courseList->selectedNode()))
        EditBtn_Click();
}

void frmCourse::AddBtn_Click()
{
    frmAddCourse editor(this);
    if (ctl::TreeNode* selected = m_courseList->selectedNode())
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
            Course_NewCourseToList(*m_courseList, key, title);
        } else {
            ctl::TreeNode* node = m_courseList->addNode(QString(), QLatin1Char('?') + QString::number(key), title,
                                                        QStringLiteral("card"), QStringLiteral("cardselect"));
            m_courseList->scrollToItem(node);
            m_courseList->setSelectedNode(node);
        }
    }
    CourseList_NodeClick(m_courseList->selectedNode());
}

void frmCourse::AddCat_Click()
{
    FolderOpening opening;
    ctl::TreeNode* selected = m_courseList->selectedNode();
    opening.preselect = selected ? targetFolderKey(selected) : QStringLiteral("!0");
    opening.openerTree = m_courseList;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        OpenFolderDialog(opening, this);
    }
    DialogResult = 0;
    if (m_courseList->nodeCount() > 0)
        CourseList_NodeClick(m_courseList->selectedNode());
}

void frmCourse::EditBtn_Click()
{
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (!selected)
        return;
    const qint32 number = nodeNumber(selected);
    // The node's own key decides: a stale kind must never send a course's number to a folder
    // procedure.
    if (isCourse(selected)) {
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
        removeCourseNodes(key);
        {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            Course_NewCourseToList(*m_courseList, key, title);
        }
        CourseList_NodeClick(m_courseList->selectedNode());
        return;
    }
    if (!Course_CheckFolder(number)) {
        CourseList_NodeClick(selected);
        return;
    }
    FolderOpening opening;
    ctl::TreeNode* parent = selected->parentNode();
    opening.parentKey = parent ? nodeNumber(parent) : 0;
    opening.preselect = parent ? parent->key() : QStringLiteral("!0");
    opening.folderKey = number;
    opening.name = selected->text();
    opening.description = Course_GetItem(6, number).toString();
    opening.readOnly = GetSecurityRight(CourseEditArea) < 3;
    opening.openerTree = m_courseList;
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
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (selected) {
        const qint32 number = nodeNumber(selected);
        const QString text = selected->text();
        // The node's own key decides: a stale kind must never send a course's number to a folder
        // procedure.
        if (isCourse(selected)) {
            if (dlg::messageBox(QStringLiteral("Okay to delete course '") + text + QLatin1Char('\''),
                                dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                == dlg::Yes) {
                WaitCursor wait;
                // A failed delete is reported by the service; the tree keeps showing what is stored.
                if (Course_DeleteCourse(number)) {
                    removeCourseNodes(number);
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
                    m_courseList->removeNode(selected->key());
                    if (hadChildren)
                        Course_RepairCourseList(*m_courseList, true);
                }
                selectFirstAndRefresh();
            }
        }
    }
    clearClipboard();
}

// ---------------------------------------------------------------- renaming in place

bool frmCourse::mayRename() const
{
    return GetSecurityRight(CourseEditArea) >= 3;
}

void frmCourse::Rename()
{
    if (ctl::TreeNode* selected = m_courseList->selectedNode(); selected && mayRename())
        m_courseList->startLabelEdit(selected);
}

bool frmCourse::CourseList_AfterLabelEdit(ctl::TreeNode* node, QString& text)
{
    if (!node || text.isEmpty())
        return false;
    // The rights may have changed while the box was open.
    if (!mayRename())
        return false;
    text = text.left(kNameLength);
    const qint32 number = nodeNumber(node);
    // The node's own key decides: a stale kind must never rename a course as a folder.
    if (isCourse(node)) {
        if (Course_RenameCourse(text, number) < 1)
            return false;
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        for (ctl::TreeNode* n : m_courseList->nodesInAddOrder())
            if (isCourse(n) && nodeNumber(n) == number)
                n->setText(text);
    } else {
        const qint32 parent = node->parentNode() ? nodeNumber(node->parentNode()) : 0;
        if (Course_RenameFolder(text, number, parent) < 1)
            return false;
        node->setText(text);
    }
    CourseList_NodeClick(m_courseList->selectedNode());
    return true;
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
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (button != Qt::RightButton || simpleList() || !selected)
        return;
    // A right click selects without a click of its own: the kind must be the selected node's.
    CourseList_NodeClick(selected);
    selected = m_courseList->selectedNode();
    if (!selected)
        return;
    const qint16 level = GetSecurityRight(CourseEditArea);
    const bool course = isCourse(selected);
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

    const QRect rect = m_courseList->visualItemRect(selected);
    m_menu->popup(m_courseList->viewport()->mapToGlobal(rect.center()));
}

void frmCourse::Menu_ToolClick(const QString& id)
{
    m_menu->hide();
    if (id == QLatin1String("ID_NewRootFolder"))
        NewFolder(m_courseList->selectedNode(), false);
    else if (id == QLatin1String("ID_NewFolder"))
        NewFolder(m_courseList->selectedNode(), true);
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
    ctl::TreeNode* before = m_courseList->selectedNode();
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        SelectNodeByText(m_courseList, m_findBox->text());
    }
    m_menu->hide();
    if (m_courseList->selectedNode() != before)
        CourseList_NodeClick(m_courseList->selectedNode());
}

void frmCourse::RepBtn_Click()
{
    if (QDialog* wizard = LoadRegisteredScreen(QStringLiteral("frmCourseWiz")))
        dlg::showModal(wizard);
}

// ---------------------------------------------------------------- the clipboard

void frmCourse::clearClipboard()
{
    m_cutPending = false;
    m_copyPending = false;
}

void frmCourse::selectAndRefresh(ctl::TreeNode* node)
{
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (node)
            m_courseList->scrollToItem(node);
        m_courseList->setSelectedNode(node);
    }
    CourseList_NodeClick(node);
}

void frmCourse::CutOrCopy(bool cut)
{
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (!selected)
        return;
    const qint32 number = nodeNumber(selected);
    if (isCourse(selected) ? !Course_CheckCourse(number) : !Course_CheckFolder(number)) {
        CourseList_NodeClick(selected);
        return;
    }
    m_cutPending = cut;
    m_copyPending = !cut;
    m_clipboard = ClipboardNode{selected->key(),
                                selected->text(),
                                selected->picture(),
                                selected->selectedPicture(),
                                selected->parentNode() ? selected->parentNode()->key() : QString(),
                                selected->childCount() > 0};
}

void frmCourse::PasteItem()
{
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (!selected)
        return;
    if (isCourse(selected) && !selected->parentNode()) {
        PasteOnRoot();
        return;
    }
    paste(isCourse(selected) ? nodeNumber(selected->parentNode()) : nodeNumber(selected));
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
    const qint32 source = keyNumber(m_clipboard->key);
    if (!Course_CheckFolder(source)) {
        CourseList_NodeClick(m_courseList->selectedNode());
        clearClipboard();
        return;
    }
    qint32 copy = -1;
    if (m_cutPending) {
        // A move carries the course links along, so no course is left without its folder.
        WaitCursor wait;
        copy = Course_MoveFolder(source, target);
    } else {
        const ctl::TreeNode* node = m_courseList->findNode(m_clipboard->key);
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
        Course_ShowFolders(*m_courseList, false, false);
        Course_FillCourseList(*m_courseList, simpleList(), false);
        ExpandAllNodes(m_courseList);
    }
    ctl::TreeNode* made = m_courseList->findNode(folderKey(copy));
    if (made)
        selectAndRefresh(made);
    else
        m_courseList->setSelectedNode(nullptr);
}

void frmCourse::pasteCourse(qint32 target)
{
    const qint32 courseRef = keyNumber(m_clipboard->key);
    if (!Course_CheckCourse(courseRef)) {
        CourseList_NodeClick(m_courseList->selectedNode());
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
        if (parentKey.isEmpty() || m_courseList->findNode(parentKey))
            node = m_courseList->addNode(parentKey, key, m_clipboard->text, m_clipboard->picture,
                                         m_clipboard->selectedPicture);
    }
    if (m_copyPending) {
        m_copyPending = false;
    } else {
        m_cutPending = false;
        const qint32 from = m_clipboard->parentKey.isEmpty() ? 0 : keyNumber(m_clipboard->parentKey);
        if (from != target && Course_RemoveCourseRelations(courseRef, from)) {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            if (m_courseList->findNode(m_clipboard->key))
                m_courseList->removeNode(m_clipboard->key);
        }
    }
    if (node)
        selectAndRefresh(node);
    else
        RefBtn_Click(); // the target's node had gone: show what is stored
}

void frmCourse::DeleteLink()
{
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (!isCourse(selected))
        return;
    const qint32 courseRef = nodeNumber(selected);
    const qint32 folder = selected->parentNode() ? nodeNumber(selected->parentNode()) : 0;
    if (!Course_RemoveCourseRelations(courseRef, folder))
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_courseList->removeNode(selected->key());
        Course_RepairCourseList(*m_courseList, false);
    }
    ctl::TreeNode* found = nullptr;
    for (ctl::TreeNode* n : m_courseList->nodesInAddOrder())
        if (isCourse(n) && nodeNumber(n) == courseRef) {
            found = n;
            break;
        }
    if (found) {
        selectAndRefresh(found);
    } else {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_courseList->setSelectedNode(nullptr);
    }
}

// ---------------------------------------------------------------- new folder and duplication

void frmCourse::NewFolder(ctl::TreeNode* node, bool underNode)
{
    qint32 parent = 0;
    if (underNode && node) {
        if (isCourse(node))
            parent = node->parentNode() ? nodeNumber(node->parentNode()) : 0;
        else
            parent = nodeNumber(node);
    }
    // A folder deleted meanwhile gets no sub-folder: the selection handler says it has gone.
    if (parent != 0 && !Course_CheckFolder(parent)) {
        CourseList_NodeClick(m_courseList->selectedNode());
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
        if (parentKey.isEmpty() || m_courseList->findNode(parentKey))
            made = parent == 0 ? m_courseList->addNode(QString(), folderKey(href), name, QStringLiteral("rootclosed"),
                                                       QStringLiteral("rootopen"))
                               : m_courseList->addNode(parentKey, folderKey(href), name, QStringLiteral("closed"),
                                                       QStringLiteral("open"));
    }
    if (!made)
        return;
    selectAndRefresh(made);
    Rename();
}

void frmCourse::PasteDuplicate()
{
    ctl::TreeNode* selected = m_courseList->selectedNode();
    if (!selected || !m_clipboard || !m_copyPending)
        return;
    qint32 target = nodeNumber(selected);
    if (isCourse(selected))
        target = selected->parentNode() ? nodeNumber(selected->parentNode()) : 0;
    const qint32 source = keyNumber(m_clipboard->key);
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
        Course_NewCourseToList(*m_courseList, copy.courseRef, copy.title);
    }
    CourseList_NodeClick(m_courseList->selectedNode());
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
