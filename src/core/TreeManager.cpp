/*
 * Runs a window that shows folders and the items filed in them as a tree, with buttons, a pop-up
 * menu, renaming in place and cut, copy and paste. What differs from screen to screen, such as the
 * captions and the database work, comes in through the callbacks and texts of m_kind. A node's key
 * tells its kind and number, and the handlers go by that key. NodeClick is the centre: most
 * actions end there, and it shows the node's description or, when the record has gone, takes the
 * node out and selects another. While code changes the tree, m_inNodeClick is set so that the
 * selection signal does not start NodeClick a second time.
 */
#include "core/TreeManager.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/TreeHelpers.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Where the pointer was last released over the tree: the pop-up opens there.
class ReleasePoint : public QObject {
public:
    using QObject::QObject;
    // Notes the place and passes the event on, so the tree handles the release as usual. The
    // tree's mouseUp signal hands over only the button, which is why the position is kept here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return QObject::eventFilter(watched, event);
    }
    QPoint at;
};

// Names and labels typed in place are stored to this length.
constexpr int kNameLength = 100;
const QString kFolderCopy = QStringLiteral("Folder Copy");

// A folder's key is "!" and its number, so folder 12 has "!12". An item's key is "?", its number
// and the key of the folder it stands in: item 7 is "?7!12" in folder 12 and "?7" at the root
// level.
QString folderKey(qint32 href)
{
    return QLatin1Char('!') + QString::number(href);
}

// What the selection handler shows of an item or a folder: its description, or nothing when
// it is known to be gone; in one question when the screen has one, else a check and then the
// description.
std::optional<QString> findOrAsk(const std::function<std::optional<QString>(qint32)>& find,
                                 const std::function<bool(qint32)>& check,
                                 const std::function<QString(qint32)>& describe, qint32 number)
{
    // With find, one call answers both whether the record exists and what its description is.
    // Without it, the description is asked for only after check has found the record. An empty
    // result means the record has gone, which differs from an empty description.
    if (find)
        return find(number);
    if (!check(number))
        return std::nullopt;
    return describe(number);
}

} // namespace

bool IsItemNode(const ctl::TreeNode* node)
{
    return node && node->key().startsWith(QLatin1Char('?'));
}

// Drops the mark in front and reads the number that follows, so "?7!12" gives 7 and "!12" gives
// 12. Without a node the answer is 0, the number that also stands for the root level.
qint32 TreeNodeNumber(const ctl::TreeNode* node)
{
    return node ? LeadingNumber(node->key().mid(1)) : 0;
}

// An item filed in several folders has a node in each, so its number can match more than one; the
// one added to the tree first is returned.
ctl::TreeNode* FirstItemNode(const ctl::TreeView& tree, qint32 itemRef)
{
    for (ctl::TreeNode* node : tree.nodesInAddOrder())
        if (IsItemNode(node) && TreeNodeNumber(node) == itemRef)
            return node;
    return nullptr;
}

// Goes on after the first match, since the item may stand in several folders. Folders with the
// same number are kept apart by IsItemNode.
void RemoveItemNodes(ctl::TreeView& tree, qint32 itemRef)
{
    for (ctl::TreeNode* node : tree.nodesInAddOrder())
        if (IsItemNode(node) && TreeNodeNumber(node) == itemRef && tree.findNode(node->key()))
            tree.removeNode(node->key());
}

// The constructor announces the fill's queries and builds the widgets, but does not fill the tree;
// Form_Refresh does that. The mode is passed as false because simpleList() reads the check box,
// which buildControls has yet to make.
TreeManager::TreeManager(TreeManagerKind kind, QWidget* parent) : QWidget(parent), m_kind(std::move(kind))
{
    // Every manager fills its tree as it opens.
    sendFillAhead(false);
    buildControls();
    buildMenu();
}

