#pragma once
// The two recordset helpers through which the data-access procedures run their queries.
#include "core/DeleteOrders.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QList>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

namespace ado {
class RowView;
}

using RecordsetPtr = std::unique_ptr<ado::Recordset>;

// A static, read-only recordset on DBConnection. A failure raises the engine's error,
// which the caller's handler reports.
RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& params = {});
void CloseRecordset(RecordsetPtr& rs);

// Runs "INSERT ... RETURNING keyColumn" on DBConnection and gives the new key; no key back
// raises a failure on behalf of procName (never read as "already exists").
qint32 InsertReturningKey(const QString& procName, const QString& sql, const QVariantList& params);

// How many keys one statement of ReadRowsByKeys asks for, for callers that read in the same parts.
constexpr qsizetype KeysPerQuery = 500;
// Runs head (ending in "WHERE column ") then the condition that the column is among the keys,
// a few hundred keys a statement bound as one value, on DBConnection, and hands each row to
// onRow as it arrives: many rows read by key cost a few statements, not one for each. A
// failure raises the engine's error.
void ReadRowsByKeys(const QString& head, const QList<qint32>& keys,
                    const std::function<void(const ado::RowView&)>& onRow);

// Runs an UPDATE of one record found by its key. No row changed means the record is gone
// (deleted meanwhile by another copy of the program): raises RecordMissingError, so the unit
// writes nothing else and rolls back. Both engines count a row set to the values it held.
void UpdateByKey(const QString& sql, const QVariantList& params);

// A column of a record as the screen that edits it showed it (as read, or as last saved) and
// as it stands at the save; both made by the same code from the same fields, so that equal
// means unchanged.
struct ColumnEdit {
    const char* column; // as the statement names it
    QVariant shown;
    QVariant now;
};
// The UPDATE of the record key that writes only the columns the person changed, so that
// another copy's change to any other column stands: "UPDATE table SET a = ?, ... WHERE key = ?"
// and its values, the key last. With nothing changed it sets the key to itself, which still
// finds (and on a server locks) the row. changed: how many columns it writes.
struct ChangedUpdate {
    QString sql;
    QVariantList values;
    int changed = 0;
};
ChangedUpdate ChangedColumnsUpdate(const RecordTable& record, qint32 key, const QList<ColumnEdit>& columns);
// Runs it as UpdateByKey does (RecordMissingError where the record is gone); with nothing
// changed it only holds the record. Every save of a record the person edited writes through
// one of these two.
void UpdateChangedColumns(const RecordTable& record, qint32 key, const QList<ColumnEdit>& columns);

// What the procedures that give a key give for a record deleted meanwhile (nothing written).
constexpr qint32 RecordMissing = -2;
// The message for it, the same in every editor.
QString RecordMissingText();
// A record as the person knows it on the screen that saves: its table and key, what it is
// ("town", "course") and its name as shown.
struct NamedRecord {
    RecordTable record;
    qint32 key = 0;
    QString kind;
    QString name;
    // The record the editor saves, whose loss refuses the save, rather than one it names.
    bool edited = false;
};
// "The town 'York' was deleted by another user."; for the record edited, "The course 'Pottery'
// was deleted by another user: your changes cannot be saved."
QString DeletedMeanwhileText(const NamedRecord& record);
// While one lives (the innermost, when nested), a save that stops at a record deleted meanwhile
// is told in the words of DeletedMeanwhileText when the record is among names, and as
// RecordMissingText otherwise (ReportRecordMissing): the screen gives the names, the service
// procedure under it tells the user as it always does.
class RecordNames {
public:
    explicit RecordNames(QList<NamedRecord> names);
    ~RecordNames();
    RecordNames(const RecordNames&) = delete;
    RecordNames& operator=(const RecordNames&) = delete;
    // The named record told gone since this began; nullptr for none.
    const NamedRecord* gone() const;
    // Whether that was a record of this table (the town chosen, say): its list is read again.
    bool wentMeanwhile(const RecordTable& record) const;

private:
    friend bool ReportRecordMissing(const QString& title);
    QList<NamedRecord> m_names;
    qsizetype m_gone = -1;
    RecordNames* m_outer;
};
// After a failed save: when it stopped at a record deleted meanwhile, tells the user under
// title (the editor's) and gives true; otherwise false (any failure was reported already).
bool ReportRecordMissing(const QString& title);
// A procedure's outcome as it stands, after telling the user under title (ReportRecordMissing)
// when its unit stopped at a record deleted meanwhile.
bool ToldIfMissing(bool done, const QString& title);
// What a procedure giving a key gives when its unit failed: RecordMissing when it stopped at
// a record deleted meanwhile, else -1.
qint32 KeyAfterFailure();

