#pragma once
// The one retry loop of the data-access procedures.
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

// Which record a unit found gone: its table and keys (no keys: the row an update named, its
// key unknown; no table: unknown).
struct MissingRecord {
    QString table;
    QList<qint32> keys;
};

// Raised by UpdateByKey when the row it updates is gone (deleted meanwhile by another copy
// of the program). RunWithRetry ends the unit there without asking: a retry cannot bring it
// back, and the transaction around the update rolls back whatever it had written.
class RecordMissingError : public std::runtime_error {
public:
    RecordMissingError() : std::runtime_error("The record no longer exists.") {}
    RecordMissingError(QString table, QList<qint32> keys)
        : std::runtime_error("The record no longer exists."), m_missing{std::move(table), std::move(keys)}
    {
    }
    RecordMissingError(const char* table, QList<qint32> keys)
        : RecordMissingError(QString::fromLatin1(table), std::move(keys))
    {
    }
    const MissingRecord& missing() const { return m_missing; }

private:
    MissingRecord m_missing;
};

// Runs work; a failure goes to HandleError on behalf of procName. Retry runs work again,
// after reopening the connection with the same settings when it was lost; Cancel returns
// false, and over a lost connection also ends the rest of the user's operation without
// asking again. The error to ignore (ignoreErrNumber) counts as done. A connection known
// to be lost is opened again before work runs, so the user is asked only when that fails.
// A connection found lost at the first statement of work (nothing of it written) is opened
// again and work runs once more without a question; the user is asked only when it cannot
// be opened, in ConnectionLostText's words rather than the engine's.
// A connection lost at the unit's COMMIT, when the server may have stored it: opened
// again, the server is asked what became of it (PostgreSQL). Stored, the unit is done and
// true returns without a question; rolled back, the user is asked as above and Retry runs it
// again. While the server cannot be reached the user is asked, told that the change may be
// saved already (UnansweredCommitText), and Retry asks the server before anything runs. Where
// the engine cannot tell, the user is told so (ChangeMayBeStoredText) and false returns: the
// unit is not run again.
// A wait on the server the user stops (ado::WaitCancelled) ends the unit and the rest of the
// operation: at the COMMIT the change may be stored (WaitCancelledText), before it nothing was
// (WaitStoppedText).
// A RecordMissingError returns false without a question (see RecordWasMissing).
// Where the unit may be stored though false returns (ChangeMayBeStored), the caller reads again
// what it shows before the user can change it again (ReadAgainAfterDoubt).
bool RunWithRetry(const QString& procName, const std::function<void()>& work, long ignoreErrNumber = 0);

// Why the user is asked after the connection to the server was lost.
QString ConnectionLostText();
// Added to ConnectionLostText when the connection was lost at a unit's COMMIT and the server
// cannot be asked yet whether it stored the unit.
QString UnansweredCommitText();
// What the user is told when the connection was lost at a unit's COMMIT and the engine cannot
// tell whether the server stored it (a data source): the unit is not run again.
QString ChangeMayBeStoredText();
// What the user is told after stopping the wait for a unit's COMMIT (or for the server's
// answer about it): the unit may be stored.
QString WaitCancelledText();
// What the user is told after stopping a wait anywhere else in a unit: the connection was given
// up before the COMMIT, so nothing of the unit was stored.
QString WaitStoppedText();

// Runs work where a database error is deliberately passed over without a message; reason
// says why, at the call. True when work succeeded.
bool IgnoringDbError(const char* reason, const std::function<void()>& work);

// The same inside one transaction on DBConnection: a failure rolls everything back and a
// retry repeats the whole unit, since the engine may have aborted the transaction.
bool RunInTransaction(const QString& procName, const std::function<void()>& work);

// Opens DBConnection again with its settings (and its own selection table) when the engine
// no longer answers; true when it answers now. Never inside a transaction.
bool ReopenBrokenConnection();

// One round trip through RunWithRetry, before an operation that empties what a screen shows
// on its way: false when the database does not answer and the user cancelled.
bool DatabaseAnswers(const QString& procName);

// True when the last RunWithRetry returned false after its unit's COMMIT went unanswered, so
// the change may be stored all the same: the data source could not tell, or the user cancelled
// before the server could be asked (at the question or while the program waited for it).
bool ChangeMayBeStored();
// Runs read, which reads again what a screen shows after ChangeMayBeStored, through the retry
// loop without a question: a connection that was lost is opened again first, even where the
// user cancelled the operation. False when the database does not answer yet (nothing is
// shown); the screen then reads before it writes anything.
bool ReadAgainAfterDoubt(const std::function<void()>& read);

// True when the last RunWithRetry ended because the record it updated no longer exists;
// nothing was written and nothing was shown yet.
bool RecordWasMissing();
// Forgets that, once the caller has told the user.
void ClearRecordMissing();
// The record the last RunWithRetry found gone, as its RecordMissingError named it; kept until
// the next unit.
MissingRecord WhatWasMissing();
