// A course duplicated part by part as DuplicateOptions choose, and the paste that makes the
// copy, fills it and files it as one change.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"

using namespace coursedb;

namespace {

// The cut is made after the prefix is added, so a title keeps its "Copy of" and its number and
// loses the end of the text. "Copy of " takes 8 characters and leaves 42 for the text; "Copy of
// (2) " takes 12 and leaves 38.
constexpr int kTitleLength = 50;

// The source's rows of a query, each column's value in order.
QList<QVariantList> rowsOf(const QString& sql, const QVariantList& params, int columns)
{
    // The rows are gathered whole, so a caller can drop some and write others without a recordset
    // still being stepped through. No rows gives an empty list, and the callers' loops then do
    // nothing.
    QList<QVariantList> out;
    RecordsetPtr rs = OpenRecordset(sql, params);
    for (; !rs->eof(); rs->moveNext()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row.append(rs->value(c));
        out.append(row);
    }
    return out;
}

// A column of the copied rows naming a record (core/DeleteOrders.h).
struct NamedRecord {
    // Counted from 0 among the selected columns, not among the insert's: the leading keys are not
    // yet in front of the row when it is looked up.
    int column;
    RecordTable record;
};

// Inserts each row of the query with the new course (and event) key before its values. The
// records the rows name are held first; a row naming one deleted meanwhile is not copied.
void copyRows(const QString& select, const QVariantList& params, int columns, const QString& insert,
              const QVariantList& leading, const QList<NamedRecord>& named = {})
{
    QList<QVariantList> rows = rowsOf(select, params, columns);
    // Each pass works on the rows the one before left, so a row must have all its named records to
    // be copied, and the kinds of record are held in the order listed.
    for (const NamedRecord& n : named) {
        QList<qint32> keys;
        for (const QVariantList& row : std::as_const(rows))
            keys.append(row[n.column].toInt());
        const QList<qint32> held = HeldRecords(n.record, keys);
        const QSet<qint32> there(held.cbegin(), held.cend());
        rows.removeIf([&](const QVariantList& row) {
            const qint32 key = row[n.column].toInt();
            // A key of 0, which a null also reads as, names no record and its row stays. With keys
            // 5, 0 and 9 of which only 5 is held, the rows of 5 and 0 are copied and that of 9 is
            // dropped.
            return key > 0 && !there.contains(key);
        });
    }
    // The values are bound by position: the insert must name the leading columns first and then
    // the selected ones in the select's order. Copy 12, event 40 and a row holding 7 are bound as
    // 12, 40, 7.
    for (const QVariantList& row : std::as_const(rows))
        DBConnection().execute(insert, leading + row);
}

// A booking table copied with the events when its bit is set.
struct EventCopy {
    // A bit of 0 marks a table that is copied with the events whatever the options are.
    quint8 bit;
    const char* select;
    const char* insert;
    // Must match the select's list; the insert has two placeholders more, for the course and the
    // event, as in 4 + 2 = 6 for the venues.
    int columns;
    QList<NamedRecord> named;
};
// In these tables EventNo holds the event's key (EventRef), while in CourseEvents the column of
// that name is the ordinal. The selects are therefore given the old event's key and the inserts
// the new one's.
const EventCopy kEventCopies[] = {
    {0,
     "SELECT ContactRef FROM AttendanceRecord WHERE EventNo = ? ORDER BY ContactRef",
     "INSERT INTO AttendanceRecord (CourseRef, EventNo, ContactRef) VALUES (?, ?, ?)",
     1,
     {{0, records::Contact}}},
    {DupeVenues,
     "SELECT VenueRef, EDate, TimeFrom, TimeTo FROM VenuesEmployed WHERE EventNo = ? ORDER BY VenueRef",
     "INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef, EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?)",
     4,
     {{0, records::Venue}}},
    {DupeStaff,
     "SELECT ContactRef, RoleTypeRef, EDate, TimeFrom, TimeTo FROM StaffEmployed WHERE EventNo = ? "
     "ORDER BY RoleTypeRef, ContactRef",
     "INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, TimeFrom, TimeTo) "
     "VALUES (?, ?, ?, ?, ?, ?, ?)",
     5,
     {{0, records::Contact}, {1, records::RoleType}}},
    {DupeFacilities,
     "SELECT FacilityRef, EDate, TimeFrom, TimeTo FROM FacilitiesEmployed WHERE EventNo = ? ORDER BY FacilityRef",
     "INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef, EDate, TimeFrom, TimeTo) "
     "VALUES (?, ?, ?, ?, ?, ?)",
     4,
     {{0, records::Facility}}},
};

} // namespace

