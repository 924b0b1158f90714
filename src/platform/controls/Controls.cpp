#include "platform/controls/Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <numeric>

namespace ctl {

namespace {

void installAccessibleTabs();

const QString kListView = QStringLiteral("ListView");
const QString kTreeView = QStringLiteral("TreeView");

[[noreturn]] void elementNotFound(const QString& source)
{
    throw ControlError(ErrElementNotFound, source, QStringLiteral("Element not found"));
}

[[noreturn]] void keyNotUnique(const QString& source)
{
    throw ControlError(ErrKeyNotUnique, source, QStringLiteral("Key is not unique in collection"));
}

QString keyOf(const QTreeWidgetItem* item)
{
    return item->data(0, KeyRole).toString();
}

bool boldOf(const QTreeWidgetItem* item)
{
    return item->font(0).bold();
}

void setBoldOf(QTreeWidgetItem* item, bool bold)
{
    QFont f = item->font(0);
    if (f.bold() == bold)
        return;
    f.setBold(bold);
    item->setFont(0, f);
}

// A label held in a member rather than the item's list of roles: false when it is unchanged.
bool setTextMember(QString& member, const QVariant& value)
{
    const QString text = value.toString();
    if (text == member && !member.isNull())
        return false;
    member = text;
    return true;
}

// The item at row of parent in a QTreeWidget's model.
QTreeWidgetItem* rowItem(QTreeWidget* view, QTreeWidgetItem* parent, int row)
{
    return parent ? parent->child(row) : view->topLevelItem(row);
}

// Runs fn on the items of rows first to last under a model parent.
template <class Fn>
void forRows(QTreeWidget* view, const QModelIndex& parent, int first, int last, Fn fn)
{
    QTreeWidgetItem* parentItem = parent.isValid() ? view->itemFromIndex(parent) : nullptr;
    for (int row = first; row <= last; ++row)
        if (QTreeWidgetItem* it = rowItem(view, parentItem, row))
            fn(it);
}

// Drops key from the table only when it names this very item.
template <class Hash>
void eraseKeyOf(Hash& keys, const QString& key, const QTreeWidgetItem* item)
{
    if (key.isEmpty())
        return;
    auto found = keys.constFind(key);
    if (found != keys.constEnd() && static_cast<const QTreeWidgetItem*>(found.value()) == item)
        keys.erase(found);
}

// Visits item and everything below it without recursion (trees can be deep).
template <class Visit>
void walk(QTreeWidgetItem* item, Visit visit)
{
    QList<QTreeWidgetItem*> stack{item};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* it = stack.takeLast();
        visit(it);
        for (int i = it->childCount() - 1; i >= 0; --i)
            stack.append(it->child(i));
    }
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

} // namespace

const QStringList& pictureNames()
{
    static const QStringList names = {
        QStringLiteral("closed"),   QStringLiteral("open"),       QStringLiteral("rootclosed"),
        QStringLiteral("rootopen"), QStringLiteral("card"),       QStringLiteral("uncheck"),
        QStringLiteral("check"),    QStringLiteral("staff"),      QStringLiteral("user"),
        QStringLiteral("venues"),   QStringLiteral("facilities"), QStringLiteral("attendance"),
        QStringLiteral("roletype"), QStringLiteral("facility"),   QStringLiteral("venue"),
    };
    return names;
}

int pictureNumber(const QString& name)
{
    return int(pictureNames().indexOf(name)) + 1;
}

// ---------------------------------------------------------------- ListItem

QString ListItem::key() const
{
    return m_key;
}

QVariant ListItem::data(int column, int role) const
{
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return m_text;
        case KeyRole: return m_key.isEmpty() ? QVariant() : QVariant(m_key);
        case CheckedRole: return m_checked;
        default: break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}

void ListItem::setData(int column, int role, const QVariant& value)
{
    if (column != 0) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!setTextMember(m_text, value))
            return;
        break;
    case KeyRole:
        if (value.toString() == m_key)
            return;
        m_key = value.toString();
        QTreeWidgetItem::setData(column, role, value);
        return;
    case CheckedRole:
        if (value.toBool() == m_checked)
            return;
        m_checked = value.toBool();
        break;
    default: QTreeWidgetItem::setData(column, role, value); return;
    }
    emitDataChanged();
}

QVariant ListItem::tag() const
{
    return data(0, TagRole);
}

void ListItem::setTag(const QVariant& tag)
{
    setData(0, TagRole, tag);
}

bool ListItem::isChecked() const
{
    return data(0, CheckedRole).toBool();
}

