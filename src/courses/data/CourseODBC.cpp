// Course records and their events.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"

using namespace coursedb;

namespace {

// A course counts as a duplicate only when title and reference both match, so the same title under
// another reference is allowed. Adding a course and ADO_Course_FindCourse share this text, which
// keeps their idea of "the same course" identical. Values are bound title first, then reference.
const QString kDuplicateCourse = QStringLiteral("SELECT CourseRef FROM Courses WHERE Title = ? AND ReferenceID = ?");

} // namespace

// ---------------------------------------------------------------- course records

qint32 ADO_Course_AddCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                            const QString& reference)
{
    // Limit is an SQL keyword, so the column name has to stay in double quotes here and wherever
    // else it is written into a statement.
    return AddUnlessDuplicate(
        QStringLiteral("ADO_Course_AddCourse"), kDuplicateCourse, {title, reference},
        QStringLiteral("INSERT INTO Courses (Title, Description, Fee, \"Limit\", ReferenceID) VALUES (?, ?, ?, ?, ?) "
                       "RETURNING CourseRef"),
        {title, description, fee.toVariant(), limit, reference});
}

// Pairs each column with the value the editor was opened with and the value to store. Without
// shown, the old value is an invalid QVariant, which marks the column as one to write regardless.
// The quotes around Limit are part of its name because the name goes into SQL text.
QList<ColumnEdit> coursedb::courseEdits(const CourseFields& now, const std::optional<CourseFields>& shown)
{
    const CourseFields was = shown.value_or(CourseFields());
    // Without shown, was holds only default fields. Passing those on would make a new value equal
    // to a default look unchanged, so they are replaced by an invalid QVariant.
    const auto as = [&](const QVariant& value) { return shown ? value : QVariant(); };
    return {{"Title", as(was.title), now.title},
            {"Description", as(was.description), now.description},
            {"Fee", as(was.fee.toVariant()), now.fee.toVariant()},
            {"\"Limit\"", as(was.limit), now.limit},
            {"ReferenceID", as(was.reference), now.reference}};
}

// Reads five neighbouring columns by position, so a query must select title, description, fee,
// limit and reference in exactly this order. With first = 2, the title comes from column 2 and the
// reference from column 6.
CourseFields coursedb::courseFieldsOf(const ado::RowView& row, int first)
{
    CourseFields out;
    out.title = row.text(first);
    out.description = row.text(first + 1);
    out.fee = Currency::fromVariant(row.value(first + 2));
    out.limit = qint32(row.integer(first + 3));
    out.reference = row.text(first + 4);
    return out;
}

// Builds a condition that is true when another course has the title and reference this one will
// have after the save. row is the alias of the course's own row in the surrounding statement. A
// field the user left alone is compared with the stored row rather than with shown, so a change
// made to it meanwhile counts. If only the title changed and row is "c", the test reads d.Title =
// ? AND d.ReferenceID = c.ReferenceID, with one value.
DuplicateTest coursedb::courseDuplicateTest(const CourseFields& now, const std::optional<CourseFields>& shown,
                                            const QString& row)
{
    const bool title = !shown || shown->title != now.title;
    const bool reference = !shown || shown->reference != now.reference;
    DuplicateTest out;
    // An empty sql means there is nothing to test. A course that already shares its title and
    // reference with another can therefore still have its fee or description saved.
    if (!title && !reference)
        return out;
    out.sql = QStringLiteral("EXISTS (SELECT 1 FROM Courses d WHERE d.Title = ")
              + (title ? QStringLiteral("?") : row + QStringLiteral(".Title")) + QStringLiteral(" AND d.ReferenceID = ")
              + (reference ? QStringLiteral("?") : row + QStringLiteral(".ReferenceID"))
              + QStringLiteral(" AND d.CourseRef <> ") + row + QStringLiteral(".CourseRef)");
    // The values must follow the order of the question marks above: title before reference, each
    // only if its placeholder was written.
    if (title)
        out.values << now.title;
    if (reference)
        out.values << now.reference;
    return out;
}