// ---------------------------------------------------------------- statement helpers

qint32 coursedb::dupeCourse(qint32 source, const QString& title)
{
    // A taken title gives 0 and a missing source -1, so a caller can tell "try another title" from
    // "give up"; a new course gives its key. The title is looked at first, so a taken one gives 0
    // even when the source is gone.
    if (!OpenRecordset(QStringLiteral("SELECT CourseRef FROM Courses WHERE Title = ?"), {title})->eof())
        return 0;
    // The source stays while it is read.
    if (HeldRecords(records::Course, {source}).isEmpty())
        return -1;
    // Limit is a word of SQL itself and has to be quoted to be read as a column.
    RecordsetPtr rs = OpenRecordset(
        QStringLiteral("SELECT Description, Fee, \"Limit\", ReferenceID FROM Courses WHERE CourseRef = ?"), {source});
    if (rs->eof())
        return -1;
    return InsertReturningKey(QStringLiteral("ADO_Course_DupeCourse"),
                              QStringLiteral("INSERT INTO Courses (Title, Description, Fee, \"Limit\", ReferenceID) "
                                             "VALUES (?, ?, ?, ?, ?) RETURNING CourseRef"),
                              {title, rs->text(QStringLiteral("Description")), rs->value(QStringLiteral("Fee")),
                               rs->value(QStringLiteral("Limit")), rs->text(QStringLiteral("ReferenceID"))});
}

void coursedb::dupeChar(qint32 source, qint32 copy)
{
    // The copy is held before copyRows holds the records its rows name; the other parts that call
    // both keep the same order.
    holdCourse(copy);
    copyRows(QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ? ORDER BY ConcessionRef"),
             {source}, 1, QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {copy},
             {{0, records::CourseCharacteristic}});
}

void coursedb::dupeEvents(qint32 source, qint32 copy, quint8 options)
{
    holdCourse(copy);
    // Column 0 is the old event's key and serves only to find its bookings; columns 1 to 4 go into
    // the new event unchanged, so the copy has the same ordinals, dates and times.
    const QList<QVariantList> events = rowsOf(
        QStringLiteral("SELECT EventRef, EventNo, EDate, TimeFrom, TimeTo FROM CourseEvents "
                       "WHERE CourseRef = ? ORDER BY EventRef"),
        {source}, 5);
    for (const QVariantList& e : events) {
        // Each copy's key comes from its own insert, so events sharing an ordinal stay apart.
        const qint32 newEvent = InsertReturningKey(
            QStringLiteral("ADO_Course_DupeEvents"),
            QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                           "VALUES (?, ?, ?, ?, ?) RETURNING EventRef"),
            {copy, e[1], e[2], e[3], e[4]});
        // The test for 0 is needed because options & 0 is never true. With DupeVenues alone set,
        // attendance and venues are copied and staff and facilities passed over.
        for (const EventCopy& c : kEventCopies)
            if (c.bit == 0 || (options & c.bit))
                copyRows(QLatin1String(c.select), {e[0]}, c.columns, QLatin1String(c.insert), {copy, newEvent},
                         c.named);
    }
}

