#include "platform/controls/FastList.h"

#include "platform/controls/ColumnFit.h"
#include "platform/controls/Controls.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ctl {

namespace {

constexpr int kHeadChars = 4;

char16_t upper(char16_t c)
{
    return c < 0x80 ? (c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) : QChar::toUpper(c);
}

// Up to four characters, upper-cased, the first in the highest bits. Inline: a fill takes one
// for each of a hundred thousand rows.
[[gnu::always_inline]] inline quint64 headOf(QStringView text)
{
    // Most names start with four ASCII letters: no call for any of them.
    if (text.size() >= kHeadChars) {
        const char16_t a = text[0].unicode(), b = text[1].unicode(), c = text[2].unicode(), d = text[3].unicode();
        if ((a | b | c | d) < 0x80) {
            // The four upper-cased at once: in each 16-bit lane, bit 7 of x + (0x80 - 'a') is
            // set from 'a' up and that of x + (0x80 - 'z' - 1) from past 'z', no lane carrying
            // into the next below 0x100.
            constexpr quint64 lanes = 0x0001000100010001;
            const quint64 v = quint64(a) << 48 | quint64(b) << 32 | quint64(c) << 16 | d;
            const quint64 lower = (v + lanes * (0x80 - 'a')) & ~(v + lanes * (0x80 - 'z' - 1)) & lanes * 0x80;
            return v - (lower >> 2);
        }
    }
    quint64 head = 0;
    for (int i = 0; i < kHeadChars; ++i)
        head = (head << 16) | (i < text.size() ? upper(text[i].unicode()) : 0);
    return head;
}

} // namespace

// ---------------------------------------------------------------- model

FastListModel::FastListModel(const QString& header, QObject* parent) : FastListModel(QStringList{header}, parent) {}

FastListModel::FastListModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers.isEmpty() ? QStringList{QString()} : headers)
{
}

// Only the GUI thread makes and fills lists.
struct FastListModel::Storage {
    QVector<Row> rows;
    QVector<Cell> cells;
    QVector<quint64> heads;
    QString text;
};

FastListModel::Storage& FastListModel::kept()
{
    static Storage storage;
    return storage;
}

FastListModel::~FastListModel()
{
    giveKept();
}

void FastListModel::takeKept()
{
    Storage& k = kept();
    if (k.text.capacity() <= m_text.capacity() && k.cells.capacity() <= m_cells.capacity())
        return;
    m_rows.swap(k.rows);
    m_cells.swap(k.cells);
    m_heads.swap(k.heads);
    m_text.swap(k.text);
}

void FastListModel::giveKept()
{
    Storage& k = kept();
    if (m_text.capacity() <= k.text.capacity() && m_cells.capacity() <= k.cells.capacity())
        return;
    m_rows.clear();
    m_cells.clear();
    m_heads.clear();
    m_text.resize(0);
    // Not shared with anyone (a copy of a text only slices it), so the capacity stays.
    if (m_rows.isDetached() && m_cells.isDetached() && m_heads.isDetached() && m_text.isDetached()) {
        m_rows.swap(k.rows);
        m_cells.swap(k.cells);
        m_heads.swap(k.heads);
        m_text.swap(k.text);
    }
}

int FastListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_filling ? 0 : int(m_rows.size());
}

int FastListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant FastListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return textAt(index.row(), index.column());
    case ctl::KeyRole: return index.column() == 0 ? QVariant(rowKeyAt(index.row())) : QVariant();
    default: return {};
    }
}

QVariant FastListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size() && role == Qt::DisplayRole)
        return m_headers.at(section);
    return {};
}

void FastListModel::setHeader(int column, const QString& caption)
{
    if (column < 0 || column >= m_headers.size() || m_headers.at(column) == caption)
        return;
    m_headers[column] = caption;
    if (!m_filling)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QString FastListModel::rowKeyAt(int row) const
{
    return m_keyPrefix + QString::number(m_rows[row].key);
}

void FastListModel::setText(int row, int column, QStringView text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return;
    // The old text stays in the buffer unused: edits are few beside the rows a fill makes.
    Cell& c = m_cells[qsizetype(row) * m_headers.size() + column];
    c.offset = quint32(m_text.size());
    c.length = quint32(text.size());
    m_text += text;
    if (column == 0)
        m_heads[row] = headOf(text);
    if (!m_filling) {
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed);
    }
}