qint32 ADO_Course_UpdateCourse(qint32 courseRef, const CourseFields& course, const std::optional<CourseFields>& shown)
{
    const QString proc = QStringLiteral("ADO_Course_UpdateCourse");
    const DuplicateTest duplicate = courseDuplicateTest(course, shown, QStringLiteral("c"));
    return RunDuplicateChecked(proc, QString::fromLatin1(records::Course.table), [&]() -> qint32 {
        // The key is bound first because its placeholder stands before those of the duplicate
        // test. Returning 0 here leaves before anything is written.
        if (!duplicate.sql.isEmpty()
            && DBConnection()
                       .scalar(QStringLiteral("SELECT COUNT(*) FROM Courses c WHERE c.CourseRef = ? AND ")
                                   + duplicate.sql,
                               QVariantList{courseRef} + duplicate.values)
                       .toInt()
                   > 0)
            return 0;
        UpdateChangedColumns(records::Course, courseRef, courseEdits(course, shown));
        return courseRef;
    });
}

// Here the title alone decides, whatever the reference. The course's own row is excluded, so
// renaming it to the title it already has is no duplicate.
qint32 ADO_Course_RenameCourse(const QString& title, qint32 courseRef)
{
    return UpdateUnlessDuplicate(QStringLiteral("ADO_Course_RenameCourse"),
                                 QStringLiteral("SELECT CourseRef FROM Courses WHERE Title = ? AND CourseRef <> ?"),
                                 {title, courseRef}, QStringLiteral("UPDATE Courses SET Title = ? WHERE CourseRef = ?"),
                                 {title, courseRef}, courseRef);
}

// Opens no transaction itself; ADO_Course_DeleteCourse supplies one, so a failure part way leaves
// the course whole.
void coursedb::deleteCourse(qint32 courseRef)
{
    // Payments, card payments and the waiting list keep their rows: they are the money record.
    DeleteRecordRows(records::Course, courseRef);
}

bool ADO_Course_DeleteCourse(qint32 courseRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DeleteCourse"), [&] { deleteCourse(courseRef); });
}

void coursedb::holdCourse(qint32 courseRef)
{
    HoldRecord(records::Course, courseRef);
}

// Narrows a changed-columns update to a row that needs more than one key column. The extra
// conditions are appended to the end of the statement, so their values must be appended in the
// same order. A pair of "ContactRef" and 7 adds AND ContactRef = ? and the value 7. Column names
// become SQL text and cannot be bound, so they must be constants from the code.
int coursedb::updateChangedCells(ado::Connection& db, const RecordTable& record, qint32 key,
                                 const QList<std::pair<const char*, qint32>>& moreKeys,
                                 const QList<ColumnEdit>& columns)
{
    ChangedUpdate update = ChangedColumnsUpdate(record, key, columns);
    for (const auto& [column, value] : moreKeys) {
        update.sql += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" = ?");
        update.values << value;
    }
    return db.execute(update.sql, update.values);
}

// With mustExist, a course that is gone raises RecordMissingError and so ends the caller's work
// before it writes. Passing false suits work for which a missing course is no error, such as
// renumbering or clearing events.
void coursedb::touchCourse(qint32 courseRef, bool mustExist)
{
    if (!LockCourseForChange(courseRef) && mustExist)
        throw RecordMissingError(records::Course.table, {courseRef});
}

// The course is taken before its events, the order the event procedures below also follow. Keeping
// to one order stops two transactions from each waiting for a row the other holds.
void coursedb::holdEvents(qint32 courseRef, const QList<qint32>& eventRefs)
{
    holdCourse(courseRef);
    HoldRecords(records::Event, eventRefs);
}

bool ADO_Course_CheckCourse(qint32 courseRef)
{
    // Stays true if the read fails, so false is returned only when the query ran and found no such
    // course.
    bool result = true;
    RunWithRetry(QStringLiteral("ADO_Course_CheckCourse"), [&] {
        result
            = !OpenRecordset(QStringLiteral("SELECT CourseRef FROM Courses WHERE CourseRef = ?"), {courseRef})->eof();
    });
    return result;
}

qint32 ADO_Course_FindCourse(const QString& title, const QString& reference)
{
    qint32 key = -1;
    RunWithRetry(QStringLiteral("ADO_Course_FindCourse"), [&] {
        RecordsetPtr rs = OpenRecordset(kDuplicateCourse, {title, reference});
        key = rs->eof() ? 0 : rs->integer(QStringLiteral("CourseRef"));
    });
    return key;
}

qint32 ADO_Course_EventCount(qint32 courseRef)
{
    // Stays -1 unless the query succeeds, which keeps a failure apart from a course with 0 events.
    qint32 events = -1;
    RunWithRetry(QStringLiteral("ADO_Course_EventCount"), [&] {
        events = DBConnection()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {courseRef})
                     .toInt();
    });
    return events;
}

// ---------------------------------------------------------------- events

