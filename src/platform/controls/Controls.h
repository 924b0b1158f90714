#pragma once
// What the screens expect of the list, tree and combo controls: items found by key
// text, image numbers (a tree node with image 6 or 7 has a tick box), tags, sub-items,
// and the errors for a missing element and a key already used.
#include "platform/ado/DbError.h"

#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <QVariant>

#include <functional>

namespace ctl {

constexpr long ErrElementNotFound = 35601;
constexpr long ErrKeyNotUnique = 35602;

// Raised for a missing element (35601) or a key already used (35602).
class ControlError : public ado::PlatformError {
public:
    using ado::PlatformError::PlatformError;
};

// Data roles of column 0 that carry what the screens attach to an item or node.
enum ItemRole {
    KeyRole = Qt::UserRole + 1,
    TagRole,
    ImageRole,
    CheckedRole,
    SecondImageRole,
    AddOrderRole,
    PictureRole,
    SelectedPictureRole,
};

// The pictures of the trees by name, in the order of the editors' image list: "closed" is
// image 1, "open" 2, ... "uncheck" 6 and "check" 7 (the tick boxes), ... "venue" 15.
const QStringList& pictureNames();
// The image number of a picture name of that list; 0 for any other name ("cardselect").
int pictureNumber(const QString& name);

// The name a screen reader gives a control: its own accessible name, else the text of the
// label whose buddy it is (without the mnemonic's "&" and the closing colon); "" for none.
QString accessibleNameOf(const QWidget* widget);
// Gives widget the name of its label (or of from's label) when it has none of its own:
// views and the typing part of a combo box are not named from a buddy by a screen reader.
void nameFromLabel(QWidget* widget, const QWidget* from = nullptr);
// The same for every list, table and tree view and the typing part of every editable combo
// box of a screen; run once its labels have their buddies.
void nameControlsFromLabels(QWidget* screen);

// ---------------------------------------------------------------- list view
// Keys stay unique however rows leave the view: removeItem, clearItems, QTreeWidget::clear(),
// delete, takeTopLevelItem all free the key (the view follows its model's removals).
class ListItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    QString key() const;
    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString& text) { QTreeWidgetItem::setText(0, text); }
    // Sub-items count from 1, as the columns after the first.
    QString subItem(int index) const { return QTreeWidgetItem::text(index); }
    void setSubItem(int index, const QString& text) { QTreeWidgetItem::setText(index, text); }
    QVariant tag() const;
    void setTag(const QVariant& tag);
    bool isChecked() const;
    void setChecked(bool checked);
    bool isBold() const;
    void setBold(bool bold);
    // 1-based position in the list, as the screens count rows.
    int index() const;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    friend class ListView;
    ListItem() : QTreeWidgetItem(Type) {}
    // Held here rather than in the item's list of roles, as for the tree's nodes.
    QString m_key, m_text;
    bool m_checked = false;
};

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;
    void setColumns(const QStringList& headers);
    // Gives every row, present and future, a check box (or takes it away).
    void setCheckboxes(bool on);
    bool checkboxes() const { return m_checkboxes; }

    int count() const { return topLevelItemCount(); }
    // Appends a row; an empty key leaves the row without one. A key already used raises 35602.
    ListItem* addItem(const QString& key, const QString& text);
    // A row made apart from the list, for addItems.
    ListItem* makeItem(const QString& key, const QString& text) const;
    // Appends rows made by makeItem in one insertion, however many: for long lists. A key
    // already used, in the list or among them, raises 35602 and adds none (they are freed).
    void addItems(const QList<ListItem*>& items);
    // The row of that key; a missing key raises 35601.
    ListItem* item(const QString& key) const;
    ListItem* findItem(const QString& key) const; // nullptr when absent
    // Rows by position, from 1 (a missing position raises 35601).
    ListItem* itemAt(int index) const;
    void removeItem(const QString& key);
    void clearItems();
    ListItem* selectedItem() const;
    void setSelectedItem(ListItem* item);
    QList<ListItem*> items() const;

    QVariant tag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }

    // The item of a QTreeWidget API (currentItem(), itemClicked...), or nullptr.
    static ListItem* asListItem(QTreeWidgetItem* item);

signals:
    // The user ticked or unticked a row's check box (isChecked() already tells the new state).
    void itemCheck(ctl::ListItem* item);

private:
    friend class ListItem;
    void remember(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onItemChanged(QTreeWidgetItem* item, int column);

    QHash<QString, ListItem*> m_keys;
    QVariant m_tag;
    bool m_checkboxes = false;
    bool m_settingCheck = false;
    // addItems keys its rows itself before they join the list.
    bool m_keyedAhead = false;
};