QList<qint32> FastListModel::keys() const
{
    QList<qint32> out;
    out.reserve(m_rows.size());
    for (const Row& row : m_rows)
        out.append(row.key);
    return out;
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
    // The capacity stays for the rows to come.
    m_rows.clear();
    m_cells.clear();
    m_heads.clear();
    m_text.resize(0);
    takeKept();
}

void FastListModel::appendRow(qint32 key, std::initializer_list<QAnyStringView> pieces, qint32 tag)
{
    appendColumns(key, tag, {pieces});
}

void FastListModel::appendDecoded(qint32 key, std::initializer_list<QAnyStringView> pieces, qint32 tag)
{
    appendColumns(key, tag, {pieces});
}

namespace {

// Widens the ASCII bytes at the start of in (n of them at most) into out; how many it took.
// A list of a hundred thousand names widens millions of bytes as it fills: several a step.
Q_ALWAYS_INLINE qsizetype widenAscii(const uchar* in, qsizetype n, char16_t* out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    if (n - i >= 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(bytes) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
            i += 8;
        }
    }
    if (n - i >= 4) {
        quint32 word;
        std::memcpy(&word, in + i, sizeof word);
        if ((word & 0x80808080u) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), zero));
            i += 4;
        }
    }
    // One to three left: the last four read again with those before them, which are ASCII and
    // written already, rather than byte by byte (most names end so).
    if (n >= 4 && n - i < 4 && i < n) {
        quint32 word;
        std::memcpy(&word, in + n - 4, sizeof word);
        if ((word & 0x80808080u) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 4),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), zero));
            return n;
        }
    }
#endif
    for (; i < n && in[i] < 0x80; ++i)
        out[i] = in[i];
    return i;
}

// writePiece. One made for each caller (Caller), so that the list's fill keeps it in its own
// loop rather than calling it for each piece.
template <int Caller>
char16_t* putPiece(QAnyStringView piece, char16_t* out)
{
    piece.visit([&out](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            out = std::copy(view.utf16(), view.utf16() + view.size(), out);
        } else {
            const auto* in = reinterpret_cast<const uchar*>(view.data());
            const qsizetype n = view.size();
            if constexpr (std::is_same_v<View, QLatin1StringView>) {
                out = std::copy(in, in + n, out);
            } else {
                // Names are mostly ASCII, each byte its own unit; the decoder takes the rest.
                const qsizetype i = widenAscii(in, n, out);
                out += i;
                if (i < n) {
                    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
                    out = reinterpret_cast<char16_t*>(decode.appendToBuffer(
                        reinterpret_cast<QChar*>(out), QByteArrayView(reinterpret_cast<const char*>(in) + i, n - i)));
                }
            }
        }
    });
    return out;
}

} // namespace

char16_t* writePiece(QAnyStringView piece, char16_t* out)
{
    return putPiece<0>(piece, out);
}

void FastListModel::appendColumns(qint32 key, qint32 tag,
                                  std::initializer_list<std::initializer_list<QAnyStringView>> columns)
{
    const qsizetype width = m_headers.size();
    const auto kept = std::span(columns.begin(), size_t(qMin<qsizetype>(qsizetype(columns.size()), width)));
    qsizetype most = 0;
    for (const auto& column : kept)
        for (QAnyStringView piece : column)
            most += piece.size();
    const qsizetype start = m_text.size();
    m_text.resize(start + most);
    char16_t* const text = reinterpret_cast<char16_t*>(m_text.data());
    char16_t* out = text + start;
    const qsizetype firstCell = m_cells.size();
    m_cells.resize(firstCell + width);
    // The row's cells written through one pointer, with no look at the list's sharing for each.
    Cell* const cells = m_cells.data() + firstCell;
    Cell* cell = cells;
    for (const auto& column : kept) {
        const char16_t* const from = out;
        for (QAnyStringView piece : column)
            out = putPiece<1>(piece, out);
        *cell++ = Cell{quint32(from - text), quint32(out - from)};
    }
    std::fill(cell, cells + width, Cell{0, 0});
    if (out - text < m_text.size())
        m_text.truncate(out - text);
    m_rows.append(Row{key, tag});
    m_heads.append(headOf(QStringView(text + cells->offset, cells->length)));
}

