// Course-side reference lists by kind, their deletes, and exclusion dates.
#include "courses/data/CourseODBC.h"

#include "core/DecodeDateFunc.h"
#include "core/RefLists.h"
#include "courses/data/CourseODBC_p.h"

using namespace coursedb;

namespace {

// Names the table and its key column for the UPDATE that ChangedColumnsUpdate builds.
constexpr RecordTable kExclusionDates{"ExclusionDates", "ExcludeRef"};

// Two ranges are duplicates only when both dates and the name agree, so the same days may be
// listed under two names. Values are bound as first day, last day, name; the update appends a test
// that leaves out its own row.
const QString kDuplicateRange = QStringLiteral(
    "SELECT ExcludeRef FROM ExclusionDates WHERE DateFrom = ? AND DateTo = ? AND ReferenceID = ?");

QString dayText(qint32 date)
{
    // 0 stands for no date and gives an empty text, so a range without a first day starts with the
    // dash.
    return date == 0 ? QString() : LongToDateString(date);
}

// The query must select ReferenceID, DateFrom and DateTo; both fill functions below share this
// text, so a range reads the same in the list and in the combo.
QString rangeText(const ado::Recordset& rs)
{
    return ExclusionDateText(rs.text(QStringLiteral("ReferenceID")), rs.integer(QStringLiteral("DateFrom")),
                             rs.integer(QStringLiteral("DateTo")));
}

} // namespace

void ADO_Course_FillList(ctl::ComboBox& combo, const CourseListKind& kind)
{
    FillRefCombo(QStringLiteral("ADO_Course_FillList"), combo, kind, true);
}

void ADO_Course_FillList2(ctl::ListView& list, const CourseListKind& kind)
{
    FillRefListView(QStringLiteral("ADO_Course_FillList2"), list, kind, QLatin1Char('!'));
}

qint32 ADO_Course_AddItem(const QString& name, const CourseListKind& kind, const QString& reference)
{
    return AddRefItem(QStringLiteral("ADO_Course_AddItem"), kind, name, reference);
}

qint32 ADO_Course_UpdateItem(qint32 key, const QString& name, const CourseListKind& kind, const QString& reference)
{
    return UpdateRefItem(QStringLiteral("ADO_Course_UpdateItem"), kind, key, name, reference);
}

namespace {

// The kind's read column is used where it has one, else its name column. Table and column names
// come from the kind and are joined into the text, while the key is bound. The read and the read
// ahead both use this, so their SQL is identical.
QString itemQuery(const CourseListKind& kind)
{
    return QStringLiteral("SELECT ") + QLatin1String(kind.readColumn ? kind.readColumn : kind.nameColumn)
           + QStringLiteral(" FROM ") + QLatin1String(kind.table) + QStringLiteral(" WHERE ")
           + QLatin1String(kind.keyColumn) + QStringLiteral(" = ?");
}

// The text of the kind's read column, nothing without the row; false after a failure.
bool readItem(qint32 key, const CourseListKind& kind, std::optional<QString>& text)
{
    const QString sql = itemQuery(kind);
    return RunWithRetry(QStringLiteral("ADO_Course_GetItem"), [&] {
        // Drops what an earlier attempt may have read, so the text comes from the last attempt
        // alone.
        text.reset();
        DBConnection().readColumns(sql, {key}, [&](const ado::RowView& row) {
            // Only the first row counts. A null column becomes an empty string, so that a missing
            // value of text means a missing row and nothing else.
            if (!text)
                text = row.isNull(0) ? QString() : row.text(0);
        });
    });
}

} // namespace

// An invalid QVariant comes back for a missing row; a failed read is not told apart from it.
// ADO_Course_FindItem makes that distinction.
QVariant ADO_Course_GetItem(qint32 key, const CourseListKind& kind)
{
    std::optional<QString> text;
    readItem(key, kind, text);
    return text ? QVariant(*text) : QVariant();
}

std::optional<QString> ADO_Course_FindItem(qint32 key, const CourseListKind& kind)
{
    std::optional<QString> text;
    // A failed read gives an empty string, not nullopt, so that the caller does not take a record
    // for deleted when it merely could not be read.
    if (!readItem(key, kind, text))
        return QString();
    return text;
}

void ADO_Course_FindItemAhead(qint32 key, const CourseListKind& kind)
{
    // Sends the same text and key that readItem uses for this item; nothing is returned here, and
    // the value is fetched by a later read.
    DBConnection().readAhead(itemQuery(kind), {key});
}

bool ADO_Course_DeleteConcession(qint32 concessionRef)
{
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteConcession"), records::CourseCharacteristic,
                                     concessionRef);
}

bool ADO_Course_DeleteVenue(qint32 venueRef)
{
    if (venueRef == 1)
        return false; // the placeholder that assessments fall back to
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteVenue"), records::Venue, venueRef);
}

