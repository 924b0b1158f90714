#include "courses/frmCourse.h"

#include "core/FileIcons.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeHelpers.h"
#include "courses/CourseRights.h"
#include "courses/data/CourseModule.h"
#include "courses/frmAddCourse.h"
#include "courses/frmCategory.h"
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
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kTreeStateFile = QStringLiteral("coursetree.tmp");
const QString kCourses = QStringLiteral("Courses");

// The number of a node: its key after the first character, up to the first non-digit.
qint32 nodeNumber(const ctl::TreeNode* node)
{
    qint64 value = 0;
    const QString key = node ? node->key() : QString();
    for (qsizetype i = 1; i < key.size() && key[i].isDigit() && value < 1000000000; ++i)
        value = value * 10 + key[i].digitValue();
    return qint32(value);
}

bool isCourse(const ctl::TreeNode* node)
{
    return node && node->key().startsWith(QLatin1Char('?'));
}

} // namespace

frmCourse::frmCourse(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCourse"));
    setWindowTitle(QStringLiteral("Course Manager"));
    buildControls();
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
    m_cutPending = false;
    m_copyPending = false;
    ApplyUserRights();
}

void frmCourse::RefBtn_Click()
{
    WaitCursor wait;
    // One state file in the program folder for every caller.
    if (!simpleList())
        SaveTreeState(m_courseList, kTreeStateFile);
    rebuild();
    if (m_courseList->nodeCount() > 0)
        CourseList_NodeClick(m_courseList->selectedNode());
    m_cutPending = false;
    m_copyPending = false;
}

void frmCourse::CheckView_Click()
{
    if (simpleList()) {
        SaveTreeState(m_courseList, kTreeStateFile);
        m_courseList->setRootIsDecorated(false);
        m_addCat->setEnabled(false);
        // The flat list was never saved as a tree: the refresh must not overwrite the state.
        WaitCursor wait;
        rebuild();
        if (m_courseList->nodeCount() > 0)
            CourseList_NodeClick(m_courseList->selectedNode());
        m_cutPending = false;
        m_copyPending = false;
        return;
    }
    m_courseList->setRootIsDecorated(true);
    m_addCat->setEnabled(true);
    RefBtn_Click();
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
    m_cutPending = false;
    m_copyPending = false;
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
    m_cutPending = false;
    m_copyPending = false;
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