void TreeManager::buildControls()
{
    auto* frame = Named(new QGroupBox(m_kind.frameCaption, this), QStringLiteral("Frame1"));
    m_list = Named(new ctl::TreeView(frame), m_kind.listName);
    m_list->setLazyChildren(true); // a folder's nodes are made when it is opened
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

    connect(m_list, &ctl::TreeView::itemClicked, this,
            [this](ctl::TreeNode* item) { NodeClick(ctl::TreeView::asNode(item)); });
    // Moving through the tree by keyboard selects as a click does.
    connect(m_list, &ctl::TreeView::currentItemChanged, this, [this](ctl::TreeNode* item) {
        // Reacts only to the user's own moves: m_inNodeClick rules out selections made by code,
        // and the focus test rules out changes made while the user works elsewhere. The item is
        // null when nothing is current any more.
        if (!m_inNodeClick && item && m_list->hasFocus())
            NodeClick(ctl::TreeView::asNode(item));
    });
    auto* released = new ReleasePoint(this);
    // Mouse events of an item view arrive at its viewport, so a filter on the tree itself would
    // miss the releases.
    m_list->viewport()->installEventFilter(released);
    connect(m_list, &ctl::TreeView::mouseUp, this, [this, released](Qt::MouseButton b) { MouseUp(b, released->at); });
    connect(m_list, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_F2)
            Rename();
        else if (key == Qt::Key_Menu)
            MouseUp(Qt::RightButton);
    });
    // AfterLabelEdit gets the text by reference and may shorten it; its false refuses the edit.
    m_list->setLabelEditHandler([this](ctl::TreeNode* node, QString& text) { return AfterLabelEdit(node, text); });
    if (m_kind.findAhead)
        m_list->setFirstNodeComing([this](QStringView key) {
            // Tells the screen the kind and number of the first node, so "?7!12" gives true and 7.
            // m_filling is set only during the fill in rebuild; the fill after a folder paste,
            // which ends on the pasted folder instead, announces nothing.
            if (m_filling)
                m_kind.findAhead(key.startsWith(QLatin1Char('?')), LeadingNumber(key.mid(1)));
        });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_addCat, &QPushButton::clicked, this, [this] { AddCat_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { DelBtn_Click(); });
    connect(m_expandBtn, &QPushButton::clicked, this, [this] { ExpandBtn_Click(); });
    connect(m_collapseBtn, &QPushButton::clicked, this, [this] { CollaspeBtn_Click(); });
    connect(m_refBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(m_checkView, &QCheckBox::clicked, this, [this] { CheckView_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] {
        // Inside the main window the frame is what has to close. Standing alone, the window closes
        // itself, and deleteLater puts off the deletion until the button's click has been dealt
        // with.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            frame->close(); // the main window's frame deletes itself and this window with it
            return;
        }
        close();
        deleteLater();
    });
}

// Puts the button at the check box's place in the column, which moves the check box down by one. A
// widget made this late would come last in the tab order, so the two setTabOrder calls move it
// between Refresh and the check box.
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

// Fills the tree and then opens the folders listed in the state file. Whoever wants the present
// open folders kept must save them first, as RefBtn_Click does. m_inNodeClick covers both steps,
// m_filling only the fill. The simple list leaves the state file unread.
void TreeManager::rebuild()
{
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        m_kind.fill(*m_list, simpleList());
    }
    if (!simpleList())
        LoadTreeState(m_list, m_kind.stateFile);
}

// Hands the coming fill's queries to the connection early; a screen without fillQueries simply
// does without. The mode is a parameter because the constructor calls this before the check box
// exists.
void TreeManager::sendFillAhead(bool simpleList)
{
    if (m_kind.fillQueries)
        DBConnection().readAhead(m_kind.fillQueries(simpleList));
}

void TreeManager::Form_Refresh()
{
    refill();
    ApplyUserRights();
}

// NodeClick runs after rebuild has released its flag, so the description is brought up to date
// once for the finished tree. A pending cut or copy does not outlast a refill.
void TreeManager::refill()
{
    WaitCursor wait;
    rebuild();
    // An empty list tells of nothing, not of the node shown before it.
    NodeClick(m_list->topLevelItemCount() > 0 ? m_list->selectedNode() : nullptr);
    clearClipboard();
}

void TreeManager::RefBtn_Click()
{
    // Sent before the state is saved, so the queries can be under way while the file is written.
    sendFillAhead(simpleList());
    // One state file in the program folder for every caller.
    if (!simpleList())
        SaveTreeState(m_list, m_kind.stateFile);
    refill();
}