// Inside a transaction: keeps every other copy of the program from checking table for a
// duplicate until this transaction ends, so a check and the insert behind it cannot
// interleave with another copy's (PostgreSQL: an advisory lock per table; SQLite: the
// write lock). Taken once a transaction: a unit that checks and adds in several steps asks
// once.
void LockTableForDuplicateCheck(const QString& table);
// Inside a transaction: waits while another copy holds LockTableForDuplicateCheck on table and
// keeps it from being taken until this transaction ends, while other holders of this lock share
// it (PostgreSQL: the same advisory lock, shared; SQLite: the write lock). The queries then
// are read after it, on PostgreSQL in the same round trip.
void ShareTableLock(const QString& table, std::span<const ado::Connection::Read> then = {});
// Inside a transaction: of keys, those this transaction has not yet held of table, each once:
// a unit that holds a record twice, or updated it first, asks once.
QList<qint32> NotYetHeld(const char* table, const QList<qint32>& keys);
// Notes keys of table as held by this transaction (rows it has held or updated).
void NoteHeld(const char* table, const QList<qint32>& keys);

// Runs change, which checks for a duplicate and writes (giving 0 for a duplicate), as one
// transaction with table locked for the check. A unique index refusing the row counts as a
// duplicate (0), so the user reads the procedure's own "already exists" message. -1 after
// a failure (reported on behalf of procName); RecordMissing when an update found its record
// gone.
qint32 RunDuplicateChecked(const QString& procName, const QString& table, const std::function<qint32()>& change);

// An add behind its duplicate check, in one transaction: the new key, 0 when duplicateSql
// finds a row, -1 after a failure (reported on behalf of procName).
qint32 AddUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                          const QString& insertSql, const QVariantList& insertParams);
// The same for an update of the row key: key, 0 for a duplicate, -1 after a failure.
// holdFirst runs before the update, alsoDo after it, in the same unit: a writer holds the
// records it names before it writes its own row, as a delete of one locks it before the rows
// naming it; alsoDo writes the rows that move with it.
qint32 UpdateUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                             const QString& updateSql, const QVariantList& updateParams, qint32 key,
                             const std::function<void()>& holdFirst = {}, const std::function<void()>& alsoDo = {});

// Runs the statements in order, each with the same bound values, as one transaction on
// DBConnection: all or nothing. False after a failure (reported on behalf of procName).
bool ExecuteAllInTransaction(const QString& procName, std::initializer_list<const char*> statements,
                             const QVariantList& params);

// The message of a service procedure whose add or update found a duplicate (result 0):
// text under title, with the information icon; or the record was gone (ReportRecordMissing).
// Returns result.
qint32 ReportDuplicate(qint32 result, const QString& text, const QString& title);

namespace ctl {
class ListView;
}
class QWidget;

// ---- the card payment log (CreditCardTransaction)
// Refills list with the card payments of FirstDate to LastDate (YYYYMMDD, both included),
// by date and then key: key "?" CreditCardRef, the date, the amount after the currency
// symbol, holder, address on one line, card type, course, contact and the card number,
// masked unless fullNumbers. Ticked when cleared, bold while the stored number is whole.
// Rows added before a failure stay.
void ADO_CreditCard_History(ctl::ListView& list, qint32 firstDate, qint32 lastDate, bool fullNumbers);
// Marks the payment cleared; false after a failure (the payment stays as it was).
bool ADO_CreditCard_PaymentCleared(qint32 creditCardRef);

// ---- the assessments whose grade bands can be copied
// Refills list with the assessments lying wholly inside fromDate..toDate (YYYYMMDD) that lead
// to an award, of one type (examTypeRef 0: every type), by name: key "?" ExamRef, the name
// with " (reference)" when there is one, subject, type, the first award by name, venue, and
// both dates ("" for none). Each assessment is listed once; rows added before a failure stay.
void ADO_Assessments(ctl::ListView& list, qint32 examTypeRef, qint32 fromDate, qint32 toDate);
// Writes the grade bands of examRef into target's boxes "ScoreText_<n>" and "GradeText_<n>",
// n from 0 for as many as target has: thresholds as plain numbers with "." in every locale,
// an empty threshold as "0" and an empty grade as "". A missing assessment changes nothing.
void ADO_Assessment_CopyGrade(qint32 examRef, QWidget& target);