void FastListModel::endFill()
{
    m_filling = false;
    endResetModel();
}

void FastListModel::takeRows(FastListModel& filled)
{
    if (filled.columns() != columns() || filled.m_filling)
        return;
    beginResetModel();
    m_rows.swap(filled.m_rows);
    m_cells.swap(filled.m_cells);
    m_heads.swap(filled.m_heads);
    m_text.swap(filled.m_text);
    endResetModel();
}

void FastListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_cells.clear();
    m_cells.squeeze();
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
    m_cells.remove(qsizetype(row) * m_headers.size(), m_headers.size());
    m_heads.remove(row);
    endRemoveRows();
}

void FastListModel::removeRowsAt(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    if (rows.size() == 1) {
        removeRowAt(rows.first());
        return;
    }
    // The text of the rows taken out stays in the buffer unused, as an edit's old text does.
    beginResetModel();
    const qsizetype columns = m_headers.size();
    qsizetype to = 0;
    qsizetype next = 0;
    for (qsizetype from = 0, n = m_rows.size(); from < n; ++from) {
        if (next < rows.size() && rows[next] == from) {
            ++next;
            continue;
        }
        if (to != from) {
            m_rows[to] = m_rows[from];
            m_heads[to] = m_heads[from];
            std::copy_n(m_cells.constData() + from * columns, columns, m_cells.data() + to * columns);
        }
        ++to;
    }
    m_rows.resize(to);
    m_heads.resize(to);
    m_cells.resize(to * columns);
    endResetModel();
}

void FastListModel::appendRows(FastListModel& more)
{
    if (more.columns() != columns() || more.m_filling || more.m_rows.isEmpty())
        return;
    if (m_rows.isEmpty()) {
        takeRows(more);
        more.clear();
        return;
    }
    const qsizetype first = m_rows.size();
    beginInsertRows({}, int(first), int(first + more.m_rows.size() - 1));
    const quint32 shift = quint32(m_text.size());
    m_text += more.m_text;
    m_rows += more.m_rows;
    m_heads += more.m_heads;
    const qsizetype firstCell = m_cells.size();
    m_cells += more.m_cells;
    for (qsizetype i = firstCell, n = m_cells.size(); i < n; ++i)
        m_cells[i].offset += shift;
    endInsertRows();
    more.clear();
}

void FastListModel::insertRowsAt(const QList<int>& places, FastListModel& more)
{
    if (more.columns() != columns() || more.m_filling || more.m_rows.isEmpty() || places.size() != more.m_rows.size())
        return;
    if (places.first() >= m_rows.size()) {
        appendRows(more);
        return;
    }
    const qsizetype columns = m_headers.size(), own = m_rows.size(), added = more.m_rows.size();
    QList<int> placedAt;
    placedAt.reserve(added);
    for (qsizetype j = 0, from = 0; j < added; ++j) {
        from = qBound<qsizetype>(from, places.at(j), own);
        placedAt.append(int(from));
    }
    const quint32 shift = quint32(m_text.size());
    beginResetModel();
    m_text += more.m_text;
    // In place, from the end: each own row moves down by the new rows before it, in runs, and
    // nothing of the list is made again or freed (tens of thousands of rows on a large course).
    m_rows.resize(own + added);
    m_heads.resize(own + added);
    m_cells.resize((own + added) * columns);
    Row* const rows = m_rows.data();
    quint64* const heads = m_heads.data();
    Cell* const cells = m_cells.data();
    qsizetype end = own;
    for (qsizetype j = added - 1; j >= 0; --j) {
        const qsizetype place = placedAt.at(j);
        std::move_backward(rows + place, rows + end, rows + end + j + 1);
        std::move_backward(heads + place, heads + end, heads + end + j + 1);
        std::move_backward(cells + place * columns, cells + end * columns, cells + (end + j + 1) * columns);
        rows[place + j] = more.m_rows.at(j);
        heads[place + j] = more.m_heads.at(j);
        for (qsizetype c = 0; c < columns; ++c) {
            Cell cell = more.m_cells.at(j * columns + c);
            cell.offset += shift;
            cells[(place + j) * columns + c] = cell;
        }
        end = place;
    }
    m_placedAt.swap(placedAt);
    endResetModel();
    m_placedAt.clear();
    more.clear();
}