void TreeManager::CheckView_Click()
{
    sendFillAhead(simpleList());
    // The box has already changed when its click arrives, but the tree still shows the former view
    // until refill. On the way to the simple list, this is the last moment at which the open
    // folders can be saved.
    if (simpleList()) {
        SaveTreeState(m_list, m_kind.stateFile);
        m_list->setRootIsDecorated(false);
        m_addCat->setEnabled(false);
    } else {
        m_list->setRootIsDecorated(true);
        // A new folder needs the same right as a new item.
        m_addCat->setEnabled(level() >= 2);
        // At this point the tree still holds the simple list, so the save replaces the stored open
        // folders with that list's state, and refill then opens the tree from it. Without this
        // setting, the folders saved on the way in are opened again.
        if (m_kind.listForgetsOpenFolders)
            SaveTreeState(m_list, m_kind.stateFile);
    }
    refill();
}

void TreeManager::ExpandBtn_Click()
{
    if (m_list->nodeCount() == 0)
        return;
    // ExpandAllNodes leaves the first node selected, so the description and the status bar need
    // NodeClick to follow it. CollaspeBtn_Click does the same.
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

// Adding needs level 2 or more and deleting exactly 9, so a user at level 3 can add but not
// delete. New Folder is also off in the simple list, and CheckView_Click has to keep to the same
// rule when it switches the view.
void TreeManager::ApplyUserRights()
{
    const qint16 rights = level();
    m_addBtn->setEnabled(rights >= 2);
    m_delBtn->setEnabled(rights == 9);
    m_addCat->setEnabled(rights >= 2 && !simpleList());
}

void TreeManager::closeEvent(QCloseEvent* event)
{
    // In the simple list the file is left alone, so the folders that were open before the switch
    // are found again next time.
    if (!simpleList())
        SaveTreeState(m_list, m_kind.stateFile);
    clearClipboard();
    m_clipboard.reset();
    event->accept();
}

// Clears only the two flags. The copied node data may stay in m_clipboard, but paste does nothing
// unless one of the flags is set.
void TreeManager::clearClipboard()
{
    CutPending = false;
    CopyPending = false;
}

// ---------------------------------------------------------------- the selection

void TreeManager::selectFirstAndRefresh()
{
    if (m_list->nodeCount() > 0) {
        // Takes the node added first. With an empty tree NodeClick is not needed, and the
        // description and status text are cleared here instead.
        m_list->setSelectedNode(m_list->nodesInAddOrder().value(0));
        NodeClick(m_list->selectedNode());
    } else {
        m_description->clear();
        setStatus(QString());
    }
}

// Selecting under the flag keeps the selection signal from calling NodeClick, so the one call at
// the end does the work once. A null node clears the selection and, through NodeClick, the texts.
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

// Shows what belongs to the node, or deals with a record deleted meanwhile. While the record
// exists the method returns from inside the block; only a node whose record has gone reaches the
// end, after the message and the removal.
void TreeManager::NodeClick(ctl::TreeNode* node)
{
    {
        QScopedValueRollback<bool> busy(m_inNodeClick, true);
        // Both are needed: a caller may pass null for an empty tree, and a node may be passed
        // while nothing is selected.
        if (!m_list->selectedNode() || !node) {
            m_description->clear();
            setStatus(QString());
            return;
        }
        const qint32 number = TreeNodeNumber(node);
        const bool topLevel = node->parentNode() == nullptr;
        if (IsItemNode(node)) {
            if (const std::optional<QString> description = findOrAsk(m_kind.findItem, m_kind.checkItem,
                                                                     m_kind.itemDescription, number)) {
                setStatus(node->text() + (topLevel ? m_kind.itemStatus : m_kind.itemInFolderStatus));
                // The tag is "1" for an item and "2" for a folder. It is set only once the record
                // has been found, and the list's tag is kept equal to m_kindTag.
                m_kindTag = QStringLiteral("1");
                m_list->setTag(m_kindTag);
                m_description->setPlainText(*description);
                return;
            }
            dlg::messageBox(m_kind.itemDeleted, dlg::OkOnly | dlg::Information, m_kind.messageTitle);
            // The item itself has gone, so its nodes under the other folders go as well, not just
            // the one clicked.
            removeItemNodes(number);
        } else {
            if (const std::optional<QString> description = findOrAsk(m_kind.findFolder, m_kind.checkFolder,
                                                                     m_kind.folderDescription, number)) {
                m_kindTag = QStringLiteral("2");
                m_list->setTag(m_kindTag);
                setStatus(node->text()
                          + (topLevel ? QStringLiteral(" (Root Folder)") : QStringLiteral(" (Sub Folder)")));
                m_description->setPlainText(*description);
                return;
            }
            dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information,
                            m_kind.messageTitle);
            m_list->removeNode(node->key());
        }
    }
    // selectFirstAndRefresh calls NodeClick again for the new first node, whose record may have
    // gone too. This comes to an end because each round takes out at least one node, and an empty
    // tree stops it.
    selectFirstAndRefresh();
}