bool ADO_Course_DeleteFacility(qint32 facilityRef)
{
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteFacility"), records::Facility, facilityRef);
}

// ---------------------------------------------------------------- exclusion dates

QString ExclusionDateText(const QString& name, qint32 dateFrom, qint32 dateTo)
{
    // With both dates 0 the part after the name is only " - ".
    return FormatCodedName(name, dayText(dateFrom) + QStringLiteral(" - ") + dayText(dateTo));
}

void ADO_Course_FillExclusionDates(ctl::ListView& list)
{
    RunWithRetry(QStringLiteral("ADO_Course_FillExclusionDates"), [&] {
        // Cleared inside the repeated step, so a second attempt does not add the ranges twice.
        list.clearItems();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ExcludeRef, ReferenceID, DateFrom, DateTo FROM "
                                                       "ExclusionDates ORDER BY DateFrom, DateTo, ExcludeRef"));
        for (; !rs->eof(); rs->moveNext())
            list.addItem(itemKey(rs->number(QStringLiteral("ExcludeRef"))), rangeText(*rs));
    });
    selectFirst(list);
}

// Lists the ranges that have not ended before the given day: for day 100 a range from 90 to 100 is
// kept and one from 90 to 99 is left out. Ranges yet to start are included.
void ADO_Course_FillExclusionDates2(ctl::ComboBox& combo, qint32 date)
{
    RunWithRetry(QStringLiteral("ADO_Course_FillExclusionDates2"), [&] {
        combo.clear();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ExcludeRef, ReferenceID, DateFrom, DateTo FROM "
                                                       "ExclusionDates WHERE DateTo >= ? "
                                                       "ORDER BY DateFrom, DateTo, ExcludeRef"),
                                        {date});
        for (; !rs->eof(); rs->moveNext())
            combo.addEntry(rangeText(*rs), rs->integer(QStringLiteral("ExcludeRef")));
    });
    selectFirst(combo);
}

// The two value lists differ in order: the duplicate test takes the dates first, the INSERT takes
// the name first.
qint32 ADO_Course_AddExclusionDate(qint32 dateFrom, qint32 dateTo, const QString& name)
{
    return AddUnlessDuplicate(
        QStringLiteral("ADO_Course_AddExclusionDate"), kDuplicateRange, {dateFrom, dateTo, name},
        QStringLiteral("INSERT INTO ExclusionDates (ReferenceID, DateFrom, DateTo) VALUES (?, ?, ?) "
                       "RETURNING ExcludeRef"),
        {name, dateFrom, dateTo});
}

qint32 ADO_Course_UpdateExclusionDate(qint32 excludeRef, const ExclusionDateRow& range,
                                      const std::optional<ExclusionDateRow>& shown)
{
    const ExclusionDateRow was = shown.value_or(ExclusionDateRow());
    // With nothing shown, each column gets an invalid QVariant as its shown value, so all three
    // are written. The default row above only gives the fields something to be read from.
    const auto as = [&](const QVariant& value) { return shown ? value : QVariant(); };
    const ChangedUpdate update = ChangedColumnsUpdate(kExclusionDates, excludeRef,
                                                      {{"DateFrom", as(was.dateFrom), range.dateFrom},
                                                       {"DateTo", as(was.dateTo), range.dateTo},
                                                       {"ReferenceID", as(was.reference), range.reference}});
    // The whole new range is tested against the other rows, even where just one column changed,
    // since the three values together make the duplicate.
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Course_UpdateExclusionDate"), kDuplicateRange + QStringLiteral(" AND ExcludeRef <> ?"),
        {range.dateFrom, range.dateTo, range.reference, excludeRef}, update.sql, update.values, excludeRef);
}

bool ADO_Course_DeleteExclusionDate(qint32 excludeRef)
{
    // A range that is already gone is no error, as the DELETE then matches nothing.
    return RunInTransaction(QStringLiteral("ADO_Course_DeleteExclusionDate"), [&] {
        DBConnection().execute(QStringLiteral("DELETE FROM ExclusionDates WHERE ExcludeRef = ?"), {excludeRef});
    });
}

bool ADO_Course_GetExclusionDate(qint32 excludeRef, ExclusionDateRow& row)
{
    bool found = false;
    RunWithRetry(QStringLiteral("ADO_Course_GetExclusionDate"), [&] {
        // Reset on each attempt, so the answer belongs to the last one.
        found = false;
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ReferenceID, DateFrom, DateTo FROM ExclusionDates WHERE ExcludeRef = ?"),
            {excludeRef});
        // The caller's row is left untouched when the range does not exist, so its fields mean
        // something only after a true answer.
        if (rs->eof())
            return;
        row.reference = rs->text(QStringLiteral("ReferenceID"));
        row.dateFrom = rs->integer(QStringLiteral("DateFrom"));
        row.dateTo = rs->integer(QStringLiteral("DateTo"));
        found = true;
    });
    return found;
}
