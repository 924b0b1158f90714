#pragma once
// The rows that hang on each record and what its delete does with them: the one table the
// deletes take their statements from, the writers hold their records by, and the tests check
// that no row outlives its record unless it is meant to.
#include <QList>
#include <QString>
#include <QStringList>

// A record other rows hang on: its table and key column.
struct RecordTable {
    const char* table;
    const char* key;
    bool operator==(const RecordTable& other) const;
};

namespace records {
inline constexpr RecordTable Course{"Courses", "CourseRef"};
inline constexpr RecordTable Event{"CourseEvents", "EventRef"};
inline constexpr RecordTable CourseFolder{"CoursesHierarchy", "HRef"};
inline constexpr RecordTable CourseCharacteristic{"CourseCharNames", "ConcessionRef"};
inline constexpr RecordTable Contact{"Contacts", "ContactRef"};
inline constexpr RecordTable RoleType{"RoleTypes", "RoleTypeRef"};
inline constexpr RecordTable Characteristic{"Concessions", "ConcessionRef"};
inline constexpr RecordTable GroupType{"LinkNames", "LinkRef"};
inline constexpr RecordTable Group{"GroupNames", "GroupRef"};
inline constexpr RecordTable Attribute{"CustomAttributes", "AttributeRef"};
inline constexpr RecordTable AttributeValue{"CustomAttributeValues", "AttributeValueRef"};
inline constexpr RecordTable Organisation{"Organisations", "OrganRef"};
inline constexpr RecordTable Venue{"Venues", "VenueRef"};
inline constexpr RecordTable Facility{"Facilities", "FacilityRef"};
inline constexpr RecordTable Assessment{"Exam", "ExamRef"};
inline constexpr RecordTable Subject{"ExamName", "ExamNameRef"};
inline constexpr RecordTable AssessmentType{"ExamType", "ExamTypeRef"};
inline constexpr RecordTable Award{"AwardNames", "AwardRef"};
inline constexpr RecordTable Document{"Reports", "ReportRef"};
inline constexpr RecordTable DocumentFolder{"ReportHierarchy", "HRef"};
// The look-up lists of contacts and organisations; row 1 of each is the placeholder "none".
inline constexpr RecordTable Title{"Designation", "Designation_ID"};
inline constexpr RecordTable Town{"City", "City_ID"};
inline constexpr RecordTable County{"County", "County_ID"};
inline constexpr RecordTable Country{"Country", "Country_ID"};
inline constexpr RecordTable EthnicGroup{"EthnicGroup", "Ethnic_ID"};
inline constexpr RecordTable CardPayment{"CreditCardTransaction", "CreditCardRef"};
} // namespace records

// What a record's delete does with the rows of a table naming it.
enum class WhenRecordGoes {
    Deleted,   // they go with it, before it
    Refuses,   // the delete is refused while one stands (its caller tests that first)
    FallsBack, // they name the placeholder (fallback) instead
    Stay,      // they outlive it on purpose: the money record, waiting lists, issued awards
};

// The rows of table whose column names a record.
struct ChildRows {
    RecordTable record;
    const char* table;
    const char* column;
    WhenRecordGoes when;
    // Which rows name a record at all, as SQL over the table's own columns (nullptr: every
    // row); the others (a link at the root, a "to be appointed" booking) name none.
    const char* naming = nullptr;
    // What a row naming the record names once it is gone (FallsBack).
    const char* fallback = nullptr;
};

// Every table whose rows hang on a record. Every column of the schema that names another
// record is here, placeholder references included (a test holds the schema to it). Rows that
// are records of the record's own kind (a folder's subfolders) go as records do, with the rows
// naming them in turn: a folder's delete takes its whole subtree.
const QList<ChildRows>& ChildRowTables();

// Whether the schema indexes the column of the table alone (an index of that column only):
// a delete of one record's rows there by that column goes in one statement where the engine
// takes a key's rows in table order that way (ado::deleteByKeyTakesTableOrder). A test holds
// the schema to it.
bool IndexedAlone(const char* table, const char* column);

// The tables of ChildRowTables in the one order every delete takes them in: a record's table
// before the tables of the rows that hang on it, a filed item's before its folder's (a writer
// holds the item before the folders it files it in). Two deletes reaching common rows take
// them table by table in this order, so one waits for the other and never each for the other.
const QStringList& DeleteTableOrder();

