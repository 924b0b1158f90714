#include "core/TreeManager.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeHelpers.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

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
#include <QVBoxLayout>

namespace {

// Names and labels typed in place are stored to this length.
constexpr int kNameLength = 100;

} // namespace

bool IsItemNode(const ctl::TreeNode* node)
{
    return node && node->key().startsWith(QLatin1Char('?'));
}

qint32 TreeNodeNumber(const ctl::TreeNode* node)
{
    return node ? LeadingNumber(node->key().mid(1)) : 0;
}

void RemoveItemNodes(ctl::TreeView& tree, qint32 itemRef)
{
    for (ctl::TreeNode* node : tree.nodesInAddOrder())
        if (IsItemNode(node) && TreeNodeNumber(node) == itemRef && tree.findNode(node->key()))
            tree.removeNode(node->key());
}

TreeManager::TreeManager(TreeManagerKind kind, QWidget* parent) : QWidget(parent), m_kind(std::move(kind))
{
    buildControls();
}

void TreeManager::buildControls()
{
    auto* frame = Named(new QGroupBox(m_kind.frameCaption, this), QStringLiteral("Frame1"));
    m_list = Named(new ctl::TreeView(frame), m_kind.listName);
    m_list->setAccessibleName(m_kind.listAccessibleName);
    m_list->setHeaderHidden(true);
    auto* frameBox = new QVBoxLayout(frame);
    frameBox->addWidget(m_list);
    m_description = Named(new QPlainTextEdit(this), QStringLiteral("Description"));
    m_description->setReadOnly(true);
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setMaximumHeight(80);
    m_statBar = Named(new QStatusBar(this), QStringLiteral("StatBar"));
    m_status = Named(new QLabel(m_statBar), QStringLiteral("StatBarPanel1"));
    m_statBar->addWidget(m_status, 1);
    m_statBar->setSizeGripEnabled(false);

    m_addBtn = MakeButton(this, QStringLiteral("AddBtn"), m_kind.addCaption);
    m_addCat = MakeButton(this, QStringLiteral("AddCat"), QStringLiteral("New &Folder"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit/View"));
    m_delBtn = MakeButton(this, QStringLiteral("DelBtn"), QStringLiteral("&Delete"));
    m_expandBtn = MakeButton(this, QStringLiteral("ExpandBtn"), QStringLiteral("Expand"));
    m_collapseBtn = MakeButton(this, QStringLiteral("CollaspeBtn"), QStringLiteral("Collapse"));
    m_refBtn = MakeButton(this, QStringLiteral("RefBtn"), QStringLiteral("Refresh"));
    m_checkView = Named(new QCheckBox(QStringLiteral("Simple List"), this), QStringLiteral("CheckView"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));

    m_side = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_addBtn, m_addCat, m_editBtn, m_delBtn, m_expandBtn,
                                                      m_collapseBtn, m_refBtn, m_checkView})
        m_side->addWidget(w);
    m_side->addStretch(1);
    m_side->addWidget(m_exitBtn);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(frame, 1);
    left->addWidget(m_description);
    row->addLayout(left, 1);
    row->addLayout(m_side);
    auto* main = new QVBoxLayout(this);
    main->addLayout(row, 1);
    main->addWidget(m_statBar);

    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { NodeClick(ctl::TreeView::asNode(item)); });
    // Moving through the tree by keyboard selects as a click does.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_inNodeClick && item && m_list->hasFocus())
            NodeClick(ctl::TreeView::asNode(item));
    });
    m_list->setLabelEditHandler([this](ctl::TreeNode* node, QString& text) { return AfterLabelEdit(node, text); });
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

QPushButton* TreeManager::addSideButton(const QString& name, const QString& caption)
{
    QPushButton* button = MakeButton(this, name, caption);
    m_side->insertWidget(m_side->indexOf(m_checkView), button);
    QWidget::setTabOrder(m_refBtn, button);
    QWidget::setTabOrder(button, m_checkView);
    return button;
}

QString TreeManager::StatusText() const
{
    return m_status->text();
}

void TreeManager::setStatus(const QString& text)
{
    m_status->setText(text);
}

bool TreeManager::simpleList() const
{
    return m_checkView->isChecked();
}

void TreeManager::rebuild()
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    m_kind.fill(*m_list, simpleList());
    if (!simpleList())
        LoadTreeState(m_list, m_kind.stateFile);
}

void TreeManager::Form_Refresh()
{
    refill();
    ApplyUserRights();
}

void TreeManager::refill()
{
    WaitCursor wait;
    rebuild();
    if (m_list->nodeCount() > 0)
        NodeClick(m_list->selectedNode());
    clearClipboard();
}

void TreeManager::RefBtn_Click()
{
    // One state file in the program folder for every caller.
    if (!simpleList())
        SaveTreeState(m_list, m_kind.stateFile);
    refill();
}