void ListItem::setChecked(bool checked)
{
    auto* view = qobject_cast<ListView*>(treeWidget());
    bool unused = false;
    // A change made here is not the user's, so it raises no itemCheck.
    QScopedValueRollback<bool> quiet(view ? view->m_settingCheck : unused, true);
    setData(0, CheckedRole, checked);
    if (data(0, Qt::CheckStateRole).isValid())
        setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool ListItem::isBold() const
{
    return boldOf(this);
}

void ListItem::setBold(bool bold)
{
    setBoldOf(this, bold);
}

int ListItem::index() const
{
    QTreeWidget* view = treeWidget();
    return view ? view->indexOfTopLevelItem(const_cast<ListItem*>(this)) + 1 : 0;
}

// ---------------------------------------------------------------- ListView

QString accessibleNameOf(const QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    const QWidget* window = widget->window();
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() != widget)
            continue;
        QString text = label->text();
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    }
    return {};
}

void nameFromLabel(QWidget* widget, const QWidget* from)
{
    if (widget && widget->accessibleName().isEmpty())
        widget->setAccessibleName(accessibleNameOf(from ? from : widget));
}

void nameControlsFromLabels(QWidget* screen)
{
    installAccessibleTabs();
    for (QAbstractItemView* view : screen->findChildren<QAbstractItemView*>()) {
        if (!qobject_cast<QHeaderView*>(view))
            nameFromLabel(view);
    }
    // The typing part of an editable combo box is a control of its own to a screen reader.
    for (QComboBox* combo : screen->findChildren<QComboBox*>()) {
        if (combo->lineEdit())
            nameFromLabel(combo->lineEdit(), combo);
    }
}

namespace {

// One tab of a tab bar as a screen reader sees it: its own enabled state, which Qt's tab
// buttons do not report (a greyed tab would read as available).
class AccessibleTab : public QAccessibleInterface {
public:
    AccessibleTab(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.disabled = !m_bar->isEnabled() || !m_bar->isTabEnabled(m_index);
        s.focusable = !s.disabled;
        s.selectable = !s.disabled;
        s.selected = m_index == m_bar->currentIndex();
        s.focused = s.selected && m_bar->hasFocus();
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QString name = m_bar->accessibleTabName(m_index);
            return name.isEmpty()
                       ? QString(m_bar->tabText(m_index)).remove(QRegularExpression(QStringLiteral("&(?!&)")))
                       : name;
        }
        if (t == QAccessible::Description)
            return m_bar->tabToolTip(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

class AccessibleTabBar : public QAccessibleWidget {
public:
    explicit AccessibleTabBar(QWidget* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~AccessibleTabBar() override
    {
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return bar()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        if (const auto it = m_tabs.constFind(index); it != m_tabs.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* tab = new AccessibleTab(bar(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
    mutable QHash<int, QAccessible::Id> m_tabs;
};

QAccessibleInterface* tabBarAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("QTabBar") && object && object->isWidgetType())
        return new AccessibleTabBar(static_cast<QWidget*>(object));
    return nullptr;
}

// Installed once the application's own factories are (the last installed is asked first).
void installAccessibleTabs()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QAccessible::installFactory(tabBarAccessible);
}

} // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    installAccessibleTabs();
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false); // the screens' queries give the order
    setHeaderLabels({QString()});
    header()->setVisible(true);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &ListView::onRowsInserted);
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &ListView::onRowsAboutToBeRemoved);
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keys.clear(); });
    connect(this, &QTreeWidget::itemChanged, this, &ListView::onItemChanged);
}

ListView::~ListView()
{
    // The model outlives this part of the object; its last removals must not reach m_keys.
    model()->disconnect(this);
}

void ListView::setColumns(const QStringList& headers)
{
    setColumnCount(int(headers.size()));
    setHeaderLabels(headers);
}

