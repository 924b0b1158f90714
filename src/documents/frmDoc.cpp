#include "documents/frmDoc.h"

#include "core/FormSupport.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/TreeHelpers.h"
#include "documents/DocumentModule.h"
#include "documents/DocumentNodes.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One state file in the program folder for every caller.
const QString kTreeStateFile = QStringLiteral("doctree.tmp");
const QString kDocument = QStringLiteral("Document");
// Names and labels typed in place are stored to this length.
constexpr int kNameLength = 100;

} // namespace

frmDoc::frmDoc(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDoc"));
    setWindowTitle(QStringLiteral("Document Manager"));
    buildControls();
    buildMenu();
    // ImageList1 starts with the pictures of a folder document and of a missing one.
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    m_images.insert(QStringLiteral("!folder"), folderIcon);
    m_images.insert(QStringLiteral("!none"), style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        m_docList->setPictureIcon(it.key(), it.value());
    // Form_Load
    Form_Refresh();
}

void frmDoc::buildControls()
{
    auto* frame = Named(new QGroupBox(QStringLiteral("Available Document(s):"), this), QStringLiteral("Frame1"));
    m_docList = Named(new ctl::TreeView(frame), QStringLiteral("DocList"));
    m_docList->setAccessibleName(QStringLiteral("Available Document(s)"));
    m_docList->setHeaderHidden(true);
    auto* frameBox = new QVBoxLayout(frame);
    frameBox->addWidget(m_docList);
    m_description = Named(new QPlainTextEdit(this), QStringLiteral("Description"));
    m_description->setReadOnly(true);
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setMaximumHeight(80);
    m_statBar = Named(new QStatusBar(this), QStringLiteral("StatBar"));
    m_status = Named(new QLabel(m_statBar), QStringLiteral("StatBarPanel1"));
    m_statBar->addWidget(m_status, 1);
    m_statBar->setSizeGripEnabled(false);

    m_addBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add Doc"));
    m_addCat = MakeButton(this, QStringLiteral("AddCat"), QStringLiteral("New &Folder"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit/View"));
    m_delBtn = MakeButton(this, QStringLiteral("DelBtn"), QStringLiteral("&Delete"));
    m_expandBtn = MakeButton(this, QStringLiteral("ExpandBtn"), QStringLiteral("Expand"));
    m_collapseBtn = MakeButton(this, QStringLiteral("CollaspeBtn"), QStringLiteral("Collapse"));
    m_refBtn = MakeButton(this, QStringLiteral("RefBtn"), QStringLiteral("Refresh"));
    m_checkView = Named(new QCheckBox(QStringLiteral("Simple List"), this), QStringLiteral("CheckView"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));

    auto* side = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_addBtn, m_addCat, m_editBtn, m_delBtn, m_expandBtn,
                                                      m_collapseBtn, m_refBtn, m_checkView})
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

    connect(m_docList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { DocList_NodeClick(ctl::TreeView::asNode(item)); });
    // Moving through the tree by keyboard selects as a click does.
    connect(m_docList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_inNodeClick && item && m_docList->hasFocus())
            DocList_NodeClick(ctl::TreeView::asNode(item));
    });
    connect(m_docList, &QTreeWidget::itemDoubleClicked, this, [this] { DocList_DblClick(); });
    connect(m_docList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton b) { DocList_MouseUp(b); });
    connect(m_docList, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_F2)
            Rename();
        else if (key == Qt::Key_Menu)
            DocList_MouseUp(Qt::RightButton);
    });
    m_docList->viewport()->setAcceptDrops(true);
    m_docList->viewport()->installEventFilter(this);
    m_docList->setLabelEditHandler(
        [this](ctl::TreeNode* node, QString& text) { return DocList_AfterLabelEdit(node, text); });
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

QString frmDoc::StatusText() const
{
    return m_status->text();
}

void frmDoc::setStatus(const QString& text)
{
    m_status->setText(text);
}

bool frmDoc::simpleList() const
{
    return m_checkView->isChecked();
}

void frmDoc::rebuild()
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    if (!simpleList()) {
        Document_ShowFolders(*m_docList, false, false);
        Document_FillDocList(*m_docList, false, m_images);
        LoadTreeState(m_docList, kTreeStateFile);
    } else {
        Document_FillDocList(*m_docList, true, m_images);
    }
}

void frmDoc::Form_Refresh()
{
    WaitCursor wait;
    rebuild();
    if (m_docList->nodeCount() > 0)
        DocList_NodeClick(m_docList->selectedNode());
    clearClipboard();
    ApplyUserRights();
}

void frmDoc::RefBtn_Click()
{
    WaitCursor wait;
    if (!simpleList())
        SaveTreeState(m_docList, kTreeStateFile);
    rebuild();
    if (m_docList->nodeCount() > 0)
        DocList_NodeClick(m_docList->selectedNode());
    clearClipboard();
}

void frmDoc::CheckView_Click()
{
    if (simpleList()) {
        SaveTreeState(m_docList, kTreeStateFile);
        m_docList->setRootIsDecorated(false);
        m_addCat->setEnabled(false);
        // The flat list was never saved as a tree: the refresh must not overwrite the state.
        WaitCursor wait;
        rebuild();
        if (m_docList->nodeCount() > 0)
            DocList_NodeClick(m_docList->selectedNode());
        clearClipboard();
        return;
    }
    m_docList->setRootIsDecorated(true);
    m_addCat->setEnabled(GetSecurityRight(RightsArea::Documents) >= 2);
    RefBtn_Click();
}