void TreeManager::CheckView_Click()
{
    if (simpleList()) {
        SaveTreeState(m_list, m_kind.stateFile);
        m_list->setRootIsDecorated(false);
        m_addCat->setEnabled(false);
    } else {
        m_list->setRootIsDecorated(true);
        // A new folder needs the same right as a new item.
        m_addCat->setEnabled(level() >= 2);
        if (m_kind.listForgetsOpenFolders)
            SaveTreeState(m_list, m_kind.stateFile);
    }
    refill();
}

void TreeManager::ExpandBtn_Click()
{
    if (m_list->nodeCount() == 0)
        return;
    ExpandAllNodes(m_list);
    NodeClick(m_list->selectedNode());
}

void TreeManager::CollaspeBtn_Click()
{
    if (m_list->nodeCount() == 0)
        return;
    WaitCursor wait;
    CollapseAllNodes(m_list);
    NodeClick(m_list->selectedNode());
}

void TreeManager::ApplyUserRights()
{
    const qint16 rights = level();
    m_addBtn->setEnabled(rights >= 2);
    m_delBtn->setEnabled(rights == 9);
    m_addCat->setEnabled(rights >= 2 && !simpleList());
}

void TreeManager::closeEvent(QCloseEvent* event)
{
    if (!simpleList())
        SaveTreeState(m_list, m_kind.stateFile);
    clearClipboard();
    m_clipboard.reset();
    event->accept();
}

void TreeManager::clearClipboard()
{
    m_cutPending = false;
    m_copyPending = false;
}

// ---------------------------------------------------------------- the selection

void TreeManager::selectFirstAndRefresh()
{
    if (m_list->nodeCount() > 0) {
        m_list->setSelectedNode(m_list->nodesInAddOrder().value(0));
        NodeClick(m_list->selectedNode());
    } else {
        m_description->clear();
        setStatus(QString());
    }
}

void TreeManager::selectAndRefresh(ctl::TreeNode* node)
{
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (node)
            m_list->scrollToItem(node);
        m_list->setSelectedNode(node);
    }
    NodeClick(node);
}

void TreeManager::removeItemNodes(qint32 itemRef)
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    RemoveItemNodes(*m_list, itemRef);
}

void TreeManager::NodeClick(ctl::TreeNode* node)
{
    {
        QScopedValueRollback<bool> busy(m_inNodeClick, true);
        if (!m_list->selectedNode() || !node) {
            m_description->clear();
            setStatus(QString());
            return;
        }
        const qint32 number = TreeNodeNumber(node);
        const bool topLevel = node->parentNode() == nullptr;
        if (IsItemNode(node)) {
            if (m_kind.checkItem(number)) {
                setStatus(node->text() + (topLevel ? m_kind.itemStatus : m_kind.itemInFolderStatus));
                m_kindTag = QStringLiteral("1");
                m_list->setTag(m_kindTag);
                m_description->setPlainText(m_kind.itemDescription(number));
                return;
            }
            dlg::messageBox(m_kind.itemDeleted, dlg::OkOnly | dlg::Information, m_kind.messageTitle);
            removeItemNodes(number);
        } else {
            if (m_kind.checkFolder(number)) {
                m_kindTag = QStringLiteral("2");
                m_list->setTag(m_kindTag);
                setStatus(node->text()
                          + (topLevel ? QStringLiteral(" (Root Folder)") : QStringLiteral(" (Sub Folder)")));
                m_description->setPlainText(m_kind.folderDescription(number));
                return;
            }
            dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information,
                            m_kind.messageTitle);
            m_list->removeNode(node->key());
        }
    }
    selectFirstAndRefresh();
}

QString TreeManager::targetFolderKey(const ctl::TreeNode* node) const
{
    if (IsItemNode(node))
        return node->parentNode() ? node->parentNode()->key() : QStringLiteral("!0");
    return node ? node->key() : QStringLiteral("!0");
}

// ---------------------------------------------------------------- renaming in place

bool TreeManager::mayRename() const
{
    return level() >= 3;
}

void TreeManager::Rename()
{
    if (ctl::TreeNode* selected = m_list->selectedNode(); selected && mayRename())
        m_list->startLabelEdit(selected);
}

bool TreeManager::AfterLabelEdit(ctl::TreeNode* node, QString& text)
{
    if (!node || text.isEmpty())
        return false;
    // The rights may have changed while the box was open.
    if (!mayRename())
        return false;
    text = text.left(kNameLength);
    const qint32 number = TreeNodeNumber(node);
    // The node's own key decides: a stale kind must never rename an item as a folder.
    if (IsItemNode(node)) {
        if (m_kind.renameItem(text, number) < 1)
            return false;
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        for (ctl::TreeNode* n : m_list->nodesInAddOrder())
            if (IsItemNode(n) && TreeNodeNumber(n) == number)
                n->setText(text);
    } else {
        const qint32 parent = node->parentNode() ? TreeNodeNumber(node->parentNode()) : 0;
        if (m_kind.renameFolder(text, number, parent) < 1)
            return false;
        node->setText(text);
    }
    NodeClick(m_list->selectedNode());
    return true;
}