// ---------------------------------------------------------------- view

FastListView::FastListView(QWidget* parent) : FastListView(nullptr, parent) {}

FastListView::FastListView(FastListModel* model, QWidget* parent)
    : QTableView(parent), m_list(model ? model : new FastListModel(QString(), this))
{
    // Hundreds of rows more or fewer leave a long list's bars as they look.
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
    // Set up before the list's columns arrive: each of these that lays the view out again
    // then measures no headings.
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
    // By the pixel: a column wider than the list, the only one, scrolls by items not at all.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setModel(m_list);
    // A column the person sizes keeps the width given, the others fitting still.
    fit::watchHandSizing(*horizontalHeader(), this, m_fitting, m_held, [this] { scheduleFit(); });
    watchRows();
    fitColumns();
}

void FastListView::setRows(FastListModel* model)
{
    if (model == m_list)
        return;
    FastListModel* own = m_list->parent() == this ? m_list : nullptr;
    FastListModel* old = m_list;
    m_list = model;
    setModel(model);
    // The view's own ties to the old list are gone with setModel; these are the fitting's.
    old->disconnect(this);
    delete own;
    m_widest.clear();
    m_held.clear();
    watchRows();
    scheduleFit();
}

void FastListView::keepColumnWidths()
{
    m_keepWidths = true;
}

bool FastListView::fitsColumns() const
{
    const QHeaderView* header = horizontalHeader();
    if (m_keepWidths || header->stretchLastSection())
        return false;
    for (int c = 0, n = header->count(); c < n; ++c)
        if (header->sectionResizeMode(c) != QHeaderView::Interactive)
            return false;
    return true;
}

void FastListView::watchRows()
{
    connect(m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onRowsInserted(first, last); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { onRowsRemoved(first, last); });
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] {
        if (m_list->placedAt().isEmpty())
            m_widest.clear(); // a new fill
        else
            onRowsPlaced(m_list->placedAt());
        scheduleFit();
    });
    connect(m_list, &QAbstractItemModel::dataChanged, this, &FastListView::onDataChanged);
    connect(m_list, &QAbstractItemModel::headerDataChanged, this, &FastListView::scheduleFit);
}

void FastListView::onRowsInserted(int first, int last)
{
    if (!m_widest.isEmpty()) {
        const int count = last - first + 1;
        for (fit::Widest& widest : m_widest) {
            if (widest.row >= first)
                widest.row += count;
            if (widest.partRow >= first)
                widest.partRow += count;
        }
        noteWidest(first, last);
    }
    scheduleFit();
}

// Rows put among the others in one pass: the widest move with their rows and the new rows
// alone are weighed, not the whole list again (tens of thousands on a large course). Of texts
// as wide, the first row stays the widest, as a weighing of the whole list finds it.
void FastListView::onRowsPlaced(const QList<int>& places)
{
    if (m_widest.isEmpty())
        return;
    const auto moved = [&places](int row) {
        return row < 0 ? row : row + int(std::upper_bound(places.cbegin(), places.cend(), row) - places.cbegin());
    };
    const fit::TextWidths& widths = *m_widths;
    for (int c = 0, columns = int(m_widest.size()); c < columns; ++c) {
        fit::Widest& widest = m_widest[c];
        widest.row = moved(widest.row);
        widest.partRow = moved(widest.partRow);
        for (int j = 0, n = int(places.size()); j < n; ++j) {
            const int row = places.at(j) + j;
            fit::Widest one;
            fit::noteWidest(one, widths, row, row, c == 0, [&](int r) { return m_list->textViewAt(r, c); });
            if (one.width > widest.width || (one.width == widest.width && row < widest.row)) {
                widest.row = row;
                widest.width = one.width;
            }
            if (c == 0
                && (one.partWidth > widest.partWidth || (one.partWidth == widest.partWidth && row < widest.partRow))) {
                widest.partRow = row;
                widest.partWidth = one.partWidth;
            }
        }
    }
}

