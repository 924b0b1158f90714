#include "platform/controls/Controls.h"

#include "platform/controls/ColumnFit.h"
#include "platform/controls/TextDelegate.h"

#include <QShowEvent>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyleFactory>
#include <QSet>
#include <QStyledItemDelegate>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QCompleter>
#include <QtMath>
#include <QTabBar>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <numeric>

namespace ctl {

// Shared with the tree's own file.
void installAccessibleTabs();
void fixMinimumSectionSize(QHeaderView* header);

namespace {

const QString kListView = QStringLiteral("ListView");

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
    if (column > 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return column <= m_subItems.size() ? m_subItems.at(column - 1) : QVariant();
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

QStringView ListItem::textView(int column, QString& spare) const
{
    if (column == 0)
        return m_text;
    if (column > m_subItems.size())
        return {};
    const QVariant& text = m_subItems.at(column - 1);
    if (text.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString*>(text.constData());
    spare = text.toString();
    return spare;
}

void ListItem::setData(int column, int role, const QVariant& value)
{
    if (column > 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        if (m_subItems.size() < column)
            m_subItems.resize(column);
        QVariant& text = m_subItems[column - 1];
        if (text.isValid() && text == value)
            return;
        text = value;
        emitDataChanged();
        return;
    }
    if (role == Qt::FontRole)
        m_fonts = true;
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

ListItem::~ListItem()
{
    // The row's key is freed while the row is whole: the list's removal, which follows,
    // meets a row that no longer knows it. A list being cleared has already let go.
    if (auto* view = qobject_cast<ListView*>(treeWidget()); view && !m_key.isEmpty())
        eraseKeyOf(view->m_keys, m_key, this);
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
        // Made once: compiling the expression cost more than the rest of naming a screen.
        static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
        QString text = label->text();
        text.remove(mnemonic);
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
// buttons do not report (a greyed tab would read as available), and, while enabled, the press
// that switches to it, as Qt's tab buttons offer.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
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
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // ---- QAccessibleActionInterface
    QStringList actionNames() const override
    {
        return isValid() && !state().disabled ? QStringList(pressAction()) : QStringList();
    }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && actionNames().contains(actionName))
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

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

} // namespace

// Installed once the application's own factories are (the last installed is asked first).
void installAccessibleTabs()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QAccessible::installFactory(tabBarAccessible);
}

namespace {

// A widget shown asks for its first paint by a posted request. When a refill shows a scroll
// bar, that request comes after the window's paint already pending, which paints the bar
// whole; left alone, it would paint the window a second time. Only that first request is
// dropped, and only when a paint since the show covered the widget whole.
class ShownPaintedOnce : public QObject {
public:
    using QObject::QObject;
    void watch(QWidget* widget)
    {
        if (widget)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show: m_shown.insert(watched, false); break;
        case QEvent::Paint: {
            const auto shown = m_shown.find(watched);
            if (shown != m_shown.end()
                && QRegion(static_cast<QWidget*>(watched)->rect())
                       .subtracted(static_cast<QPaintEvent*>(event)->region())
                       .isEmpty())
                *shown = true;
            break;
        }
        case QEvent::UpdateLater: {
            const auto shown = m_shown.find(watched);
            if (shown == m_shown.end())
                break;
            const bool painted = *shown;
            m_shown.erase(shown);
            if (painted)
                return true;
            break;
        }
        default: break;
        }
        return false;
    }

private:
    // Widgets shown whose first request has not come yet: whether painted whole since.
    QHash<QObject*, bool> m_shown;
};

} // namespace

// For both scroll bars of view and their frames.
void paintShownBarsOnce(QAbstractScrollArea* view)
{
    auto* shown = new ShownPaintedOnce(view);
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
        shown->watch(bar);
        shown->watch(bar->parentWidget());
    }
}

// Left unset, a header works its minimum section size out from its font's widest
// character each time it lays its sections out, after every fill: that costs more than
// filling a list of hundreds. It is worked out once for each font and style.
void fixMinimumSectionSize(QHeaderView* header)
{
    static QPointer<QStyle> madeFor;
    static QHash<QString, int> sizes;
    QStyle* style = header->style();
    if (madeFor != style) {
        sizes.clear();
        madeFor = style;
    }
    const QString font = header->font().key();
    auto found = sizes.constFind(font);
    if (found == sizes.constEnd())
        found = sizes.insert(font, header->minimumSectionSize());
    header->setMinimumSectionSize(found.value());
}

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    paintShownBarsOnce(this);
    installAccessibleTabs();
    fixMinimumSectionSize(header());
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false); // the screens' queries give the order
    // Painting a row is mostly laying its text out, which the style does several times.
    setItemDelegate(new TextDelegate(this));
    setHeaderLabels({QString()});
    header()->setVisible(true);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &ListView::onRowsInserted);
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &ListView::onRowsAboutToBeRemoved);
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_keys.clear();
        m_widestRows.clear();
    });
    connect(model(), &QAbstractItemModel::dataChanged, this, &ListView::onDataChanged);
    connect(this, &QTreeWidget::itemChanged, this, &ListView::onItemChanged);
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model(), change, this, &ListView::scheduleFit);
    connect(model(), &QAbstractItemModel::dataChanged, this, &ListView::scheduleFit);
    connect(model(), &QAbstractItemModel::modelReset, this, &ListView::scheduleFit);
    connect(model(), &QAbstractItemModel::headerDataChanged, this, &ListView::scheduleFit);
    // A column the person sizes keeps the width given, the others fitting still; one hidden
    // or shown by the screen leaves its room to the others.
    fit::watchHandSizing(*header(), this, m_fitting, m_held, [this] { scheduleFit(); });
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
    header()->setStretchLastSection(false);
    m_held.clear();
    m_titleColumns.clear();
    // At once, so that the headings show whole before the list is first shown.
    fitColumns();
}

