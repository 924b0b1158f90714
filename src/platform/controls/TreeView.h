#pragma once
// The tree control: nodes found by key text, image numbers (6 and 7 give a tick box),
// pictures by name, tags, and the errors for a missing node and a key already used. A view
// over a model of its own whose nodes are light objects: a fill of thousands makes one
// allocation per node and the view asks only for the rows it paints.
#include "platform/controls/Controls.h"
#include "platform/shell/Processor.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QTreeView>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace ctl {

class TreeView;
class TreeModel;
struct NodeTexts;

// Keys stay unique however nodes leave the tree. The names of QTreeWidgetItem's calls the
// screens use (child, childCount, setExpanded, checkState...) mean what they meant there.
class TreeNode final {
public:
    enum ChildIndicatorPolicy { ShowIndicator, DontShowIndicator, DontShowIndicatorWhenChildless };

    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    // Leaves its tree with everything below it.
    ~TreeNode();
    // Nodes come and go by the thousand: their memory is carved from blocks and reused.
    static void* operator new(std::size_t size);
    static void operator delete(void* node) noexcept;

    QString key() const;
    // Its place in the order of adding: a later node has a greater number.
    qint64 addOrder() const { return m_addOrder; }
    // The key without a copy, valid while the node lives.
    QStringView keyView() const { return {m_keyData, m_keyLen}; }
    QString text() const;
    QString text(int) const { return text(); }
    void setText(const QString& text);
    void setText(int, const QString& text) { setText(text); }
    int image() const { return m_image; }
    // Images 6 (unticked) and 7 (ticked) give the node a tick box.
    void setImage(int image);
    QVariant tag() const;
    void setTag(const QVariant& tag);
    bool isBold() const { return m_bold; }
    void setBold(bool bold);
    // A picture shown beside the tick box (a student's "user" picture), or over the corner of
    // the picture of a node without one (a document whose file is missing); 0 for none.
    int secondImage() const { return m_secondImage; }
    void setSecondImage(int image);
    // The node's picture and its picture while selected, by name; empty for none.
    QString picture() const;
    QString selectedPicture() const;
    QIcon icon(int = 0) const;
    TreeNode* parentNode() const;
    TreeNode* parent() const { return parentNode(); }
    // Every child, those kept back under a collapsed node made first (TreeView::setLazyChildren).
    QList<TreeNode*> children() const;

    // The children made so far.
    int childCount() const { return int(m_children.size()); }
    // Whether it has children, made or not.
    bool hasChildren() const { return !m_children.isEmpty() || hasKept(); }
    TreeNode* child(int index) const { return m_children.value(index); }
    int indexOfChild(const TreeNode* child) const;
    // Takes a child out of the tree, with what is below it (its keys freed), for addChild.
    TreeNode* takeChild(int index);
    void removeChild(TreeNode* child);
    // Puts a node taken out of a tree under this one, as its last child.
    void addChild(TreeNode* child);
    ChildIndicatorPolicy childIndicatorPolicy() const;

    // The tree the node is in; nullptr once taken out.
    TreeView* treeWidget() const { return m_parent ? m_view : nullptr; }
    bool isExpanded() const;
    void setExpanded(bool expand);
    bool isSelected() const;
    void setSelected(bool select);
    bool isHidden() const;
    void setHidden(bool hide);
    Qt::ItemFlags flags() const { return m_flags; }
    void setFlags(Qt::ItemFlags flags);
    // The tick box's state; Unchecked without one.
    Qt::CheckState checkState(int = 0) const { return Qt::CheckState(m_check); }
    // Of column 0: the text, picture, tick box, font, the ItemRole values, and any role set.
    QVariant data(int column, int role) const;
    void setData(int column, int role, const QVariant& value);

private:
    friend class TreeView;
    friend class TreeModel;
    explicit TreeNode(TreeView* view) : m_view(view) {}
    // Out of the tree with what is below it, as it is.
    void takeOut(TreeNode* child);
    // Changes without a word to anyone, as for a node kept back or being made.
    void changed();
    bool hasTickBox() const { return m_check >= 0; }
    bool isMade() const;
    QStringView textView() const;