void ListView::setCheckboxes(bool on)
{
    m_checkboxes = on;
    QScopedValueRollback<bool> quiet(m_settingCheck, true);
    for (int i = 0, n = topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem* it = topLevelItem(i);
        if (on) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(0, it->data(0, CheckedRole).toBool() ? Qt::Checked : Qt::Unchecked);
        } else {
            it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
            it->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

ListItem* ListView::makeItem(const QString& key, const QString& text) const
{
    auto* item = new ListItem();
    item->m_text = text;
    item->m_key = key;
    // Kept in the item's own list too: a row being deleted is past its members when the
    // list frees its key.
    if (!key.isEmpty())
        item->QTreeWidgetItem::setData(0, KeyRole, key);
    if (m_checkboxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    return item;
}

ListItem* ListView::addItem(const QString& key, const QString& text)
{
    if (!key.isEmpty() && m_keys.contains(key))
        keyNotUnique(kListView);
    ListItem* item = makeItem(key, text);
    addTopLevelItem(item); // the model's rowsInserted records the key
    return item;
}

void ListView::addItems(const QList<ListItem*>& items)
{
    // Each key is looked up once, taken as it is checked; a bad list is undone whole.
    m_keys.reserve(m_keys.size() + items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        ListItem* item = items.at(i);
        if (item->m_key.isEmpty())
            continue;
        ListItem*& slot = m_keys[item->m_key];
        if (slot) {
            for (qsizetype j = 0; j < i; ++j)
                eraseKeyOf(m_keys, items.at(j)->m_key, items.at(j));
            qDeleteAll(items);
            keyNotUnique(kListView);
        }
        slot = item;
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(items.size());
    for (ListItem* item : items)
        rows.append(item);
    QScopedValueRollback<bool> keyed(m_keyedAhead, true);
    addTopLevelItems(rows);
}

ListItem* ListView::item(const QString& key) const
{
    ListItem* it = findItem(key);
    if (!it)
        elementNotFound(kListView);
    return it;
}

ListItem* ListView::findItem(const QString& key) const
{
    return key.isEmpty() ? nullptr : m_keys.value(key, nullptr);
}

ListItem* ListView::itemAt(int index) const
{
    if (index < 1 || index > topLevelItemCount())
        elementNotFound(kListView);
    return asListItem(topLevelItem(index - 1));
}

void ListView::removeItem(const QString& key)
{
    delete item(key);
}

void ListView::clearItems()
{
    clear();
}

ListItem* ListView::selectedItem() const
{
    QTreeWidgetItem* current = currentItem();
    if (current && current->isSelected())
        return asListItem(current);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : asListItem(selected.first());
}

void ListView::setSelectedItem(ListItem* item)
{
    if (!item) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

QList<ListItem*> ListView::items() const
{
    QList<ListItem*> out;
    const int n = topLevelItemCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        if (ListItem* it = asListItem(topLevelItem(i)))
            out.append(it);
    return out;
}

ListItem* ListView::asListItem(QTreeWidgetItem* item)
{
    return item && item->type() == ListItem::Type ? static_cast<ListItem*>(item) : nullptr;
}

void ListView::remember(QTreeWidgetItem* item)
{
    if (m_keyedAhead)
        return;
    walk(item, [this](QTreeWidgetItem* it) {
        ListItem* li = asListItem(it);
        const QString key = li ? keyOf(li) : QString();
        // A key already held stays with its first row (only Qt's own APIs can bring a second).
        if (!key.isEmpty() && !m_keys.contains(key))
            m_keys.insert(key, li);
    });
}

void ListView::forget(QTreeWidgetItem* item)
{
    walk(item, [this](QTreeWidgetItem* it) { eraseKeyOf(m_keys, keyOf(it), it); });
}

void ListView::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    forRows(this, parent, first, last, [this](QTreeWidgetItem* it) { remember(it); });
}

void ListView::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    forRows(this, parent, first, last, [this](QTreeWidgetItem* it) { forget(it); });
}

void ListView::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_settingCheck || column != 0)
        return;
    ListItem* li = asListItem(item);
    if (!li || !li->data(0, Qt::CheckStateRole).isValid())
        return;
    const bool checked = li->checkState(0) == Qt::Checked;
    if (checked == li->isChecked())
        return;
    {
        QScopedValueRollback<bool> quiet(m_settingCheck, true);
        li->setData(0, CheckedRole, checked);
    }
    emit itemCheck(li);
}

// ---------------------------------------------------------------- TreeNode

QString TreeNode::key() const
{
    return m_key;
}

int TreeNode::image() const
{
    return m_image;
}

QVariant TreeNode::data(int column, int role) const
{
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return m_text;
        case Qt::DecorationRole:
            if (!m_icon.isNull())
                return m_icon;
            break;
        case Qt::CheckStateRole: return m_check;
        case KeyRole: return m_key.isEmpty() ? QVariant() : QVariant(m_key);
        case PictureRole: return m_picture.isEmpty() ? QVariant() : QVariant(m_picture);
        case SelectedPictureRole: return m_selectedPicture.isEmpty() ? QVariant() : QVariant(m_selectedPicture);
        case ImageRole: return m_image;
        case SecondImageRole: return m_secondImage != 0 ? QVariant(m_secondImage) : QVariant();
        case AddOrderRole: return m_addOrder;
        default: break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}

void TreeNode::setData(int column, int role, const QVariant& value)
{
    if (column != 0) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!setTextMember(m_text, value))
            return;
        break;
    case Qt::DecorationRole: {
        // Other kinds of picture stay in the item's own list.
        if (value.isValid() && value.userType() != QMetaType::QIcon) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        const QIcon icon = value.value<QIcon>();
        if (icon.cacheKey() == m_icon.cacheKey())
            return;
        m_icon = icon;
        break;
    }
    case Qt::CheckStateRole:
        if (value == m_check && value.isValid() == m_check.isValid())
            return;
        m_check = value;
        break;
    case KeyRole:
        if (value.toString() == m_key)
            return;
        m_key = value.toString();
        break;
    case PictureRole:
        if (value.toString() == m_picture)
            return;
        m_picture = value.toString();
        break;
    case SelectedPictureRole:
        if (value.toString() == m_selectedPicture)
            return;
        m_selectedPicture = value.toString();
        break;
    case ImageRole:
        if (value.toInt() == m_image)
            return;
        m_image = value.toInt();
        break;
    case SecondImageRole:
        if (value.toInt() == m_secondImage)
            return;
        m_secondImage = value.toInt();
        break;
    case AddOrderRole: m_addOrder = value.toLongLong(); return;
    default: QTreeWidgetItem::setData(column, role, value); return;
    }
    emitDataChanged();
}

