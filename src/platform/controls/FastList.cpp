#include "platform/controls/FastList.h"

#include "platform/controls/Controls.h"

#include <QHeaderView>
#include <QItemSelection>

#include <algorithm>

namespace ctl {

namespace {

constexpr int kHeadChars = 4;

char16_t upper(char16_t c)
{
    return c < 0x80 ? (c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) : QChar::toUpper(c);
}

// Up to four characters, upper-cased, the first in the highest bits.
quint64 headOf(QStringView text)
{
    quint64 head = 0;
    for (int i = 0; i < kHeadChars; ++i)
        head = (head << 16) | (i < text.size() ? upper(text[i].unicode()) : 0);
    return head;
}

} // namespace

// ---------------------------------------------------------------- model

FastListModel::FastListModel(const QString& header, QObject* parent) : QAbstractTableModel(parent), m_header(header) {}

int FastListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_filling ? 0 : int(m_rows.size());
}

int FastListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FastListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return textAt(index.row());
    case ctl::KeyRole: return rowKeyAt(index.row());
    default: return {};
    }
}

QVariant FastListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_header;
    return {};
}

QString FastListModel::rowKeyAt(int row) const
{
    return m_keyPrefix + QString::number(m_rows[row].key);
}

QStringView FastListModel::textViewAt(int row) const
{
    const Row& r = m_rows[row];
    return QStringView(m_text).mid(r.offset, r.length);
}

int FastListModel::findKey(qint32 key, int from) const
{
    for (int i = qMax(0, from), n = int(m_rows.size()); i < n; ++i) {
        if (m_rows[i].key == key)
            return i;
    }
    return -1;
}

int FastListModel::findPrefix(QStringView prefix, int from) const
{
    const int n = int(m_rows.size());
    from = qMax(0, from);
    if (prefix.isEmpty())
        return from < n ? from : -1;
    const int headChars = int(qMin<qsizetype>(prefix.size(), kHeadChars));
    const quint64 mask = ~quint64(0) << (16 * (kHeadChars - headChars));
    const quint64 want = headOf(prefix.first(headChars)) & mask;
    const quint64* heads = m_heads.constData();
    for (int i = from; i < n; ++i) {
        if ((heads[i] & mask) != want)
            continue;
        const QStringView text = textViewAt(i);
        if (text.size() < prefix.size())
            continue;
        qsizetype k = headChars;
        while (k < prefix.size() && upper(text[k].unicode()) == upper(prefix[k].unicode()))
            ++k;
        if (k == prefix.size())
            return i;
    }
    return -1;
}

void FastListModel::beginFill()
{
    beginResetModel();
    m_filling = true;
    m_rows.clear();
    m_heads.clear();
    m_text.clear();
}

void FastListModel::appendRow(qint32 key, std::initializer_list<QStringView> pieces)
{
    const auto offset = quint32(m_text.size());
    for (QStringView piece : pieces)
        m_text += piece;
    m_rows.append(Row{key, offset, quint32(m_text.size()) - offset});
    m_heads.append(headOf(QStringView(m_text).mid(offset)));
}

void FastListModel::endFill()
{
    m_rows.squeeze();
    m_heads.squeeze();
    m_text.squeeze();
    m_filling = false;
    endResetModel();
}

void FastListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_heads.clear();
    m_heads.squeeze();
    m_text.clear();
    m_text.squeeze();
    endResetModel();
}

void FastListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    m_heads.remove(row);
    endRemoveRows();
}

// ---------------------------------------------------------------- view

FastListView::FastListView(QWidget* parent) : QTableView(parent), m_list(new FastListModel(QString(), this))
{
    setModel(m_list);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false); // the query gives the order
    verticalHeader()->hide();
    // Every row the same height, never measured row by row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FastListView::setRows(FastListModel* model)
{
    FastListModel* own = m_list->parent() == this ? m_list : nullptr;
    m_list = model;
    setModel(model);
    delete own;
}

bool FastListView::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

void FastListView::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= m_list->count())
        return;
    selectionModel()->select(m_list->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

QList<int> FastListView::selectedRowNumbers() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FastListView::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    for (int r : rows) {
        if (r >= 0 && r < m_list->count())
            selection.select(m_list->index(r, 0), m_list->index(r, 0));
    }
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int FastListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FastListView::setCurrentRowSelected(int row)
{
    if (row < 0 || row >= m_list->count())
        return;
    const QModelIndex index = m_list->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

void FastListView::deselectRange(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, m_list->count() - 1);
    if (first > last)
        return;
    selectionModel()->select(QItemSelection(m_list->index(first, 0), m_list->index(last, 0)),
                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void FastListView::deselectAll()
{
    selectionModel()->clearSelection();
}

void FastListView::selectAllRows()
{
    if (m_list->count() > 0)
        selectionModel()->select(QItemSelection(m_list->index(0, 0), m_list->index(m_list->count() - 1, 0)),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace ctl