    // What few nodes have, apart so that the thousands of a fill stay two cache lines each:
    // children kept back, a text set after the fill, the tag and roles set by a screen. Made
    // and freed by the node, which tells whether it has one from its first cache line.
    struct Side {
        // Children not yet made: kept out of the model until this node is opened or asked for.
        QList<TreeNode*> kept;
        // Children after those, not even made as nodes: entries of the batch the tree holds.
        struct Unmade {
            qint32 entry;
            qint32 serial; // its place in the order of adding, from the batch's first
        };
        // Read and changed through unmade(): those put among them lately (insertChildren)
        // wait apart until the list is next read, so that a click putting hundreds under each
        // of many parents moves none of the tens of thousands already there.
        QList<Unmade>& unmade()
        {
            if (!placed.isEmpty())
                settle();
            return settled;
        }
        bool hasUnmade() const { return !settled.isEmpty(); }
        // at: its index among them once all are in, ascending; each takes the order of adding
        // of the sibling before it.
        struct Placed {
            qsizetype at;
            qint32 entry;
        };
        void settle();
        QList<Unmade> settled;
        QList<Placed> placed;
        QString ownText;
        bool hasOwnText = false;
        // The tag, and roles beyond the node's own (rare: a reader's description).
        QHash<int, QVariant> roles;
    };
    Side& side();
    bool hasKept() const { return m_hasSide && (!m_side->kept.isEmpty() || m_side->hasUnmade()); }
    bool hasOwnText() const { return m_hasSide && m_side->hasOwnText; }
    QList<TreeNode*> kept() const { return m_hasSide ? m_side->kept : QList<TreeNode*>(); }