void FastListView::onRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    const auto removed = [first, last](int row) { return row >= first && row <= last; };
    for (fit::Widest& widest : m_widest) {
        if (removed(widest.row) || removed(widest.partRow)) {
            m_widest.clear();
            break;
        }
        if (widest.row > last)
            widest.row -= count;
        if (widest.partRow > last)
            widest.partRow -= count;
    }
    scheduleFit();
}

void FastListView::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // A row that was the widest may have narrowed: weighed again whole; any other row can
    // only have become the widest.
    const auto changed = [&](int row) { return row >= topLeft.row() && row <= bottomRight.row(); };
    for (const fit::Widest& widest : std::as_const(m_widest))
        if (changed(widest.row) || changed(widest.partRow)) {
            m_widest.clear();
            break;
        }
    noteWidest(topLeft.row(), bottomRight.row());
    scheduleFit();
}

void FastListView::noteWidest(int first, int last)
{
    if (m_widest.isEmpty())
        return;
    const fit::TextWidths& widths = *m_widths;
    for (int c = 0, columns = int(m_widest.size()); c < columns; ++c)
        fit::noteWidest(m_widest[c], widths, first, last, c == 0, [&](int r) { return m_list->textViewAt(r, c); });
}

void FastListView::setTitleColumns(const QList<int>& columns)
{
    m_titleColumns = columns;
    scheduleFit();
}

void FastListView::setEvenColumns()
{
    m_evenColumns = true;
    scheduleFit();
}

void FastListView::scheduleFit()
{
    fit::fitSoon(this, m_fitPending, [this] { fitColumns(); });
}

QList<int> FastListView::columnNeeds()
{
    if (m_fitPending || m_needs.size() != m_list->columns())
        fitColumns();
    return fit::widthsOf(m_needs);
}

void FastListView::fitColumns()
{
    m_fitPending = false;
    if (!fitsColumns())
        return;
    // The first rows and each column's widest text, weighed as the rows came.
    const int rows = m_list->count(), columns = m_list->columns();
    if (rows > fit::kSampleRows && (m_widest.size() != columns || m_measuredFont != font())) {
        m_measuredFont = font();
        m_widths = &fit::TextWidths::of(m_measuredFont);
        m_widest.fill({}, columns);
        noteWidest(0, rows - 1);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    m_needs = fit::columnNeeds(
        *this, *horizontalHeader(), option, rows,
        [this, rows](int c) { return rows > fit::kSampleRows && c < m_widest.size() ? m_widest[c] : fit::Widest{}; }, 0,
        m_titleColumns, true);
    spreadColumns();
}

void FastListView::spreadColumns()
{
    const int columns = m_list->columns();
    if (m_fitting || m_needs.size() != columns || !fitsColumns())
        return;
    QScopedValueRollback<bool> fitting(m_fitting, true);
    fit::resizeToNeeds(*horizontalHeader(), m_needs, m_held, 0, viewport()->width(), m_evenColumns);
}

bool FastListView::viewportEvent(QEvent* event)
{
    const bool handled = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        spreadColumns();
    return handled;
}

void FastListView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    spreadColumns();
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
    const QItemSelectionModel::SelectionFlags select = selectionMode() == QAbstractItemView::SingleSelection
                                                           ? QItemSelectionModel::ClearAndSelect
                                                           : QItemSelectionModel::Select;
    selectionModel()->setCurrentIndex(index, select | QItemSelectionModel::Rows);
    // The first row of a list scrolled to its start is in view already; asking would lay out
    // a view that may not even be shown yet.
    if (row > 0 || verticalScrollBar()->value() != 0 || horizontalScrollBar()->value() != 0)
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