// The folder an action on this node applies to. For item "?7!12" standing in folder "!12" it is
// 12, for the folder itself also 12, and for a top-level item or no node 0, the root level.
qint32 TreeManager::folderOf(const ctl::TreeNode* node) const
{
    if (IsItemNode(node))
        return node->parentNode() ? TreeNodeNumber(node->parentNode()) : 0;
    return TreeNodeNumber(node);
}

// The same choice as folderOf, but as a key: "!0" stands for the root level.
QString TreeManager::targetFolderKey(const ctl::TreeNode* node) const
{
    if (IsItemNode(node))
        return node->parentNode() ? node->parentNode()->key() : QStringLiteral("!0");
    return node ? node->key() : QStringLiteral("!0");
}

// ---------------------------------------------------------------- the folder and delete buttons

void TreeManager::AddCat_Click()
{
    // The rights may have changed since the button was enabled.
    if (level() < 2 || simpleList())
        return;
    TreeFolderOpening opening;
    opening.preselect = targetFolderKey(m_list->selectedNode());
    opening.openerTree = m_list;
    {
        // The dialog is given this tree, so changes it makes to the selection must stay quiet
        // until it has closed. NodeClick then shows whatever is selected, after a cancelled dialog
        // too.
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_kind.openFolderDialog(opening, this);
    }
    DialogResult = 0;
    if (m_list->nodeCount() > 0)
        NodeClick(m_list->selectedNode());
}

void TreeManager::EditBtn_Click()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint32 number = TreeNodeNumber(selected);
    // The node's own key decides: a stale kind must never send an item's number to a folder
    // procedure.
    if (IsItemNode(selected)) {
        // For a record that has gone, NodeClick gives the message and takes the node out, so no
        // editor opens on it.
        if (!m_kind.checkItem(number))
            NodeClick(selected);
        else
            editItem(selected, number);
        return;
    }
    if (!m_kind.checkFolder(number)) {
        NodeClick(selected);
        return;
    }
    TreeFolderOpening opening;
    ctl::TreeNode* parent = selected->parentNode();
    opening.parentKey = parent ? TreeNodeNumber(parent) : 0;
    opening.preselect = parent ? parent->key() : QStringLiteral("!0");
    opening.folderKey = number;
    opening.name = selected->text();
    opening.description = m_kind.folderDescription(number);
    // Below level 3 the folder can still be looked at, but not changed.
    opening.readOnly = level() < 3;
    opening.openerTree = m_list;
    const int result = m_kind.openFolderDialog(opening, this);
    // The name is copied out of the shared dialog result before that is reset. A result of 1 or
    // more means the node takes the new name, without a refill of the tree.
    const QString label = DialogResultText;
    DialogResult = 0;
    if (result >= 1) {
        selected->setText(label);
        NodeClick(selected);
    }
}

void TreeManager::DelBtn_Click()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    // Nothing to delete: a pending cut or copy stays.
    if (!selected)
        return;
    // The rights may have changed since the button was enabled.
    if (level() == 9) {
        // Number and name are read before the question is put; the deletion then works by number.
        const qint32 number = TreeNodeNumber(selected);
        const QString text = selected->text();
        // The node's own key decides, as in EditBtn_Click.
        if (IsItemNode(selected)) {
            if (dlg::messageBox(m_kind.itemDeletePrompt + text + QLatin1Char('\''), dlg::YesNo | dlg::Question,
                                QStringLiteral("Confirm Deletion"))
                == dlg::Yes) {
                WaitCursor wait;
                // A failed delete is reported by the service; the tree keeps showing what is stored.
                if (m_kind.deleteItem(number)) {
                    // Deleting the item ends its place in each folder, so all its nodes go.
                    // DeleteLink is the way to take it out of one folder only.
                    removeItemNodes(number);
                    selectFirstAndRefresh();
                }
            }
        } else if (dlg::messageBox(QStringLiteral("Are you sure you want to remove '") + text
                                       + QStringLiteral("' and all its contents?"),
                                   dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                   == dlg::Yes) {
            WaitCursor wait;
            bool deleted = false;
            {
                QScopedValueRollback<bool> quiet(m_inNodeClick, true);
                // No folder node is removed by this method, which is why deleteFolder is handed
                // the tree along with the node. The flag keeps the selection quiet while nodes
                // disappear.
                deleted = m_kind.deleteFolder(*m_list, selected);
            }
            if (deleted)
                selectFirstAndRefresh();
        }
    }
    // Reached whenever a node was selected, so a pending cut or copy also ends after an answer of
    // No.
    clearClipboard();
}

