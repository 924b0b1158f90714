#include "platform/controls/TreeView.h"

#include "platform/controls/TextDelegate.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVarLengthArray>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace ctl {

void installAccessibleTabs();
void fixMinimumSectionSize(QHeaderView* header);
void paintShownBarsOnce(QAbstractScrollArea* view);

namespace {

const QString kTreeView = QStringLiteral("TreeView");

[[noreturn]] void nodeNotFound()
{
    throw ControlError(ErrElementNotFound, kTreeView, QStringLiteral("Element not found"));
}

[[noreturn]] void nodeKeyNotUnique()
{
    throw ControlError(ErrKeyNotUnique, kTreeView, QStringLiteral("Key is not unique in collection"));
}

// A picture of the application's style, made once for that style: every new window's tree
// would otherwise draw the same pictures again.
QIcon styleIcon(QStyle::StandardPixmap which)
{
    QStyle* style = QApplication::style();
    if (!style)
        return {};
    static QPointer<QStyle> madeFor;
    static QHash<int, QIcon> made;
    if (madeFor != style) {
        made.clear();
        madeFor = style;
    }
    auto found = made.constFind(which);
    if (found == made.constEnd())
        found = made.insert(which, style->standardIcon(which));
    return found.value();
}

// Pictures for the image numbers the screens use most; screens may supply their own.
QIcon builtInIcon(int image)
{
    switch (image) {
    case 1:
    case 3: return styleIcon(QStyle::SP_DirClosedIcon);
    case 2:
    case 4: return styleIcon(QStyle::SP_DirOpenIcon);
    case 5: return styleIcon(QStyle::SP_FileIcon);
    default: return {}; // 0: no picture; 6 and 7: the tick box is the picture
    }
}

// The picture of a name: the folders, the course card, else the picture of its number.
QIcon builtInPicture(const QString& name)
{
    if (name == QLatin1String("closed") || name == QLatin1String("rootclosed"))
        return styleIcon(QStyle::SP_DirClosedIcon);
    if (name == QLatin1String("open") || name == QLatin1String("rootopen"))
        return styleIcon(QStyle::SP_DirOpenIcon);
    if (name == QLatin1String("card") || name == QLatin1String("cardselect"))
        return styleIcon(QStyle::SP_FileIcon);
    return builtInIcon(pictureNumber(name));
}

bool isTickImage(int image)
{
    return image == 6 || image == 7;
}

const QFont& boldFont()
{
    static const QFont font = [] {
        QFont f;
        f.setBold(true);
        return f;
    }();
    return font;
}

} // namespace

// ---------------------------------------------------------------- TreeModel

// The view's model: a node is its index's internal pointer, its row kept in the node.
class TreeModel : public QAbstractItemModel {
public:
    TreeModel(TreeView* view, TreeNode* root) : QAbstractItemModel(view), m_view(view), m_root(root) {}
    ~TreeModel() override { delete m_root; }

    static TreeNode* nodeOf(const QModelIndex& index) { return static_cast<TreeNode*>(index.internalPointer()); }
    TreeNode* parentOf(const QModelIndex& index) const { return index.isValid() ? nodeOf(index) : m_root; }
    // The index of a node shown in the view; invalid for the root and a node kept back or taken.
    QModelIndex indexOf(const TreeNode* node) const
    {
        if (!node || node == m_root || !node->isMade())
            return {};
        return createIndex(node->m_row, 0, const_cast<TreeNode*>(node));
    }
    bool inModel(const TreeNode* node) const { return node == m_root || (node && node->isMade()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (column != 0 || row < 0)
            return {};
        const TreeNode* p = parentOf(parent);
        if (row >= p->m_children.size())
            return {};
        return createIndex(row, 0, p->m_children.at(row));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return {};
        TreeNode* p = nodeOf(child)->m_parent;
        if (!p || p == m_root)
            return {};
        return createIndex(p->m_row, 0, p);
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.column() > 0 ? 0 : int(parentOf(parent)->m_children.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        if (parent.column() > 0)
            return false;
        const TreeNode* p = parentOf(parent);
        return !p->m_children.isEmpty() || p->hasKept();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() ? nodeOf(index)->data(0, role) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? nodeOf(index)->m_flags : Qt::ItemFlags();
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Only the tick box is the user's to change: a typed label goes to the tree's handler.
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        TreeNode* n = nodeOf(index);
        if (!n->hasTickBox() || m_view->m_screenTicks)
            return false;
        m_view->userTicked(n, value.toInt() == Qt::Checked);
        return true;
    }

    void beginInsert(TreeNode* parent, int first, int last) { beginInsertRows(indexOf(parent), first, last); }
    void endInsert() { endInsertRows(); }
    void beginRemove(TreeNode* parent, int row) { beginRemoveRows(indexOf(parent), row, row); }
    void endRemove() { endRemoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void changed(TreeNode* node)
    {
        const QModelIndex i = indexOf(node);
        emit dataChanged(i, i);
    }

private:
    TreeView* m_view;
    TreeNode* m_root;
};

// ---------------------------------------------------------------- texts of nodes

// A block of node texts: the nodes holding a slice of it count, and the last one to go frees it.
struct NodeTexts {
    int refs;
    qsizetype used;
    qsizetype size;
    char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
};

namespace {

constexpr qsizetype kTextBlockChars = 16 * 1024;

// Short texts (keys, names) are copied and compared char by char: memcpy and memcmp read a
// text just written two bytes at a time in wider loads, which wait for those writes to land.
// A fill of 150,000 keys spent four times as long in them.
constexpr qsizetype kWideCopyChars = 64;
void copyChars(QChar* to, const QChar* from, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        to[i] = from[i];
}

bool sameChars(const QChar* a, const QChar* b, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

NodeTexts* newTextBlock(qsizetype size)
{
    void* memory = ::operator new(sizeof(NodeTexts) + std::size_t(size) * sizeof(char16_t));
    return new (memory) NodeTexts{1, 0, size};
}

void releaseTexts(NodeTexts* block)
{
    if (block && --block->refs == 0)
        ::operator delete(block);
}

} // namespace

void TreeView::storeTexts(TreeNode* node, QStringView key, QStringView text)
{
    const qsizetype need = key.size() + text.size();
    if (need == 0)
        return;
    NodeTexts* block = m_textBlock;
    if (need > kTextBlockChars / 4) {
        block = newTextBlock(need); // a long text has a block of its own
        block->refs = 0;
    } else if (!block || block->size - block->used < need) {
        releaseTexts(m_textBlock);
        block = m_textBlock = newTextBlock(kTextBlockChars);
    }
    char16_t* at = block->chars() + block->used;
    copyChars(reinterpret_cast<QChar*>(at), key.data(), key.size());
    node->m_keyData = at;
    node->m_keyLen = int(key.size());
    at += key.size();
    copyChars(reinterpret_cast<QChar*>(at), text.data(), text.size());
    node->m_textLen = int(text.size());
    block->used += need;
    ++block->refs;
    node->m_texts = block;
}

void TreeView::unstoreTexts(TreeNode* node)
{
    NodeTexts* block = node->m_texts;
    const qsizetype length = node->m_keyLen + node->m_textLen;
    if (block && block == m_textBlock && node->m_keyData + length == block->chars() + block->used)
        block->used -= length;
}

// ---------------------------------------------------------------- TreeNode

namespace {

// Freed nodes wait here for the next fill, so making and clearing a tree of thousands costs
// no call to the heap for each node. The blocks stay for the program's life. The free nodes
// are listed in an array, not chained through themselves: a fill then learns where each node
// goes without first waiting for the memory of the node freed before it.
struct FreeNodes {
    void** at = nullptr;
    qsizetype count = 0;
    // Room for every node there is, so that freeing one never needs memory.
    qsizetype capacity = 0;
};
FreeNodes freeNodes;

} // namespace

// Two cache lines: a fill of thousands touches as little memory as it can, and laying out
// the rows only the first.
static_assert(sizeof(TreeNode) <= 128);

void* TreeNode::operator new(std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size); // the address checker sees every node's own memory
#else
    if (freeNodes.count == 0) {
        constexpr qsizetype perBlock = 256;
        constexpr std::size_t align = 64;
        const std::size_t step = (size + align - 1) / align * align;
        // Each node on cache lines of its own; the first taken first.
        char* block = static_cast<char*>(::operator new(step* perBlock, std::align_val_t(64)));
        auto** grown = static_cast<void**>(
            std::realloc(freeNodes.at, std::size_t(freeNodes.capacity + perBlock) * sizeof(void*)));
        if (!grown) {
            ::operator delete(block, std::align_val_t(64));
            throw std::bad_alloc();
        }
        freeNodes.at = grown;
        freeNodes.capacity += perBlock;
        for (qsizetype i = perBlock; i-- > 0;)
            freeNodes.at[freeNodes.count++] = block + std::size_t(i) * step;
    }
#if defined(__GNUC__)
    // The node a fill takes a few nodes on is asked for now, both its cache lines: written
    // whole, each node would otherwise wait for its memory, cold since it was freed (a tree of
    // eleven thousand nodes made in two thirds of the time).
    constexpr qsizetype ahead = 8;
    if (freeNodes.count > ahead) {
        const char* next = static_cast<const char*>(freeNodes.at[freeNodes.count - 1 - ahead]);
        __builtin_prefetch(next, 1);
        __builtin_prefetch(next + 64, 1);
    }
#endif
    return freeNodes.at[--freeNodes.count];
#endif
}

void TreeNode::operator delete(void* node) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(node);
#else
    freeNodes.at[freeNodes.count++] = node;
#endif
}

TreeNode::~TreeNode()
{
    // The node leaves its tree while still whole: the tree frees the keys below it, and those
    // left unmade below it go unmade.
    if (m_parent) {
        const QScopedValueRollback<const TreeNode*> alone(m_view->m_removedAlone,
                                                          m_view->m_removalEditsNodeAlone ? this : nullptr);
        m_view->dropUnmadeUnder(this);
        m_parent->takeOut(this);
    }
    for (TreeNode* c : std::as_const(m_children)) {
        c->m_parent = nullptr;
        delete c;
    }
    if (m_hasSide) {
        for (TreeNode* c : std::as_const(m_side->kept)) {
            c->m_parent = nullptr;
            delete c;
        }
        delete m_side;
    }
    releaseTexts(m_texts);
}

void TreeNode::Side::settle()
{
    QList<Unmade> merged;
    merged.reserve(settled.size() + placed.size());
    const qint32 firstSerial = settled.constFirst().serial;
    qsizetype from = 0;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const qsizetype older = placed.at(i).at - i; // the siblings there before that go before it
        merged.append(settled.cbegin() + from, settled.cbegin() + older);
        from = older;
        merged.append({placed.at(i).entry, older > 0 ? settled.at(older - 1).serial : firstSerial});
    }
    merged.append(settled.cbegin() + from, settled.cend());
    settled = std::move(merged);
    placed = {};
}

TreeNode::Side& TreeNode::side()
{
    if (!m_hasSide) {
        m_side = new Side;
        m_hasSide = true;
    }
    return *m_side;
}

QIcon TreeNode::icon(int) const
{
    return m_view->m_nodeIcons.at(m_icon);
}

QVariant TreeNode::tag() const
{
    return m_hasSide ? m_side->roles.value(TagRole) : QVariant();
}

void TreeNode::setTag(const QVariant& tag)
{
    side().roles.insert(TagRole, tag);
}

QString TreeNode::picture() const
{
    return m_view->m_picturePairs.at(m_pictures).first;
}

QString TreeNode::selectedPicture() const
{
    return m_view->m_picturePairs.at(m_pictures).second;
}

QString TreeNode::key() const
{
    return m_keyLen ? QString(reinterpret_cast<const QChar*>(m_keyData), m_keyLen) : QString();
}

QStringView TreeNode::textView() const
{
    return hasOwnText() ? QStringView(m_side->ownText) : QStringView(m_keyData + m_keyLen, m_textLen);
}

QString TreeNode::text() const
{
    if (hasOwnText())
        return m_side->ownText;
    return m_textLen ? QString(reinterpret_cast<const QChar*>(m_keyData + m_keyLen), m_textLen) : QString();
}

bool TreeNode::isMade() const
{
    const TreeNode* root = m_view->m_root;
    for (const TreeNode* n = this; n != root; n = n->m_parent)
        if (!n || n->m_keptBack)
            return false;
    return true;
}

void TreeNode::changed()
{
    if (!isMade())
        return;
    m_view->m_model->changed(this);
    emit m_view->itemChanged(this, 0);
}

void TreeNode::setText(const QString& text)
{
    if (hasOwnText() ? text == m_side->ownText && !m_side->ownText.isNull() : m_textLen > 0 && textView() == text)
        return;
    Side& s = side();
    s.ownText = text;
    s.hasOwnText = true;
    m_view->noteEdit(this);
    changed();
}

void TreeNode::setImage(int image)
{
    if (image != m_image)
        m_view->noteEdit(this);
    m_image = image;
    const bool tickBox = isTickImage(image) && m_view->tickBoxes();
    // A tick box shows the second picture beside it; any other node marks its picture with it.
    const int shown = tickBox ? m_secondImage : image;
    QIcon icon = m_view->imageIcon(shown);
    if (!tickBox)
        icon = m_view->markedIcon(icon, m_secondImage);
    m_icon = m_view->nodeIconIndex(icon);
    if (tickBox) {
        m_flags |= Qt::ItemIsUserCheckable;
        m_check = image == 7 ? Qt::Checked : Qt::Unchecked;
    } else {
        m_flags &= ~Qt::ItemIsUserCheckable;
        m_check = -1;
    }
    changed();
}

void TreeNode::setSecondImage(int image)
{
    m_secondImage = image;
    const auto& [picture, selectedPicture] = m_view->m_picturePairs.at(m_pictures);
    if (isTickImage(m_image) || picture.isEmpty()) {
        setImage(m_image);
        return;
    }
    // A node pictured by name keeps its picture, marked with the new second picture.
    const TreeView::NodeView spec{{}, {}, {}, 0, image, &picture, &selectedPicture};
    m_icon = m_view->nodeIconIndex(m_view->nodeIcon(spec, m_image));
    changed();
}

void TreeNode::setBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    changed();
}

void TreeNode::setFlags(Qt::ItemFlags flags)
{
    if (flags == m_flags)
        return;
    m_flags = flags;
    changed();
}