    // The first cache line holds what the view reads of every row as it lays them out, a
    // node's place in the tree, and all that freeing a node reads; the second what a node
    // shows.
    TreeView* m_view;
    // The node above it (the tree's hidden root for a top-level node); nullptr once taken out.
    TreeNode* m_parent = nullptr;
    QList<TreeNode*> m_children;
    // The key and, right after it, the text as added: slices of a block of texts shared by
    // the nodes of a fill, so that making and clearing thousands of nodes allocates and frees
    // no text for each. A text set later is the node's own.
    NodeTexts* m_texts = nullptr;
    Qt::ItemFlags m_flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    int m_row = 0;
    bool m_keptBack = false;
    bool m_bold = false;
    bool m_hasSide = false;
    Side* m_side = nullptr;
    const char16_t* m_keyData = nullptr;
    int m_keyLen = 0;
    int m_textLen = 0;
    // The pair of pictures by name, in the tree's list of them; 0 for none.
    int m_pictures = 0;
    int m_image = 0;
    // The picture shown, in the tree's list of them; 0 for none.
    int m_icon = 0;
    int m_secondImage = 0;
    qint64 m_addOrder = 0;
    int m_check = -1; // Qt::CheckState; -1 without a tick box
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

// Nodes to add with TreeView::addBatch, their texts copied into one buffer as a fill reads
// them: a fill of thousands makes no text of its own for each node.
class NodeBatch {
public:
    // A batch starts in the storage the last one left, and leaves its own for the next: a
    // fill of thousands of nodes then writes into memory already there.
    NodeBatch();
    ~NodeBatch();
    // The batch moved from is left empty, to be filled again from its start.
    NodeBatch(NodeBatch&& other) noexcept;
    NodeBatch& operator=(NodeBatch&& other) noexcept;
    // Empty again, keeping its storage.
    void clear();
    void reserve(qsizetype nodes, qsizetype chars);
    // A node under parentKey (empty: a root node) with an image number.
    void add(QStringView parentKey, QStringView key, QStringView text, int image = 0, int secondImage = 0);
    // A node with pictures by name (as NodeSpec's).
    void add(QStringView parentKey, QStringView key, QStringView text, const QString& picture,
             const QString& selectedPicture, int secondImage = 0);
    // A text given to many nodes (a parent's key, a name under every event), or the keys of
    // many written in one go, stored once by the caller: nodes added with it compare and look
    // up nothing. A slice of it is a Text too. Valid until clear().
    struct Text {
        qint32 at = 0;
        qint32 size = 0;
        Text sliced(qint32 from, qint32 n) const { return {at + from, n}; }
    };
    Text storeText(QStringView text) { return {store(text), qint32(text.size())}; }
    // A node with an image number (as add) whose texts were stored so. Inline: a fill adds
    // a hundred thousand in a loop.
    void addStored(Text parentKey, Text key, Text text, int image = 0, int secondImage = 0)
    {
        appendStored(parentKey, key, text, image, secondImage, -1);
    }
    // The same with pictures by name (as add's).
    void addStored(Text parentKey, Text key, Text text, const QString& picture, const QString& selectedPicture,
                   int secondImage = 0)
    {
        appendStored(parentKey, key, text, 0, secondImage, picturesOf(picture, selectedPicture));
    }
    qsizetype size() const { return m_entries.size() + m_late.size(); }
    bool isEmpty() const { return size() == 0; }

private:
    friend class TreeView;
    // A copy sharing the texts and entries until either batch changes them.
    NodeBatch(const NodeBatch& other);
    // Where each of a node's three texts lies in m_chars and how long it is (small, so that a
    // fill of thousands writes little). A parent key or a text given again, as a fill gives
    // the same event's group or student's name for node after node, is stored once.
    struct Entry {
        qint32 parentKeyAt, keyAt, textAt;
        qint32 parentKeySize, keySize, textSize;
        int image;
        int secondImage;
        int pictures; // into m_pictures; -1 for none
    };
    // A text stored lately, found again by where the caller's copy lies and then compared.
    struct Stored {
        const QChar* from = nullptr;
        qint32 at = 0;
        qint32 size = 0;
    };
    void append(QStringView parentKey, QStringView key, QStringView text, int image, int secondImage, int pictures);
    // The entry of a node whose texts are stored now.
    Entry stored(QStringView parentKey, QStringView key, QStringView text, int image, int secondImage, int pictures);
    // Nodes put in after the batch is held (TreeView::insertChildren) lie apart, with texts of
    // their own: a held batch of hundreds of thousands is then neither moved nor copied for a
    // few more. Their texts' places count from kLateAt.
    static constexpr qint32 kLateAt = qint32(1) << 30;
    // Room for so many late nodes and texts, so that those added next do not move.
    void reserveLate(qsizetype nodes, qsizetype chars);
    // The late nodes after the others, one batch again, as a batch added to needs.
    void foldLate();
    const QChar* lateChars() const { return m_lateChars.constData(); }
    qsizetype charCount() const { return m_chars.size() + m_lateChars.size(); }
    const Entry& entry(qsizetype i) const
    {
        return i < m_entries.size() ? m_entries.at(i) : m_late.at(i - m_entries.size());
    }
    Entry& entryRef(qsizetype i) { return i < m_entries.size() ? m_entries[i] : m_late[i - m_entries.size()]; }
    // Every entry of other after those here, as they are.
    void appendBatch(const NodeBatch& other);
    // Empty, over other's texts (shared): other's entries can then be appended as they are.
    // Texts stored later follow them.
    void shareTexts(const NodeBatch& other);
    // Where the text lies: where it was stored last from the same place when the same.
    qint32 storeOnce(QStringView text, Stored& last);
    bool holds(const Stored& stored, QStringView text) const;
    // The place of a pair of pictures by name in m_pictures, added when new.
    int picturesOf(const QString& picture, const QString& selectedPicture);
    void appendStored(Text parentKey, Text key, Text text, int image, int secondImage, int pictures)
    {
        if (!m_late.isEmpty())
            foldLate();
        if (key.size == 0)
            ++m_unkeyed;
        m_entries.append(
            {parentKey.at, key.at, text.at, parentKey.size, key.size, text.size, image, secondImage, pictures});
    }
    qint32 storeParentKey(QStringView key);
    qint32 store(QStringView text);
    struct Spare;
    static Spare& spare();
    QStringView chars(qint32 at, qint32 size) const
    {
        return at >= kLateAt ? QStringView(m_lateChars).sliced(at - kLateAt, size)
                             : QStringView(m_chars).sliced(at, size);
    }
    QStringView parentKey(const Entry& e) const { return chars(e.parentKeyAt, e.parentKeySize); }
    QStringView key(const Entry& e) const { return chars(e.keyAt, e.keySize); }
    QStringView text(const Entry& e) const { return chars(e.textAt, e.textSize); }
    QString m_chars;
    QList<Entry> m_entries;
    QString m_lateChars;
    QList<Entry> m_late;
    bool m_storingLate = false;
    // Entries without a key, ever stored.
    qsizetype m_unkeyed = 0;
    QList<std::pair<QString, QString>> m_pictures;
    qsizetype m_lastPictures = 0;
    // Parent keys by where the caller's copy lies, the latest in a small table first; the
    // text last given.
    QHash<const QChar*, Stored> m_parentKeys;
    std::array<Stored, 64> m_recentParentKeys{};
    Stored m_lastText;
};

class TreeView : public QTreeView {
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
    void addBatch(const NodeBatch& batch, BadNodes bad = BadNodes::Raise);
    // The same; a lazy tree passing over bad nodes keeps the batch and makes the nodes under
    // a collapsed node only when they are needed, as for nodes kept back (a later batch joins
    // the one held). Of two nodes with one key, the one passed over may then be the first.
    void addBatch(NodeBatch&& batch, BadNodes bad = BadNodes::Raise);
    // Told, as a batch is about to be added, the key of the node then first at the top level
    // (the one there, else the batch's first without a parent): a screen that selects that
    // node after a fill may ask the server about it while the nodes are made.
    void setFirstNodeComing(std::function<void(QStringView key)> told) { m_firstNodeComing = std::move(told); }
    // A node found by key comes with its children made (TreeView::setLazyChildren).
    TreeNode* node(const QString& key) const;     // missing: 35601
    TreeNode* findNode(const QString& key) const; // nullptr when absent
    // The same with its children left as they are: the node itself made when it was not (with
    // the nodes beside and above it), so that it can be shown and selected.
    TreeNode* findNodeAlone(const QString& key) const;
    // The node of a key when it is made, kept back or not; nullptr otherwise. Nothing is made.
    TreeNode* madeNode(const QString& key) const;
    // Whether a node has that key, made yet or not; nothing is made for the question.
    bool hasKey(const QString& key) const;
    // With its children; one left unmade goes unmade.
    void removeNode(const QString& key);
    // Every node for which which(key, parentKey) holds goes, with everything below it; nodes
    // left unmade are asked and go unmade (a top-level node's parentKey is empty).
    void removeNodes(const std::function<bool(QStringView key, QStringView parentKey)>& which);
    void clearNodes();
    void clear() { clearNodes(); }
    // Keyed or not, those left unmade counted; nothing is made for it.
    int nodeCount() const;
    // The nodes made so far, kept back ones too.
    int madeNodeCount() const { return m_nodeCount - int(m_unmadeCount); }
    QList<TreeNode*> nodes() const;         // every node, depth first
    QList<TreeNode*> expandedNodes() const; // every expanded node, depth first
    // Every node in the order it was added (positions count from 1 in this order).
    QList<TreeNode*> nodesInAddOrder() const;
    // The nodes made so far, kept back ones too, in the order they were added; none is made.
    QList<TreeNode*> madeNodesInAddOrder() const;
    // The greatest addOrder() given so far: a node added later has a greater one.
    qint64 lastAddOrder() const { return m_addSerial; }
    // What the node of each key shows, made or not, with nothing made for it; nullopt for a
    // key no node has. Where keys name their parent, the unmade children of a parent are read
    // once for all the keys under it. The texts are views, valid while the tree is unchanged.
    struct Shown {
        int image = 0;
        QStringView text;
        qint64 addOrder = 0;
    };
    QList<std::optional<Shown>> shownOf(const QList<QString>& keys) const;
    // Gives the node of a key the image, made or not (nothing is made); false when no node
    // has the key.
    bool setNodeImage(const QString& key, int image);
    // Gives each child of parent whose image is `from` the image `to`, those left unmade too
    // (nothing is made); the number changed. Every child of parent then counts among the
    // edits, noted once for all of them.
    int changeChildImages(TreeNode* parent, int from, int to);
    // The node at that position in the order of adding, from 1; a missing position raises 35601.
    TreeNode* nodeAt(int position) const;
    // A node put among a parent's children by insertChildren: its index among them once all
    // are in (ascending from one to the next), and the key of the sibling then before it
    // (empty at index 0). Views: thousands are put in at a click, their texts held by the caller.
    struct ChildInsert {
        qsizetype at = 0;
        QStringView after;
        QStringView key, text;
        int image = 0;
        int secondImage = 0;
    };
    // Puts nodes among the children of a made node at their places, as a fill would have made
    // them: none counts among the edits (rows stored since the fill, shown where the fill
    // shows them), each takes the order of adding of the sibling before it, and under a
    // collapsed parent they stay unmade. False, with nothing changed, when the parent is not
    // made, its children are partly made, a sibling is not where `after` says, or a made node
    // has the key. In a tree whose keys name their parent the caller vouches that the keys are
    // new to the parent's unmade children (childKeys tells) and to each other: they are not
    // looked for there. With afterChecked the caller vouches for every `after` (it found them
    // so under a parent listing the same children in the same order): the siblings are not
    // read for them, only the places' bounds checked.
    bool insertChildren(const QString& parentKey, const QList<ChildInsert>& nodes, bool afterChecked = false);
    // insertChildren here, then in `other` (a tree showing this one) where it has the parent
    // made. Where the parent's unmade children there are still this tree's list (copyAllTo
    // shares it), `other` takes the list made here instead of placing each node again. False
    // when either refuses, this one first (then neither changed).
    bool insertChildrenWith(TreeView& other, const QString& parentKey, const QList<ChildInsert>& nodes,
                            bool afterChecked = false);
    // Room for so many nodes, and characters of their keys, texts and parents' keys, to be
    // put in by insertChildren under parents whose children are unmade: a run under many
    // parents then moves none of those written before it.
    void reserveInserts(qsizetype nodes, qsizetype chars);
    // The keys of a made node's children from index `from` on, those unmade too; nothing is made.
    QStringList childKeys(const QString& parentKey, qsizetype from = 0) const;
    QVariant tag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }
    // The edits since markUnedited(): the keys of the nodes added, removed, or given another
    // text or image, so that a screen writes back only what changed. Until the first mark,
    // and after a clear or a fill by list, edits are not known node by node and the whole
    // tree counts as edited.
    void markUnedited();
    // The nodes added since the mark are those whose addOrder() is greater than this.
    qint64 editMark() const { return m_editMark; }
    bool editsKnown() const { return m_editsKnown; }
    bool isEdited() const { return !m_editsKnown || !m_editedKeys.isEmpty() || !m_editedParents.isEmpty(); }
    // Whether a node deleted counts among the edits alone, what was below it taken to have
    // gone with it (a tree whose screen writes a record's rows with the record), rather than
    // each key below it too, however many are left unmade.
    void setRemovalEditsNodeAlone(bool on) { m_removalEditsNodeAlone = on; }
    // The keys noted one by one; the children of a parent changed whole are in edits() alone.
    const QSet<QString>& editedKeys() const { return m_editedKeys; }
    // Each edit since markUnedited() once, with what its node shows (nullopt: no node has the
    // key now), nothing made: the keys noted one by one and every child of a parent whose
    // children changeChildImages changed, read where they lie. Views valid while the tree is
    // unchanged; no set order. Meaningful while editsKnown().
    struct Edit {
        QStringView key;
        std::optional<Shown> shown;
    };
    QList<Edit> edits() const;
    TreeNode* selectedNode() const;
    void setSelectedNode(TreeNode* node);
    // Selects the nodes shown among these, keeping what is selected, in one change of the
    // selection: siblings next to each other are one range however many.
    void selectNodes(const QList<TreeNode*>& nodes);