qint32 coursedb::addEvent(const QString& procName, qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom,
                          qint32 timeTo)
{
    // Comes before the insert so that a course deleted meanwhile stops the procedure instead of
    // gaining an event.
    touchCourse(courseRef);
    // The key comes back from the insert itself, so another event of the same ordinal
    // cannot be mistaken for this one.
    return InsertReturningKey(procName,
                              QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                             "VALUES (?, ?, ?, ?, ?) RETURNING EventRef"),
                              {courseRef, eventNo, eDate, timeFrom, timeTo});
}

qint32 ADO_Course_AddEvent(qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom, qint32 timeTo)
{
    const QString proc = QStringLiteral("ADO_Course_AddEvent");
    qint32 result = -1;
    const bool ok = RunInTransaction(proc,
                                     [&] { result = addEvent(proc, courseRef, eventNo, eDate, timeFrom, timeTo); });
    // result may already hold a key when the transaction fails at its end. That key was rolled
    // back with the row, so ok decides what is returned.
    return ok ? result : KeyAfterFailure();
}

void ADO_Course_UpdateEvent(qint32 eventRef, qint32 courseRef, const QString& description, qint32 eventNo, qint32 eDate,
                            qint32 timeFrom, qint32 timeTo)
{
    // The event is found by its key alone; its bookings keep the times they were booked at.
    RunInTransaction(QStringLiteral("ADO_Course_UpdateEvent"), [&] {
        // The stamp moved on is that of the event's own course.
        const QVariant own = DBConnection().scalar(
            QStringLiteral("SELECT CourseRef FROM CourseEvents WHERE EventRef = ?"), {eventRef});
        // No row for the event gives an invalid value, and an event without a course gives null;
        // in both cases there is no stamp to move.
        if (own.isValid() && !own.isNull())
            touchCourse(own.toInt());
        // Every field is given: all are written.
        UpdateChangedColumns(records::Event, eventRef,
                             {{"EventNo", {}, eventNo},
                              {"Description", {}, description},
                              {"EDate", {}, eDate},
                              {"TimeFrom", {}, timeFrom},
                              {"TimeTo", {}, timeTo}});
    });
}

// EventRef settles ties: of two events with the same date and start, keys 12 and 15, 12 always
// comes first. Without it their order could differ between reads and the numbers would swap back
// and forth.
const QString coursedb::kEventNumbers = QStringLiteral(
    "SELECT EventRef, EventNo FROM CourseEvents WHERE CourseRef = ? ORDER BY EDate, TimeFrom, EventRef");

bool ADO_Course_RenumberEvents(qint32 courseRef)
{
    const QString proc = QStringLiteral("ADO_Course_RenumberEvents");
    // The events whose number is not their place in order (an event without a number among
    // them), with their new numbers.
    const auto misnumbered = [courseRef] {
        // The counter carries its state from row to row, so it needs the rows in the order of
        // kEventNumbers and must start fresh on each call.
        EventNumbers numbers;
        DBConnection().readColumns(kEventNumbers, {courseRef}, [&](const ado::RowView& row) { numbers(row); });
        return numbers.renumbered;
    };
    // Most courses stand numbered already: looked at first outside a transaction, which costs
    // a server two round trips more and SQLite its write lock.
    bool numbered = false;
    if (!RunWithRetry(proc, [&] { numbered = misnumbered().isEmpty(); }))
        return false;
    if (numbered)
        return true;
    // Read again and rewritten in one transaction: a failure leaves every ordinal as it was.
    return RunInTransaction(proc, [&] {
        // The first look may be out of date by now. If the list has become empty, nothing is
        // written and the procedure still succeeds.
        const QList<std::pair<qint32, qint32>> renumbered = misnumbered();
        // Only numbers that change are written: each moves the course's stamp (a trigger).
        if (!renumbered.isEmpty())
            touchCourse(courseRef, false);
        for (const auto& [eventRef, eventNo] : renumbered)
            DBConnection().execute(QStringLiteral("UPDATE CourseEvents SET EventNo = ? WHERE EventRef = ?"),
                                   {eventNo, eventRef});
    });
}

void coursedb::deleteEvents(qint32 courseRef)
{
    // By the course's key: a booking left naming an event that is gone goes too.
    DeleteRecordPart(records::Course, courseRef, records::Event);
}

bool ADO_Course_DeleteEvent_ALL(qint32 courseRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DeleteEvent_ALL"), [&] {
        // Takes the course before its event rows go. A course that no longer exists is accepted,
        // so events left behind under its key can still be removed.
        touchCourse(courseRef, false);
        deleteEvents(courseRef);
    });
}