TreeNode* TreeNode::parentNode() const
{
    return m_parent == m_view->m_root ? nullptr : m_parent;
}

QList<TreeNode*> TreeNode::children() const
{
    m_view->makeChildren(const_cast<TreeNode*>(this));
    return m_children;
}

int TreeNode::indexOfChild(const TreeNode* child) const
{
    return child && child->m_parent == this && !child->m_keptBack ? child->m_row : -1;
}

TreeNode::ChildIndicatorPolicy TreeNode::childIndicatorPolicy() const
{
    return hasKept() ? ShowIndicator : DontShowIndicatorWhenChildless;
}

TreeNode* TreeNode::takeChild(int index)
{
    TreeNode* child = m_children.value(index);
    if (child)
        removeChild(child);
    return child;
}

void TreeNode::removeChild(TreeNode* child)
{
    if (!child || child->m_parent != this)
        return;
    // Nothing unmade stays under a node taken out, which may be put back: what is below it is
    // made, and its keys and count leave with it.
    m_view->makeUnmadeUnder(child);
    takeOut(child);
}

void TreeNode::takeOut(TreeNode* child)
{
    TreeModel* model = m_view->m_model;
    if (child->m_keptBack) {
        side().kept.removeOne(child);
        child->m_parent = nullptr;
        child->m_keptBack = false;
        m_view->forget(child);
        return;
    }
    const bool shown = model->inModel(this);
    const int row = child->m_row;
    if (shown)
        model->beginRemove(this, row);
    // Its keys go first: a slot told of the change finds the tree as it will be.
    m_view->forget(child);
    m_children.removeAt(row);
    for (int i = row, n = int(m_children.size()); i < n; ++i)
        m_children[i]->m_row = i;
    child->m_parent = nullptr;
    if (shown)
        model->endRemove();
}

void TreeNode::addChild(TreeNode* child)
{
    if (!child || child->m_view != m_view)
        return;
    if (child->m_parent)
        child->m_parent->removeChild(child);
    TreeModel* model = m_view->m_model;
    const bool shown = model->inModel(this);
    const int row = int(m_children.size());
    if (shown)
        model->beginInsert(this, row, row);
    child->m_parent = this;
    child->m_row = row;
    m_children.append(child);
    m_view->remember(child);
    if (shown)
        model->endInsert();
}

bool TreeNode::isExpanded() const
{
    const QModelIndex index = m_view->m_model->indexOf(this);
    return index.isValid() && m_view->isExpanded(index);
}

void TreeNode::setExpanded(bool expand)
{
    const QModelIndex index = m_view->m_model->indexOf(this);
    if (index.isValid())
        m_view->setExpanded(index, expand);
}

bool TreeNode::isSelected() const
{
    const QModelIndex index = m_view->m_model->indexOf(this);
    return index.isValid() && m_view->selectionModel()->isSelected(index);
}

void TreeNode::setSelected(bool select)
{
    const QModelIndex index = m_view->m_model->indexOf(this);
    if (index.isValid())
        m_view->selectionModel()->select(index, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

bool TreeNode::isHidden() const
{
    const QModelIndex index = m_view->m_model->indexOf(this);
    return index.isValid() && m_view->isRowHidden(m_row, index.parent());
}

void TreeNode::setHidden(bool hide)
{
    const QModelIndex index = m_view->m_model->indexOf(this);
    if (index.isValid()) {
        m_view->setRowHidden(m_row, index.parent(), hide);
        ++m_view->m_rowsChanged;
    }
}

QVariant TreeNode::data(int column, int role) const
{
    if (column != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return text();
    case Qt::DecorationRole:
        if (m_icon != 0)
            return m_view->m_nodeIcons.at(m_icon);
        break;
    case Qt::CheckStateRole: return hasTickBox() ? QVariant(m_check) : QVariant();
    case Qt::FontRole:
        if (m_bold)
            return boldFont();
        break;
    case KeyRole: return m_keyLen == 0 ? QVariant() : QVariant(key());
    case TagRole: return tag();
    case PictureRole: return m_pictures == 0 ? QVariant() : QVariant(picture());
    case SelectedPictureRole: return m_pictures == 0 ? QVariant() : QVariant(selectedPicture());
    case ImageRole: return m_image;
    case SecondImageRole: return m_secondImage != 0 ? QVariant(m_secondImage) : QVariant();
    case AddOrderRole: return m_addOrder;
    default: break;
    }
    return m_hasSide ? m_side->roles.value(role) : QVariant();
}

void TreeNode::setData(int column, int role, const QVariant& value)
{
    if (column != 0)
        return;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: setText(value.toString()); return;
    case Qt::FontRole: setBold(value.value<QFont>().bold()); return;
    case Qt::CheckStateRole:
        if (hasTickBox() && value.isValid())
            setImage(value.toInt() == Qt::Checked ? 7 : 6);
        return;
    case TagRole: setTag(value); return;
    case ImageRole: setImage(value.toInt()); return;
    case SecondImageRole: setSecondImage(value.toInt()); return;
    default: break;
    }
    side().roles.insert(role, value);
    changed();
}

// ---------------------------------------------------------------- TreeView

// Hands the typed label to the tree's handler instead of writing it into the node.
// Painted by the text delegate, which lays each node's text out once.
class LabelEditDelegate : public TextDelegate {
public:
    explicit LabelEditDelegate(TreeView* tree) : TextDelegate(tree), m_tree(tree) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QLineEdit*>(editor))
            m_tree->commitLabelEdit(index, box->text());
    }
    // What the style gives a node's text, picture and box, kept by its text with what else it
    // depends on: a fit measures the rows in view again as the view changes, mostly the same.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(Qt::SizeHintRole).isValid())
            return TextDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.features & QStyleOptionViewItem::WrapText)
            return TextDelegate::sizeHint(option, index);
        const Measured look{opt.font,
                            opt.widget ? opt.widget->style() : QApplication::style(),
                            int(opt.features),
                            opt.decorationSize,
                            opt.decorationPosition,
                            opt.direction,
                            {}};
        auto found = m_measured.find(opt.text);
        if (found != m_measured.end() && found->sameLook(look))
            return found->size;
        if (found != m_measured.end()) {
            *found = look;
        } else {
            if (m_measured.size() >= kMeasuredKept)
                m_measured.clear();
            found = m_measured.insert(opt.text, look);
        }
        found->size = TextDelegate::sizeHint(option, index);
        return found->size;
    }

private:
    struct Measured {
        QFont font;
        const QStyle* style;
        int features;
        QSize decorationSize;
        QStyleOptionViewItem::Position decorationPosition;
        Qt::LayoutDirection direction;
        QSize size;
        bool sameLook(const Measured& o) const
        {
            return style == o.style && features == o.features && decorationSize == o.decorationSize
                   && decorationPosition == o.decorationPosition && direction == o.direction && font == o.font;
        }
    };
    static constexpr qsizetype kMeasuredKept = 4096;
    TreeView* m_tree;
    mutable QHash<QString, Measured> m_measured;
};

TreeView::TreeView(QWidget* parent) : QTreeView(parent)
{
    paintShownBarsOnce(this);
    installAccessibleTabs();
    m_root = new TreeNode(this);
    m_model = new TreeModel(this, m_root);
    setModel(m_model);
    setItemDelegate(new LabelEditDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHeaderHidden(true);
    fixMinimumSectionSize(header());
    header()->setStretchLastSection(false);
    // The column's width is measured on the rows in view alone, however many the tree holds.
    header()->setResizeContentsPrecision(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    const auto relay = [this](void (TreeView::*signal)(TreeNode*, int)) {
        return [this, signal](const QModelIndex& index) {
            if (TreeNode* n = itemFromIndex(index))
                emit(this->*signal)(n, 0);
        };
    };
    connect(this, &QAbstractItemView::clicked, this, relay(&TreeView::itemClicked));
    connect(this, &QAbstractItemView::doubleClicked, this, relay(&TreeView::itemDoubleClicked));
    connect(this, &QAbstractItemView::activated, this, relay(&TreeView::itemActivated));
    // What a user opens (or selects, unless the screen says otherwise) has its children made.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TreeNode* n = itemFromIndex(index)) {
            makeChildren(n);
            emit itemExpanded(n);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (TreeNode* n = itemFromIndex(index))
            emit itemCollapsed(n);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                TreeNode* n = itemFromIndex(current);
                if (n && m_selectionMakesChildren)
                    makeChildren(n);
                emit currentItemChanged(n, itemFromIndex(previous));
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, change, this, &TreeView::scheduleFit);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TreeView::scheduleFit);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TreeView::scheduleFit);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TreeView::scheduleFit);
    connect(this, &QTreeView::expanded, this, &TreeView::scheduleFit);
    connect(this, &QTreeView::collapsed, this, &TreeView::scheduleFit);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TreeView::scheduleFit);
    const auto rowsChanged = [this] { ++m_rowsChanged; };
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m_model, change, this, rowsChanged);
    for (auto move : {&QAbstractItemModel::rowsMoved, &QAbstractItemModel::columnsMoved})
        connect(m_model, move, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(this, &QTreeView::expanded, this, rowsChanged);
    connect(this, &QTreeView::collapsed, this, rowsChanged);
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this,
            [this] { m_scrollOnShow = QPersistentModelIndex(); });
}

void TreeView::scheduleFit()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, &TreeView::fitColumn, Qt::QueuedConnection);
}

void TreeView::fitColumn()
{
    m_fitPending = false;
    if (header()->count() != 1 || header()->sectionResizeMode(0) != QHeaderView::Interactive || !isVisible())
        return;
    const int width = std::max(viewport()->width(), rowsWidth());
    if (header()->sectionSize(0) == width)
        return;
    // What the view does on the header's word, done now rather than on a timer after the
    // next paint: the window is then painted once, with its scroll bars already right.
    {
        const QSignalBlocker quiet(header());
        header()->resizeSection(0, width);
    }
    updateGeometries();
    viewport()->update();
}

int TreeView::rowsWidth()
{
    // Wrapped text is measured against the view's width.
    if (wordWrap())
        return sizeHintForColumn(0);
    FitMeasure now;
    now.rows = m_rowsChanged;
    now.height = viewport()->height();
    now.scroll = verticalScrollBar()->value();
    now.indent = indentation();
    now.decorated = rootIsDecorated();
    now.icons = iconSize();
    now.font = font();
    now.style = style();
    now.delegate = itemDelegateForColumn(0) ? itemDelegateForColumn(0) : itemDelegate();
    if (now == m_lastFit)
        return m_lastFit.width;
    now.width = sizeHintForColumn(0);
    m_lastFit = now;
    return now.width;
}

void TreeView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    fitColumn();
    if (m_scrollOnShow.isValid())
        scrollWithParents(m_scrollOnShow, m_scrollOnShowHint);
}

bool TreeView::viewportEvent(QEvent* event)
{
    const bool handled = QTreeView::viewportEvent(event);
    switch (event->type()) {
    case QEvent::Resize:
        fitColumn();
        // A window still taking its size keeps the node asked for in view with its parents.
        if (m_scrollOnShow.isValid() && isVisible())
            scrollWithParents(m_scrollOnShow, m_scrollOnShowHint);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel: m_scrollOnShow = QPersistentModelIndex(); break;
    default: break;
    }
    return handled;
}

TreeView::~TreeView()
{
    // Nobody hears of the nodes going with the tree.
    blockSignals(true);
    selectionModel()->blockSignals(true);
    m_model->blockSignals(true);
    const QList<TreeNode*> top = std::move(m_root->m_children);
    m_root->m_children.clear();
    for (TreeNode* n : top) {
        n->m_parent = nullptr;
        delete n;
    }
    m_keys.clear();
    dropUnmade();
    releaseTexts(m_textBlock);
}

TreeNode* TreeView::addNode(const QString& parentKey, const QString& key, const QString& text, int image)
{
    return addNode(NodeSpec{parentKey, key, text, image});
}

TreeNode* TreeView::addNode(const QString& parentKey, const QString& key, const QString& text, const QString& picture,
                            const QString& selectedPicture)
{
    return addNode(NodeSpec{parentKey, key, text, 0, 0, picture, selectedPicture});
}

TreeNode* TreeView::addNode(const NodeSpec& spec)
{
    TreeNode* parent = spec.parentKey.isEmpty() ? m_root : findNodeAlone(spec.parentKey);
    if (!parent)
        nodeNotFound();
    if (hasKey(spec.key))
        nodeKeyNotUnique();
    TreeNode* n = makeNode(viewOf(spec));
    if (parent->m_hasSide && parent->m_side->hasUnmade()) {
        // Its siblings are not made yet: it waits with them, after them, for its parent to open.
        takeKey(n);
        n->m_parent = parent;
        n->m_keptBack = true;
        parent->m_side->kept.append(n);
        ++m_nodeCount;
        noteEdit(n);
        return n;
    }
    // Under a parent with its children made, the new node is made at once.
    makeChildren(parent);
    parent->addChild(n);
    return n;
}

void TreeView::remember(TreeNode* node)
{
    QList<TreeNode*> stack{node};
    while (!stack.isEmpty()) {
        TreeNode* n = stack.takeLast();
        ++m_nodeCount;
        noteEdit(n);
        if (n->m_keyLen) {
            const NodeKey key(n->keyView());
            if (!m_keys.contains(key))
                m_keys.insert(key, n);
        }
        stack.append(n->m_children);
        stack.append(n->kept());
    }
}

void TreeView::forget(TreeNode* node)
{
    QList<TreeNode*> stack{node};
    while (!stack.isEmpty()) {
        TreeNode* n = stack.takeLast();
        --m_nodeCount;
        noteEdit(n);
        if (n->m_keyLen) {
            auto found = m_keys.constFind(NodeKey(n->keyView()));
            if (found != m_keys.constEnd() && found.value() == n)
                m_keys.erase(found);
        }
        stack.append(n->m_children);
        stack.append(n->kept());
    }
}

int TreeView::pictureIndex(const QString& picture, const QString& selectedPicture)
{
    if (picture.isEmpty() && selectedPicture.isEmpty())
        return 0;
    // Few pairs, and the nodes of a fill mostly share one: the last found is tried first.
    qsizetype& last = m_lastPicturePair;
    if (last < m_picturePairs.size() && m_picturePairs.at(last).first == picture
        && m_picturePairs.at(last).second == selectedPicture)
        return int(last);
    for (qsizetype i = 1; i < m_picturePairs.size(); ++i)
        if (m_picturePairs.at(i).first == picture && m_picturePairs.at(i).second == selectedPicture)
            return int(last = i);
    m_picturePairs.append({picture, selectedPicture});
    return int(last = m_picturePairs.size() - 1);
}