    // The picture shown for an image number (none for 0 and for the tick boxes 6 and 7);
    // a screen may put its own pictures in place of the built-in ones.
    QIcon imageIcon(int image) const;
    void setImageIcon(int image, const QIcon& icon);
    // The picture of a name (built-in for the names of pictureNames() and the course card);
    // a screen may put its own in place.
    QIcon pictureIcon(const QString& name) const;
    void setPictureIcon(const QString& name, const QIcon& icon);

    // Lazy children: a node added under a collapsed node is kept out of the view, its key
    // taken, and made only when its parent is expanded or selected, or an API asks for it
    // (node, findNode, findNodeAlone, children, nodes, nodesInAddOrder, nodeAt, makeAllNodes);
    // its parent meanwhile shows it has children. A screen that walks the made nodes itself
    // (topLevelItem, child(i)) calls makeAllNodes first. Set before nodes are added.
    bool lazyChildren() const { return m_lazyChildren; }
    void setLazyChildren(bool on) { m_lazyChildren = on; }
    // Whether the node the user selects has its children made (the default): a screen that
    // never walks the children of the node selected leaves them unmade until it is opened.
    void setSelectionMakesChildren(bool on) { m_selectionMakesChildren = on; }
    void makeAllNodes();
    // Where a tree's keys name their parent's key (nullopt for a key that names none, an empty
    // text for a top-level node), a key not made is looked for among the unmade children of
    // its parent alone, not among all the tree holds unmade. The rule must hold for every key.
    using ParentKeyRule = std::function<std::optional<QString>(QStringView key)>;
    void setParentKeyRule(ParentKeyRule rule) { m_parentKeyRule = std::move(rule); }
    // Adds to the tree `to` a copy of each node of this one added after the order `after`, in
    // the order they were added, for which take(key, parentKey) holds, whose key `to` does not
    // hold and whose parent `to` holds or is given (a top-level node's parentKey is empty):
    // its key, text, image, second image and pictures as they are now, as the last child of
    // its parent. Nodes left unmade here are copied from the batch held, unmade: when `to` is
    // lazy too, they stay unmade there under its collapsed nodes. Where `to` has a parent key
    // rule, this tree's keys follow it too.
    void copyNodesTo(TreeView& to, const std::function<bool(QStringView key, QStringView parentKey)>& take,
                     qint64 after = 0) const;
    // The same taking every node with a key into an empty `to`, without a walk of the nodes
    // left unmade: they stay unmade there, in the same order of adding, over a copy of this
    // tree's held batch whose texts are shared until either tree stores more. Otherwise as
    // copyNodesTo.
    void copyAllTo(TreeView& to) const;
    // The nodes selected, in the order they were added, with no node made for it.
    QList<TreeNode*> selectedNodesInAddOrder() const;