void ListView::setNameColumn(int column)
{
    m_nameColumn = column;
    m_widestRows.clear();
    scheduleFit();
}

void ListView::setTitleColumns(const QList<int>& columns)
{
    m_titleColumns = columns;
    scheduleFit();
}

void ListView::keepColumnWidths()
{
    m_keepWidths = true;
}

bool ListView::fitsColumns() const
{
    if (m_keepWidths || header()->stretchLastSection())
        return false;
    for (int c = 0, n = header()->count(); c < n; ++c)
        if (header()->sectionResizeMode(c) != QHeaderView::Interactive)
            return false;
    return true;
}

void ListView::scheduleFit()
{
    fit::fitSoon(this, m_fitPending, [this] { fitColumns(); });
}

QList<int> ListView::columnNeeds()
{
    if (m_fitPending || m_needs.size() != columnCount())
        fitColumns();
    return fit::widthsOf(m_needs);
}

void ListView::fitColumns()
{
    m_fitPending = false;
    if (!fitsColumns())
        return;
    // Measured on the first rows and on each column's widest text, so that a list of
    // thousands costs a pass over their characters as they come, not a layout of every row.
    const int rows = topLevelItemCount(), columns = columnCount();
    QList<fit::Widest> widest(columns);
    if (rows > fit::kSampleRows) {
        if (m_widestRows.size() != columns + 1 || m_measuredFont != font()) {
            m_measuredFont = font();
            m_widths = &fit::TextWidths::of(m_measuredFont);
            m_widestRows.fill(nullptr, columns + 1);
            m_widestWidths.fill(-1, columns + 1);
            for (int r = 0; r < rows; ++r)
                noteWidest(topLevelItem(r));
        }
        const auto rowOf = [this](int slot) {
            const QTreeWidgetItem* row = m_widestRows.at(slot);
            return row ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)) : -1;
        };
        for (int c = 0; c < columns; ++c)
            widest[c] = {rowOf(c), m_widestWidths.at(c)};
        if (m_nameColumn >= 0 && m_nameColumn < columns) {
            widest[m_nameColumn].partRow = rowOf(columns);
            widest[m_nameColumn].partWidth = m_widestWidths.at(columns);
        }
    }
    // Rows of one-line texts alone, in the list's font, are weighed first and only those that
    // may be the widest measured, as in a fast list.
    bool textOnly = true;
    for (int r = 0; textOnly && r < std::min(rows, fit::kSampleRows); ++r) {
        const QTreeWidgetItem* row = topLevelItem(r);
        const ListItem* item = asListItem(const_cast<QTreeWidgetItem*>(row));
        textOnly = item && !item->m_fonts;
        for (int c = 0; textOnly && c < columns; ++c) {
            const QVariant text = c == 0                         ? QVariant()
                                  : c <= item->m_subItems.size() ? item->m_subItems.at(c - 1)
                                                                 : QVariant();
            QString spare;
            textOnly = (!text.isValid() || text.metaType() == QMetaType::fromType<QString>())
                       && !item->textView(c, spare).contains(u'\n') && !row->data(c, Qt::DecorationRole).isValid()
                       && !row->data(c, Qt::CheckStateRole).isValid() && !row->data(c, Qt::FontRole).isValid();
        }
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    m_needs = fit::columnNeeds(
        *this, *header(), option, rows, [&widest](int c) { return widest[c]; }, m_nameColumn, m_titleColumns, textOnly);
    spreadColumns();
}