int TreeView::cachedPictureNumber(const QString& name)
{
    if (name.isEmpty())
        return 0;
    if (name != m_lastPictureName) {
        m_lastPictureName = name;
        m_lastPictureNumber = pictureNumber(name);
    }
    return m_lastPictureNumber;
}

const QIcon& TreeView::nodeIcon(const NodeView& spec, int image)
{
    const bool tickBox = isTickImage(image) && m_tickBoxes;
    const QIcon& icon = unmarkedIcon(spec, image, tickBox);
    if (tickBox || spec.secondImage == 0)
        return icon;
    return markedIcon(icon, spec.secondImage);
}

const QIcon& TreeView::markedIcon(const QIcon& icon, int secondImage)
{
    if (secondImage == 0)
        return icon;
    const auto cacheKey = qMakePair(icon.cacheKey(), secondImage);
    auto found = m_markedCache.constFind(cacheKey);
    if (found != m_markedCache.constEnd())
        return found.value();
    const QIcon mark = imageIcon(secondImage);
    if (mark.isNull())
        return m_markedCache.insert(cacheKey, icon).value();
    // The mark over the picture's lower right corner, in each size and in both modes.
    QIcon marked;
    for (int size : {16, 24, 32}) {
        const int markSize = size * 5 / 8;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
            QPixmap canvas(size, size);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            if (!icon.isNull())
                painter.drawPixmap(0, 0, icon.pixmap(size, mode));
            painter.drawPixmap(size - markSize, size - markSize, mark.pixmap(markSize, mode));
            painter.end();
            marked.addPixmap(canvas, mode);
        }
    }
    return m_markedCache.insert(cacheKey, marked).value();
}

const QIcon& TreeView::unmarkedIcon(const NodeView& spec, int image, bool tickBox)
{
    if (spec.picture->isEmpty() || tickBox) {
        // By number, with no text made for the look-up: the common case of a big fill.
        const int shown = tickBox ? spec.secondImage : image;
        auto found = m_imageIconCache.constFind(shown);
        if (found == m_imageIconCache.constEnd())
            found = m_imageIconCache.insert(shown, imageIcon(shown));
        return found.value();
    }
    // Nodes of a fill mostly come in runs of one picture: the last one is held apart, so
    // they need no text made for the look-up.
    if (m_hasLastIcon && *spec.picture == m_lastIconPicture && *spec.selectedPicture == m_lastIconSelected)
        return m_lastIcon;
    m_lastIcon = pictureNodeIcon(spec);
    m_lastIconPicture = *spec.picture;
    m_lastIconSelected = *spec.selectedPicture;
    m_hasLastIcon = true;
    return m_lastIcon;
}

const QIcon& TreeView::pictureNodeIcon(const NodeView& spec)
{
    // A node without a selected picture (a document's) is found by its picture's own name, no
    // text made: a fill of documents of several types changes picture from node to node. No
    // name holds a NUL, so the two kinds of key never meet.
    const QString cacheKey = spec.selectedPicture->isEmpty() ? *spec.picture
                                                             : *spec.picture + QChar(0) + *spec.selectedPicture;
    auto found = m_iconCache.constFind(cacheKey);
    if (found != m_iconCache.constEnd())
        return found.value();
    QIcon icon = pictureIcon(*spec.picture);
    if (!spec.selectedPicture->isEmpty() && *spec.selectedPicture != *spec.picture && !icon.isNull()) {
        // One icon with the selected picture as its Selected mode: the view draws the
        // selected node with it, with nothing to change on a selection.
        const QIcon selected = pictureIcon(*spec.selectedPicture);
        QIcon both;
        for (int size : {16, 24, 32}) {
            both.addPixmap(icon.pixmap(size), QIcon::Normal);
            both.addPixmap(selected.pixmap(size), QIcon::Selected);
        }
        icon = both;
    }
    return m_iconCache.insert(cacheKey, icon).value();
}

TreeView::NodeLook TreeView::lookOf(const NodeView& spec)
{
    const int image = spec.image != 0 ? spec.image : cachedPictureNumber(*spec.picture);
    return {image, pictureIndex(*spec.picture, *spec.selectedPicture), isTickImage(image) && m_tickBoxes,
            nodeIconIndex(nodeIcon(spec, image))};
}

int TreeView::nodeIconIndex(const QIcon& icon)
{
    if (icon.isNull())
        return 0;
    const auto found = m_nodeIconIndex.constFind(icon.cacheKey());
    if (found != m_nodeIconIndex.constEnd())
        return found.value();
    m_nodeIcons.append(icon);
    const int index = int(m_nodeIcons.size() - 1);
    m_nodeIconIndex.insert(icon.cacheKey(), index);
    return index;
}

TreeNode* TreeView::makeNode(const NodeView& spec, const NodeLook& look, qint64 addOrder)
{
    auto* n = new TreeNode(this);
    n->m_icon = look.icon;
    n->m_image = look.image;
    n->m_addOrder = addOrder != 0 ? addOrder : ++m_addSerial;
    n->m_secondImage = spec.secondImage;
    if (look.tickBox) {
        n->m_check = look.image == 7 ? Qt::Checked : Qt::Unchecked;
        n->m_flags |= Qt::ItemIsUserCheckable;
    }
    storeTexts(n, spec.key, spec.text);
    n->m_pictures = look.pictures;
    return n;
}

TreeView::NodeView TreeView::viewOf(const NodeSpec& spec)
{
    return {spec.parentKey, spec.key, spec.text, spec.image, spec.secondImage, &spec.picture, &spec.selectedPicture};
}

void TreeView::addNodes(const QList<NodeSpec>& specs, BadNodes bad)
{
    QList<NodeView> views;
    views.reserve(specs.size());
    for (const NodeSpec& spec : specs)
        views.append(viewOf(spec));
    addViews(views, bad);
}

// The storage of the last batch gone, for the next one.
struct NodeBatch::Spare {
    QString chars;
    QList<Entry> entries;
};

NodeBatch::Spare& NodeBatch::spare()
{
    thread_local Spare spare;
    return spare;
}

NodeBatch::NodeBatch() : m_chars(std::move(spare().chars)), m_entries(std::move(spare().entries))
{
    spare().chars = QString();
    spare().entries = {};
}

NodeBatch::~NodeBatch()
{
    Spare& kept = spare();
    if (m_chars.capacity() <= kept.chars.capacity() && m_entries.capacity() <= kept.entries.capacity())
        return;
    clear();
    kept.chars = std::move(m_chars);
    kept.entries = std::move(m_entries);
}

NodeBatch::NodeBatch(NodeBatch&& other) noexcept
    : m_chars(std::move(other.m_chars)), m_entries(std::move(other.m_entries)),
      m_lateChars(std::move(other.m_lateChars)), m_late(std::move(other.m_late)), m_unkeyed(other.m_unkeyed),
      m_pictures(std::move(other.m_pictures)), m_lastPictures(other.m_lastPictures),
      m_parentKeys(std::move(other.m_parentKeys)), m_recentParentKeys(other.m_recentParentKeys),
      m_lastText(other.m_lastText)
{
    other.clear();
}

NodeBatch::NodeBatch(const NodeBatch& other)
    : m_chars(other.m_chars), m_entries(other.m_entries), m_lateChars(other.m_lateChars), m_late(other.m_late),
      m_unkeyed(other.m_unkeyed), m_pictures(other.m_pictures), m_lastPictures(other.m_lastPictures),
      m_parentKeys(other.m_parentKeys), m_recentParentKeys(other.m_recentParentKeys), m_lastText(other.m_lastText)
{
}

NodeBatch& NodeBatch::operator=(NodeBatch&& other) noexcept
{
    if (this != &other) {
        m_chars = std::move(other.m_chars);
        m_entries = std::move(other.m_entries);
        m_lateChars = std::move(other.m_lateChars);
        m_late = std::move(other.m_late);
        m_unkeyed = other.m_unkeyed;
        m_pictures = std::move(other.m_pictures);
        m_lastPictures = other.m_lastPictures;
        m_parentKeys = std::move(other.m_parentKeys);
        m_recentParentKeys = other.m_recentParentKeys;
        m_lastText = other.m_lastText;
        other.clear();
    }
    return *this;
}

void NodeBatch::clear()
{
    // Both keep their storage when emptied this way.
    m_chars.resize(0);
    m_entries.clear();
    m_lateChars.clear();
    m_late.clear();
    m_storingLate = false;
    m_unkeyed = 0;
    m_pictures.clear();
    m_lastPictures = 0;
    m_parentKeys.clear();
    m_recentParentKeys.fill({});
    m_lastText = {};
}

void NodeBatch::reserve(qsizetype nodes, qsizetype chars)
{
    m_entries.reserve(nodes);
    // A shared buffer is left as it is: reserving would copy it.
    if (chars > 0)
        m_chars.reserve(chars);
}

void NodeBatch::shareTexts(const NodeBatch& other)
{
    // This batch's own storage goes back for the next fill.
    Spare& kept = spare();
    if (m_chars.capacity() > kept.chars.capacity()) {
        m_chars.resize(0);
        kept.chars = std::move(m_chars);
    }
    m_chars = other.m_chars;
    m_pictures = other.m_pictures;
    m_lastPictures = 0;
}

qint32 NodeBatch::store(QStringView text)
{
    QString& chars = m_storingLate ? m_lateChars : m_chars;
    const qint32 base = m_storingLate ? kLateAt : 0;
    const qsizetype at = chars.size();
    // An empty text may have no data at all, which memcpy must not be handed.
    if (text.isEmpty())
        return base + qint32(at);
    // Grown by doubling, as a fill's texts come one by one.
    if (chars.capacity() - at < text.size())
        chars.reserve(std::max(2 * chars.capacity(), at + text.size()));
    chars.resize(at + text.size());
    // A long text (a run of keys written together) is worth the wide copy.
    if (text.size() >= kWideCopyChars)
        std::memcpy(chars.data() + at, text.data(), text.size() * sizeof(QChar));
    else
        copyChars(chars.data() + at, text.data(), text.size());
    return base + qint32(at);
}

namespace {

// A slot of a small table by where a text lies.
std::size_t placeOf(const QChar* data, std::size_t places)
{
    return std::size_t((quintptr(data) >> 3) * 0x9E3779B97F4A7C15ULL >> 40) % places;
}

} // namespace

bool NodeBatch::holds(const Stored& stored, QStringView text) const
{
    // Found by where the caller's copy lies, then compared: a caller may reuse its buffer.
    if (stored.from != text.data() || stored.size != text.size())
        return false;
    const bool late = stored.at >= kLateAt;
    const QString& chars = late ? m_lateChars : m_chars;
    const qsizetype at = late ? stored.at - kLateAt : stored.at;
    return at + stored.size <= chars.size() && sameChars(chars.constData() + at, text.data(), text.size());
}

qint32 NodeBatch::storeOnce(QStringView text, Stored& last)
{
    if (text.isEmpty())
        return 0;
    if (!holds(last, text))
        last = {text.data(), store(text), qint32(text.size())};
    return last.at;
}

qint32 NodeBatch::storeParentKey(QStringView key)
{
    if (key.isEmpty())
        return 0;
    // The few parents of a fill come again and again: most are found in the small table
    // without a look in the whole one.
    Stored& recent = m_recentParentKeys[placeOf(key.data(), m_recentParentKeys.size())];
    if (!holds(recent, key)) {
        Stored& kept = m_parentKeys[key.data()];
        storeOnce(key, kept);
        recent = kept;
    }
    return recent.at;
}

void NodeBatch::append(QStringView parentKey, QStringView key, QStringView text, int image, int secondImage,
                       int pictures)
{
    if (!m_late.isEmpty())
        foldLate();
    m_entries.append(stored(parentKey, key, text, image, secondImage, pictures));
}

NodeBatch::Entry NodeBatch::stored(QStringView parentKey, QStringView key, QStringView text, int image, int secondImage,
                                   int pictures)
{
    Entry e{};
    e.parentKeyAt = storeParentKey(parentKey);
    e.keyAt = store(key);
    if (key.isEmpty())
        ++m_unkeyed;
    e.textAt = storeOnce(text, m_lastText);
    e.parentKeySize = qint32(parentKey.size());
    e.keySize = qint32(key.size());
    e.textSize = qint32(text.size());
    e.image = image;
    e.secondImage = secondImage;
    e.pictures = pictures;
    return e;
}

void NodeBatch::reserveLate(qsizetype nodes, qsizetype chars)
{
    if (m_late.capacity() - m_late.size() < nodes)
        m_late.reserve(std::max(2 * m_late.capacity(), m_late.size() + nodes));
    if (m_lateChars.capacity() - m_lateChars.size() < chars)
        m_lateChars.reserve(std::max(2 * m_lateChars.capacity(), m_lateChars.size() + chars));
}

void NodeBatch::foldLate()
{
    const qint32 base = qint32(m_chars.size());
    // A text's place once the late texts follow the others from base.
    const auto folded = [base](qint32 at) { return at >= kLateAt ? at - kLateAt + base : at; };
    m_chars.append(m_lateChars);
    m_entries.reserve(m_entries.size() + m_late.size());
    for (Entry e : std::as_const(m_late)) {
        e.parentKeyAt = folded(e.parentKeyAt);
        e.keyAt = folded(e.keyAt);
        e.textAt = folded(e.textAt);
        m_entries.append(e);
    }
    for (Stored& s : m_parentKeys)
        s.at = folded(s.at);
    for (Stored& s : m_recentParentKeys)
        s.at = folded(s.at);
    m_lastText.at = folded(m_lastText.at);
    m_late.clear();
    m_lateChars.clear();
}

void NodeBatch::appendBatch(const NodeBatch& other)
{
    if (!m_late.isEmpty())
        foldLate();
    const qint32 at = qint32(m_chars.size());
    const qint32 lateAt = at + qint32(other.m_chars.size());
    const qsizetype pictures = m_pictures.size();
    m_chars.append(other.m_chars);
    m_chars.append(other.m_lateChars);
    m_pictures.append(other.m_pictures);
    m_unkeyed += other.m_unkeyed;
    m_entries.reserve(m_entries.size() + other.size());
    const auto moved = [&](qint32 place) { return place >= kLateAt ? place - kLateAt + lateAt : place + at; };
    for (qsizetype i = 0; i < other.size(); ++i) {
        Entry e = other.entry(i);
        e.parentKeyAt = moved(e.parentKeyAt);
        e.keyAt = moved(e.keyAt);
        e.textAt = moved(e.textAt);
        if (e.pictures >= 0)
            e.pictures += int(pictures);
        m_entries.append(e);
    }
}