TreeNode::~TreeNode()
{
    // The node leaves its tree while still whole: the tree reads the keys of the nodes it
    // lets go, and they are this node's members. A node whose tree is being cleared has no
    // tree any more and goes without a word.
    QTreeWidget* view = treeWidget();
    if (!view)
        return;
    if (QTreeWidgetItem* p = QTreeWidgetItem::parent())
        p->removeChild(this);
    else
        view->takeTopLevelItem(view->indexOfTopLevelItem(this));
}

void TreeNode::setImage(int image)
{
    auto* view = qobject_cast<TreeView*>(treeWidget());
    bool unused = false;
    // A change made here is not the user's, so it raises no nodeTicked.
    QScopedValueRollback<bool> quiet(view ? view->m_settingImage : unused, true);
    setData(0, ImageRole, image);
    const bool tickBox = isTickImage(image) && (!view || view->tickBoxes());
    // A tick box shows the second picture beside it; any other node marks its picture with it.
    const int shown = tickBox ? secondImage() : image;
    QIcon icon = view ? view->imageIcon(shown) : builtInIcon(shown);
    if (!tickBox && view)
        icon = view->markedIcon(icon, secondImage());
    if (!icon.isNull() || !QTreeWidgetItem::icon(0).isNull())
        setIcon(0, icon);
    if (tickBox) {
        setFlags(flags() | Qt::ItemIsUserCheckable);
        setCheckState(0, image == 7 ? Qt::Checked : Qt::Unchecked);
    } else {
        setFlags(flags() & ~Qt::ItemIsUserCheckable);
        if (data(0, Qt::CheckStateRole).isValid())
            setData(0, Qt::CheckStateRole, QVariant());
    }
}

int TreeNode::secondImage() const
{
    return m_secondImage;
}

void TreeNode::setSecondImage(int image)
{
    setData(0, SecondImageRole, image);
    auto* view = qobject_cast<TreeView*>(treeWidget());
    if (isTickImage(this->image()) || !view || m_picture.isEmpty()) {
        setImage(this->image());
        return;
    }
    // A node pictured by name keeps its picture, marked with the new second picture.
    NodeSpec spec;
    spec.picture = m_picture;
    spec.selectedPicture = m_selectedPicture;
    spec.secondImage = image;
    setIcon(0, view->nodeIcon(spec, this->image()));
}

QString TreeNode::picture() const
{
    return data(0, PictureRole).toString();
}

QString TreeNode::selectedPicture() const
{
    return data(0, SelectedPictureRole).toString();
}

QVariant TreeNode::tag() const
{
    return data(0, TagRole);
}

void TreeNode::setTag(const QVariant& tag)
{
    setData(0, TagRole, tag);
}

bool TreeNode::isBold() const
{
    return boldOf(this);
}

void TreeNode::setBold(bool bold)
{
    setBoldOf(this, bold);
}

QList<TreeNode*> TreeNode::children() const
{
    if (auto* view = qobject_cast<TreeView*>(treeWidget()))
        view->makeChildren(const_cast<TreeNode*>(this));
    QList<TreeNode*> out;
    out.reserve(childCount());
    for (int i = 0, n = childCount(); i < n; ++i)
        if (TreeNode* c = TreeView::asNode(child(i)))
            out.append(c);
    return out;
}

// ---------------------------------------------------------------- TreeView

// Hands the typed label to the tree's handler instead of writing it into the node.
class LabelEditDelegate : public QStyledItemDelegate {
public:
    explicit LabelEditDelegate(TreeView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QLineEdit*>(editor))
            m_tree->commitLabelEdit(index, box->text());
    }

private:
    TreeView* m_tree;
};

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent)
{
    installAccessibleTabs();
    setItemDelegate(new LabelEditDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TreeView::onRowsInserted);
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &TreeView::onRowsAboutToBeRemoved);
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_keys.clear();
        m_pending.clear();
        m_pendingParents.clear();
        m_nodeCount = 0;
    });
    connect(this, &QTreeWidget::itemChanged, this, &TreeView::onItemChanged);
    // What a user opens or selects has its children made.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TreeNode* n = asNode(itemFromIndex(index)))
            makeChildren(n);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (TreeNode* n = asNode(current))
            makeChildren(n);
    });
}