void ListView::noteWidest(const QTreeWidgetItem* row)
{
    if (m_widestRows.isEmpty())
        return;
    const ListItem* item = asListItem(const_cast<QTreeWidgetItem*>(row));
    const bool fonts = !item || item->m_fonts;
    // The last slot is the names' column's widest whole part of a name.
    const auto columns = int(m_widestRows.size()) - 1;
    const auto note = [this, row](int slot, double width) {
        if (width > m_widestWidths.at(slot)) {
            m_widestWidths[slot] = width;
            m_widestRows[slot] = row;
        }
    };
    for (int c = 0; c < columns; ++c) {
        const QVariant font = fonts ? row->data(c, Qt::FontRole) : QVariant();
        const fit::TextWidths& widths = font.isValid() ? fit::TextWidths::of(font.value<QFont>()) : *m_widths;
        QString spare;
        const QStringView text = item ? item->textView(c, spare) : QStringView(spare = row->text(c));
        double part = 0;
        note(c, widths.estimate(text, c == m_nameColumn ? &part : nullptr));
        if (c == m_nameColumn)
            note(columns, part);
    }
}

void ListView::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_widestRows.isEmpty() || topLeft.parent().isValid())
        return;
    // A row that was the widest may have narrowed: weighed again whole; any other row can
    // only have become the widest.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
        if (m_widestRows.contains(topLevelItem(r))) {
            m_widestRows.clear();
            return;
        }
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
        noteWidest(topLevelItem(r));
}

void ListView::spreadColumns()
{
    const int columns = columnCount();
    if (m_fitting || m_needs.size() != columns || !fitsColumns())
        return;
    QScopedValueRollback<bool> fitting(m_fitting, true);
    bool resized = false;
    {
        // Quietly: the view's own answer to a resized column sets its scroll bars and repaints a
        // pass of the event loop later, after the paint already waiting, so that a list just
        // filled was painted twice. Told here at once instead, before that paint.
        const QSignalBlocker quiet(header());
        resized = fit::resizeToNeeds(*header(), m_needs, m_held, m_nameColumn, viewport()->width(), m_evenColumns);
    }
    if (resized) {
        updateGeometries();
        viewport()->update();
    }
}

void ListView::setEvenColumns()
{
    m_evenColumns = true;
    scheduleFit();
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
    if (columnCount() > 1)
        item->m_subItems.reserve(columnCount() - 1);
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
    insertItems(count(), items);
}

void ListView::insertItems(int index, const QList<ListItem*>& items)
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
    insertTopLevelItems(index, rows);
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
    // An empty list is left as it is: a reset would lay it out and paint it again a pass later.
    if (topLevelItemCount() == 0)
        return;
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
    // A hidden list scrolls to its current row when it is shown: laid out now, it would be
    // laid out again then.
    if (isVisible())
        scrollToItem(item);
    else
        m_scrollOnShow = true;
}

void ListView::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    spreadColumns();
    if (std::exchange(m_scrollOnShow, false))
        if (QTreeWidgetItem* item = currentItem())
            scrollToItem(item);
}