void NodeBatch::add(QStringView parentKey, QStringView key, QStringView text, int image, int secondImage)
{
    append(parentKey, key, text, image, secondImage, -1);
}

void NodeBatch::add(QStringView parentKey, QStringView key, QStringView text, const QString& picture,
                    const QString& selectedPicture, int secondImage)
{
    append(parentKey, key, text, 0, secondImage, picturesOf(picture, selectedPicture));
}

int NodeBatch::picturesOf(const QString& picture, const QString& selectedPicture)
{
    // The pairs of a fill are few, mostly each the same texts over and over: a pair is found
    // by its texts' data first, then by what they say.
    const auto sameData = [&](const std::pair<QString, QString>& p) {
        return p.first.constData() == picture.constData() && p.second.constData() == selectedPicture.constData();
    };
    const auto sameText = [&](const std::pair<QString, QString>& p) {
        return p.first == picture && p.second == selectedPicture;
    };
    if (m_pictures.isEmpty() || !sameData(m_pictures.at(m_lastPictures))) {
        const qsizetype from = std::max<qsizetype>(0, m_pictures.size() - 16);
        qsizetype found = -1;
        for (qsizetype i = from; i < m_pictures.size() && found < 0; ++i)
            if (sameData(m_pictures.at(i)))
                found = i;
        for (qsizetype i = from; i < m_pictures.size() && found < 0; ++i)
            if (sameText(m_pictures.at(i)))
                found = i;
        if (found < 0) {
            found = m_pictures.size();
            m_pictures.append({picture, selectedPicture});
        }
        m_lastPictures = found;
    }
    return int(m_lastPictures);
}

// Inline: a held batch of 150,000 entries is viewed entry by entry.
inline TreeView::NodeView TreeView::viewOf(const NodeBatch& batch, qsizetype entry)
{
    static const QString none;
    const NodeBatch::Entry& e = batch.entry(entry);
    const auto* pictures = e.pictures < 0 ? nullptr : &batch.m_pictures.at(e.pictures);
    return {batch.parentKey(e),
            batch.key(e),
            batch.text(e),
            e.image,
            e.secondImage,
            pictures ? &pictures->first : &none,
            pictures ? &pictures->second : &none};
}

void TreeView::tellFirstNodeComing(const NodeBatch& batch)
{
    if (const TreeNode* first = topLevelItem(0)) {
        m_firstNodeComing(first->key());
        return;
    }
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const NodeView view = viewOf(batch, i);
        if (view.parentKey.isEmpty()) {
            m_firstNodeComing(view.key);
            return;
        }
    }
}

void TreeView::addBatch(const NodeBatch& batch, BadNodes bad)
{
    if (m_firstNodeComing)
        tellFirstNodeComing(batch);
    // Each entry seen as a node to add where it lies, with no list of them made.
    addViewsFrom(
        batch.size(), [&batch](qsizetype i) { return viewOf(batch, i); }, bad);
}

void TreeView::addBatch(NodeBatch&& batch, BadNodes bad)
{
    if (!m_lazyChildren || bad != BadNodes::PassOver) {
        addBatch(std::as_const(batch), bad);
        return;
    }
    if (batch.isEmpty())
        return;
    if (m_firstNodeComing)
        tellFirstNodeComing(batch);
    // A library of thousands mostly lies in closed folders: their nodes are made as they
    // are opened or asked for, from the batch the tree now holds.
    qsizetype first = 0;
    if (m_unmadeCount == 0) {
        m_unmadeBatch = std::make_unique<NodeBatch>(std::move(batch));
        m_unmadeFirstSerial = m_addSerial;
        m_unmadeLastSerial = 0;
        unindexHeld();
    } else {
        // Joins the batch held, whose texts may then move: its table of keys is made anew
        // when asked for.
        unindexHeld();
        if (m_unmadeBatch->size() - m_unmadeCount > m_unmadeCount)
            compactHeld();
        first = m_unmadeBatch->size();
        m_unmadeBatch->appendBatch(batch);
    }
    const NodeBatch& held = *m_unmadeBatch;
    addViewsFrom(
        held.size() - first, [&held, first](qsizetype i) { return viewOf(held, first + i); }, bad, true, first);
    if (m_unmadeCount == 0)
        m_unmadeBatch.reset();
}

void TreeView::addViews(const QList<NodeView>& specs, BadNodes bad)
{
    addViewsFrom(
        specs.size(), [&specs](qsizetype i) -> const NodeView& { return specs.at(i); }, bad);
}

template <class ViewAt>
void TreeView::addViewsFrom(qsizetype count, ViewAt viewAt, BadNodes bad, bool leaveUnmade, qsizetype firstEntry)
{
    const bool passOver = bad == BadNodes::PassOver;
    m_editsKnown = false;
    m_editedKeys.clear();
    m_editedParents.clear();
    // A node under a parent new in this list joins it at once, out of the view's sight; the
    // nodes under a parent already in the tree are gathered and inserted under it at once.
    struct Group {
        TreeNode* parent;
        bool keep;
        QList<TreeNode*> nodes;
    };
    QList<Group> groups;
    const qint64 batchStart = m_addSerial;
    // Each node is made and keyed in one pass, its key looked up once; a bad list is undone
    // whole, so it adds nothing. A list that passes over bad nodes is never undone: its nodes
    // are only counted.
    QList<TreeNode*> made;
    if (!passOver)
        made.reserve(count);
    int madeCount = 0;
    m_keys.reserve(m_keys.size() + count);
    const auto undo = [&] {
        for (TreeNode* n : std::as_const(made))
            if (n->m_keyLen) {
                const NodeKey key(n->keyView());
                if (m_keys.value(key) == n)
                    m_keys.remove(key);
            }
        // A node under another new one goes with it.
        QList<TreeNode*> loose;
        for (TreeNode* n : std::as_const(made))
            if (!n->m_parent)
                loose.append(n);
        for (TreeNode* n : std::as_const(loose))
            delete n;
    };
    TreeFill fill(*this);
    // What the list needs of each parent, found once: thousands of nodes under a few hundred
    // parents (in no order) then look in this small table, not in the tree's keys and the
    // parent nodes all over memory. Only parents found are kept: one missing may come later
    // in the list.
    struct Parent {
        TreeNode* node;
        bool fresh;      // new in this list
        qsizetype group; // into groups; -1 before its first node
        // Its entries left unmade, once it has any from this list.
        QList<TreeNode::Side::Unmade>* unmade = nullptr;
    };
    QList<Parent> parentList;
    QHash<NodeKey, qsizetype> parents;
    Parent root{m_root, false, -1, nullptr};
    // Children mostly come in runs under one parent.
    QStringView lastParentKey;
    qsizetype lastParent = -1;
    // A batch holds each parent's key once however many children name it (a fill may give
    // them parent by parent in turn): the key's place finds its parent with no text hashed.
    // The views stay as they are for the whole fill, so a key at the same place is the same key.
    struct SeenKey {
        const QChar* data = nullptr;
        qsizetype size = 0;
        qsizetype parent = -1;
    };
    QHash<const QChar*, SeenKey> seenKeys;
    // The few parents of a fill come again and again: most are found here first.
    std::array<SeenKey, 64> recentKeys{};
    // The looks of a fill are few: each is worked out once, found again by the very texts
    // of its pictures (their data, alive while the list is), with no text compared.
    struct SeenLook {
        const QChar* picture;
        const QChar* selectedPicture;
        int image;
        int secondImage;
        NodeLook look;
    };
    QVarLengthArray<SeenLook, 8> looks;
    qsizetype lastLook = -1;
    const auto lookFor = [&](const NodeView& spec) -> const NodeLook& {
        const auto same = [&spec](const SeenLook& s) {
            return s.picture == spec.picture->constData() && s.selectedPicture == spec.selectedPicture->constData()
                   && s.image == spec.image && s.secondImage == spec.secondImage;
        };
        if (lastLook >= 0 && same(looks[lastLook]))
            return looks[lastLook].look;
        for (qsizetype i = 0; i < looks.size(); ++i)
            if (same(looks[i]))
                return looks[lastLook = i].look;
        // Past a few dozen the list is searched no further: each new look is worked out.
        if (looks.size() == 32)
            looks.removeLast();
        looks.append(
            {spec.picture->constData(), spec.selectedPicture->constData(), spec.image, spec.secondImage, lookOf(spec)});
        return looks[lastLook = looks.size() - 1].look;
    };
    // The group of the nodes under a parent already in the tree, and whether they are kept
    // back, found at its first node.
    const auto groupOf = [&](Parent& under) -> Group& {
        if (under.group < 0) {
            TreeNode* parent = under.node;
            bool keep = parent->m_keptBack;
            if (!keep && m_lazyChildren && parent != m_root) {
                const QModelIndex index = m_model->indexOf(parent);
                keep = !index.isValid() || !isExpanded(index);
            }
            under.group = groups.size();
            groups.append({parent, keep, {}});
        }
        return groups[under.group];
    };
    // A held entry under a collapsed node is only noted, after those its parent holds unmade.
    const auto leaveHeld = [&](Parent& under, qint32 entry) {
        if (!under.unmade)
            under.unmade = &under.node->side().unmade();
        // Empty again if its entries were made meanwhile (a later parent among them).
        if (under.unmade->isEmpty())
            m_unmadeParents.append(under.node);
        m_unmadeLastSerial = qint32(++m_addSerial - m_unmadeFirstSerial);
        under.unmade->append({entry, m_unmadeLastSerial});
        ++m_unmadeCount;
        ++madeCount;
    };
    // The held entries of a fill alternate between a few collapsed parents: each such parent
    // is found again by where its key lies in the batch, with no view of the entry made.
    struct HeldParent {
        qint32 at = -1;
        qint32 size = 0;
        qsizetype parent = -1; // into parentList
    };
    std::array<HeldParent, 64> heldParents{};
    const auto heldSlot = [](qint32 keyAt) { return std::size_t(quint32(keyAt) * 0x9E3779B9u >> 26); };
    for (qsizetype at = 0; at < count; ++at) {
        if (leaveUnmade && !m_heldIndexed) {
            const NodeBatch::Entry& e = m_unmadeBatch->entry(firstEntry + at);
            const HeldParent& h = heldParents[heldSlot(e.parentKeyAt)];
            if (h.parent >= 0 && h.at == e.parentKeyAt && h.size == e.parentKeySize) {
                leaveHeld(parentList[h.parent], qint32(firstEntry + at));
                continue;
            }
        }
        const NodeView& spec = viewAt(at);
        Parent* under = &root;
        if (!spec.parentKey.isEmpty()) {
            const bool sameData = spec.parentKey.data() == lastParentKey.data()
                                  && spec.parentKey.size() == lastParentKey.size();
            if (lastParent < 0 || !sameData) {
                SeenKey& recent = recentKeys[placeOf(spec.parentKey.data(), recentKeys.size())];
                const auto sameKey = [&spec](const SeenKey& k) {
                    return k.data == spec.parentKey.data() && k.size == spec.parentKey.size();
                };
                // Found by place before its text is compared: a batch's children alternate
                // between a few parents, each parent's key held once.
                if (sameKey(recent)) {
                    lastParent = recent.parent;
                } else if (lastParent >= 0 && spec.parentKey == lastParentKey) {
                    // The same parent, its key given again elsewhere.
                } else if (const auto seen = seenKeys.constFind(spec.parentKey.data());
                           seen != seenKeys.cend() && sameKey(*seen)) {
                    lastParent = seen->parent;
                    recent = *seen;
                } else {
                    const NodeKey key(spec.parentKey);
                    auto found = parents.constFind(key);
                    if (found == parents.cend()) {
                        TreeNode* node = keyedNode(key);
                        if (!node) {
                            lastParent = -1;
                            if (passOver)
                                continue;
                            undo();
                            nodeNotFound();
                        }
                        found = parents.insert(key, parentList.size());
                        parentList.append({node, node->m_addOrder > batchStart, -1, nullptr});
                    }
                    lastParent = found.value();
                    recent = {spec.parentKey.data(), spec.parentKey.size(), lastParent};
                    seenKeys.insert(recent.data, recent);
                }
                lastParentKey = spec.parentKey;
            }
            // Valid until the next parent is added to the list, which only a new parent makes.
            under = &parentList[lastParent];
        }
        TreeNode* parent = under->node;
        if (leaveUnmade && !under->fresh && (under->group >= 0 ? groups[under->group] : groupOf(*under)).keep) {
            // Under a collapsed node: left unmade, its place in the order of adding taken.
            const qint32 entry = qint32(firstEntry + at);
            if (m_heldIndexed && !spec.key.isEmpty()) {
                // The table of keys left unmade is kept whole once made.
                const NodeKey key(spec.key);
                if (m_keys.contains(key))
                    continue;
                HeldAt& slot = m_heldKeys[key];
                if (slot.parent)
                    continue;
                slot = {parent, entry};
            } else if (!m_heldIndexed && under != &root) {
                const NodeBatch::Entry& e = m_unmadeBatch->entry(entry);
                heldParents[heldSlot(e.parentKeyAt)] = {e.parentKeyAt, e.parentKeySize, lastParent};
            }
            leaveHeld(*under, entry);
            continue;
        }
        TreeNode* n = makeNode(spec, lookFor(spec));
        // A node of the held batch made at once may take a key left unmade before it: the
        // one left unmade is passed over when its key is asked for.
        if (!takeKey(n, !leaveUnmade)) {
            --m_addSerial;
            if (passOver)
                continue;
            undo();
            nodeKeyNotUnique();
        }
        if (!passOver)
            made.append(n);
        ++madeCount;
        if (under->fresh) {
            // New in this list: its children are kept back under a lazy tree.
            n->m_parent = parent;
            if (m_lazyChildren || parent->m_keptBack) {
                n->m_keptBack = true;
                parent->side().kept.append(n);
            } else {
                n->m_row = int(parent->m_children.size());
                parent->m_children.append(n);
            }
            continue;
        }
        groupOf(*under).nodes.append(n);
    }
    // Into the tree, one insertion per parent: the model tells the view once per parent.
    for (Group& g : groups) {
        TreeNode* p = g.parent;
        if (g.keep) {
            if (g.nodes.isEmpty())
                continue; // left unmade
            for (TreeNode* n : std::as_const(g.nodes)) {
                n->m_parent = p;
                n->m_keptBack = true;
            }
            p->side().kept.append(g.nodes);
            continue;
        }
        const bool shown = m_model->inModel(p);
        const int first = int(p->m_children.size());
        if (shown)
            m_model->beginInsert(p, first, first + int(g.nodes.size()) - 1);
        int row = first;
        for (TreeNode* n : std::as_const(g.nodes)) {
            n->m_parent = p;
            n->m_row = row++;
        }
        if (p->m_children.isEmpty())
            p->m_children = std::move(g.nodes);
        else
            p->m_children.append(g.nodes);
        if (shown)
            m_model->endInsert();
    }
    m_nodeCount += madeCount;
}