TreeView::~TreeView()
{
    model()->disconnect(this);
}

TreeNode* TreeView::addNode(const QString& parentKey, const QString& key, const QString& text, int image)
{
    TreeNode* parent = nullptr;
    if (!parentKey.isEmpty())
        parent = node(parentKey);
    if (hasKey(key))
        keyNotUnique(kTreeView);
    NodeSpec spec;
    spec.key = key;
    spec.text = text;
    spec.image = image;
    TreeNode* n = makeNode(spec);
    if (parent)
        parent->addChild(n);
    else
        addTopLevelItem(n);
    return n;
}

TreeNode* TreeView::addNode(const QString& parentKey, const QString& key, const QString& text, const QString& picture,
                            const QString& selectedPicture)
{
    NodeSpec spec;
    spec.parentKey = parentKey;
    spec.key = key;
    spec.text = text;
    spec.picture = picture;
    spec.selectedPicture = selectedPicture;
    addNodes({spec});
    return findNode(key);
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

const QIcon& TreeView::nodeIcon(const NodeSpec& spec, int image)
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

const QIcon& TreeView::unmarkedIcon(const NodeSpec& spec, int image, bool tickBox)
{
    if (spec.picture.isEmpty() || tickBox) {
        // By number, with no text made for the look-up: the common case of a big fill.
        const int shown = tickBox ? spec.secondImage : image;
        auto found = m_imageIconCache.constFind(shown);
        if (found == m_imageIconCache.constEnd())
            found = m_imageIconCache.insert(shown, imageIcon(shown));
        return found.value();
    }
    // Nodes of a fill mostly come in runs of one picture: the last one is held apart, so
    // they need no text made for the look-up.
    if (m_hasLastIcon && spec.picture == m_lastIconPicture && spec.selectedPicture == m_lastIconSelected)
        return m_lastIcon;
    m_lastIcon = pictureNodeIcon(spec);
    m_lastIconPicture = spec.picture;
    m_lastIconSelected = spec.selectedPicture;
    m_hasLastIcon = true;
    return m_lastIcon;
}

const QIcon& TreeView::pictureNodeIcon(const NodeSpec& spec)
{
    const QString cacheKey = spec.picture + QLatin1Char('|') + spec.selectedPicture;
    auto found = m_iconCache.constFind(cacheKey);
    if (found != m_iconCache.constEnd())
        return found.value();
    QIcon icon = pictureIcon(spec.picture);
    if (!spec.selectedPicture.isEmpty() && spec.selectedPicture != spec.picture && !icon.isNull()) {
        // One icon with the selected picture as its Selected mode: the view draws the
        // selected node with it, with nothing to change on a selection.
        const QIcon selected = pictureIcon(spec.selectedPicture);
        QIcon both;
        for (int size : {16, 24, 32}) {
            both.addPixmap(icon.pixmap(size), QIcon::Normal);
            both.addPixmap(selected.pixmap(size), QIcon::Selected);
        }
        icon = both;
    }
    return m_iconCache.insert(cacheKey, icon).value();
}

TreeNode* TreeView::makeNode(const NodeSpec& spec, qint64 addOrder)
{
    auto* n = new TreeNode();
    // Set before the node is in the tree, so no signal runs for it.
    n->m_text = spec.text;
    n->m_key = spec.key;
    n->m_picture = spec.picture;
    n->m_selectedPicture = spec.selectedPicture;
    const int image = spec.image != 0 ? spec.image : cachedPictureNumber(spec.picture);
    n->m_image = image;
    n->m_addOrder = addOrder != 0 ? addOrder : ++m_addSerial;
    n->m_secondImage = spec.secondImage;
    n->m_icon = nodeIcon(spec, image);
    if (isTickImage(image) && m_tickBoxes)
        n->m_check = QVariant::fromValue(image == 7 ? Qt::Checked : Qt::Unchecked);
    else
        n->setFlags(n->flags() & ~Qt::ItemIsUserCheckable);
    return n;
}

void TreeView::addNodes(const QList<NodeSpec>& specs, BadNodes bad)
{
    addNodes(specs, bad, false);
}

void TreeView::addNodes(QList<NodeSpec>&& specs, BadNodes bad)
{
    // Only a list of its own can give its nodes away.
    addNodes(specs, bad, specs.isDetached());
}

void TreeView::addNodes(const QList<NodeSpec>& specs, BadNodes bad, bool take)
{
    const bool passOver = bad == BadNodes::PassOver;
    // Each node is made and keyed in one pass, its key looked up once; a bad list is undone
    // whole, so it adds nothing.
    QList<TreeNode*> made;
    made.reserve(specs.size());
    m_keys.reserve(m_keys.size() + specs.size());
    if (m_lazyChildren)
        m_pendingParents.reserve(m_pendingParents.size() + specs.size());
    // The nodes kept back by this call, by their parent's key.
    QList<QString> kept;
    const auto undo = [&] {
        for (TreeNode* n : std::as_const(made))
            eraseKeyOf(m_keys, n->m_key, n);
        // A node under another new one goes with it.
        for (TreeNode* n : std::as_const(made))
            if (!n->parent())
                delete n;
        for (qsizetype i = kept.size() - 1; i >= 0; --i) {
            auto list = m_pending.find(kept[i]);
            m_pendingParents.remove(list->last().spec.key);
            list->removeLast();
            if (list->isEmpty())
                m_pending.erase(list);
        }
    };
    // Inserted per parent in one go: the model then tells the view once per insertion
    // rather than once per node.
    QList<QTreeWidgetItem*> roots;
    QHash<TreeNode*, QList<QTreeWidgetItem*>> underExisting;
    QList<TreeNode*> existingOrder;
    // Whether each parent met keeps its new children back: asked of the view once.
    QHash<TreeNode*, bool> keepsBack;
    TreeFill fill(*this);
    // Children mostly come in runs under one parent.
    QString lastParentKey;
    TreeNode* lastParent = nullptr;
    bool lastPending = false;
    for (const NodeSpec& spec : specs) {
        TreeNode* parent = nullptr;
        bool parentPending = false;
        if (!spec.parentKey.isEmpty()) {
            if ((!lastParent && !lastPending) || spec.parentKey != lastParentKey) {
                lastParent = m_keys.value(spec.parentKey, nullptr);
                lastPending = !lastParent && m_pendingParents.contains(spec.parentKey);
                lastParentKey = spec.parentKey;
            }
            parent = lastParent;
            parentPending = lastPending;
            if (!parent && !parentPending) {
                if (passOver)
                    continue;
                undo();
                elementNotFound(kTreeView);
            }
        }
        bool keep = parentPending;
        if (m_lazyChildren && parent) {
            auto known = keepsBack.constFind(parent);
            if (known == keepsBack.constEnd())
                known = keepsBack.insert(parent, !parent->treeWidget() || !parent->isExpanded());
            keep = known.value();
        }
        if (keep) {
            if (!spec.key.isEmpty()) {
                if (m_keys.contains(spec.key) || m_pendingParents.contains(spec.key)) {
                    if (passOver)
                        continue;
                    undo();
                    keyNotUnique(kTreeView);
                }
                m_pendingParents.insert(spec.key, spec.parentKey);
            }
            kept.append(spec.parentKey);
            QList<PendingNode>& under = m_pending[spec.parentKey];
            if (take)
                under.append({std::move(const_cast<NodeSpec&>(spec)), ++m_addSerial});
            else
                under.append({spec, ++m_addSerial});
            continue;
        }
        TreeNode* n = nullptr;
        if (spec.key.isEmpty()) {
            n = makeNode(spec);
        } else {
            if (m_pendingParents.contains(spec.key)) {
                if (passOver)
                    continue;
                undo();
                keyNotUnique(kTreeView);
            }
            TreeNode*& slot = m_keys[spec.key];
            if (slot) {
                if (passOver)
                    continue;
                undo();
                keyNotUnique(kTreeView);
            }
            n = makeNode(spec);
            slot = n;
        }
        made.append(n);
        if (!parent) {
            roots.append(n);
        } else if (!parent->treeWidget()) {
            parent->addChild(n);
        } else {
            auto found = underExisting.find(parent);
            if (found == underExisting.end()) {
                existingOrder.append(parent);
                found = underExisting.insert(parent, {});
            }
            found->append(n);
        }
    }
    // A node with children kept back shows it has some.
    for (auto it = keepsBack.cbegin(); it != keepsBack.cend(); ++it)
        if (it.value() && m_pending.contains(it.key()->m_key))
            it.key()->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    for (TreeNode* n : std::as_const(made))
        if (!n->m_key.isEmpty() && m_pending.contains(n->m_key))
            n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    {
        QScopedValueRollback<bool> keyed(m_keyedAhead, true);
        for (TreeNode* p : std::as_const(existingOrder))
            p->addChildren(underExisting.value(p));
        if (!roots.isEmpty())
            addTopLevelItems(roots);
    }
    m_nodeCount += int(made.size() + kept.size());
}

void TreeView::makeChildren(TreeNode* parent)
{
    if (m_pending.isEmpty() || parent->m_key.isEmpty())
        return;
    auto found = m_pending.find(parent->m_key);
    if (found == m_pending.end())
        return;
    const QList<PendingNode> pending = std::move(found.value());
    m_pending.erase(found);
    QList<QTreeWidgetItem*> children;
    children.reserve(pending.size());
    for (const PendingNode& p : pending) {
        TreeNode* n = makeNode(p.spec, p.addOrder);
        if (!n->m_key.isEmpty()) {
            m_pendingParents.remove(n->m_key);
            m_keys.insert(n->m_key, n);
            if (m_pending.contains(n->m_key))
                n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        children.append(n);
    }
    parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QScopedValueRollback<bool> keyed(m_keyedAhead, true);
    parent->addChildren(children);
}

void TreeView::makeAllNodes()
{
    while (!m_pending.isEmpty()) {
        // Each pass makes the children of every made parent, which makes parents of the next.
        bool madeSome = false;
        const QStringList parents = m_pending.keys();
        for (const QString& key : parents)
            if (TreeNode* p = m_keys.value(key, nullptr)) {
                makeChildren(p);
                madeSome = true;
            }
        if (!madeSome) { // nothing left that any node leads to
            m_nodeCount -= int(
                std::accumulate(m_pending.cbegin(), m_pending.cend(), qsizetype(0),
                                [](qsizetype sum, const QList<PendingNode>& l) { return sum + l.size(); }));
            m_pending.clear();
            m_pendingParents.clear();
        }
    }
}

void TreeView::dropPending(const QString& parentKey)
{
    QStringList keys{parentKey};
    while (!keys.isEmpty() && !m_pending.isEmpty()) {
        const QList<PendingNode> gone = m_pending.take(keys.takeLast());
        m_nodeCount -= int(gone.size());
        for (const PendingNode& p : gone)
            if (!p.spec.key.isEmpty()) {
                m_pendingParents.remove(p.spec.key);
                keys.append(p.spec.key);
            }
    }
}

QList<TreeNode*> TreeView::nodesInAddOrder() const
{
    QList<TreeNode*> out = nodes();
    std::stable_sort(out.begin(), out.end(), [](const TreeNode* a, const TreeNode* b) {
        return a->data(0, AddOrderRole).toLongLong() < b->data(0, AddOrderRole).toLongLong();
    });
    return out;
}

TreeNode* TreeView::nodeAt(int position) const
{
    const QList<TreeNode*> all = nodesInAddOrder();
    if (position < 1 || position > all.size())
        elementNotFound(kTreeView);
    return all[position - 1];
}

TreeNode* TreeView::node(const QString& key) const
{
    TreeNode* n = findNode(key);
    if (!n)
        elementNotFound(kTreeView);
    return n;
}

TreeNode* TreeView::findNode(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    auto* self = const_cast<TreeView*>(this);
    TreeNode* n = m_keys.value(key, nullptr);
    if (!n && m_pendingParents.contains(key)) {
        // Kept back: the nodes above it are made, from the nearest made one down.
        QStringList chain{m_pendingParents.value(key)};
        while (m_pendingParents.contains(chain.last()))
            chain.append(m_pendingParents.value(chain.last()));
        for (qsizetype i = chain.size() - 1; i >= 0; --i)
            if (TreeNode* p = m_keys.value(chain[i], nullptr))
                self->makeChildren(p);
        n = m_keys.value(key, nullptr);
    }
    if (n)
        self->makeChildren(n);
    return n;
}

bool TreeView::hasKey(const QString& key) const
{
    return !key.isEmpty() && (m_keys.contains(key) || m_pendingParents.contains(key));
}

void TreeView::removeNode(const QString& key)
{
    delete node(key);
}

void TreeView::clearNodes()
{
    clear();
}

QList<TreeNode*> TreeView::nodes() const
{
    const_cast<TreeView*>(this)->makeAllNodes();
    QList<TreeNode*> out;
    out.reserve(m_nodeCount);
    for (QTreeWidgetItemIterator it(const_cast<TreeView*>(this)); *it; ++it)
        if (TreeNode* n = asNode(*it))
            out.append(n);
    return out;
}

QList<TreeNode*> TreeView::expandedNodes() const
{
    // Walked by model rows: a node's own isExpanded() first searches its parent's children
    // for it, which over thousands of nodes under one parent adds up.
    QList<TreeNode*> out;
    const QAbstractItemModel* m = model();
    QList<QModelIndex> stack;
    stack.reserve(m_nodeCount);
    for (int row = m->rowCount() - 1; row >= 0; --row)
        stack.append(m->index(row, 0));
    while (!stack.isEmpty()) {
        const QModelIndex index = stack.takeLast();
        if (isExpanded(index))
            if (TreeNode* n = asNode(itemFromIndex(index)))
                out.append(n);
        for (int row = m->rowCount(index) - 1; row >= 0; --row)
            stack.append(m->index(row, 0, index));
    }
    return out;
}

TreeNode* TreeView::selectedNode() const
{
    QTreeWidgetItem* current = currentItem();
    if (current && current->isSelected())
        return asNode(current);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : asNode(selected.first());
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
        itemFromIndex(index)->setSelected(true);
}

bool TreeView::startLabelEdit(TreeNode* node)
{
    if (!node || !m_labelEdit)
        return false;
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    scrollToItem(node);
    editItem(node, 0);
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
    TreeNode* node = asNode(itemFromIndex(index));
    if (!node)
        return;
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    // The handler may change the tree; the node is written only while it is still there.
    const QPersistentModelIndex still(index);
    QString text = typed;
    if (m_labelEdit && m_labelEdit(node, text) && still.isValid() && itemFromIndex(still) == node)
        node->setText(text);
}

void TreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // With the ticks the screen's, the view's own release would flip the tick box under the
    // pointer: the box is out of the user's reach while the view finishes the click (such as
    // the choice of one node out of several selected, which waits for the release).
    TreeNode* under = m_screenTicks ? asNode(itemAt(event->position().toPoint())) : nullptr;
    const bool boxed = under && (under->flags() & Qt::ItemIsUserCheckable);
    const QPersistentModelIndex index = boxed ? QPersistentModelIndex(indexFromItem(under)) : QPersistentModelIndex();
    if (boxed) {
        QScopedValueRollback<bool> quiet(m_settingImage, true);
        under->setFlags(under->flags() & ~Qt::ItemIsUserCheckable);
    }
    QTreeWidget::mouseReleaseEvent(event);
    // A handler of the click may have removed the node.
    if (boxed && index.isValid()) {
        QScopedValueRollback<bool> quiet(m_settingImage, true);
        QTreeWidgetItem* item = itemFromIndex(index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    emit mouseUp(event->button());
}

void TreeView::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(event->key());
    // "*" opens everything below the current node, which must be there to open.
    if (event->key() == Qt::Key_Asterisk)
        makeAllNodes();
    if (m_screenTicks && event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QIcon TreeView::imageIcon(int image) const
{
    auto found = m_icons.constFind(image);
    return found != m_icons.constEnd() ? found.value() : builtInIcon(image);
}

void TreeView::setImageIcon(int image, const QIcon& icon)
{
    m_icons.insert(image, icon);
    m_iconCache.clear();
    m_imageIconCache.clear();
    m_markedCache.clear();
    m_hasLastIcon = false;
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
    m_iconCache.clear();
    m_imageIconCache.clear();
    m_markedCache.clear();
    m_hasLastIcon = false;
}

void TreeView::beginFill()
{
    if (m_filling++ == 0)
        setUpdatesEnabled(false);
}

void TreeView::endFill()
{
    if (m_filling > 0 && --m_filling == 0)
        setUpdatesEnabled(true);
}

TreeNode* TreeView::asNode(QTreeWidgetItem* item)
{
    return item && item->type() == TreeNode::Type ? static_cast<TreeNode*>(item) : nullptr;
}

void TreeView::remember(QTreeWidgetItem* item)
{
    if (m_keyedAhead)
        return;
    walk(item, [this](QTreeWidgetItem* it) {
        TreeNode* n = asNode(it);
        if (!n)
            return;
        ++m_nodeCount;
        const QString key = keyOf(n);
        if (!key.isEmpty() && !m_keys.contains(key))
            m_keys.insert(key, n);
    });
}

void TreeView::forget(QTreeWidgetItem* item)
{
    walk(item, [this](QTreeWidgetItem* it) {
        if (it->type() != TreeNode::Type)
            return;
        --m_nodeCount;
        const QString key = keyOf(it);
        eraseKeyOf(m_keys, key, it);
        if (!m_pending.isEmpty() && !key.isEmpty())
            dropPending(key);
    });
}

void TreeView::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    forRows(this, parent, first, last, [this](QTreeWidgetItem* it) { remember(it); });
}

void TreeView::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    forRows(this, parent, first, last, [this](QTreeWidgetItem* it) { forget(it); });
}

void TreeView::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_settingImage || column != 0)
        return;
    TreeNode* n = asNode(item);
    if (!n || !n->data(0, Qt::CheckStateRole).isValid())
        return;
    const int image = n->image();
    if (image != 6 && image != 7)
        return;
    const bool ticked = n->checkState(0) == Qt::Checked;
    if (ticked == (image == 7))
        return;
    n->setImage(ticked ? 7 : 6);
    emit nodeTicked(n);
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    installAccessibleTabs();
    // A typed text is added by the screen (as a new list row), never by the box itself.
    setInsertPolicy(QComboBox::NoInsert);
}

void ComboBox::addEntry(const QString& text, qint32 itemData)
{
    addItem(text, QVariant::fromValue<qint32>(itemData));
}

qint32 ComboBox::entryData(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return itemData(index, Qt::UserRole).value<qint32>();
}

int ComboBox::findEntryData(qint32 itemData) const
{
    for (int i = 0, n = count(); i < n; ++i)
        if (entryData(i) == itemData)
            return i;
    return -1;
}

qint32 ComboBox::currentData32() const
{
    return entryData(currentIndex());
}

} // namespace ctl