bool ListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // Spread over the new width before the view sets its scroll bars: from the old widths it
        // would show a sideways bar for a moment, and the list would be laid out and painted again.
        spreadColumns();
        return QTreeWidget::viewportEvent(event);
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QTreeWidgetItem* item = index.isValid() ? itemFromIndex(index) : nullptr;
        if (item && item->toolTip(index.column()).isEmpty()) {
            const QString text = item->text(index.column());
            QRect room = visualRect(index) & viewport()->rect();
            if (!item->icon(index.column()).isNull())
                room.setLeft(room.left() + iconSize().width() + 4);
            const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
            if (fontMetrics().horizontalAdvance(text) + 2 * margin > room.width()) {
                QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
                return true;
            }
        }
    }
    return QTreeWidget::viewportEvent(event);
}

void ListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A hidden list has no rows to repaint, and finding them would lay out the whole list.
    if (isVisible())
        QTreeWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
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
    if (parent.isValid())
        m_widestRows.clear();
    forRows(this, parent, first, last, [this](QTreeWidgetItem* it) {
        remember(it);
        noteWidest(it);
    });
}

void ListView::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    forRows(this, parent, first, last, [this](QTreeWidgetItem* it) {
        forget(it);
        if (m_widestRows.contains(it))
            m_widestRows.clear();
    });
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

void ComboBox::addEntries(const QList<Entry>& entries)
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (!items) {
        for (const Entry& e : entries)
            addEntry(e.text, e.itemData);
        return;
    }
    // As addItem makes each entry.
    QList<QStandardItem*> rows;
    rows.reserve(entries.size());
    for (const Entry& e : entries) {
        auto* row = new QStandardItem(e.text);
        row->setData(QVariant::fromValue<qint32>(e.itemData), Qt::UserRole);
        rows.append(row);
    }
    items->invisibleRootItem()->appendRows(rows);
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

void ComboBox::makeEditable()
{
    if (lineEdit())
        return;
    // As setEditable makes its line edit, less the pop-up list.
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    // With a completer the box makes none over its entries, only to be dropped: one that
    // completes nothing is lent to every new box for the while (making one costs as much).
    static QPointer<QCompleter> lent;
    if (!lent)
        lent = new QCompleter(qApp);
    edit->setCompleter(lent);
    setLineEdit(edit);
    edit->setCompleter(nullptr);
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
}

void ComboBox::setWidthInCharacters(int characters)
{
    // Under the default policy the length alone makes no pop-up list.
    setMinimumContentsLength(characters);
    m_widthPending = true;
    updateGeometry();
}

bool ComboBox::widthPending() const
{
    // A policy set since by the screen holds.
    return m_widthPending && sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow;
}