void frmDoc::ExpandBtn_Click()
{
    if (m_docList->nodeCount() == 0)
        return;
    ExpandAllNodes(m_docList);
    DocList_NodeClick(m_docList->selectedNode());
}

void frmDoc::CollaspeBtn_Click()
{
    if (m_docList->nodeCount() == 0)
        return;
    WaitCursor wait;
    CollapseAllNodes(m_docList);
    DocList_NodeClick(m_docList->selectedNode());
}

void frmDoc::ApplyUserRights()
{
    const qint16 level = GetSecurityRight(RightsArea::Documents);
    m_addBtn->setEnabled(level >= 2);
    m_delBtn->setEnabled(level == 9);
    m_addCat->setEnabled(level >= 2 && !simpleList());
}

void frmDoc::closeEvent(QCloseEvent* event)
{
    if (!simpleList())
        SaveTreeState(m_docList, kTreeStateFile);
    clearClipboard();
    m_clipboard.reset();
    event->accept();
}

void frmDoc::selectFirstAndRefresh()
{
    if (m_docList->nodeCount() > 0) {
        m_docList->setSelectedNode(m_docList->nodesInAddOrder().value(0));
        DocList_NodeClick(m_docList->selectedNode());
    } else {
        m_description->clear();
        setStatus(QString());
    }
}

void frmDoc::removeDocumentNodes(qint32 reportRef)
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    for (ctl::TreeNode* node : m_docList->nodesInAddOrder())
        if (IsDocumentNode(node) && NodeNumber(node) == reportRef && m_docList->findNode(node->key()))
            m_docList->removeNode(node->key());
}

void frmDoc::DocList_NodeClick(ctl::TreeNode* node)
{
    bool gone = false;
    {
        QScopedValueRollback<bool> busy(m_inNodeClick, true);
        if (!m_docList->selectedNode() || !node) {
            m_description->clear();
            setStatus(QString());
            return;
        }
        const qint32 number = NodeNumber(node);
        const bool topLevel = node->parentNode() == nullptr;
        if (IsDocumentNode(node)) {
            if (Document_CheckDoc(number)) {
                setStatus(node->text()
                          + (topLevel ? QStringLiteral(" (Document)") : QStringLiteral(" (Document in Folder)")));
                m_description->setPlainText(QStringLiteral("Shortcut to ")
                                            + Document_GetItem(DocumentFile, number).toString());
                m_kindTag = QStringLiteral("1");
                m_docList->setTag(m_kindTag);
                return;
            }
            dlg::messageBox(QStringLiteral("Document has been deleted."), dlg::OkOnly | dlg::Information, kDocument);
            removeDocumentNodes(number);
        } else {
            if (Document_CheckFolder(number)) {
                m_kindTag = QStringLiteral("2");
                m_docList->setTag(m_kindTag);
                setStatus(node->text()
                          + (topLevel ? QStringLiteral(" (Root Folder)") : QStringLiteral(" (Sub Folder)")));
                m_description->setPlainText(Document_GetItem(FolderDescription, number).toString());
                return;
            }
            dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information, kDocument);
            m_docList->removeNode(node->key());
        }
        gone = true;
    }
    if (gone)
        selectFirstAndRefresh();
}

void frmDoc::DocList_DblClick()
{
    ctl::TreeNode* selected = m_docList->selectedNode();
    if (!IsDocumentNode(selected))
        return;
    QString target = Document_GetItem(DocumentFile, NodeNumber(selected)).toString();
    OpenDocument(this, target, QString());
}

// ---------------------------------------------------------------- renaming in place

bool frmDoc::mayRename() const
{
    return GetSecurityRight(RightsArea::Documents) >= 3;
}

void frmDoc::Rename()
{
    if (ctl::TreeNode* selected = m_docList->selectedNode(); selected && mayRename())
        m_docList->startLabelEdit(selected);
}

bool frmDoc::DocList_AfterLabelEdit(ctl::TreeNode* node, QString& text)
{
    if (!node || text.isEmpty())
        return false;
    // The rights may have changed while the box was open.
    if (!mayRename())
        return false;
    text = text.left(kNameLength);
    const qint32 number = NodeNumber(node);
    // The node's own key decides: a stale kind must never rename a document as a folder.
    if (IsDocumentNode(node)) {
        if (Document_RenameDoc(text, number) < 1)
            return false;
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        for (ctl::TreeNode* n : m_docList->nodesInAddOrder())
            if (IsDocumentNode(n) && NodeNumber(n) == number)
                n->setText(text);
    } else {
        const qint32 parent = node->parentNode() ? NodeNumber(node->parentNode()) : 0;
        if (Document_RenameFolder(text, number, parent) < 1)
            return false;
        node->setText(text);
    }
    DocList_NodeClick(m_docList->selectedNode());
    return true;
}

// ---------------------------------------------------------------- opening

frmDoc* ShowDocumentManager()
{
    frmDoc* manager = SharedScreen<frmDoc>();
    ShowChildScreen(manager);
    return manager;
}

void RegisterDocuments()
{
    RegisterTool(QStringLiteral("ID_ReportManager"), [] { ShowDocumentManager(); });
}