// ---------------------------------------------------------------- renaming in place

bool TreeManager::mayRename() const
{
    return level() >= 3;
}

void TreeManager::Rename()
{
    // Starts the edit only; AfterLabelEdit checks the text and the rights and stores the name.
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
    // Shortened in the caller's own text, so what is stored and what the node shows agree.
    text = text.left(kNameLength);
    const qint32 number = TreeNodeNumber(node);
    // The node's own key decides: a stale kind must never rename an item as a folder.
    if (IsItemNode(node)) {
        // The database comes first: a result below 1 refuses the edit and leaves the nodes as they
        // were.
        if (m_kind.renameItem(text, number) < 1)
            return false;
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        // The item may stand in several folders, and each of its nodes has to take the new name.
        for (ctl::TreeNode* n : m_list->nodesInAddOrder())
            if (IsItemNode(n) && TreeNodeNumber(n) == number)
                n->setText(text);
    } else {
        // A folder is renamed together with the number of the folder above it, 0 at the root
        // level.
        const qint32 parent = node->parentNode() ? TreeNodeNumber(node->parentNode()) : 0;
        if (m_kind.renameFolder(text, number, parent) < 1)
            return false;
        node->setText(text);
    }
    // The status bar holds the node's name, so it has to be written again after a rename.
    NodeClick(m_list->selectedNode());
    return true;
}

// ---------------------------------------------------------------- the pop-up menu

void TreeManager::buildMenu()
{
    m_menu = Named(new QMenu(this), QStringLiteral("ID_Folder"));
    const auto tool = [this](QMenu* menu, const char* id, const char* caption) {
        // All the tools lead to Menu_ToolClick with their id; Tool looks them up by the same id,
        // so the ids used in MouseUp must match those given here.
        AddMenuTool(menu, id, caption, [this](const QString& toolId) { Menu_ToolClick(toolId); });
    };
    const auto group = [&](const QList<TreeMenuTool>& tools) {
        for (const TreeMenuTool& t : tools)
            tool(m_menu, t.id, t.caption);
        // An empty group gets no separator, which would otherwise leave two lines in a row.
        if (!tools.isEmpty())
            m_menu->addSeparator();
    };
    group(m_kind.leadTools);
    m_newMenu = Named(m_menu->addMenu(QStringLiteral("New")), QStringLiteral("ID_NewMenu"));
    // The submenu and the action that opens it are two objects, so each has a name of its own.
    m_newMenu->menuAction()->setObjectName(QStringLiteral("ID_New"));
    tool(m_newMenu, "ID_NewRootFolder", "Root Folder");
    tool(m_newMenu, "ID_NewFolder", "Folder");
    m_newMenu->addSeparator();
    tool(m_newMenu, "ID_SubItem", m_kind.newItemCaption);
    m_menu->addSeparator();
    tool(m_menu, "ID_Cut", "Cut");
    tool(m_menu, "ID_Copy", "Copy");
    tool(m_menu, "ID_Paste", "Paste");
    tool(m_menu, "ID_PasteRoot", "Paste on Root");
    for (const TreeMenuTool& t : m_kind.pasteTools)
        tool(m_menu, t.id, t.caption);
    m_menu->addSeparator();
    group(m_kind.middleTools);
    tool(m_menu, "ID_Edit", m_kind.editCaption);
    tool(m_menu, "ID_DeleteLink", "Delete Link");
    tool(m_menu, "ID_Delete", "Delete");
    tool(m_menu, "ID_Rename", "Rename");
    m_menu->addSeparator();
    // The text-entry tool: typing and Enter search the tree.
    m_findBox = AddFindTool(m_menu, [this] { Menu_ToolKeyDown(QStringLiteral("ID_Find"), Qt::Key_Return); });
    m_menu->addSeparator();
    tool(m_menu, "ID_Refresh", "Refresh");
}

QAction* TreeManager::Tool(const QString& toolId) const
{
    // The search includes submenus, so the entries under New are found as well. An id that was
    // never added gives null, and MouseUp uses the result without a check.
    return m_menu->findChild<QAction*>(toolId);
}