    // A fill: the tree is not redrawn until the last endFill (fills may nest).
    void beginFill();
    void endFill();

    // Whether the tree has a picture list: fills give their nodes picture numbers only then.
    bool hasPictures() const { return m_hasPictures; }
    void setHasPictures(bool on)
    {
        m_hasPictures = on;
        ++m_rowsChanged;
    }
    // Images 6 and 7 show as tick boxes (the default) or, when off, as their pictures.
    // Set before nodes are added.
    bool tickBoxes() const { return m_tickBoxes; }
    void setTickBoxes(bool on)
    {
        m_tickBoxes = on;
        ++m_rowsChanged;
    }
    // The screen works the ticks itself from mouseUp and keyDown: a click or the space bar
    // then never flips a tick box on its own.
    void setScreenTicks(bool on)
    {
        m_screenTicks = on;
        ++m_rowsChanged;
    }

    // The node itself: call sites written for item pointers keep their form.
    static TreeNode* asNode(TreeNode* node) { return node; }

    // ---- the calls of QTreeWidget the screens use, over nodes
    int topLevelItemCount() const { return int(m_root->m_children.size()); }
    TreeNode* topLevelItem(int index) const { return m_root->m_children.value(index); }
    int indexOfTopLevelItem(const TreeNode* node) const { return m_root->indexOfChild(node); }
    TreeNode* takeTopLevelItem(int index) { return m_root->takeChild(index); }
    TreeNode* currentItem() const;
    void setCurrentItem(TreeNode* node);
    TreeNode* itemAt(const QPoint& point) const;
    TreeNode* itemAt(int x, int y) const { return itemAt(QPoint(x, y)); }
    QRect visualItemRect(const TreeNode* node) const;
    // Brings the node into view with its parents, as far as the view holds them; on a hidden
    // tree when it is shown, and again as its window takes its size, until the user scrolls.
    void scrollToItem(const TreeNode* node, ScrollHint hint = EnsureVisible);
    void expandItem(const TreeNode* node);
    void collapseItem(const TreeNode* node);
    QList<TreeNode*> selectedItems() const;
    QModelIndex indexFromItem(const TreeNode* node) const;
    TreeNode* itemFromIndex(const QModelIndex& index) const;
    void editItem(TreeNode* node);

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
    // As QTreeWidget's signals of those names.
    void itemClicked(ctl::TreeNode* node, int column);
    void itemDoubleClicked(ctl::TreeNode* node, int column);
    void itemActivated(ctl::TreeNode* node, int column);
    void itemExpanded(ctl::TreeNode* node);
    void itemCollapsed(ctl::TreeNode* node);
    void currentItemChanged(ctl::TreeNode* current, ctl::TreeNode* previous);
    void itemSelectionChanged();
    void itemChanged(ctl::TreeNode* node, int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class TreeNode;
    void scrollWithParents(const QModelIndex& index, ScrollHint hint);
    // The column is as wide as the rows in view need, at least the view: a long title scrolls
    // sideways instead of being cut.
    void scheduleFit();
    void fitColumn();
    // What the rows in view need, measured again only when something it depends on changed:
    // a show, its scrollbars coming and the fit queued by its fill measure the same rows.
    struct FitMeasure {
        quint64 rows = 0; // m_rowsChanged when measured
        int height = -1, scroll = 0, indent = 0;
        bool decorated = false;
        QSize icons;
        QFont font;
        const QStyle* style = nullptr;
        const QAbstractItemDelegate* delegate = nullptr;
        int width = 0;
        bool operator==(const FitMeasure& o) const
        {
            return rows == o.rows && height == o.height && scroll == o.scroll && indent == o.indent
                   && decorated == o.decorated && icons == o.icons && font == o.font && style == o.style
                   && delegate == o.delegate;
        }
    };
    int rowsWidth();
    friend class TreeModel;
    friend class LabelEditDelegate;
    // A node to add, whichever list it comes from: its texts live until it is added.
    struct NodeView {
        QStringView parentKey, key, text;
        int image;
        int secondImage;
        const QString* picture;
        const QString* selectedPicture;
    };
    static NodeView viewOf(const NodeSpec& spec);
    void addViews(const QList<NodeView>& specs, BadNodes bad);
    // The same for count nodes, the view of each given by viewAt(i), in order.
    // With leaveUnmade the views are of the held batch from its entry firstEntry on.
    template <class ViewAt>
    void addViewsFrom(qsizetype count, ViewAt viewAt, BadNodes bad, bool leaveUnmade = false, qsizetype firstEntry = 0);
    static NodeView viewOf(const NodeBatch& batch, qsizetype entry);
    TreeNode* addNode(const NodeSpec& spec);
    // Makes the children kept back under parent, in their order.
    void makeChildren(TreeNode* parent);
    // Makes the nodes of the held batch left unmade under parent as nodes kept back, after
    // those kept back before them.
    void makeUnmade(TreeNode* parent);
    // The same for the nodes below node, which leaves the tree.
    void makeUnmadeUnder(TreeNode* node);
    // The entries left unmade below node (which goes) leave the tree unmade.
    void dropUnmadeUnder(TreeNode* node);
    // Those under parent for which drop(entry) holds.
    template <class Drop>
    void dropUnmadeOf(TreeNode* parent, Drop drop);
    void dropUnmade();
    static Shown shownMade(const TreeNode* n);
    Shown shownHeld(qint32 entry, qint32 serial) const;
    // shownOf, with the parent of each node found when asked.
    QList<std::optional<Shown>> shownOf(const QList<QStringView>& keys, QList<const TreeNode*>* parents) const;
    static bool hasMadeChildren(const TreeNode* parent);
    // The entry of the held batch left unmade with a key: its parent (nullptr for none).
    struct HeldAt {
        TreeNode* parent = nullptr;
        qint32 entry = -1;
    };
    HeldAt heldEntry(QStringView key);
    // Every key left unmade in one table, a key taken passed over; kept up to date once made.
    void indexHeld();
    void unindexHeld();
    // The held batch with only the entries left unmade, in their order (insertChildren's
    // at their places).
    void compactHeld();
    // insertChildren's nodes as entries of the held batch, after the others; the first's place.
    qint32 appendHeld(TreeNode* parent, const QString& parentKey, const QList<ChildInsert>& nodes);
    // The same nodes as `from` took last by appendHeld, from its entry fromFirst: its entries and
    // their texts copied whole rather than written again node by node.
    qint32 appendHeldAs(TreeNode* parent, const QString& parentKey, const NodeBatch& from, qint32 fromFirst,
                        qsizetype count);
    // Held entries from `first` on put in the table of held keys, when it is kept.
    void indexAppended(TreeNode* parent, qint32 first, const QChar* charsBefore, const QChar* lateCharsBefore);
    int entryImage(const NodeBatch::Entry& entry);
    // The node takes its key in the table; one whose key is taken (with heldToo, by one left
    // unmade too) is freed, and false.
    bool takeKey(TreeNode* node, bool heldToo = false);
    // The node of a key, its nodes left unmade made first when it is among them.
    struct NodeKey;
    TreeNode* keyedNode(const NodeKey& key);
    // What a node shows, worked out once for each picture and image a fill uses.
    struct NodeLook {
        int image;
        int pictures;
        bool tickBox;
        int icon; // into m_nodeIcons
    };
    NodeLook lookOf(const NodeView& spec);
    TreeNode* makeNode(const NodeView& spec, const NodeLook& look, qint64 addOrder = 0);
    TreeNode* makeNode(const NodeView& spec) { return makeNode(spec, lookOf(spec)); }
    // Copies the key and text into the block being filled, which the node then holds.
    void storeTexts(TreeNode* node, QStringView key, QStringView text);
    // Gives back the space of the last node's texts, while no other node took any after it.
    void unstoreTexts(TreeNode* node);
    // Keys of the node and everything below it freed, the count lowered: it leaves the tree.
    void forget(TreeNode* node);
    // The reverse, for a node put back.
    void remember(TreeNode* node);
    // A node whose key counts among the edits (when edits are known).
    void noteEdit(const TreeNode* node);
    void noteEditKey(QStringView key);
    // The end of an in-place edit: the handler's answer decides the label.
    void commitLabelEdit(const QModelIndex& index, const QString& typed);
    // The user flipped a tick box.
    void userTicked(TreeNode* node, bool ticked);
    // The icon of a node: its pictures by name, else its image number; the second picture
    // for a tick box. Cached: a fill of thousands of nodes looks each up once.
    const QIcon& nodeIcon(const NodeView& spec, int image);
    const QIcon& unmarkedIcon(const NodeView& spec, int image, bool tickBox);
    // The icon with the picture of secondImage over its corner (itself for 0 or no picture).
    const QIcon& markedIcon(const QIcon& icon, int secondImage);
    const QIcon& pictureNodeIcon(const NodeView& spec);
    // The icon's place in m_nodeIcons, added when new; 0 for none.
    int nodeIconIndex(const QIcon& icon);
    int cachedPictureNumber(const QString& name);
    // The pair's place in m_picturePairs, added when new.
    int pictureIndex(const QString& picture, const QString& selectedPicture);
    void clearIconCaches();

    TreeModel* m_model;
    // The block the next nodes' texts go into; the tree holds it too.
    NodeTexts* m_textBlock = nullptr;
    // The hidden node above the top-level ones.
    TreeNode* m_root;
    // A key's text with its hash worked out once: the table compares hashes before texts, and
    // grows without reading any text again.
    struct NodeKey {
        QStringView text;
        size_t hash;
        explicit NodeKey(QStringView key) : text(key), hash(shell::hashText(key)) {}
        friend bool operator==(const NodeKey& a, const NodeKey& b) { return a.hash == b.hash && a.text == b.text; }
        // Worked out with the seed every table starts with.
        friend size_t qHash(const NodeKey& key, size_t) { return key.hash; }
    };
    // By the node's own key text, which never changes: nothing to copy or free per key.
    QHash<NodeKey, TreeNode*> m_keys;
    QHash<int, QIcon> m_icons;
    // The pictures the nodes show, each once, by their place (the first is none): a node
    // holds a number, so that making and freeing thousands touches no icon.
    QList<QIcon> m_nodeIcons{QIcon()};
    QHash<qint64, int> m_nodeIconIndex;
    QHash<int, QIcon> m_imageIconCache;
    QHash<QPair<qint64, int>, QIcon> m_markedCache;
    QHash<QString, QIcon> m_pictures;
    // The pairs of pictures by name the nodes show, each once; the first is none.
    QList<std::pair<QString, QString>> m_picturePairs{{QString(), QString()}};
    qsizetype m_lastPicturePair = 0;
    QHash<QString, QIcon> m_iconCache;
    QString m_lastIconPicture, m_lastIconSelected;
    QIcon m_lastIcon;
    bool m_hasLastIcon = false;
    QString m_lastPictureName;
    int m_lastPictureNumber = 0;
    int m_filling = 0;
    QVariant m_tag;
    bool m_editsKnown = false;
    bool m_removalEditsNodeAlone = false;
    // The node being deleted while only its own key counts among the edits.
    const TreeNode* m_removedAlone = nullptr;
    qint64 m_editMark = 0;
    QSet<QString> m_editedKeys;
    // Parents whose every child counts among the edits; their children's own notes wait.
    QSet<QString> m_editedParents;
    bool m_notingParent = false;
    qint64 m_addSerial = 0;
    int m_nodeCount = 0; // with those unmade
    // The batch whose nodes under collapsed nodes are not made yet; at most one at a time.
    std::unique_ptr<NodeBatch> m_unmadeBatch;
    qint64 m_unmadeFirstSerial = 0;
    qint32 m_unmadeLastSerial = 0;
    QList<TreeNode*> m_unmadeParents;
    qsizetype m_unmadeCount = 0;
    // Entries put among their siblings by insertChildren lie at the batch's end: a walk in the
    // batch's order compacts it first.
    bool m_heldOutOfOrder = false;
    // Every key left unmade, in one table from its first need on (indexHeld); the entries read
    // under their parent by the parent key rule meanwhile.
    QHash<NodeKey, HeldAt> m_heldKeys;
    bool m_heldIndexed = false;
    qsizetype m_heldRead = 0;
    ParentKeyRule m_parentKeyRule;
    bool m_settingImage = false;
    bool m_hasPictures = true;
    bool m_tickBoxes = true;
    bool m_screenTicks = false;
    LabelEditHandler m_labelEdit;
    std::function<void(QStringView key)> m_firstNodeComing;
    void tellFirstNodeComing(const NodeBatch& batch);
    bool m_committingLabel = false;
    bool m_lazyChildren = false;
    bool m_selectionMakesChildren = true;
    QPersistentModelIndex m_scrollOnShow;
    ScrollHint m_scrollOnShowHint = EnsureVisible;
    bool m_fitPending = false;
    // Counts every change of the rows or their shown state; what the last fit measured.
    quint64 m_rowsChanged = 0;
    FitMeasure m_lastFit;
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

} // namespace ctl