QSize ComboBox::sizeHint() const
{
    if (!widthPending())
        return QComboBox::sizeHint();
    // The box's own reckoning under AdjustToMinimumContentsLengthWithIcon.
    const QFontMetrics& fm = fontMetrics();
    const QSize icon = iconSize();
    const qint64 width = qint64(minimumContentsLength()) * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4;
    QSize contents(int(qMin<qint64>(width, QWIDGETSIZE_MAX)), 0);
    contents.setHeight(qMax(qMax(qCeil(QFontMetricsF(fm).height()), 14) + 2, icon.height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize ComboBox::minimumSizeHint() const
{
    // A drop-down list sized to its entries is never given less, which would cut the one shown.
    if (widthPending() || (!isEditable() && sizeAdjustPolicy() == QComboBox::AdjustToContents))
        return sizeHint();
    return QComboBox::minimumSizeHint();
}

void ComboBox::showPopup()
{
    if (widthPending())
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_widthPending = false;
    QComboBox::showPopup();
}

// ---------------------------------------------------------------- painting in pieces

namespace {

// Qt hands a fill of 96 lines or more (each pixel of a translucent line along a frame's edge
// is one) to its thread pool, whose wake-ups cost a hundred times the drawing: pieces are
// at most this long.
constexpr int kPiece = 90;

// Calls draw once for each of pieces that area (what is being painted) meets, the painter
// clipped to it, then once clipped to what is left of area; the pixels are those of one call
// of draw. Each call costs a whole drawing, clipped: a piece outside area is not drawn. The
// clip is also the paint engine's own, which a clip draw sets in place of the painter's (as
// the style's scroll bar does) stays within: otherwise it would paint there once per piece.
// A painter lent to a widget's render() keeps its engine's clip shifted: it draws whole. draw is
// told the piece it is clipped to, so that it may leave out what lies outside (an empty region
// when it draws whole).
void drawInPieces(QPainter& painter, const QRegion& area, const QList<QRect>& pieces,
                  const std::function<void(const QRegion&)>& draw)
{
    QPaintEngine* engine = painter.paintEngine();
    const QTransform& toDevice = painter.deviceTransform();
    if (!engine || engine->painter() != &painter || toDevice.type() > QTransform::TxTranslate) {
        draw({});
        return;
    }
    const QRegion engineClip = engine->systemClip();
    const auto drawWithin = [&](const QRegion& clip) {
        const QRegion deviceClip = toDevice.map(clip);
        engine->setSystemClip(engineClip.isEmpty() ? deviceClip : engineClip & deviceClip);
        painter.save();
        painter.setClipRegion(clip, Qt::IntersectClip);
        draw(clip);
        painter.restore();
        engine->setSystemClip(engineClip);
    };
    QRegion rest(area);
    for (const QRect& piece : pieces) {
        if (!area.intersects(piece))
            continue;
        rest -= piece;
        drawWithin(QRegion(piece));
    }
    if (!rest.isEmpty())
        drawWithin(rest);
}

// The rectangles of area, each of at most kPiece lines: a fill clipped to one has no more
// spans than that. As few as that allows, for each is a whole drawing: a rectangle running on
// down through the region's bands stays one.
QList<QRect> pieces(const QRegion& area)
{
    QList<QRect> columns;
    for (const QRect& r : area) {
        const auto above = std::find_if(columns.begin(), columns.end(), [&](const QRect& c) {
            return c.bottom() + 1 == r.top() && c.left() == r.left() && c.right() == r.right();
        });
        if (above != columns.end())
            above->setBottom(r.bottom());
        else
            columns.append(r);
    }
    QList<QRect> out;
    for (const QRect& c : std::as_const(columns))
        for (int y = c.top(); y <= c.bottom(); y += kPiece)
            out.append(QRect(c.left(), y, c.width(), std::min(kPiece, c.bottom() - y + 1)));
    return out;
}

// Bands across each edge of frame, this far to either side of it; empty for a frame too small
// for any fill of it to reach Qt's threads.
QRegion frameBands(const QRect& frame)
{
    constexpr int kBand = 4;
    if (frame.width() < 4 * kBand || frame.height() < 4 * kBand
        || (frame.width() <= kPiece && frame.height() <= kPiece))
        return {};
    QRegion bands(frame.adjusted(-kBand, -kBand, kBand, kBand));
    return bands - QRegion(frame.adjusted(kBand, kBand, -kBand, -kBand));
}

// What of whole the painter paints: within its clip, and within the region being repainted
// where that is known in the painter's own coordinates.
QRegion paintedArea(const QPainter& painter, const QRect& whole)
{
    QRegion area(whole);
    if (painter.hasClipping())
        area &= painter.clipRegion();
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion repainted = engine ? engine->systemClip() : QRegion();
    bool invertible = false;
    const QTransform toPainter = painter.deviceTransform().inverted(&invertible);
    if (!repainted.isEmpty() && invertible && toPainter.type() <= QTransform::TxTranslate)
        area &= toPainter.map(repainted);
    return area;
}

// The platform's style, but for the scroll bars, whose fills and translucent lines may be
// longer than Qt's threads allow: they are painted in tiles. Where QScrollBar paints itself,
// as the style is given the hovered and pressed parts it keeps to itself. A group box's frame,
// a picture stretched over the whole box, is painted in tiles too: tiles rather than bands, as
// the box's widgets cut each of its lines in several spans.
class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override
    {
        if (element != PE_FrameGroupBox)
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        else
            drawTiled(*painter, option->rect,
                      [&](const QRegion&) { QProxyStyle::drawPrimitive(element, option, painter, widget); });
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Each piece draws the groove and only those of the buttons and the slider it meets (their
        // drawing reaches a pixel or two past their places): a whole drawing of every part for
        // each piece costs several times the bar.
        constexpr SubControl kOwnPlace[] = {SC_ScrollBarSubLine, SC_ScrollBarAddLine, SC_ScrollBarSlider};
        QRect places[std::size(kOwnPlace)];
        bool placed = false;
        QStyleOptionSlider piece(*bar);
        drawTiled(*painter, option->rect, [&](const QRegion& clip) {
            if (!placed) {
                for (size_t i = 0; i < std::size(kOwnPlace); ++i)
                    places[i] = subControlRect(control, bar, kOwnPlace[i], widget);
                placed = true;
            }
            piece.subControls = bar->subControls;
            for (size_t i = 0; i < std::size(kOwnPlace); ++i)
                if (!clip.isEmpty() && !places[i].isEmpty() && !clip.intersects(places[i].adjusted(-4, -4, 4, 4)))
                    piece.subControls &= ~kOwnPlace[i];
            QProxyStyle::drawComplexControl(control, &piece, painter, widget);
        });
    }

private:
    static void drawTiled(QPainter& painter, const QRect& rect, const std::function<void(const QRegion&)>& draw)
    {
        const QRegion area = paintedArea(painter, rect);
        const QList<QRect> parts = pieces(area);
        if (parts.size() <= 1)
            draw({});
        else
            drawInPieces(painter, area, parts, draw);
    }
};

} // namespace

void installStyle()
{
    // Over the style the user chose (-style, QT_STYLE_OVERRIDE), not over Qt's default.
    QApplication::setStyle(new Style(QStyleFactory::create(QApplication::style()->name())));
}

// ---------------------------------------------------------------- SteadyScrollBar

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look out;
    for (const QStyle::SubControl part :
         {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddPage,
          QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast, QStyle::SC_ScrollBarSlider,
          QStyle::SC_ScrollBarGroove})
        out.parts.append(style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this));
    out.parts.append(option.rect);
    out.state = option.state;
    out.shown = option.subControls;
    out.active = option.activeSubControls;
    out.direction = option.direction;
    out.empty = option.minimum == option.maximum;
    out.atStart = option.sliderPosition == option.minimum;
    out.atEnd = option.sliderPosition == option.maximum;
    return out;
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderRangeChange && m_painted && *m_painted == look())
        return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}