// Sets up the menu for the selected node each time before it opens, since the rights, the
// clipboard and the node's kind may all have changed. The Menu key passes no position. The simple
// list has no pop-up menu.
void TreeManager::MouseUp(Qt::MouseButton button, std::optional<QPoint> globalPos)
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (button != Qt::RightButton || simpleList() || !selected)
        return;
    // A right click selects without a click of its own: the kind must be the selected node's.
    NodeClick(selected);
    // Read again because NodeClick may have removed the node and selected another, or left the
    // tree empty.
    selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint16 rights = level();
    const bool item = IsItemNode(selected);
    Tool(QStringLiteral("ID_DeleteLink"))->setVisible(item);
    Tool(QStringLiteral("ID_Delete"))->setEnabled(m_delBtn->isEnabled());
    for (const char* id : {"ID_Rename", "ID_Copy", "ID_Cut", "ID_DeleteLink"})
        Tool(QLatin1String(id))->setEnabled(rights >= 3);
    // Each "New" entry needs the right to add, as its button does.
    for (const char* id : {"ID_NewRootFolder", "ID_NewFolder", "ID_SubItem"})
        Tool(QLatin1String(id))->setEnabled(rights >= 2);
    // The screen's own tools follow two marks: itemOnly hides a tool on a folder, and editRight
    // greys it below level 3.
    for (const auto& tools : {m_kind.leadTools, m_kind.middleTools, m_kind.pasteTools})
        for (const TreeMenuTool& t : tools) {
            if (t.itemOnly)
                Tool(QLatin1String(t.id))->setVisible(item);
            if (t.editRight)
                Tool(QLatin1String(t.id))->setEnabled(rights >= 3);
        }

    QAction* paste = Tool(QStringLiteral("ID_Paste"));
    const bool pending = CutPending || CopyPending;
    Tool(QStringLiteral("ID_PasteRoot"))->setVisible(pending);
    ctl::TreeNode* parent = selected->parentNode();
    // A top-level item has no folder to paste in, so only "Paste on Root" is offered there. On
    // item "?7!12" the entry names folder 12, on a folder the folder itself. This condition also
    // makes sure that parent is not null where its text is used.
    paste->setVisible(pending && !(item && !parent));
    if (paste->isVisible())
        paste->setText(QStringLiteral("Paste in ") + (item ? parent->text() : selected->text()));
    // Called after the states above are set, so a screen can still change them for this node.
    prepareMenu(selected);

    // At the pointer; from the keyboard, over the selected node.
    m_menu->popup(globalPos ? *globalPos : m_list->viewport()->mapToGlobal(m_list->visualItemRect(selected).center()));
}

void TreeManager::Menu_ToolClick(const QString& id)
{
    // Hidden before the tool runs, since many tools open a message or a dialog. Ids not listed
    // below go to ownTool, where a screen handles its own entries.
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
        PasteInFolder();
    else if (id == QLatin1String("ID_PasteRoot"))
        PasteOnRoot();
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
    else
        ownTool(id);
}

void TreeManager::Menu_ToolKeyDown(const QString& id, int keyCode)
{
    if (id != QLatin1String("ID_Find") || (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter))
        return;
    // Remembered to tell whether the search moved on. SelectNodeByText starts after the selected
    // node, so pressing Enter again goes to the next match; after the last one the selection stays
    // and nothing is refreshed.
    ctl::TreeNode* before = m_list->selectedNode();
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        SelectNodeByText(m_list, m_findBox->text());
    }
    m_menu->hide();
    if (m_list->selectedNode() != before)
        NodeClick(m_list->selectedNode());
}

// ---------------------------------------------------------------- the clipboard

bool TreeManager::stored(const QString& key) const
{
    // Asks the database, not the tree, so a record deleted by another user is noticed before it is
    // cut, copied or pasted.
    const qint32 number = LeadingNumber(key.mid(1));
    return key.startsWith(QLatin1Char('?')) ? m_kind.checkItem(number) : m_kind.checkFolder(number);
}