// ---------------------------------------------------------------- tree
// Keys stay unique however nodes leave the tree, as for the list view.
class TreeNode : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 2;
    QString key() const;
    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString& text) { QTreeWidgetItem::setText(0, text); }
    int image() const;
    // Images 6 (unticked) and 7 (ticked) give the node a tick box.
    void setImage(int image);
    QVariant tag() const;
    void setTag(const QVariant& tag);
    bool isBold() const;
    void setBold(bool bold);
    // A picture shown beside the tick box (a student's "user" picture), or over the corner of
    // the picture of a node without one (a document whose file is missing); 0 for none.
    int secondImage() const;
    void setSecondImage(int image);
    // The node's picture and its picture while selected, by name; empty for none.
    QString picture() const;
    QString selectedPicture() const;
    TreeNode* parentNode() const { return static_cast<TreeNode*>(QTreeWidgetItem::parent()); }
    // Every child, those kept back under a collapsed node made first (TreeView::setLazyChildren).
    QList<TreeNode*> children() const;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    ~TreeNode() override;

private:
    friend class TreeView;
    TreeNode() : QTreeWidgetItem(Type) {}
    // What every node has is held here rather than in the item's list of roles: a fill makes
    // thousands of nodes, and that list costs allocations and a search for each role.
    QString m_key, m_text, m_picture, m_selectedPicture;
    QIcon m_icon;
    QVariant m_check; // Qt::CheckState; none without a tick box
    qint64 m_addOrder = 0;
    int m_image = 0;
    int m_secondImage = 0;
};

// A node to add with TreeView::addNodes.
struct NodeSpec {
    QString parentKey; // empty: a root node
    QString key;
    QString text;
    int image = 0;
    int secondImage = 0;
    // Pictures by name: picture gives the image number when image is 0.
    QString picture;
    QString selectedPicture;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    // Adds a node under parentKey (empty: a root node). A key already used raises 35602,
    // a missing parent 35601.
    TreeNode* addNode(const QString& parentKey, const QString& key, const QString& text, int image = 0);
    // The same with pictures by name: picture, and selectedPicture while the node is selected.
    TreeNode* addNode(const QString& parentKey, const QString& key, const QString& text, const QString& picture,
                      const QString& selectedPicture);
    // Adds the nodes in their order in one insertion, however many: for big fills. A parent
    // is a node already in the tree or an earlier one of the list. A missing parent raises
    // 35601, a key already used 35602, and then none is added; with PassOver such a node
    // (and so every node under it) is left out and the rest added.
    enum class BadNodes { Raise, PassOver };
    void addNodes(const QList<NodeSpec>& specs, BadNodes bad = BadNodes::Raise);
    // The same, taking the nodes kept back (setLazyChildren) rather than copying them.
    void addNodes(QList<NodeSpec>&& specs, BadNodes bad = BadNodes::Raise);
    // A node found by key comes with its children made (TreeView::setLazyChildren).
    TreeNode* node(const QString& key) const;     // missing: 35601
    TreeNode* findNode(const QString& key) const; // nullptr when absent
    // Whether a node has that key, made yet or not.
    bool hasKey(const QString& key) const;
    void removeNode(const QString& key); // with its children
    void clearNodes();
    int nodeCount() const { return m_nodeCount; } // keyed or not
    QList<TreeNode*> nodes() const;               // every node, depth first
    QList<TreeNode*> expandedNodes() const;       // every expanded node, depth first
    // Every node in the order it was added (positions count from 1 in this order).
    QList<TreeNode*> nodesInAddOrder() const;
    // The node at that position in the order of adding, from 1; a missing position raises 35601.
    TreeNode* nodeAt(int position) const;
    QVariant tag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }
    TreeNode* selectedNode() const;
    void setSelectedNode(TreeNode* node);

    // The picture shown for an image number (none for 0 and for the tick boxes 6 and 7);
    // a screen may put its own pictures in place of the built-in ones.
    QIcon imageIcon(int image) const;
    void setImageIcon(int image, const QIcon& icon);
    // The picture of a name (built-in for the names of pictureNames() and the course card);
    // a screen may put its own in place.
    QIcon pictureIcon(const QString& name) const;
    void setPictureIcon(const QString& name, const QIcon& icon);

    // Lazy children: a node added under a collapsed node is kept as its NodeSpec, its key
    // taken, and made only when its parent is expanded or selected, or an API asks for it
    // (node, findNode, children, nodes, nodesInAddOrder, nodeAt, removeNode, makeAllNodes);
    // its parent meanwhile shows it has children. Big trees open without making the nodes
    // nobody looks at. A screen that walks the tree's items itself (topLevelItem, child(i),
    // QTreeWidgetItemIterator) calls makeAllNodes first. Set before nodes are added.
    bool lazyChildren() const { return m_lazyChildren; }
    void setLazyChildren(bool on) { m_lazyChildren = on; }
    void makeAllNodes();

    // A fill: the tree is not redrawn until the last endFill (fills may nest).
    void beginFill();
    void endFill();

    // Whether the tree has a picture list: fills give their nodes picture numbers only then.
    bool hasPictures() const { return m_hasPictures; }
    void setHasPictures(bool on) { m_hasPictures = on; }
    // Images 6 and 7 show as tick boxes (the default) or, when off, as their pictures.
    // Set before nodes are added.
    bool tickBoxes() const { return m_tickBoxes; }
    void setTickBoxes(bool on) { m_tickBoxes = on; }
    // The screen works the ticks itself from mouseUp and keyDown: a click or the space bar
    // then never flips a tick box on its own.
    void setScreenTicks(bool on) { m_screenTicks = on; }

    // The node of a QTreeWidget API (currentItem(), itemClicked...), or nullptr.
    static TreeNode* asNode(QTreeWidgetItem* item);

    // ---- renaming a node in place
    // Decides an in-place edit as it ends (Enter or leaving the box; Esc ends it unasked):
    // false keeps the old label; the handler may shorten the text, which the node then shows.
    using LabelEditHandler = std::function<bool(TreeNode* node, QString& text)>;
    void setLabelEditHandler(LabelEditHandler handler) { m_labelEdit = std::move(handler); }
    // Opens the node's label for typing; false without a handler or a node. The tree never
    // starts an edit on its own: the screen decides when (a menu tool, F2).
    bool startLabelEdit(TreeNode* node);
    // The box of the edit under way, or nullptr.
    QLineEdit* labelEditor() const;

