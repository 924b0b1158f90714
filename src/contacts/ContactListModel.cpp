#include "contacts/ContactListModel.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/controls/Controls.h"

#include <QHeaderView>
#include <QItemSelection>

#include <algorithm>

QString ContactListQuery()
{
    return QStringLiteral(
        "SELECT ContactRef, Cust_Surname, Cust_Forename, ReferenceID FROM Contacts "
        "WHERE Cust_Surname <> '' AND Cust_Forename <> '' ORDER BY Cust_Surname, Cust_Forename, ContactRef");
}

QString ContactHoldersQuery()
{
    return QStringLiteral(
        "SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ReferenceID "
        "FROM ContactConcession INNER JOIN Contacts ON ContactConcession.ContactRef = Contacts.ContactRef "
        "WHERE ContactConcession.ConcessionRef = ? "
        "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
}

namespace {

// The text a cell holds without copying it out of the variant.
QStringView textOf(const QVariant& v, QString& scratch)
{
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    scratch = v.toString();
    return scratch;
}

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

// Columns: key, surname, forename, reference. Rows are read as the engine hands them over
// and nothing of the query is kept, so a long list costs its keys and text alone. A pair
// listed twice (the holders' table has no constraint) shows once; such rows arrive
// together, as the order ends on the key.
void fill(ContactListModel& list, const QString& procName, const QString& sql, const QVariantList& params)
{
    RunWithRetry(procName, [&] {
        list.beginFill();
        try {
            QString s1, s2, s3;
            qint32 previous = 0;
            bool first = true;
            DBConnection().readRows(sql, params, [&](const QSqlQuery& row) {
                const qint32 key = row.value(0).toInt();
                if (!first && key == previous)
                    return;
                first = false;
                previous = key;
                const QVariant surname = row.value(1), forename = row.value(2), reference = row.value(3);
                list.appendContact(key, textOf(surname, s1), textOf(forename, s2), textOf(reference, s3));
            });
        } catch (...) {
            list.endFill();
            list.clear();
            throw;
        }
        list.endFill();
    });
}

} // namespace

// ---------------------------------------------------------------- model

ContactListModel::ContactListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_filling ? 0 : int(m_rows.size());
}

int ContactListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return textAt(index.row());
    case ctl::KeyRole:
        return rowKeyAt(index.row());
    default:
        return {};
    }
}

QVariant ContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Available Contacts");
    return {};
}

QString ContactListModel::rowKeyAt(int row) const
{
    return QLatin1Char('?') + QString::number(m_rows[row].key);
}

QStringView ContactListModel::textViewAt(int row) const
{
    const Row& r = m_rows[row];
    return QStringView(m_text).mid(r.offset, r.length);
}

int ContactListModel::findKey(qint32 key, int from) const
{
    for (int i = qMax(0, from), n = int(m_rows.size()); i < n; ++i) {
        if (m_rows[i].key == key)
            return i;
    }
    return -1;
}

int ContactListModel::findPrefix(QStringView prefix, int from) const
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

void ContactListModel::beginFill()
{
    beginResetModel();
    m_filling = true;
    m_rows.clear();
    m_heads.clear();
    m_text.clear();
}

void ContactListModel::appendContact(qint32 key, QStringView surname, QStringView forename, QStringView reference)
{
    const auto offset = quint32(m_text.size());
    if (ShowIDs == 1 && !reference.isEmpty()) {
        m_text += QLatin1Char('[');
        m_text += reference;
        m_text += QLatin1String("] ");
    }
    m_text += surname;
    m_text += QLatin1String(", ");
    m_text += forename;
    m_rows.append(Row {key, offset, quint32(m_text.size()) - offset});
    m_heads.append(headOf(QStringView(m_text).mid(offset)));
}

void ContactListModel::endFill()
{
    m_rows.squeeze();
    m_heads.squeeze();
    m_text.squeeze();
    m_filling = false;
    endResetModel();
}

void ContactListModel::clear()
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

void ContactListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    m_heads.remove(row);
    endRemoveRows();
}

// ---------------------------------------------------------------- view

ContactListView::ContactListView(QWidget* parent)
    : QTableView(parent)
{
    setModel(&m_model);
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

bool ContactListView::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

void ContactListView::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= m_model.count())
        return;
    selectionModel()->select(m_model.index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

QList<int> ContactListView::selectedRowNumbers() const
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

void ContactListView::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    for (int r : rows) {
        if (r >= 0 && r < m_model.count())
            selection.select(m_model.index(r, 0), m_model.index(r, 0));
    }
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int ContactListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ContactListView::setCurrentRowSelected(int row)
{
    if (row < 0 || row >= m_model.count())
        return;
    const QModelIndex index = m_model.index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

void ContactListView::deselectRange(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, m_model.count() - 1);
    if (first > last)
        return;
    selectionModel()->select(QItemSelection(m_model.index(first, 0), m_model.index(last, 0)),
        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void ContactListView::deselectAll()
{
    selectionModel()->clearSelection();
}

void ContactListView::selectAllRows()
{
    if (m_model.count() > 0)
        selectionModel()->select(QItemSelection(m_model.index(0, 0), m_model.index(m_model.count() - 1, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------- data access

void ADO_Contact_Fill(ContactListModel& list)
{
    fill(list, QStringLiteral("ADO_Contact_Fill"), ContactListQuery(), {});
}

void ADO_Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list)
{
    fill(list, QStringLiteral("ADO_Contact_Fill_Concession"), ContactHoldersQuery(), {concessionRef});
}

qint32 ADO_Contact_FindConcession(const QString& name, const QString& reference)
{
    qint32 key = 0;
    RunWithRetry(QStringLiteral("ADO_Contact_FindConcession"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ConcessionRef FROM Concessions WHERE Name = ? AND "
                                                       "ReferenceID = ? ORDER BY ConcessionRef"),
            {name, reference});
        key = rs->eof() ? 0 : rs->integer(QStringLiteral("ConcessionRef"));
    });
    return key;
}

void FillListViewByKind(qint32 listKind, ContactListModel& list)
{
    if (listKind == 0)
        ADO_Contact_Fill(list);
}

void Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list)
{
    ADO_Contact_Fill_Concession(concessionRef, list);
}
