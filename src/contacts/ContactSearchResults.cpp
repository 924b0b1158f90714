/*
 * Keeps found contacts as keys and offsets into one shared string, and shows them in a table whose
 * columns are sized to their texts. Appended rows stay unseen until publish announces them as
 * inserted; the view answers by measuring just those rows and scheduling one fit of the columns. A
 * reset drops the measurements, and a resize spreads the columns again from the needs last worked
 * out.
 */
#include "contacts/ContactSearchResults.h"

#include "platform/controls/FastList.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStyleOptionViewItem>

ContactSearchResults::ContactSearchResults(QObject* parent) : QAbstractTableModel(parent) {}

int ContactSearchResults::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_published;
}

int ContactSearchResults::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QStringView ContactSearchResults::textViewAt(int row, int column) const
{
    // A row starting at 0 with "Smith, John" has start[0] = 0 and start[1] = 11, so column 0 is 11
    // characters from 0. The view points into m_text and holds only until the next append or
    // clear.
    const Row& r = m_rows[row];
    return QStringView(m_text).mid(r.start[column], r.start[column + 1] - r.start[column]);
}

QVariant ContactSearchResults::data(const QModelIndex& index, int role) const
{
    // The limit is m_published, not the rows held, so the table never shows a row it has not been
    // told of.
    if (!index.isValid() || index.row() >= m_published)
        return {};
    // The tip: a text its column cuts, whole.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return textAt(index.row(), index.column());
    return {};
}

QVariant ContactSearchResults::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const names[Columns] = {"Contact", "Address", "City", "Postcode"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Columns)
        return QString::fromLatin1(names[section]);
    return {};
}

void ContactSearchResults::clear()
{
    beginResetModel();
    m_rows.clear();
    m_text.clear();
    m_published = 0;
    endResetModel();
}

void ContactSearchResults::append(qint32 key, QAnyStringView surname, QAnyStringView forename, QAnyStringView addr1,
                                  QAnyStringView city, QAnyStringView postcode)
{
    // The text grows once for the row, by the most its pieces take, and is written through one
    // pointer; a piece of UTF-8 beyond ASCII leaves it shorter.
    const qsizetype start = m_text.size();
    m_text.resize(start + surname.size() + 2 + forename.size() + addr1.size() + city.size() + postcode.size());
    // Taken after the resize, which may move the buffer. The offsets below are counted from this
    // pointer, the start of the whole text, not of the row.
    char16_t* const text = reinterpret_cast<char16_t*>(m_text.data());
    char16_t* out = text + start;
    Row r{key, {}};
    r.start[0] = quint32(start);
    out = ctl::writePiece(surname, out);
    *out++ = u',';
    *out++ = u' ';
    out = ctl::writePiece(forename, out);
    r.start[1] = quint32(out - text);
    out = ctl::writePiece(addr1, out);
    r.start[2] = quint32(out - text);
    out = ctl::writePiece(city, out);
    r.start[3] = quint32(out - text);
    out = ctl::writePiece(postcode, out);
    // The fifth offset closes the last column, so textViewAt needs no special case for the
    // postcode.
    r.start[4] = quint32(out - text);
    // For example, "Zoë" is 4 bytes of UTF-8 but 3 characters here, which leaves one unused place
    // to cut. Without the cut the next row would start after stray characters.
    if (out - text < m_text.size())
        m_text.truncate(out - text);
    m_rows.append(r);
}

void ContactSearchResults::publish()
{
    // Without new rows the range below would end before it begins, which beginInsertRows does not
    // allow.
    if (m_published == m_rows.size())
        return;
    // With 200 rows shown and 250 held, rows 200 to 249 are announced. The count changes between
    // the begin and end calls, as Qt requires, so rowCount is right when the view reacts.
    beginInsertRows({}, m_published, int(m_rows.size()) - 1);
    m_published = int(m_rows.size());
    endInsertRows();
}

ContactSearchResultView::ContactSearchResultView(QWidget* parent) : QTableView(parent)
{
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    m_held.fill(false, ContactSearchResults::Columns);
    m_widest.fill({}, ContactSearchResults::Columns);
    auto* byHand = new ctl::fit::HandSizing(*horizontalHeader());
    // The signal also comes from the fit's own resizing, which m_fitting rules out. A size of 0 is
    // not taken as a chosen width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this, byHand](int column, int, int size) {
        if (!m_fitting && size > 0 && byHand->active())
            m_held[column] = true;
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        noteWidest(first, last);
        scheduleFit();
    });
    // m_held is left alone, so a width set by hand lasts through the next search.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_widest.fill({}, ContactSearchResults::Columns);
        scheduleFit();
    });
}

void ContactSearchResultView::noteWidest(int first, int last)
{
    // Only the rows first to last are measured and merged into m_widest, so a batch costs its own
    // size and not that of the whole list.
    const ctl::fit::TextWidths& widths = ctl::fit::TextWidths::of(font());
    for (int c = 0; c < ContactSearchResults::Columns; ++c)
        ctl::fit::noteWidest(m_widest[c], widths, first, last, c == 0, [&](int r) { return m_model.textViewAt(r, c); });
}

void ContactSearchResultView::scheduleFit()
{
    ctl::fit::fitSoon(this, m_fitPending, [this] { fitColumns(); });
}

void ContactSearchResultView::fitColumns()
{
    // Cleared before the work, so rows that come later can schedule another fit.
    m_fitPending = false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // An address line is read whole, as the name; every cell is its text alone.
    m_needs = ctl::fit::columnNeeds(
        *this, *horizontalHeader(), option, m_model.rowCount(), [this](int c) { return m_widest[c]; }, 0, {1}, true);
    spreadColumns();
}

void ContactSearchResultView::spreadColumns()
{
    // m_needs is empty until the first fit, so an early resize does nothing. Resizing columns can
    // change the viewport and lead back here through resizeEvent; m_fitting stops that second
    // entry.
    if (m_fitting || m_needs.size() != ContactSearchResults::Columns)
        return;
    QScopedValueRollback<bool> fitting(m_fitting, true);
    ctl::fit::resizeToNeeds(*horizontalHeader(), m_needs, m_held, 0, viewport()->width(), false);
}

void ContactSearchResultView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    spreadColumns();
}

int ContactSearchResultView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ContactSearchResultView::selectRow(int row)
{
    // A row out of range, or one not yet published, leaves the selection as it was.
    if (row < 0 || row >= m_model.rowCount())
        return;
    const QModelIndex index = m_model.index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}