void TreeView::makeChildren(TreeNode* parent)
{
    makeUnmade(parent);
    if (!parent->hasKept())
        return;
    const QList<TreeNode*> kept = std::move(parent->m_side->kept);
    parent->m_side->kept.clear();
    const bool shown = m_model->inModel(parent);
    const int first = int(parent->m_children.size());
    if (shown)
        m_model->beginInsert(parent, first, first + int(kept.size()) - 1);
    int row = first;
    for (TreeNode* n : kept) {
        n->m_keptBack = false;
        n->m_row = row++;
    }
    parent->m_children.append(kept);
    if (shown)
        m_model->endInsert();
}

void TreeView::makeUnmade(TreeNode* parent)
{
    if (!parent->m_hasSide || !parent->m_side->hasUnmade())
        return;
    const QList<TreeNode::Side::Unmade> unmade = std::exchange(parent->m_side->unmade(), {});
    m_unmadeCount -= unmade.size();
    m_unmadeParents.removeOne(parent);
    const NodeBatch& batch = *m_unmadeBatch;
    QList<TreeNode*> made;
    made.reserve(unmade.size());
    for (const TreeNode::Side::Unmade& u : unmade) {
        const NodeView spec = viewOf(batch, u.entry);
        if (m_heldIndexed && !spec.key.isEmpty())
            m_heldKeys.remove(NodeKey(spec.key));
        TreeNode* n = makeNode(spec, lookOf(spec), m_unmadeFirstSerial + u.serial);
        if (!takeKey(n)) {
            --m_nodeCount; // its key taken meanwhile: passed over, as its batch asked
            continue;
        }
        n->m_parent = parent;
        n->m_keptBack = true;
        made.append(n);
    }
    // Nodes added while these were unmade come after them.
    QList<TreeNode*>& kept = parent->m_side->kept;
    const auto byOrder = [](const TreeNode* a, const TreeNode* b) { return a->m_addOrder < b->m_addOrder; };
    if (kept.isEmpty() || made.isEmpty() || !byOrder(made.first(), kept.last())) {
        kept.append(made);
        return;
    }
    QList<TreeNode*> merged;
    merged.reserve(kept.size() + made.size());
    std::merge(kept.cbegin(), kept.cend(), made.cbegin(), made.cend(), std::back_inserter(merged), byOrder);
    kept = std::move(merged);
}

void TreeView::makeUnmadeUnder(TreeNode* node)
{
    if (m_unmadeCount == 0)
        return;
    QList<TreeNode*> stack{node};
    while (!stack.isEmpty()) {
        TreeNode* n = stack.takeLast();
        makeUnmade(n);
        stack.append(n->m_children);
        stack.append(n->kept());
    }
}

void TreeView::dropUnmadeUnder(TreeNode* node)
{
    if (m_unmadeCount == 0)
        return;
    QList<TreeNode*> stack{node};
    while (!stack.isEmpty()) {
        TreeNode* n = stack.takeLast();
        dropUnmadeOf(n, [](qint32) { return true; });
        stack.append(n->m_children);
        stack.append(n->kept());
    }
}

template <class Drop>
void TreeView::dropUnmadeOf(TreeNode* parent, Drop drop)
{
    if (!parent->m_hasSide || !parent->m_side->hasUnmade())
        return;
    QList<TreeNode::Side::Unmade>& unmade = parent->m_side->unmade();
    const NodeBatch& batch = *m_unmadeBatch;
    qsizetype left = 0;
    for (const TreeNode::Side::Unmade& u : std::as_const(unmade)) {
        if (!drop(u.entry)) {
            unmade[left++] = u;
            continue;
        }
        const QStringView key = batch.key(batch.entry(u.entry));
        noteEditKey(key);
        if (m_heldIndexed && !key.isEmpty())
            m_heldKeys.remove(NodeKey(key));
    }
    const qsizetype gone = unmade.size() - left;
    unmade.resize(left);
    m_unmadeCount -= gone;
    m_nodeCount -= int(gone);
    if (left == 0)
        m_unmadeParents.removeOne(parent);
}

TreeView::HeldAt TreeView::heldEntry(QStringView key)
{
    if (m_unmadeCount == 0 || key.isEmpty())
        return {};
    if (m_parentKeyRule && !m_heldIndexed) {
        if (const std::optional<QString> parentKey = m_parentKeyRule(key)) {
            // Nodes are left unmade only under made ones.
            TreeNode* parent = parentKey->isEmpty() ? m_root : m_keys.value(NodeKey(*parentKey), nullptr);
            if (!parent || !parent->m_hasSide)
                return {};
            // Its parent's are read, until as many have been read as the table of all would take.
            const QList<TreeNode::Side::Unmade>& unmade = parent->m_side->unmade();
            if (m_heldRead + unmade.size() <= m_unmadeCount) {
                m_heldRead += unmade.size();
                const NodeBatch& batch = *m_unmadeBatch;
                for (const TreeNode::Side::Unmade& u : unmade)
                    if (batch.key(batch.entry(u.entry)) == key)
                        return {parent, u.entry};
                return {};
            }
        }
    }
    indexHeld();
    return m_heldKeys.value(NodeKey(key));
}

void TreeView::indexHeld()
{
    if (m_heldIndexed || m_unmadeCount == 0)
        return;
    const NodeBatch& batch = *m_unmadeBatch;
    // Read in the batch's order, not parent by parent: the keys of one parent lie far apart.
    QList<TreeNode*> parentOf(batch.size(), nullptr);
    for (TreeNode* parent : std::as_const(m_unmadeParents))
        for (const TreeNode::Side::Unmade& u : std::as_const(parent->m_side->unmade()))
            parentOf[u.entry] = parent;
    m_heldKeys.clear();
    m_heldKeys.reserve(m_unmadeCount);
    QSet<qint32> twice;
    QSet<TreeNode*> withTwice;
    for (qsizetype e = 0; e < batch.size(); ++e) {
        TreeNode* parent = parentOf.at(e);
        const QStringView key = parent ? batch.key(batch.entry(e)) : QStringView();
        if (key.isEmpty())
            continue;
        // Of two with one key the later is passed over, as when they are made.
        const NodeKey k(key);
        if (!m_keys.contains(k)) {
            HeldAt& slot = m_heldKeys[k];
            if (!slot.parent) {
                slot = {parent, qint32(e)};
                continue;
            }
        }
        twice.insert(qint32(e));
        withTwice.insert(parent);
    }
    for (TreeNode* parent : std::as_const(withTwice)) {
        QList<TreeNode::Side::Unmade>& unmade = parent->m_side->unmade();
        const qsizetype before = unmade.size();
        unmade.removeIf([&twice](const TreeNode::Side::Unmade& u) { return twice.contains(u.entry); });
        m_unmadeCount -= before - unmade.size();
        m_nodeCount -= int(before - unmade.size());
        if (unmade.isEmpty())
            m_unmadeParents.removeOne(parent);
    }
    m_heldIndexed = true;
}

void TreeView::unindexHeld()
{
    m_heldKeys.clear();
    m_heldIndexed = false;
    m_heldRead = 0;
}

void TreeView::compactHeld()
{
    struct Live {
        qint32 serial;
        TreeNode::Side::Unmade* unmade;
    };
    QList<Live> live;
    live.reserve(m_unmadeCount);
    for (TreeNode* parent : std::as_const(m_unmadeParents))
        for (TreeNode::Side::Unmade& u : parent->m_side->unmade())
            live.append({u.serial, &u});
    // Those put among their siblings share a sibling's place: each parent's come in its order.
    std::stable_sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.serial < b.serial; });
    const NodeBatch& old = *m_unmadeBatch;
    auto fresh = std::make_unique<NodeBatch>();
    fresh->m_pictures = old.m_pictures;
    fresh->m_entries.reserve(live.size());
    for (const Live& l : std::as_const(live)) {
        const NodeBatch::Entry& e = old.entry(l.unmade->entry);
        l.unmade->entry = qint32(fresh->m_entries.size());
        // Each parent key and text held once here is held once there too.
        fresh->append(old.parentKey(e), old.key(e), old.text(e), e.image, e.secondImage, e.pictures);
    }
    unindexHeld();
    m_unmadeBatch = std::move(fresh);
    m_heldOutOfOrder = false;
}

int TreeView::entryImage(const NodeBatch::Entry& entry)
{
    if (entry.image != 0 || entry.pictures < 0)
        return entry.image;
    return cachedPictureNumber(m_unmadeBatch->m_pictures.at(entry.pictures).first);
}

bool TreeView::takeKey(TreeNode* node, bool heldToo)
{
    if (!node->m_keyLen)
        return true;
    // The key viewed is the node's own copy.
    const NodeKey key(node->keyView());
    const auto refuse = [&] {
        unstoreTexts(node);
        delete node;
        return false;
    };
    if (heldToo && !m_keys.contains(key) && heldEntry(key.text).parent)
        return refuse();
    TreeNode*& slot = m_keys[key];
    if (slot)
        return refuse();
    slot = node;
    return true;
}

TreeNode* TreeView::keyedNode(const NodeKey& key)
{
    TreeNode* n = m_keys.value(key, nullptr);
    if (!n && m_unmadeCount > 0) {
        // Perhaps one left unmade: made with those beside it, in their order.
        if (const HeldAt at = heldEntry(key.text); at.parent) {
            makeUnmade(at.parent);
            n = m_keys.value(key, nullptr);
        }
    }
    return n;
}

void TreeView::dropUnmade()
{
    m_heldOutOfOrder = false;
    m_unmadeParents.clear();
    m_unmadeCount = 0;
    unindexHeld();
    m_unmadeBatch.reset();
}

void TreeView::makeAllNodes()
{
    // Walked in place, with no list of the nodes still to visit (a tree is a few levels deep),
    // the last child first as ever.
    const auto make = [this](const auto& self, TreeNode* parent) -> void {
        makeChildren(parent);
        for (qsizetype i = parent->m_children.size() - 1; i >= 0; --i)
            self(self, parent->m_children.at(i));
    };
    make(make, m_root);
}