// ---------------------------------------------------------------- TabWidget

TabWidget::Placement TabWidget::placement() const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QStyle* s = style();
    return {s->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this),
            s->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this),
            s->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this), option.selectedTabRect,
            option.tabBarSize,
            // The tab bar's focus, which repaints the bar alone.
            option.state & ~QStyle::State_HasFocus};
}

bool TabWidget::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_painted && isVisible() && !documentMode()
        && !cornerWidget(Qt::TopLeftCorner) && !cornerWidget(Qt::TopRightCorner)) {
        const Placement now = placement();
        const QWidget* pages = currentWidget() ? currentWidget()->parentWidget() : nullptr;
        if (now == *m_painted && tabBar()->geometry() == now.tabs && pages && pages->geometry() == now.contents) {
            // All that QTabWidget would do but paint: its parent's layout hears of its size hint.
            updateGeometry();
            return QWidget::event(event);
        }
    }
    return QTabWidget::event(event);
}

void TabWidget::paintEvent(QPaintEvent* event)
{
    m_painted = placement();
    if (documentMode()) {
        QTabWidget::paintEvent(event);
        return;
    }
    // The frame where and as QTabWidget paints it.
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = m_painted->pane;
    const auto draw = [&](const QRegion&) {
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
    };
    const QRegion bands = frameBands(option.rect);
    if (bands.isEmpty())
        draw({});
    else
        drawInPieces(painter, event->region(), pieces(event->region() & bands), draw);
}

} // namespace ctl