// Only remembers the node; the tree and the database stay as they are until the paste. Exactly one
// of the two flags ends up set, and an earlier pending cut or copy is replaced.
void TreeManager::CutOrCopy(bool cut)
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected || level() < 3)
        return;
    if (!stored(selected->key())) {
        NodeClick(selected);
        return;
    }
    CutPending = cut;
    CopyPending = !cut;
    // Values are kept rather than a pointer to the node, which may be removed before the paste.
    // PasteItem builds the new node from the text and pictures, and parentKey tells which link a
    // cut has to remove.
    m_clipboard = ClipboardNode{
        selected->key(),           selected->text(),
        selected->picture(),       selected->selectedPicture(),
        selected->secondImage(),   selected->parentNode() ? selected->parentNode()->key() : QString(),
        selected->childCount() > 0};
}

void TreeManager::PasteInFolder()
{
    // A top-level item pastes at the root level: it has no folder of its own.
    if (ctl::TreeNode* selected = m_list->selectedNode())
        paste(folderOf(selected));
}

void TreeManager::PasteOnRoot()
{
    paste(0);
}

// True when the paste must stop. The root level, 0, cannot be gone. For a deleted folder the user
// is told, its node is taken out if the tree still has it, and the first node is selected.
bool TreeManager::targetGone(qint32 target)
{
    if (target == 0 || m_kind.checkFolder(target))
        return false;
    dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information, m_kind.messageTitle);
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (m_list->findNode(folderKey(target)))
            m_list->removeNode(folderKey(target));
    }
    selectFirstAndRefresh();
    return true;
}

void TreeManager::paste(qint32 target)
{
    // The flags decide, since m_clipboard keeps its data after a finished paste. The checks then
    // run from the rights to the target to the source, before anything is written.
    if (!m_clipboard || (!CutPending && !CopyPending))
        return;
    if (level() < 3) {
        // The paste tools stay offered; a refusal says why rather than doing nothing.
        dlg::messageBox(QStringLiteral("Only users with the correct access rights can paste."),
                        dlg::OkOnly | dlg::Exclamation, m_kind.messageTitle);
        return;
    }
    if (targetGone(target))
        return;
    // What was cut or copied may have been deleted meanwhile: the selection handler shows the
    // tree's state, and the clipboard empties.
    if (!stored(m_clipboard->key)) {
        NodeClick(m_list->selectedNode());
        clearClipboard();
        return;
    }
    if (m_clipboard->key.startsWith(QLatin1Char('?')))
        PasteItem(target);
    else
        pasteFolder(target);
}

void TreeManager::pasteFolder(qint32 target)
{
    const qint32 source = LeadingNumber(m_clipboard->key.mid(1));
    qint32 copy = -1;
    // A cut asks as a copy does; a move without links files the items left in no folder at
    // the root level.
    const ctl::TreeNode* node = m_list->findNode(m_clipboard->key);
    // The node may have left the tree since it was cut or copied; then the answer noted at that
    // time is used. A folder without children is pasted without the question about links.
    const bool hasChildren = node ? node->childCount() > 0 : m_clipboard->hadChildren;
    const bool links = hasChildren
                       && dlg::messageBox(m_kind.copyLinksQuestion, dlg::YesNo | dlg::Question, kFolderCopy)
                              == dlg::Yes;
    {
        WaitCursor wait;
        // Either call gives the number of the folder to show afterwards; a result below 1 means
        // nothing was pasted.
        copy = CutPending ? m_kind.moveFolder(source, target, links) : m_kind.copyFolder(source, target, links);
    }
    DialogResult = 0;
    if (copy < 1)
        return; // refused or failed, and said so: the clipboard stays for another place
    clearClipboard();
    WaitCursor wait;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        // A folder may bring a whole branch with it, so the tree is filled afresh instead of
        // adding one node. This bypasses rebuild: all nodes are opened in place of those in the
        // state file, so the pasted folder is in view.
        m_kind.fill(*m_list, simpleList());
        ExpandAllNodes(m_list);
    }
    if (ctl::TreeNode* made = m_list->findNode(folderKey(copy)))
        selectAndRefresh(made);
}