void coursedb::dupeStaff(qint32 source, qint32 copy)
{
    holdCourse(copy);
    copyRows(QStringLiteral("SELECT ContactRef, RoleTypeRef FROM CourseStaff WHERE CourseRef = ? "
                            "ORDER BY RoleTypeRef, ContactRef"),
             {source}, 2,
             QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"), {copy},
             {{0, records::Contact}, {1, records::RoleType}});
}

void coursedb::dupeHierarchy(qint32 source, qint32 copy)
{
    // The folders are held through their lock, and a folder deleted before is not filed in.
    folders::holdFolders(courseFolders(), {});
    holdCourse(copy);
    // Folder 0 has no row in CoursesHierarchy to look for and is let through by name. Links to 0,
    // 4, 4 and 9, with 9 deleted, give the copy 0 and 4. The query does the sifting, so no named
    // records are passed.
    copyRows(QStringLiteral("SELECT DISTINCT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ? AND "
                            "(CourseHierarchyRef = 0 OR EXISTS (SELECT 1 FROM CoursesHierarchy WHERE HRef = "
                            "CoursesRelationships.CourseHierarchyRef)) ORDER BY CourseHierarchyRef"),
             {source}, 1,
             QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"), {copy});
}

void coursedb::dupeFacilities(qint32 source, qint32 copy)
{
    holdCourse(copy);
    copyRows(QStringLiteral("SELECT FacilityRef FROM CourseFacilities WHERE CourseRef = ? ORDER BY FacilityRef"),
             {source}, 1, QStringLiteral("INSERT INTO CourseFacilities (CourseRef, FacilityRef) VALUES (?, ?)"), {copy},
             {{0, records::Facility}});
}

void coursedb::dupeVenues(qint32 source, qint32 copy)
{
    holdCourse(copy);
    copyRows(QStringLiteral("SELECT VenueRef FROM CourseVenues WHERE CourseRef = ? ORDER BY VenueRef"), {source}, 1,
             QStringLiteral("INSERT INTO CourseVenues (CourseRef, VenueRef) VALUES (?, ?)"), {copy},
             {{0, records::Venue}});
}

// This part does not go through copyRows: only the contacts are read from the source, and each
// enrolment is made by enrolStudent.
void coursedb::dupeStudentsEnrolled(qint32 source, qint32 copy)
{
    // Enrolled afresh by the fee rule: nothing paid, the copy's fee, today's concessions and tax.
    for (const QVariantList& row :
         rowsOf(QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
                {source}, 1))
        enrolStudent(copy, row[0].toInt());
}

void coursedb::fileCourse(qint32 courseRef, qint32 href)
{
    // Folders come before the course here as in dupeHierarchy; two paths taking them in opposite
    // orders could block each other.
    if (!folders::holdFolders(courseFolders(), {href}))
        throw RecordMissingError();
    holdCourse(courseRef);
    // The course may already be in this folder, as when dupeHierarchy has just copied a link to
    // it, and a second link is not added.
    if (OpenRecordset(QStringLiteral("SELECT CourseRef FROM CoursesRelationships WHERE CourseRef = ? "
                                     "AND CourseHierarchyRef = ?"),
                      {courseRef, href})
            ->eof())
        DBConnection().execute(
            QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
            {courseRef, href});
}

// ---------------------------------------------------------------- the steps one by one

qint32 ADO_Course_DupeCourse(qint32 source, const QString& title)
{
    qint32 result = -1;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Course_DupeCourse"),
                                     [&] { result = dupeCourse(source, title); });
    // The key may have been set before the transaction failed, and then names a course that was
    // not kept, so it is not returned. The caller sees -1 both for a failure and for a missing
    // source, and 0 for a taken title.
    return ok ? result : -1;
}

// The wrappers give one part a transaction of its own. The coursedb functions beneath do not call
// RunInTransaction themselves, which lets the paste join them in a single one.
bool ADO_Course_DupeChar(qint32 source, qint32 copy)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DupeChar"), [&] { dupeChar(source, copy); });
}

