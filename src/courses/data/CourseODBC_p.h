#pragma once
// Helpers shared by the CourseODBC sources.
#include "core/DbRetry.h"
#include "core/DeleteOrders.h"
#include "core/ErrorHandler.h"
#include "core/FolderODBC.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "courses/data/CourseODBC.h"
#include "platform/ado/Dialect.h"

#include <QSet>

namespace coursedb {

// The key of a reference-list item: "!" and the row's key.
inline QString itemKey(qint64 key)
{
    // Made in one allocation: a list of thousands makes one for each row.
    QString text;
    text.reserve(21);
    text += QLatin1Char('!');
    AppendNumber(text, key);
    return text;
}

inline void selectFirst(ctl::ListView& list)
{
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

inline void selectFirst(ctl::ComboBox& combo)
{
    if (combo.count() > 0)
        combo.setListIndex(0);
}

// A money value as the editors show it: two decimals in the user's regional form.
inline QString rateText(const QVariant& stored)
{
    return Currency::fromVariant(stored).toLocaleText(2);
}

// The course's columns as edited, each beside its value as shown (none shown: every column is a
// change), for ChangedColumnsUpdate.
QList<ColumnEdit> courseEdits(const CourseFields& now, const std::optional<CourseFields>& shown);
// A course's columns as "SELECT Title, Description, Fee, \"Limit\", ReferenceID" reads them from
// column first on.
CourseFields courseFieldsOf(const ado::RowView& row, int first = 0);
// Another course with the title and reference this one has once the edits are written: the
// edited ones where changed, else those stored in row (the course's row as the statement names
// it). Empty where neither changes, as then the save makes no duplicate.
struct DuplicateTest {
    QString sql; // "EXISTS (...)"
    QVariantList values;
};
DuplicateTest courseDuplicateTest(const CourseFields& now, const std::optional<CourseFields>& shown,
                                  const QString& row);

// A booking table and the column naming the booked resource.
struct BookingTable {
    const char* table;
    const char* column;
    bool staff;
    // The table of the booked resources, whose row is held while a booking is tested and written.
    const char* resourceTable;
};
// Kind 4 venues, 5 facilities; nullptr for any other kind.
const BookingTable* bookingTableOf(qint32 listKind);
extern const BookingTable kStaffBookings;

// The records a row of a course hangs on, held against their delete until the caller's
// transaction ends (core/DeleteOrders.h); RecordMissingError when one is gone, so the unit
// writes nothing. Every writer of such a row holds them before it touches any row.
void holdCourse(qint32 courseRef);
// Holds the course as holdCourse does and locks its row against change (LockCourseForChange),
// once a transaction: every writer of the course's events, enrolments, bookings or attendance
// does so before it touches any row, as the triggers moving the course's change stamp then
// update that row (core/DeleteOrders.h). RecordMissingError when the course is gone, unless a
// writer clearing its rows (mustExist false) is fine without it. Its lock also makes two units
// that replace or add to the course's events (event runs, all its events deleted) run one
// after the other, each seeing the other's events whole.
void touchCourse(qint32 courseRef, bool mustExist = true);

// The events of a course (its key the one value) in order, with their numbers; fed each row,
// EventNumbers finds those whose number is not their place, and their new numbers.
extern const QString kEventNumbers;
struct EventNumbers {
    void operator()(const ado::RowView& row)
    {
        ++ordinal;
        if (row.isNull(1) || row.integer(1) != ordinal)
            renumbered.append({qint32(row.integer(0)), ordinal});
    }
    qint32 ordinal = 0;
    QList<std::pair<qint32, qint32>> renumbered;
};
// The course and the events.
void holdEvents(qint32 courseRef, const QList<qint32>& eventRefs);
inline void holdEvent(qint32 courseRef, qint32 eventRef)
{
    holdEvents(courseRef, {eventRef});
}

// The statement helpers behind the bookings, attendance and the course editor's save:
// they raise the engine's error, so a bigger unit of work can run them in its transaction.
BookingResult book(const BookingTable& t, qint32 courseRef, qint32 eventRef, qint32 resourceRef, qint32 roleTypeRef,
                   qint32& date, qint32& timeFrom, qint32& timeTo);
void studentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef);
// Attendance of one course written a statement an event, however many students: a student
// (contact) at an event.
struct Attendee {
    qint32 contactRef, eventRef;
    friend bool operator==(const Attendee&, const Attendee&) = default;
    friend size_t qHash(const Attendee& a, size_t seed = 0) { return qHashMulti(seed, a.contactRef, a.eventRef); }
};
// Holds the course, the events and the students of the rows, each set in one statement: a
// writer of attendance does so before it touches any row, and before it inserts them below.
// Gives the rows whose event and student are there; those of one another copy removed are
// passed over (the caller names them). RecordMissingError when the course is gone.
QList<Attendee> holdAttendees(qint32 courseRef, const QList<Attendee>& rows);
// Inserts rows known not to be stored.
void insertAttendance(qint32 courseRef, const QList<Attendee>& rows);
void deleteAttendance(qint32 courseRef, const QList<Attendee>& rows);
// Inserts those of the rows not stored whose event is the course's.
void insertMissingAttendance(qint32 courseRef, const QList<Attendee>& rows);
// Runs deleteWhere (ending in "AND") with the fixed values and the column among the keys, in
// one statement however many.
void deleteWhereIn(const QString& deleteWhere, const QVariantList& fixed, const QString& column,
                   const QList<qint32>& keys);
// The course's events with their bookings and attendance, after holdCourseEvents.
void deleteEvents(qint32 courseRef);
// A new event row of the course, held first; its EventRef.
qint32 addEvent(const QString& procName, qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom,
                qint32 timeTo);
// The course's characteristics become keys (CourseChar rewritten).
void writeCourseChars(qint32 courseRef, const QList<qint32>& concessionRefs);
// The characteristics the person added to the course and removed from it since they were
// read: another copy's stay, and one already given is not given twice.
void writeCourseCharChanges(qint32 courseRef, const QList<qint32>& added, const QList<qint32>& removed);

// The enrolment steps, raising the engine's error so that a bigger unit of work (a sync, a
// duplication, a fast-enrolment row) runs them inside its own transaction.
// The fee rule for the pair; writes nothing.
EnrolmentFee feeRule(qint32 courseRef, qint32 contactRef);
// The tax label and rate of the settings (rate to two places; unreadable or empty: 0).
QString taxName();
Currency taxRate();
// Locks the course against other enrolments and a delete until the transaction ends and gives
// the limit to count against: limit when the caller passes one, else the stored Limit (0 or
// less: none). Nothing when the course is gone. *stamp and *fee, when given, are its change
// stamp and fee then.
std::optional<qint32> lockCourse(qint32 courseRef, std::optional<qint32> limit = std::nullopt, qint64* stamp = nullptr,
                                 Currency* fee = nullptr);
// Holds the contact against a delete until the transaction ends; false when it is gone.
bool lockContact(qint32 contactRef);
qint32 enrolledCount(qint32 courseRef);
bool isEnrolled(qint32 courseRef, qint32 contactRef);
// Locks the course and the contact, then inserts the enrolment with the fee rule unless either
// is gone, the pair is enrolled or the course is full (limit as for lockCourse).
EnrolOutcome enrolStudent(qint32 courseRef, qint32 contactRef, std::optional<qint32> limit = std::nullopt);

// The payment steps on db, raising the engine's error.
void logTransaction(ado::Connection& db, const PaymentLog& log);
qint32 logCardPayment(ado::Connection& db, const CardPaymentLog& log);
// ADO_Course_RecordPayment's unit inside the caller's transaction on db.
PaymentOutcome recordPayment(ado::Connection& db, const StudentAccount& account, const PaymentSplit& corrections,
                             const PaymentLog& payment, const CardDetails& card, PaymentSplit* stored = nullptr,
                             const std::optional<StudentAccount>& shown = std::nullopt);

// The course with everything hung on it but its money record (payments, card payments, the
// waiting list).
void deleteCourse(qint32 courseRef);
// The course folders and their links, for the shared folder procedures.
const FolderTables& courseFolders();

// The duplication's steps, raising the engine's error, for the paste's one transaction.
qint32 dupeCourse(qint32 source, const QString& title);
void dupeChar(qint32 source, qint32 copy);
void dupeEvents(qint32 source, qint32 copy, quint8 options);
void dupeStudentsEnrolled(qint32 source, qint32 copy);
void dupeStaff(qint32 source, qint32 copy);
void dupeHierarchy(qint32 source, qint32 copy);
void dupeFacilities(qint32 source, qint32 copy);
void dupeVenues(qint32 source, qint32 copy);
// Files the course in the folder unless it is filed there.
void fileCourse(qint32 courseRef, qint32 href);

// The ten grade bands of an assessment.
constexpr int kExamBands = 10;

// The grade of the highest band threshold that score reaches, thresholds held exactly; of two
// equal thresholds the lower band wins. exam is a row of Exam; a null score reaches nothing.
QString bandGrade(const ado::Recordset& exam, const QVariant& score);
// The same bands read once, for many scores.
class GradeBands {
public:
    explicit GradeBands(const ado::Recordset& exam);
    QString gradeFor(const QVariant& score) const;
    QString gradeFor(Currency score) const;

private:
    QList<QPair<Currency, QString>> m_bands; // band order; unset thresholds left out
};

// The statement helpers of the assessment editor's save, raising the engine's error.
void writeBand(qint32 examRef, int band, double score, const QString& grade);
// With shown (the row as the screen showed it) only the cells that differ are written. False
// where the row is gone.
bool writeCandidateResult(qint32 contactRef, qint32 courseRef, qint32 examRef, double examResult,
                          double estimatedResult, const QString& notes, const QString& awardGrade,
                          const std::optional<CandidateCells>& shown = std::nullopt);
// UpdateChangedColumns for a row found by more keys than the record's own, as plainly as
// execute: no row found writes nothing. The rows found.
int updateChangedCells(ado::Connection& db, const RecordTable& record, qint32 key,
                       const QList<std::pair<const char*, qint32>>& moreKeys, const QList<ColumnEdit>& columns);

// Lists the candidates of exam, a row of Exam already read, on every course, as
// ADO_Course_ExamStudents does, and selects the first.
void showExamCandidates(const ado::Recordset& exam, qint32 examRef, ctl::FastListView& view);

// A stored number as plain decimal text ("." in every locale); no value gives empty text.
QString numberText(const QVariant& value);

// The lists of a course's people (students, candidates, the event tree's attendees) join
// their contacts by key for the names, Contacts.Cust_Surname and Contacts.Cust_Forename:
// "INNER JOIN" the contact of outerKey, looked up by its key on every engine.
inline QString contactNamesJoin(const QString& outerKey)
{
    return ado::joinByKey(DBConnection().dialect(), QStringLiteral("Contacts"), QStringLiteral("ContactRef"), outerKey,
                          QStringLiteral("ContactRef, Cust_Surname, Cust_Forename"),
                          {QStringLiteral("Cust_Surname"), QStringLiteral("Cust_Forename")});
}
// The ORDER BY terms of such a list: surname, forename, without regard to case, then key.
inline QString byNamesOrder(const QString& keyColumn)
{
    const ado::Dialect dialect = DBConnection().dialect();
    return ado::caseBlindSortKey(dialect, QStringLiteral("Contacts.Cust_Surname")) + QStringLiteral(", ")
           + ado::caseBlindSortKey(dialect, QStringLiteral("Contacts.Cust_Forename")) + QStringLiteral(", ")
           + keyColumn;
}

} // namespace coursedb