void TreeView::copyNodesTo(TreeView& to, const std::function<bool(QStringView key, QStringView parentKey)>& take,
                           qint64 after) const
{
    // The made nodes, those kept back included, in their order of adding.
    QList<TreeNode*> made = madeNodesInAddOrder();
    made.erase(made.begin(), std::upper_bound(made.begin(), made.end(), after,
                                              [](qint64 order, const TreeNode* n) { return order < n->m_addOrder; }));
    // The parent of each entry of the held batch left unmade (none for the rest).
    const bool heldAfter = m_unmadeCount > 0 && m_unmadeFirstSerial + m_unmadeLastSerial > after;
    // Walked in the batch's order, which is each parent's order once compacted.
    if (heldAfter && m_heldOutOfOrder)
        const_cast<TreeView*>(this)->compactHeld();
    const NodeBatch* held = heldAfter ? m_unmadeBatch.get() : nullptr;
    QList<const TreeNode*> parentOf;
    QList<qint32> serialOf;
    if (held) {
        parentOf.resize(held->size());
        serialOf.resize(held->size());
        for (const TreeNode* p : m_unmadeParents)
            for (const TreeNode::Side::Unmade& u : p->m_side->unmade()) {
                parentOf[u.entry] = p;
                serialOf[u.entry] = u.serial;
            }
    }
    // Whether `to` holds a key; the keys of this batch are asked of its table of every key.
    const bool toEmpty = to.m_nodeCount == 0;
    const auto inTo = [&to, toEmpty](QStringView key) {
        return !toEmpty && (to.m_keys.contains(NodeKey(key)) || to.heldEntry(key).parent);
    };
    const auto heldInTo = [&to, toEmpty](QStringView key) {
        if (toEmpty)
            return false;
        to.indexHeld();
        const NodeKey k(key);
        return to.m_keys.contains(k) || to.m_heldKeys.contains(k);
    };
    // Whether a node of this tree is in `to`, asked once for each: there before, or copied now.
    enum There : char { Absent, Before, Copied };
    QHash<const TreeNode*, There> there;
    const auto thereOf = [&](const TreeNode* p) {
        if (!p)
            return Before;
        auto found = there.constFind(p);
        if (found == there.constEnd())
            found = there.insert(p, inTo(p->keyView()) ? Before : Absent);
        return found.value();
    };
    NodeBatch shown, kept;
    // Into an empty tree the held entries go across as they are, over the very texts they
    // view (shared, not copied: the largest course's open copied 150,000 nodes' texts).
    // `to` takes the batch whole then; a batch joining one held would carry them all along.
    const bool shareTexts = held && toEmpty && held->m_late.isEmpty();
    if (shareTexts)
        kept.shareTexts(*held);
    // Sized to what it copies: room kept for rows put in later (insertChildren) made every open
    // of the largest course slower by a tenth; a batch grows when rows come.
    if (held)
        kept.reserve(held->size(), shareTexts ? 0 : held->charCount());
    const auto copyMade = [&](const TreeNode* n) {
        const TreeNode* p = n->m_parent == m_root ? nullptr : n->m_parent;
        const QStringView parentKey = p ? p->keyView() : QStringView();
        if (thereOf(p) == Absent || !take(n->keyView(), parentKey) || inTo(n->keyView()))
            return;
        there.insert(n, Copied);
        // A leaf whose parent here still holds nodes unmade goes after those, among them.
        NodeBatch& into = held && !n->hasChildren() && p && p->m_hasSide && p->m_side->hasUnmade() ? kept : shown;
        if (n->m_pictures != 0)
            into.add(parentKey, n->keyView(), n->textView(), n->picture(), n->selectedPicture(), n->m_secondImage);
        else
            into.add(parentKey, n->keyView(), n->textView(), n->m_image, n->m_secondImage);
    };
    // Where keys name their parent, those under a parent copied now are new to `to`; those
    // under a parent there before are met there in the same order, as `to` took them from here:
    // each parent's are walked alongside, and only a key not met where expected is looked for
    // in a table of every key `to` holds.
    const bool byParent = bool(to.m_parentKeyRule);
    struct Walk {
        There there;
        const TreeNode* inTo; // the parent in `to`
        qsizetype next;       // into its entries left unmade
    };
    QHash<const TreeNode*, Walk> walks;
    const TreeNode* lastParent = nullptr;
    Walk* walk = nullptr;
    qsizetype next = 0;
    for (qsizetype e = 0; held && e < held->size(); ++e) {
        const TreeNode* p = parentOf.at(e);
        if (!p)
            continue;
        const qint64 order = m_unmadeFirstSerial + serialOf.at(e);
        if (order <= after)
            continue;
        for (; next < made.size() && made.at(next)->m_addOrder < order; ++next)
            copyMade(made.at(next));
        if (p != lastParent) {
            // Entries often alternate between parents: each parent's walk is kept.
            lastParent = p;
            auto found = walks.find(p);
            if (found == walks.end()) {
                const There there = thereOf(p);
                const TreeNode* inTo = byParent && there == Before ? to.m_keys.value(NodeKey(p->keyView()), nullptr)
                                                                   : nullptr;
                found = walks.insert(p, {there, inTo, 0});
            }
            walk = &found.value();
        }
        if (walk->there == Absent)
            continue;
        const NodeView v = viewOf(*held, e);
        const auto isNew = [&] {
            if (!byParent)
                return !heldInTo(v.key);
            if (walk->there == Copied)
                return true;
            if (walk->inTo && walk->inTo->m_hasSide && walk->next < walk->inTo->m_side->unmade().size()) {
                const NodeBatch& toHeld = *to.m_unmadeBatch;
                const qint32 entry = walk->inTo->m_side->unmade().at(walk->next).entry;
                if (toHeld.key(toHeld.entry(entry)) == v.key) {
                    ++walk->next;
                    return false;
                }
            }
            return !to.m_keys.contains(NodeKey(v.key)) && !heldInTo(v.key);
        };
        if (take(v.key, v.parentKey) && isNew()) {
            const NodeBatch::Entry& entry = held->entry(e);
            if (shareTexts) {
                kept.m_entries.append(entry);
                kept.m_unkeyed += v.key.isEmpty() ? 1 : 0;
            } else if (v.picture->isEmpty() && v.selectedPicture->isEmpty())
                kept.add(v.parentKey, v.key, v.text, v.image, v.secondImage);
            else
                kept.add(v.parentKey, v.key, v.text, *v.picture, *v.selectedPicture, v.secondImage);
            // An image given since (an attendance ticked unmade) goes along.
            if (!shareTexts && entry.pictures >= 0 && entry.image != 0)
                kept.m_entries.last().image = entry.image;
        }
    }
    for (; next < made.size(); ++next)
        copyMade(made.at(next));
    if (!shown.isEmpty())
        to.addBatch(std::as_const(shown), BadNodes::PassOver);
    to.addBatch(std::move(kept), BadNodes::PassOver);
}

void TreeView::copyAllTo(TreeView& to) const
{
    const auto all = [](QStringView key, QStringView) { return !key.isEmpty(); };
    if (to.m_nodeCount != 0 || to.m_root->hasChildren()
        || (m_unmadeCount > 0 && (m_unmadeBatch->m_unkeyed > 0 || !to.m_lazyChildren))) {
        copyNodesTo(to, all);
        return;
    }
    TreeFill fill(to);
    to.m_editsKnown = false;
    to.m_editedKeys.clear();
    to.m_editedParents.clear();
    // Every order here moved by the same step keeps the nodes made and unmade in their order.
    const qint64 step = to.m_addSerial;
    QSet<const TreeNode*> holding;
    for (const TreeNode* p : m_unmadeParents)
        holding.insert(p);
    QHash<const TreeNode*, TreeNode*> copyOf;
    // The looks of a tree are few: each is worked out once.
    struct SeenLook {
        int pictures, image, secondImage;
        NodeLook look;
    };
    QVarLengthArray<SeenLook, 16> looks;
    const auto lookFor = [&](const NodeView& v, int pictures) {
        for (const SeenLook& l : looks)
            if (l.pictures == pictures && l.image == v.image && l.secondImage == v.secondImage)
                return l.look;
        looks.append({pictures, v.image, v.secondImage, to.lookOf(v)});
        return looks.last().look;
    };
    int copied = 0;
    // Copies the children of `from` (made ones, in their order) under `into`; below the top
    // level of a lazy tree they are kept back, as under a collapsed node.
    struct Pending {
        const TreeNode* from;
        TreeNode* into;
    };
    QList<Pending> stack{{m_root, to.m_root}};
    QList<TreeNode*> top;
    while (!stack.isEmpty()) {
        const Pending p = stack.takeLast();
        const QStringView parentKey = p.from == m_root ? QStringView() : p.from->keyView();
        QList<TreeNode*>* into = p.into == to.m_root ? &top : nullptr;
        for (const QList<TreeNode*>& children : {p.from->m_children, p.from->kept()})
            for (const TreeNode* n : children) {
                if (!n->m_keyLen)
                    continue;
                const std::pair<QString, QString>& pictures = m_picturePairs.at(n->m_pictures);
                const NodeView v{parentKey,        n->keyView(),    n->textView(),   n->m_pictures ? 0 : n->m_image,
                                 n->m_secondImage, &pictures.first, &pictures.second};
                TreeNode* c = to.makeNode(v, lookFor(v, n->m_pictures), n->m_addOrder + step);
                to.m_keys.insert(NodeKey(c->keyView()), c);
                c->m_parent = p.into;
                ++copied;
                if (into || !to.m_lazyChildren) {
                    QList<TreeNode*>& list = into ? *into : p.into->m_children;
                    c->m_row = int(list.size());
                    list.append(c);
                } else {
                    c->m_keptBack = true;
                    p.into->side().kept.append(c);
                }
                if (holding.contains(n))
                    copyOf.insert(n, c);
                if (n->hasChildren())
                    stack.append({n, c});
            }
    }
    if (m_unmadeCount > 0) {
        // The texts shared, the entries copied now: a tick or "All attended" on an unmade node
        // would otherwise copy them all in its click.
        to.m_unmadeBatch.reset(new NodeBatch(*m_unmadeBatch));
        to.m_unmadeBatch->m_entries.detach();
        to.m_unmadeBatch->m_late.detach();
        to.m_unmadeFirstSerial = m_unmadeFirstSerial + step;
        to.m_unmadeLastSerial = m_unmadeLastSerial;
        to.m_heldOutOfOrder = m_heldOutOfOrder;
        to.unindexHeld();
        for (const TreeNode* p : m_unmadeParents) {
            TreeNode* c = copyOf.value(p, nullptr);
            if (!c)
                continue;
            const QList<TreeNode::Side::Unmade>& unmade = p->m_side->unmade();
            c->side().unmade() = unmade;
            to.m_unmadeParents.append(c);
            to.m_unmadeCount += unmade.size();
            copied += int(unmade.size());
        }
        if (to.m_unmadeCount == 0)
            to.dropUnmade();
    }
    to.m_addSerial = m_addSerial + step;
    if (!top.isEmpty()) {
        to.m_model->beginInsert(to.m_root, 0, int(top.size()) - 1);
        to.m_root->m_children = std::move(top);
        to.m_model->endInsert();
    }
    to.m_nodeCount = copied;
}

QList<TreeNode*> TreeView::selectedNodesInAddOrder() const
{
    QList<TreeNode*> out = selectedItems();
    std::stable_sort(out.begin(), out.end(),
                     [](const TreeNode* a, const TreeNode* b) { return a->m_addOrder < b->m_addOrder; });
    return out;
}

QList<TreeNode*> TreeView::madeNodesInAddOrder() const
{
    QList<TreeNode*> out;
    out.reserve(m_nodeCount - m_unmadeCount);
    QList<TreeNode*> stack{m_root};
    while (!stack.isEmpty()) {
        const TreeNode* n = stack.takeLast();
        out.append(n->m_children);
        stack.append(n->m_children.cbegin(), n->m_children.cend());
        if (n->m_hasSide) {
            out.append(n->m_side->kept);
            stack.append(n->m_side->kept.cbegin(), n->m_side->kept.cend());
        }
    }
    // Siblings put in by insertChildren share an order: they stay in their parent's order.
    std::stable_sort(out.begin(), out.end(),
                     [](const TreeNode* a, const TreeNode* b) { return a->m_addOrder < b->m_addOrder; });
    return out;
}

QList<TreeNode*> TreeView::nodesInAddOrder() const
{
    QList<TreeNode*> out = nodes();
    std::stable_sort(out.begin(), out.end(),
                     [](const TreeNode* a, const TreeNode* b) { return a->m_addOrder < b->m_addOrder; });
    return out;
}

bool TreeView::insertChildren(const QString& parentKey, const QList<ChildInsert>& nodes, bool afterChecked)
{
    if (nodes.isEmpty())
        return true;
    TreeNode* parent = parentKey.isEmpty() ? m_root : madeNode(parentKey);
    if (!parent)
        return false;
    const bool unmade = parent->m_hasSide && parent->m_side->hasUnmade();
    const bool kept = parent->m_hasSide && !parent->m_side->kept.isEmpty();
    if ((unmade && (kept || !parent->m_children.isEmpty())) || (kept && !parent->m_children.isEmpty()))
        return false; // partly made
    const NodeBatch* held = unmade ? m_unmadeBatch.get() : nullptr;
    const QList<TreeNode*>& made = kept ? parent->m_side->kept : parent->m_children;
    const qsizetype before = unmade ? parent->m_side->unmade().size() : made.size();
    const auto keyAt = [&](qsizetype i) {
        return unmade ? held->key(held->entry(parent->m_side->unmade().at(i).entry)) : made.at(i)->keyView();
    };
    // Every place and key checked before anything changes. Where keys name their parent, none
    // under a parent whose children are all unmade is made.
    const bool madeKeysToo = !unmade || !m_parentKeyRule;
    if (unmade && !afterChecked) {
        // The keys of the siblings the new nodes go after lie apart in a batch of hundreds of
        // thousands of entries: read one by one, each waited for memory after the last. All
        // are asked for first, their entries and then their texts, to come in together.
        const QList<TreeNode::Side::Unmade>& siblings = parent->m_side->unmade();
        const auto siblingBefore = [&](qsizetype i) -> qsizetype {
            const qsizetype at = nodes.at(i).at, old = at - i;
            if (at == 0 || (i > 0 && nodes.at(i - 1).at == at - 1) || old < 1 || old > before)
                return -1;
            return old - 1;
        };
        for (qsizetype i = 0; i < nodes.size(); ++i)
            if (const qsizetype s = siblingBefore(i); s >= 0)
                __builtin_prefetch(&held->entry(siblings.at(s).entry));
        for (qsizetype i = 0; i < nodes.size(); ++i)
            if (const qsizetype s = siblingBefore(i); s >= 0)
                __builtin_prefetch(held->key(held->entry(siblings.at(s).entry)).data());
    }
    QSet<QStringView> fresh;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const ChildInsert& n = nodes.at(i);
        const qsizetype old = n.at - i; // the siblings there before that go before it
        if (n.key.isEmpty() || old < 0 || old > before || (i > 0 && n.at <= nodes.at(i - 1).at))
            return false;
        if (!afterChecked) {
            const bool afterNew = i > 0 && nodes.at(i - 1).at == n.at - 1;
            const QStringView after = n.at == 0  ? QStringView()
                                      : afterNew ? QStringView(nodes.at(i - 1).key)
                                                 : keyAt(old - 1);
            if (after != QStringView(n.after))
                return false;
        }
        if (madeKeysToo) {
            if (m_keys.contains(NodeKey(n.key)) || fresh.contains(n.key))
                return false;
            fresh.insert(n.key);
        }
    }
    // Without a rule naming a key's parent, a key may be held unmade anywhere.
    if (!m_parentKeyRule)
        for (const ChildInsert& n : nodes)
            if (heldEntry(n.key).parent)
                return false;
    m_nodeCount += int(nodes.size());
    if (unmade) {
        const qint32 firstEntry = appendHeld(parent, parentKey, nodes);
        // Settled above: the siblings' list, read there, holds none waiting.
        QList<TreeNode::Side::Placed>& placed = parent->m_side->placed;
        const qsizetype had = placed.size();
        placed.resize(had + nodes.size());
        TreeNode::Side::Placed* const place = placed.data() + had;
        for (qsizetype i = 0; i < nodes.size(); ++i)
            place[i] = {nodes.at(i).at, firstEntry + qint32(i)};
        m_unmadeCount += nodes.size();
        m_heldOutOfOrder = true;
        return true;
    }
    // Made (kept back under a collapsed parent, or shown): each run of new siblings goes in
    // at once.
    const bool shown = !kept && m_model->inModel(parent);
    QList<TreeNode*>& list = kept ? parent->m_side->kept : parent->m_children;
    for (qsizetype i = 0; i < nodes.size();) {
        qsizetype end = i + 1;
        while (end < nodes.size() && nodes.at(end).at == nodes.at(end - 1).at + 1)
            ++end;
        const int first = int(nodes.at(i).at);
        const qint64 order = list.isEmpty() ? 0 : first > 0 ? list.at(first - 1)->m_addOrder : list.first()->m_addOrder;
        QList<TreeNode*> run;
        for (qsizetype k = i; k < end; ++k) {
            const ChildInsert& n = nodes.at(k);
            static const QString none;
            const NodeView v{parentKey, n.key, n.text, n.image, n.secondImage, &none, &none};
            TreeNode* node = makeNode(v, lookOf(v), order);
            m_keys.insert(NodeKey(node->keyView()), node);
            node->m_parent = parent;
            node->m_keptBack = kept;
            run.append(node);
        }
        if (shown)
            m_model->beginInsert(parent, first, first + int(run.size()) - 1);
        for (qsizetype k = 0; k < run.size(); ++k)
            list.insert(first + k, run.at(k));
        if (!kept)
            for (qsizetype r = first; r < list.size(); ++r)
                list.at(r)->m_row = int(r);
        if (shown)
            m_model->endInsert();
        i = end;
    }
    return true;
}