signals:
    // A tick box was flipped by the user (the node's image is already changed).
    void nodeTicked(ctl::TreeNode* node);
    // A mouse button released over the tree, after the tree's own handling.
    void mouseUp(Qt::MouseButton button);
    // A key pressed in the tree, before the tree's own handling.
    void keyDown(int key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TreeNode;
    // A node kept back, with its place in the order of adding.
    struct PendingNode {
        NodeSpec spec;
        qint64 addOrder;
    };
    void addNodes(const QList<NodeSpec>& specs, BadNodes bad, bool take);
    // Makes the children kept back under parent, in their order.
    void makeChildren(TreeNode* parent);
    // Forgets what was kept back under the key, and below it.
    void dropPending(const QString& parentKey);
    friend class LabelEditDelegate;
    // The end of an in-place edit: the handler's answer decides the label.
    void commitLabelEdit(const QModelIndex& index, const QString& typed);
    TreeNode* makeNode(const NodeSpec& spec, qint64 addOrder = 0);
    // The icon of a node: its pictures by name, else its image number; the second picture
    // for a tick box. Cached: a fill of thousands of nodes looks each up once.
    const QIcon& nodeIcon(const NodeSpec& spec, int image);
    const QIcon& unmarkedIcon(const NodeSpec& spec, int image, bool tickBox);
    // The icon with the picture of secondImage over its corner (itself for 0 or no picture).
    const QIcon& markedIcon(const QIcon& icon, int secondImage);
    const QIcon& pictureNodeIcon(const NodeSpec& spec);
    int cachedPictureNumber(const QString& name);
    void remember(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onItemChanged(QTreeWidgetItem* item, int column);

    QHash<QString, TreeNode*> m_keys;
    QHash<int, QIcon> m_icons;
    QHash<int, QIcon> m_imageIconCache;
    QHash<QPair<qint64, int>, QIcon> m_markedCache;
    // addNodes keys its nodes itself before they join the tree.
    bool m_keyedAhead = false;
    QHash<QString, QIcon> m_pictures;
    QHash<QString, QIcon> m_iconCache;
    QString m_lastIconPicture, m_lastIconSelected;
    QIcon m_lastIcon;
    bool m_hasLastIcon = false;
    QString m_lastPictureName;
    int m_lastPictureNumber = 0;
    int m_filling = 0;
    QVariant m_tag;
    qint64 m_addSerial = 0;
    int m_nodeCount = 0;
    bool m_settingImage = false;
    bool m_hasPictures = true;
    bool m_tickBoxes = true;
    bool m_screenTicks = false;
    LabelEditHandler m_labelEdit;
    bool m_committingLabel = false;
    bool m_lazyChildren = false;
    // The nodes kept back, by their parent's key; and the parent's key of each keyed one.
    QHash<QString, QList<PendingNode>> m_pending;
    QHash<QString, QString> m_pendingParents;
};

// A fill of a tree, ended however the scope is left.
class TreeFill {
public:
    explicit TreeFill(TreeView& tree) : m_tree(tree) { m_tree.beginFill(); }
    ~TreeFill() { m_tree.endFill(); }
    TreeFill(const TreeFill&) = delete;
    TreeFill& operator=(const TreeFill&) = delete;

private:
    TreeView& m_tree;
};

// ---------------------------------------------------------------- combo box
// A combo box whose entries carry a 32-bit item data. Choosing an entry from code runs
// the same handling as the user's choice (currentIndexChanged).
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    void addEntry(const QString& text, qint32 itemData);
    qint32 entryData(int index) const;
    // The index of the first entry with that item data, or -1.
    int findEntryData(qint32 itemData) const;
    // -1 for none.
    int listIndex() const { return currentIndex(); }
    void setListIndex(int index) { setCurrentIndex(index); }
    // The chosen entry's item data, or 0 when none is chosen.
    qint32 currentData32() const;
};

} // namespace ctl