// The course's change stamp (Courses.ChangeStamp) moves on with every change of the rows of
// these tables (their CourseRef names the course), so the course editor learns at its save
// whether what it shows is behind: triggers in the database move it, whoever writes
// (CreateCourseStampTriggers). A writer of such rows locks the course row first
// (LockCourseForChange), as the trigger's update will; a delete that takes such rows of courses
// it leaves standing (a contact's enrolments, a venue's bookings) locks their courses' rows at
// the courses' table's turn in DeleteTableOrder, which comes before the tables of every record
// whose delete reaches them.
const QStringList& CourseStampTables();
// Inside the caller's transaction: locks the course's row against every other change, once a
// transaction, holding it against a delete until the transaction ends; false when the course
// is not there.
bool LockCourseForChange(qint32 courseRef);
// Notes that the caller's own update of the course row locked it so.
void NoteCourseLocked(qint32 courseRef);

// SQL true of a row of table (its columns qualified by the table's name, so it reads as a
// condition of any statement whose FROM names the table unaliased) whose records, where their
// delete takes it or is refused while it stands, are all there: a row an older version left
// behind, naming an event or a course that is gone, holds nothing and counts for nothing.
QString LivingRowCondition(const char* table);

// Inside the caller's transaction: holds each record against its delete until the transaction
// ends. A delete locks its record's row first, so it waits for this unit and then deletes what
// the unit wrote; a record gone before raises RecordMissingError, so the unit writes nothing
// and its caller says so. Keys of 0 or less name no record and are passed over. A record whose
// delete takes other records (a course its events, a group type its groups) is held before
// them, as the delete locks it before it reaches them.
void HoldRecords(const RecordTable& record, const QList<qint32>& keys);
void HoldRecord(const RecordTable& record, qint32 key);
// The same for a caller with its own answer to a missing record: the keys found, each once,
// in the order given.
QList<qint32> HeldRecords(const RecordTable& record, const QList<qint32>& keys);
// HoldRecords for the keys of a reference that falls back to a placeholder: the placeholder
// (PlaceholderKey) stands for none and is not held.
void HoldReferences(const RecordTable& record, const QList<qint32>& keys);

// The key of the record table's placeholder row, the row that stands for none and that the
// references fall back to at a delete (ChildRowTables, held to the schema's rows by a test);
// 0 where the table holds none, so every key of it names a real record.
qint32 PlaceholderKey(const RecordTable& record);

// Deletes the records with the rows that hang on them as ChildRowTables says, inside the
// caller's transaction: the rows of each table are locked and written in DeleteTableOrder, a
// record's own rows before the rows hanging on them (a writer's hold waits for those) and
// deleted last. A Refuses relation's rows (whose caller found none living) go where they are
// dead (LivingRowCondition).
void DeleteRecordRows(const RecordTable& record, qint32 key);
void DeleteRecordsRows(const RecordTable& record, const QList<qint32>& keys);
// Records of one kind by key, for a delete that takes records of several kinds at once.
struct RecordKeys {
    RecordTable record;
    QList<qint32> keys;
};
// The same for records of several kinds as one delete: a folder's subtree with the items
// filed nowhere else. Each table is taken once, in DeleteTableOrder.
void DeleteRecordSets(const QList<RecordKeys>& sets);
// The rows of the record that belong to its part (the part's own table and the tables
// hanging on the part), as the record's delete takes them, the record itself left standing:
// a course's events with their bookings and attendance.
void DeleteRecordPart(const RecordTable& record, qint32 key, const RecordTable& part);
// Inside the caller's transaction: locks the courses whose rows the record's delete takes,
// ahead of the delete, for a caller that locks the record before it runs the delete (a role
// type tested for its bookings), as the course rows must be locked before it; the delete in the
// same transaction locks them no more.
void LockCoursesAhead(const RecordTable& record, qint32 key);
// The records of part by key, every one a part of the record key (events of one course), as
// DeleteRecordsRows deletes them; the course is locked as its writers lock it, not looked for
// through the rows.
void DeleteRecordParts(const RecordTable& record, qint32 key, const RecordTable& part, const QList<qint32>& partKeys);
// The same as one transaction on DBConnection; false after a failure (reported on behalf of
// procName).
bool DeleteRecordInTransaction(const QString& procName, const RecordTable& record, qint32 key);