qint32 TreeView::appendHeld(TreeNode* parent, const QString& parentKey, const QList<ChildInsert>& nodes)
{
    NodeBatch& batch = *m_unmadeBatch;
    const QChar* chars = batch.m_chars.constData();
    const QChar* lateChars = batch.lateChars();
    qsizetype texts = parentKey.size();
    for (const ChildInsert& n : nodes)
        texts += n.key.size() + n.text.size();
    batch.reserveLate(nodes.size(), texts);
    // The parent key stored once and the run's keys and texts written in one go after the
    // late texts: stored node by node, through the calls of each, they cost several times
    // the copying.
    qint32 parentAt = 0;
    {
        const QScopedValueRollback<bool> late(batch.m_storingLate, true);
        parentAt = batch.storeParentKey(parentKey);
    }
    qsizetype at = batch.m_lateChars.size();
    batch.m_lateChars.resize(at + texts - parentKey.size());
    QChar* const lateOut = batch.m_lateChars.data();
    const qint32 firstEntry = qint32(batch.size());
    const qsizetype lateFrom = batch.m_late.size();
    batch.m_late.resize(lateFrom + nodes.size());
    NodeBatch::Entry* e = batch.m_late.data() + lateFrom;
    for (const ChildInsert& n : nodes) {
        e->parentKeyAt = parentAt;
        e->parentKeySize = qint32(parentKey.size());
        e->keyAt = NodeBatch::kLateAt + qint32(at);
        e->keySize = qint32(n.key.size());
        copyChars(lateOut + at, n.key.data(), n.key.size());
        at += n.key.size();
        e->textAt = n.text.isEmpty() ? 0 : NodeBatch::kLateAt + qint32(at);
        e->textSize = qint32(n.text.size());
        // A node's text was made before the run (its key may just have been written), so is
        // worth the wide copy; an empty one may have no data, which memcpy must not be handed.
        if (!n.text.isEmpty())
            std::memcpy(lateOut + at, n.text.data(), n.text.size() * sizeof(QChar));
        at += n.text.size();
        e->image = n.image;
        e->secondImage = n.secondImage;
        e->pictures = -1;
        ++e;
    }
    indexAppended(parent, firstEntry, chars, lateChars);
    return firstEntry;
}

qint32 TreeView::appendHeldAs(TreeNode* parent, const QString& parentKey, const NodeBatch& from, qint32 fromFirst,
                              qsizetype count)
{
    NodeBatch& batch = *m_unmadeBatch;
    const QChar* chars = batch.m_chars.constData();
    const QChar* lateChars = batch.lateChars();
    // appendHeld wrote the run's keys and texts one after another, after its parent key.
    const NodeBatch::Entry* const source = from.m_late.constData() + (fromFirst - from.m_entries.size());
    const NodeBatch::Entry& last = source[count - 1];
    const qint32 textsFrom = source[0].keyAt - NodeBatch::kLateAt;
    const qint32 textsEnd = (last.textSize > 0 ? last.textAt + last.textSize : last.keyAt + last.keySize)
                            - NodeBatch::kLateAt;
    batch.reserveLate(count, parentKey.size() + textsEnd - textsFrom);
    qint32 parentAt = 0;
    {
        const QScopedValueRollback<bool> late(batch.m_storingLate, true);
        parentAt = batch.storeParentKey(parentKey);
    }
    const qint32 shift = qint32(batch.m_lateChars.size()) - textsFrom;
    batch.m_lateChars.append(QStringView(from.m_lateChars).sliced(textsFrom, textsEnd - textsFrom));
    const qint32 firstEntry = qint32(batch.size());
    const qsizetype lateFrom = batch.m_late.size();
    batch.m_late.resize(lateFrom + count);
    NodeBatch::Entry* e = batch.m_late.data() + lateFrom;
    std::memcpy(static_cast<void*>(e), source, count * sizeof(NodeBatch::Entry));
    for (const NodeBatch::Entry* const end = e + count; e != end; ++e) {
        e->parentKeyAt = parentAt;
        e->keyAt += shift;
        if (e->textSize > 0)
            e->textAt += shift;
    }
    indexAppended(parent, firstEntry, chars, lateChars);
    return firstEntry;
}

void TreeView::indexAppended(TreeNode* parent, qint32 first, const QChar* charsBefore, const QChar* lateCharsBefore)
{
    if (!m_heldIndexed)
        return;
    const NodeBatch& batch = *m_unmadeBatch;
    if (batch.m_chars.constData() != charsBefore || batch.lateChars() != lateCharsBefore) {
        unindexHeld(); // the table's keys viewed the texts where they were
        return;
    }
    for (qsizetype i = first; i < batch.size(); ++i)
        m_heldKeys.insert(NodeKey(batch.key(batch.entry(i))), {parent, qint32(i)});
}

bool TreeView::insertChildrenWith(TreeView& other, const QString& parentKey, const QList<ChildInsert>& nodes,
                                  bool afterChecked)
{
    TreeNode* const mine = madeNode(parentKey);
    TreeNode* const theirs = other.madeNode(parentKey);
    const auto onlyUnmade = [](const TreeNode* n) {
        return n->m_hasSide && n->m_children.isEmpty() && n->m_side->kept.isEmpty() && n->m_side->hasUnmade();
    };
    // The same list of unmade children, those waiting included, over batches of as many
    // entries: the new nodes take the same entries there, and the places checked here hold
    // there too.
    const auto sameLists = [](const TreeNode::Side& a, const TreeNode::Side& b) {
        return a.settled.isSharedWith(b.settled)
               && (a.placed.isEmpty() ? b.placed.isEmpty() : a.placed.isSharedWith(b.placed));
    };
    const bool sameList = mine && theirs && m_parentKeyRule && other.m_parentKeyRule && onlyUnmade(mine)
                          && onlyUnmade(theirs) && sameLists(*mine->m_side, *theirs->m_side)
                          && m_unmadeBatch->size() == other.m_unmadeBatch->size();
    // Settled once for both, so that they go on sharing the list.
    if (sameList && !mine->m_side->placed.isEmpty()) {
        mine->m_side->settle();
        theirs->m_side->settled = mine->m_side->settled;
        theirs->m_side->placed = {};
    }
    if (!insertChildren(parentKey, nodes, afterChecked))
        return false;
    if (!theirs)
        return true;
    if (!sameList || nodes.isEmpty())
        return other.insertChildren(parentKey, nodes, afterChecked);
    other.m_nodeCount += int(nodes.size());
    other.appendHeldAs(theirs, parentKey, *m_unmadeBatch, qint32(m_unmadeBatch->size() - nodes.size()), nodes.size());
    theirs->m_side->settled = mine->m_side->settled;
    theirs->m_side->placed = mine->m_side->placed;
    other.m_unmadeCount += nodes.size();
    other.m_heldOutOfOrder = true;
    return true;
}

void TreeView::reserveInserts(qsizetype nodes, qsizetype chars)
{
    if (!m_unmadeBatch)
        return;
    const QChar* const late = m_unmadeBatch->lateChars();
    m_unmadeBatch->reserveLate(nodes, chars);
    if (m_heldIndexed && m_unmadeBatch->lateChars() != late)
        unindexHeld(); // the table's keys viewed the texts where they were
}

QStringList TreeView::childKeys(const QString& parentKey, qsizetype from) const
{
    QStringList out;
    const TreeNode* parent = parentKey.isEmpty() ? m_root : madeNode(parentKey);
    if (!parent)
        return out;
    // Those before `from` are passed over by count: tens of thousands may lie before it.
    qsizetype skip = std::max<qsizetype>(from, 0);
    const auto past = [&skip](qsizetype size) {
        const qsizetype first = std::min(skip, size);
        skip -= first;
        return first;
    };
    for (qsizetype i = past(parent->m_children.size()); i < parent->m_children.size(); ++i)
        out.append(parent->m_children.at(i)->key());
    if (!parent->m_hasSide)
        return out;
    const QList<TreeNode*>& kept = parent->m_side->kept;
    for (qsizetype i = past(kept.size()); i < kept.size(); ++i)
        out.append(kept.at(i)->key());
    const QList<TreeNode::Side::Unmade>& unmade = parent->m_side->unmade();
    for (qsizetype i = past(unmade.size()); i < unmade.size(); ++i)
        out.append(m_unmadeBatch->key(m_unmadeBatch->entry(unmade.at(i).entry)).toString());
    return out;
}

TreeNode* TreeView::nodeAt(int position) const
{
    const QList<TreeNode*> all = nodesInAddOrder();
    if (position < 1 || position > all.size())
        nodeNotFound();
    return all[position - 1];
}

TreeNode* TreeView::node(const QString& key) const
{
    TreeNode* n = findNode(key);
    if (!n)
        nodeNotFound();
    return n;
}

TreeNode* TreeView::findNode(const QString& key) const
{
    TreeNode* n = findNodeAlone(key);
    if (n)
        const_cast<TreeView*>(this)->makeChildren(n);
    return n;
}

TreeNode* TreeView::findNodeAlone(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    auto* self = const_cast<TreeView*>(this);
    TreeNode* n = self->keyedNode(NodeKey(key));
    if (!n || n->isMade())
        return n;
    // Kept back: the nodes above it are made, from the nearest made one down.
    QList<TreeNode*> chain;
    for (TreeNode* p = n->m_parent; p && p != m_root; p = p->m_parent)
        chain.append(p);
    for (qsizetype i = chain.size() - 1; i >= 0; --i)
        self->makeChildren(chain[i]);
    return n;
}

TreeNode* TreeView::madeNode(const QString& key) const
{
    return key.isEmpty() ? nullptr : m_keys.value(NodeKey(key), nullptr);
}

int TreeView::nodeCount() const
{
    // One left unmade may yet be passed over, its key taken: every key is asked once.
    const_cast<TreeView*>(this)->indexHeld();
    return m_nodeCount;
}

bool TreeView::hasKey(const QString& key) const
{
    return !key.isEmpty()
           && (m_keys.contains(NodeKey(key)) || const_cast<TreeView*>(this)->heldEntry(key).parent != nullptr);
}

void TreeView::removeNode(const QString& key)
{
    if (TreeNode* n = madeNode(key)) {
        delete n;
        return;
    }
    const HeldAt at = heldEntry(key);
    if (!at.parent)
        nodeNotFound();
    dropUnmadeOf(at.parent, [&at](qint32 entry) { return entry == at.entry; });
}

void TreeView::removeNodes(const std::function<bool(QStringView key, QStringView parentKey)>& which)
{
    // A node that goes takes what is below it: nothing below it is asked.
    QList<TreeNode*> going;
    QList<TreeNode*> stack{m_root};
    while (!stack.isEmpty()) {
        const TreeNode* p = stack.takeLast();
        const QStringView parentKey = p == m_root ? QStringView() : p->keyView();
        for (const QList<TreeNode*>& children : {p->m_children, p->kept()})
            for (TreeNode* n : children) {
                if (which(n->keyView(), parentKey))
                    going.append(n);
                else
                    stack.append(n);
            }
    }
    // Most of what is held may go: its table of keys is made anew when next asked for.
    unindexHeld();
    for (TreeNode* n : std::as_const(going))
        delete n;
    if (m_unmadeCount == 0)
        return;
    const NodeBatch& batch = *m_unmadeBatch;
    const QList<TreeNode*> parents = m_unmadeParents;
    for (TreeNode* p : parents)
        dropUnmadeOf(p, [&](qint32 entry) { return which(batch.key(batch.entry(entry)), p->keyView()); });
}

bool TreeView::hasMadeChildren(const TreeNode* parent)
{
    return !parent->m_children.isEmpty() || (parent->m_hasSide && !parent->m_side->kept.isEmpty());
}

TreeView::Shown TreeView::shownMade(const TreeNode* n)
{
    return Shown{n->image(), n->textView(), n->addOrder()};
}

TreeView::Shown TreeView::shownHeld(qint32 entry, qint32 serial) const
{
    const NodeBatch::Entry& e = m_unmadeBatch->entry(entry);
    return Shown{const_cast<TreeView*>(this)->entryImage(e), m_unmadeBatch->text(e), m_unmadeFirstSerial + serial};
}

QList<std::optional<TreeView::Shown>> TreeView::shownOf(const QList<QString>& keys) const
{
    QList<QStringView> views;
    views.reserve(keys.size());
    for (const QString& key : keys)
        views.append(key);
    return shownOf(views, nullptr);
}

QList<std::optional<TreeView::Shown>> TreeView::shownOf(const QList<QStringView>& keys,
                                                        QList<const TreeNode*>* parents) const
{
    auto* self = const_cast<TreeView*>(this);
    QList<std::optional<Shown>> out(keys.size());
    if (parents)
        parents->fill(nullptr, keys.size());
    const auto found = [&](qsizetype i, const Shown& shown, const TreeNode* parent) {
        out[i] = shown;
        if (parents)
            (*parents)[i] = parent;
    };
    struct Held {
        qint32 entry;
        qint32 serial;
    };
    // A parent's unmade children by key, the first of a key as making them would take it.
    QHash<const TreeNode*, QHash<NodeKey, Held>> byParent;
    // Keys come in runs under one parent: it is looked up once a run.
    std::optional<QString> lastParentKey;
    const TreeNode* lastParent = nullptr;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QStringView key = keys.at(i);
        if (key.isEmpty())
            continue;
        const NodeKey k(key);
        const std::optional<QString> parentKey = m_parentKeyRule && m_unmadeCount > 0 ? m_parentKeyRule(key)
                                                                                      : std::optional<QString>();
        if (!parentKey) {
            if (const TreeNode* n = m_keys.value(k, nullptr)) {
                found(i, shownMade(n), n->m_parent);
            } else if (const HeldAt at = self->heldEntry(key); at.parent) {
                for (const TreeNode::Side::Unmade& u : std::as_const(at.parent->m_side->unmade()))
                    if (u.entry == at.entry) {
                        found(i, shownHeld(u.entry, u.serial), at.parent);
                        break;
                    }
            }
            continue;
        }
        if (parentKey != lastParentKey) {
            lastParentKey = parentKey;
            lastParent = parentKey->isEmpty() ? m_root : m_keys.value(NodeKey(*parentKey), nullptr);
        }
        const TreeNode* parent = lastParent;
        if (!parent)
            continue; // a node is made or left unmade only under a made one
        // A made node's key names its parent: none is made under a parent whose children are all unmade.
        if (hasMadeChildren(parent)) {
            if (const TreeNode* n = m_keys.value(k, nullptr)) {
                found(i, shownMade(n), n->m_parent);
                continue;
            }
        }
        if (!parent->m_hasSide || !parent->m_side->hasUnmade())
            continue;
        auto it = byParent.find(parent);
        if (it == byParent.end()) {
            it = byParent.insert(parent, {});
            it->reserve(parent->m_side->unmade().size());
            for (const TreeNode::Side::Unmade& u : std::as_const(parent->m_side->unmade()))
                if (const NodeKey held(m_unmadeBatch->key(m_unmadeBatch->entry(u.entry))); !it->contains(held))
                    it->insert(held, {u.entry, u.serial});
        }
        if (const auto h = it->constFind(k); h != it->cend())
            found(i, shownHeld(h->entry, h->serial), parent);
    }
    return out;
}