void TreeManager::PasteItem(qint32 target)
{
    const qint32 itemRef = LeadingNumber(m_clipboard->key.mid(1));
    // The link is stored before the tree changes. Each result other than Added returns without
    // touching the flags, so the user can paste in another folder.
    const folders::LinkResult linked = m_kind.addLink(itemRef, target);
    if (linked == folders::LinkResult::AlreadyFiled) {
        dlg::messageBox(m_kind.alreadyFiled, dlg::OkOnly | dlg::Information);
        return;
    }
    // Deleted meanwhile by another user: the folder's refusal, or the item's.
    if (linked == folders::LinkResult::Gone) {
        // targetGone gives its own message when the folder is what disappeared. If the folder is
        // still there, the item must be missing, and the general message is shown.
        if (!targetGone(target))
            dlg::messageBox(RecordMissingText(), dlg::OkOnly | dlg::Exclamation, m_kind.messageTitle);
        return;
    }
    if (linked != folders::LinkResult::Added)
        return; // the failure was reported
    const QString parentKey = target == 0 ? QString() : folderKey(target);
    // Item 7 pasted in folder 12 becomes "?7!12", at the root level "?7". The folder's part keeps
    // the keys of one item's nodes apart.
    const QString key = QLatin1Char('?') + QString::number(itemRef) + parentKey;
    ctl::TreeNode* node = nullptr;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        // The folder may exist in the database while this tree has no node for it. Then no node is
        // added, and the refresh at the end shows the stored state.
        if (parentKey.isEmpty() || m_list->findNode(parentKey)) {
            ctl::NodeSpec spec;
            spec.parentKey = parentKey;
            spec.key = key;
            spec.text = m_clipboard->text;
            spec.picture = m_clipboard->picture;
            spec.selectedPicture = m_clipboard->selectedPicture;
            spec.secondImage = m_clipboard->secondImage;
            m_list->addNodes({spec});
            node = m_list->findNode(key);
        }
    }
    // One paste uses up the copy; a further one needs a new Copy.
    if (CopyPending) {
        CopyPending = false;
    } else {
        CutPending = false;
        // Exactly the link the cut node stood for goes.
        const qint32 from = m_clipboard->parentKey.isEmpty() ? 0 : LeadingNumber(m_clipboard->parentKey.mid(1));
        // The new link exists before the old one goes, so a failed removal leaves the item in both
        // folders rather than in none. Item 7 cut from folder 12 and pasted in 15 gets link 15 and
        // then loses link 12. When both are the same folder, the link must stay.
        if (from != target && m_kind.removeLink(itemRef, from)) {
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

// Takes the item out of the folder this node stands in; the item and its other links remain. For a
// top-level node the folder number is 0.
void TreeManager::DeleteLink()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!IsItemNode(selected) || level() < 3)
        return;
    const qint32 itemRef = TreeNodeNumber(selected);
    if (!m_kind.removeLink(itemRef, folderOf(selected)))
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_list->removeNode(selected->key());
        // Runs after the node has gone and before the search below, so a node that repair puts in
        // for the item can be found and selected.
        m_kind.repair(*m_list);
    }
    if (ctl::TreeNode* other = FirstItemNode(*m_list, itemRef)) {
        selectAndRefresh(other);
        return;
    }
    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
    m_list->setSelectedNode(nullptr);
}

void TreeManager::NewFolder(ctl::TreeNode* node, bool underNode)
{
    if (level() < 2)
        return;
    // On an item the new folder goes beside it: with "?7!12" selected the parent is 12. "Root
    // Folder" passes underNode as false and gets 0 whatever is selected.
    const qint32 parent = underNode && node ? folderOf(node) : 0;
    // A folder deleted meanwhile gets no sub-folder: the selection handler says it has gone.
    if (parent != 0 && !m_kind.checkFolder(parent)) {
        NodeClick(m_list->selectedNode());
        return;
    }
    QString name;
    // AddNewFolder gets the storing step as a function and hands back the name through its second
    // argument. A number of 0 or less means there is no new folder to show.
    const qint32 href = folders::AddNewFolder(
        [this, parent](const QString& label) { return m_kind.addFolder(parent, label); }, name);
    if (href <= 0)
        return;
    ctl::TreeNode* made = nullptr;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        // Root folders and sub-folders have different pictures. If the parent exists in the
        // database but has no node here, made stays null and the tree is left as it is.
        if (parent == 0)
            made = m_list->addNode(QString(), folderKey(href), name, QStringLiteral("rootclosed"),
                                   QStringLiteral("rootopen"));
        else if (m_list->findNode(folderKey(parent)))
            made = m_list->addNode(folderKey(parent), folderKey(href), name, QStringLiteral("closed"),
                                   QStringLiteral("open"));
    }
    if (!made)
        return;
    selectAndRefresh(made);
    // Opens the new name for typing at once. Rename needs level 3, so a user at level 2 creates
    // the folder but keeps the name it was given.
    Rename();
}