bool ADO_Course_DupeEvents(qint32 source, qint32 copy)
{
    // The options are read when the body runs, and here they choose only the booking tables: the
    // events are copied even if DupeEvents is not set.
    return RunInTransaction(QStringLiteral("ADO_Course_DupeEvents"),
                            [&] { dupeEvents(source, copy, DuplicateOptions); });
}

bool ADO_Course_DupeStudentsEnrolled(qint32 source, qint32 copy)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DupeStudentsEnrolled"),
                            [&] { dupeStudentsEnrolled(source, copy); });
}

bool ADO_Course_DupeStaff(qint32 source, qint32 copy)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DupeStaff"), [&] { dupeStaff(source, copy); });
}

bool ADO_Course_DupeHierarchy(qint32 source, qint32 copy)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DupeHierarchy"), [&] { dupeHierarchy(source, copy); });
}

bool ADO_Course_DupeFacilities(qint32 source, qint32 copy)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DupeFacilities"), [&] { dupeFacilities(source, copy); });
}

bool ADO_Course_DupeVenues(qint32 source, qint32 copy)
{
    return RunInTransaction(QStringLiteral("ADO_Course_DupeVenues"), [&] { dupeVenues(source, copy); });
}

// ---------------------------------------------------------------- the paste

CourseDuplicate ADO_Course_PasteDuplicate(qint32 source, const QString& text, qint32 target)
{
    CourseDuplicate out;
    // Read once, so that every part of one paste follows the same choice even if DuplicateOptions
    // changes meanwhile.
    const quint8 options = DuplicateOptions;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Course_PasteDuplicate"), [&] {
        // Clears what an earlier run of the body may have left, should it be run again.
        out = {};
        // The folder first, as a folder delete takes it before the courses it deletes.
        if (!folders::holdFolders(courseFolders(), {target}))
            throw RecordMissingError();
        QString title = (QStringLiteral("Copy of ") + text).left(kTitleLength);
        qint32 copy = dupeCourse(source, title);
        // Goes on while the title is taken. If "Copy of Algebra" and "Copy of (2) Algebra" exist,
        // the copy becomes "Copy of (3) Algebra". The number stands before the text so that the
        // cut cannot remove it; at the end of a long text it would be lost and each try would give
        // the same title.
        for (int n = 2; copy == 0; ++n) {
            title = (QStringLiteral("Copy of (") + QString::number(n) + QStringLiteral(") ") + text).left(kTitleLength);
            copy = dupeCourse(source, title);
        }
        if (copy < 0)
            return; // no such course: nothing written
        if (options & DupeChar)
            dupeChar(source, copy);
        // The options go along because they also choose the booking tables. DupeVenues, for one,
        // covers the events' venues here and the course's own list below; without DupeEvents only
        // the latter is copied.
        if (options & DupeEvents)
            dupeEvents(source, copy, options);
        if (options & DupeStudents)
            dupeStudentsEnrolled(source, copy);
        if (options & DupeStaff)
            dupeStaff(source, copy);
        if (options & DupeHierarchy)
            dupeHierarchy(source, copy);
        if (options & DupeFacilities)
            dupeFacilities(source, copy);
        if (options & DupeVenues)
            dupeVenues(source, copy);
        // Done whatever the options, so the copy is in the target folder even when the source's
        // folders are not copied.
        fileCourse(copy, target);
        // Set only after all the parts are done, so the early return for a missing source leaves
        // the result as it was reset.
        out.courseRef = copy;
        out.title = title;
    });
    // A missing source is no failure: the body ends normally and the empty result is returned.
    // After a failure the key is KeyAfterFailure's and the title is empty, whatever the body had
    // set.
    return ok ? out : CourseDuplicate{KeyAfterFailure(), QString()};
}