QList<TreeView::Edit> TreeView::edits() const
{
    QList<Edit> out;
    // Every child of a parent changed whole, read where it lies.
    QSet<const TreeNode*> whole;
    for (const QString& key : m_editedParents) {
        const TreeNode* parent = m_keys.value(NodeKey(key), nullptr);
        if (!parent)
            continue; // gone, and its children with it: their keys were noted as they went
        whole.insert(parent);
        for (const TreeNode* n : std::as_const(parent->m_children))
            out.append({n->keyView(), shownMade(n)});
        if (!parent->m_hasSide)
            continue;
        for (const TreeNode* n : std::as_const(parent->m_side->kept))
            out.append({n->keyView(), shownMade(n)});
        // Of nodes with one key the made one, then the first unmade, is the node, as making
        // them would take it. Where keys name their parent, no made node elsewhere has one of these.
        const QList<TreeNode::Side::Unmade>& unmade = parent->m_side->unmade();
        const bool madeMayHave = !m_parentKeyRule || hasMadeChildren(parent);
        QSet<NodeKey> seen;
        seen.reserve(unmade.size());
        for (const TreeNode::Side::Unmade& u : unmade) {
            const QStringView k = m_unmadeBatch->key(m_unmadeBatch->entry(u.entry));
            if (k.isEmpty())
                continue;
            const NodeKey nk(k);
            if ((madeMayHave && m_keys.contains(nk)) || seen.contains(nk))
                continue;
            seen.insert(nk);
            out.append({k, shownHeld(u.entry, u.serial)});
        }
    }
    // The keys noted one by one, but for those read above.
    QList<QStringView> keys;
    keys.reserve(m_editedKeys.size());
    for (const QString& key : m_editedKeys)
        keys.append(key);
    QList<const TreeNode*> parents;
    const QList<std::optional<Shown>> shown = shownOf(keys, &parents);
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!shown.at(i) || !whole.contains(parents.at(i)))
            out.append({keys.at(i), shown.at(i)});
    return out;
}

bool TreeView::setNodeImage(const QString& key, int image)
{
    if (TreeNode* n = madeNode(key)) {
        n->setImage(image);
        return true;
    }
    const HeldAt at = heldEntry(key);
    if (!at.parent)
        return false;
    NodeBatch::Entry& entry = m_unmadeBatch->entryRef(at.entry);
    if (entryImage(entry) != image) {
        entry.image = image;
        noteEditKey(key);
    }
    return true;
}

int TreeView::changeChildImages(TreeNode* parent, int from, int to)
{
    if (!parent || parent->m_view != this)
        return 0;
    int changed = 0;
    // Thousands of children change at a click: the parent counts for all of them.
    const QScopedValueRollback<bool> noting(m_notingParent, true);
    const auto noteParent = qScopeGuard([&] {
        if (changed > 0 && m_editsKnown && parent->m_keyLen)
            m_editedParents.insert(parent->key());
    });
    const auto change = [&](TreeNode* n) {
        if (n->m_image == from) {
            n->setImage(to);
            ++changed;
        }
    };
    for (TreeNode* n : std::as_const(parent->m_children))
        change(n);
    if (!parent->m_hasSide)
        return changed;
    for (TreeNode* n : std::as_const(parent->m_side->kept))
        change(n);
    if (!parent->m_side->hasUnmade())
        return changed;
    NodeBatch& batch = *m_unmadeBatch;
    for (const TreeNode::Side::Unmade& u : std::as_const(parent->m_side->unmade())) {
        NodeBatch::Entry& entry = batch.entryRef(u.entry);
        if (entryImage(entry) != from)
            continue;
        entry.image = to;
        ++changed;
    }
    return changed;
}

void TreeView::markUnedited()
{
    m_editsKnown = true;
    m_editedKeys.clear();
    m_editedParents.clear();
    m_editMark = m_addSerial;
}

void TreeView::noteEdit(const TreeNode* node)
{
    if (m_editsKnown && node->m_keyLen && !m_notingParent && (!m_removedAlone || node == m_removedAlone))
        m_editedKeys.insert(node->key());
}

void TreeView::noteEditKey(QStringView key)
{
    if (m_editsKnown && !key.isEmpty() && !m_removedAlone && !m_notingParent) {
        m_editedKeys.insert(key.toString());
        shell::clearVectorState(); // Qt's hash of the key: thousands are noted in one go
    }
}

void TreeView::clearNodes()
{
    // As a QTreeWidget clears: the selection first (the screens hear the current node go),
    // then every node at once.
    selectionModel()->clear();
    m_model->beginReset();
    const QList<TreeNode*> top = std::move(m_root->m_children);
    m_root->m_children.clear();
    m_keys.clear();
    m_nodeCount = 0;
    m_editsKnown = false;
    m_editedKeys.clear();
    m_editedParents.clear();
    dropUnmade();
    for (TreeNode* n : top) {
        n->m_parent = nullptr;
        delete n;
    }
    // With no node left in it, the block of texts is filled again from its start.
    if (m_textBlock && m_textBlock->refs == 1)
        m_textBlock->used = 0;
    m_model->endReset();
}

QList<TreeNode*> TreeView::nodes() const
{
    const_cast<TreeView*>(this)->makeAllNodes();
    QList<TreeNode*> out;
    out.reserve(m_nodeCount);
    // Each node before its children, as the tree shows them.
    const auto walk = [&out](const auto& self, const TreeNode* parent) -> void {
        for (TreeNode* n : parent->m_children) {
            out.append(n);
            self(self, n);
        }
    };
    walk(walk, m_root);
    return out;
}

QList<TreeNode*> TreeView::expandedNodes() const
{
    QList<TreeNode*> out;
    QList<TreeNode*> stack;
    for (qsizetype i = m_root->m_children.size() - 1; i >= 0; --i)
        stack.append(m_root->m_children.at(i));
    while (!stack.isEmpty()) {
        TreeNode* n = stack.takeLast();
        if (isExpanded(m_model->indexOf(n)))
            out.append(n);
        for (qsizetype i = n->m_children.size() - 1; i >= 0; --i)
            stack.append(n->m_children.at(i));
    }
    return out;
}

TreeNode* TreeView::selectedNode() const
{
    TreeNode* current = currentItem();
    if (current && current->isSelected())
        return current;
    const QList<TreeNode*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TreeView::setSelectedNode(TreeNode* node)
{
    if (!node) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    // A slot of currentItemChanged may remove the node it is told of.
    const QPersistentModelIndex index = indexFromItem(node);
    setCurrentItem(node);
    if (index.isValid())
        selectionModel()->select(index, QItemSelectionModel::Select);
}

void TreeView::selectNodes(const QList<TreeNode*>& nodes)
{
    QItemSelection selection;
    QModelIndex first, last;
    const auto close = [&] {
        if (first.isValid())
            selection.append(QItemSelectionRange(first, last));
    };
    for (const TreeNode* node : nodes) {
        const QModelIndex index = indexFromItem(node);
        if (!index.isValid())
            continue;
        if (first.isValid() && index.parent() == last.parent() && index.row() == last.row() + 1) {
            last = index;
            continue;
        }
        close();
        first = last = index;
    }
    close();
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
}

TreeNode* TreeView::currentItem() const
{
    return itemFromIndex(currentIndex());
}

void TreeView::setCurrentItem(TreeNode* node)
{
    setCurrentIndex(indexFromItem(node));
}

TreeNode* TreeView::itemAt(const QPoint& point) const
{
    return itemFromIndex(indexAt(point));
}

QRect TreeView::visualItemRect(const TreeNode* node) const
{
    return visualRect(indexFromItem(node));
}

void TreeView::scrollToItem(const TreeNode* node, ScrollHint hint)
{
    const QModelIndex index = indexFromItem(node);
    if (!index.isValid())
        return;
    // Scrolled while hidden, the view would reckon with a height it does not have: it scrolls
    // when shown, and again as its window takes its size, until the user scrolls it himself.
    m_scrollOnShow = index;
    m_scrollOnShowHint = hint;
    if (isVisible())
        scrollWithParents(index, hint);
}

void TreeView::scrollWithParents(const QModelIndex& index, ScrollHint hint)
{
    if (hint != EnsureVisible) {
        scrollTo(index, hint);
        return;
    }
    executeDelayedItemsLayout();
    const QRect shown = viewport()->rect();
    const QRect row = visualRect(index);
    // The outermost parent that fits in view above the node goes to the top; a node already
    // in view with its parent stays where it is.
    QList<QModelIndex> parents;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        parents.prepend(p);
    if (row.isValid() && shown.contains(row) && (parents.isEmpty() || shown.contains(visualRect(parents.last()))))
        return;
    for (const QModelIndex& p : parents) {
        const QRect top = visualRect(p);
        if (top.isValid() && row.isValid() && row.bottom() - top.top() < shown.height()) {
            scrollTo(p, PositionAtTop);
            return;
        }
    }
    scrollTo(index, parents.isEmpty() ? EnsureVisible : PositionAtCenter);
}

void TreeView::expandItem(const TreeNode* node)
{
    expand(indexFromItem(node));
}

void TreeView::collapseItem(const TreeNode* node)
{
    collapse(indexFromItem(node));
}

QList<TreeNode*> TreeView::selectedItems() const
{
    QList<TreeNode*> out;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (TreeNode* n = itemFromIndex(index))
            out.append(n);
    return out;
}

QModelIndex TreeView::indexFromItem(const TreeNode* node) const
{
    return node && node->m_view == this ? m_model->indexOf(node) : QModelIndex();
}

TreeNode* TreeView::itemFromIndex(const QModelIndex& index) const
{
    return index.isValid() && index.model() == m_model ? TreeModel::nodeOf(index) : nullptr;
}

void TreeView::editItem(TreeNode* node)
{
    const QModelIndex index = indexFromItem(node);
    if (index.isValid())
        edit(index);
}

bool TreeView::startLabelEdit(TreeNode* node)
{
    if (!node || !m_labelEdit)
        return false;
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    scrollToItem(node);
    editItem(node);
    return labelEditor() != nullptr;
}

QLineEdit* TreeView::labelEditor() const
{
    for (QLineEdit* box : viewport()->findChildren<QLineEdit*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

void TreeView::commitLabelEdit(const QModelIndex& index, const QString& typed)
{
    // A message box of the handler takes the focus from the box, which would commit again.
    if (m_committingLabel)
        return;
    QScopedValueRollback<bool> busy(m_committingLabel, true);
    TreeNode* node = itemFromIndex(index);
    if (!node)
        return;
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    // The handler may change the tree; the node is written only while it is still there.
    const QPersistentModelIndex still(index);
    QString text = typed;
    if (m_labelEdit && m_labelEdit(node, text) && still.isValid() && itemFromIndex(still) == node)
        node->setText(text);
}

void TreeView::userTicked(TreeNode* node, bool ticked)
{
    if (ticked == (node->m_image == 7))
        return;
    node->setImage(ticked ? 7 : 6);
    emit nodeTicked(node);
}

void TreeView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    // A press on a tick box goes to the box alone and leaves the current node where it was;
    // a screen that ticks the current node on mouseUp would then tick another node than the
    // one pressed. The node pressed becomes current, as a press on its text makes it.
    if (!m_screenTicks || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid() && visualRect(index).contains(at) && index != currentIndex())
        selectionModel()->setCurrentIndex(index, selectionCommand(index, event));
}

void TreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // With the ticks the screen's, the model refuses the view's flip of a tick box.
    QTreeView::mouseReleaseEvent(event);
    emit mouseUp(event->button());
}

void TreeView::keyPressEvent(QKeyEvent* event)
{
    m_scrollOnShow = QPersistentModelIndex();
    emit keyDown(event->key());
    // "*" opens everything below the current node, which must be there to open.
    if (event->key() == Qt::Key_Asterisk)
        makeAllNodes();
    if (m_screenTicks && event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QIcon TreeView::imageIcon(int image) const
{
    auto found = m_icons.constFind(image);
    return found != m_icons.constEnd() ? found.value() : builtInIcon(image);
}

void TreeView::clearIconCaches()
{
    m_iconCache.clear();
    m_imageIconCache.clear();
    m_markedCache.clear();
    m_hasLastIcon = false;
    ++m_rowsChanged;
}

void TreeView::setImageIcon(int image, const QIcon& icon)
{
    m_icons.insert(image, icon);
    clearIconCaches();
}

QIcon TreeView::pictureIcon(const QString& name) const
{
    auto found = m_pictures.constFind(name);
    if (found != m_pictures.constEnd())
        return found.value();
    const int number = pictureNumber(name);
    if (number != 0 && m_icons.contains(number))
        return m_icons.value(number);
    return builtInPicture(name);
}

void TreeView::setPictureIcon(const QString& name, const QIcon& icon)
{
    m_pictures.insert(name, icon);
    clearIconCaches();
}

// The rows' area alone is held and painted again after: the tree's frame and its bars are not
// changed by a fill (a bar whose range it changes paints itself), and the tree painted again
// whole paints the frame and what is behind it too.
void TreeView::beginFill()
{
    if (m_filling++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TreeView::endFill()
{
    if (m_filling > 0 && --m_filling == 0)
        viewport()->setUpdatesEnabled(true);
}

} // namespace ctl
