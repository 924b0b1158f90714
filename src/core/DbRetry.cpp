#include "core/DbRetry.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Set when the user cancelled over a connection that went away: the rest of the operation
// fails without asking again. Cleared once control is back in the event loop.
bool g_operationCancelled = false;

// Set when a failure turned out to be a lost connection, until it answers again: the next
// unit of work opens it again before it runs.
bool g_connectionBroken = false;

// Set when the last unit of work stopped at a record deleted meanwhile.
bool g_recordMissing = false;
MissingRecord g_missing;

// Set when the last unit of work failed after its COMMIT went unanswered: it may be stored.
bool g_mayBeStored = false;

// Set while a screen reads again after that: a failure is passed over without a question.
bool g_quietRead = false;
bool g_quietReadFailed = false;

// Outside a transaction a failed probe means the connection itself is lost.
bool connectionLost()
{
    if (!DBConnectionOpen())
        return DBConnection().settings().engine != ado::Engine::None;
    ado::Connection& c = DBConnection();
    return !c.inTransaction() && !c.isAlive();
}

// The engine broke a deadlock or a serialisation clash by failing this unit: nothing is wrong
// with the work itself, which may simply run again.
bool concurrencyClash(const ErrorInfo& error)
{
    for (const ado::DbErrorItem& e : error.engineErrors)
        if (e.nativeCode == QLatin1String("40P01") || e.nativeCode == QLatin1String("40001")
            || e.description.contains(QLatin1String("deadlock detected"), Qt::CaseInsensitive)
            || e.description.contains(QLatin1String("could not serialize access"), Qt::CaseInsensitive))
            return true;
    return false;
}

void cancelOperation()
{
    if (g_operationCancelled)
        return;
    g_operationCancelled = true;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { g_operationCancelled = false; });
}

// Opens the connection again with its settings unless it still answers; raises the
// engine's refusal. False when there is nothing to open (no settings, or inside a transaction).
bool reopen()
{
    ado::Connection& c = DBConnection();
    if (c.settings().engine == ado::Engine::None || c.inTransaction())
        return false;
    if (!(c.isOpen() && c.isAlive())) {
        c.reopen();
        // A new session has lost its own selection tables.
        MakeSessionTables(c);
    }
    g_connectionBroken = false;
    return true;
}

// What the server did with a COMMIT whose answer was lost with the connection.
enum class Settled { Stored, NotStored, CannotTell, Unasked, Cancelled };

// Opens the connection again and asks; Unasked while the server cannot be reached.
Settled settleCommitInDoubt()
{
    try {
        if (!reopen())
            return Settled::Unasked;
        ado::Connection& c = DBConnection();
        const ado::CommitFate fate = c.commitFate();
        c.forgetCommitInDoubt();
        switch (fate) {
        case ado::CommitFate::Committed: return Settled::Stored;
        case ado::CommitFate::NotCommitted: return Settled::NotStored;
        case ado::CommitFate::Unknown: return Settled::CannotTell;
        }
    } catch (const ado::WaitCancelled&) {
        g_connectionBroken = true;
        return Settled::Cancelled;
    } catch (...) {
        g_connectionBroken = true;
    }
    return Settled::Unasked;
}

// Where the engine cannot tell whether a lost COMMIT stored the unit, it is not run again
// blindly: the user is told to look at the record again first, and the caller ends as after a
// failure.
bool changeMayBeStored(const QString& procName)
{
    LastErrorText = QStringLiteral("The connection was lost while the change was being stored; the database "
                                   "cannot tell whether it was.");
    LogError(procName);
    g_mayBeStored = true;
    dlg::messageBox(ChangeMayBeStoredText(), dlg::OkOnly | dlg::Exclamation, ado::engineName(DBConnection().engine()));
    return false;
}

// The user stopped a wait on the server. At the unit's COMMIT, or while the server was asked
// about it, the change may be stored; elsewhere in the unit nothing of it was. Either way the
// rest of the operation ends without a question.
bool waitCancelled(const QString& procName, bool atCommit)
{
    LastErrorText = ErrorInfo::fromCurrentException().description;
    LogError(procName);
    g_connectionBroken = true;
    cancelOperation();
    if (atCommit) {
        g_mayBeStored = true;
        dlg::messageBox(WaitCancelledText(), dlg::OkOnly | dlg::Exclamation,
                        ado::engineName(DBConnection().settings().engine));
    } else if (!g_quietRead) {
        dlg::messageBox(WaitStoppedText(), dlg::OkOnly | dlg::Exclamation,
                        ado::engineName(DBConnection().settings().engine));
    }
    return false;
}

} // namespace

QString UnansweredCommitText()
{
    return QStringLiteral("The change may already be saved: Retry finds out before saving it again.");
}

QString ChangeMayBeStoredText()
{
    return QStringLiteral("The connection to the database was lost while the change was being saved, and the "
                          "database cannot tell whether it was stored. Look at the record again before changing "
                          "anything: it may already hold the change.");
}

QString WaitCancelledText()
{
    return QStringLiteral("The program stopped waiting for the database while the change was being saved, so it may "
                          "already be stored. Look at the record again before changing anything: it may already hold "
                          "the change.");
}

QString WaitStoppedText()
{
    return QStringLiteral("The program stopped waiting for the database before the work was finished, so none of it "
                          "was saved.");
}

bool ChangeMayBeStored()
{
    return g_mayBeStored;
}

bool ReadAgainAfterDoubt(const std::function<void()>& read)
{
    // Opened again even where the user cancelled the operation: the screen must not go on
    // showing what may no longer be so.
    if (g_connectionBroken && !ReopenBrokenConnection())
        return false;
    g_quietReadFailed = false;
    {
        const QScopedValueRollback<bool> quiet(g_quietRead, true);
        read();
    }
    return !g_quietReadFailed;
}

bool ReopenBrokenConnection()
{
    try {
        return reopen();
    } catch (...) {
        return false;
    }
}

bool DatabaseAnswers(const QString& procName)
{
    return RunWithRetry(procName, [] { DBConnection().scalar(QStringLiteral("SELECT 1")); });
}

bool RecordWasMissing()
{
    return g_recordMissing;
}

void ClearRecordMissing()
{
    g_recordMissing = false;
}

MissingRecord WhatWasMissing()
{
    return g_missing;
}

QString ConnectionLostText()
{
    return QStringLiteral("The connection to the database was lost. Check that the database server is running and "
                          "can be reached.");
}

bool RunWithRetry(const QString& procName, const std::function<void()>& work, long ignoreErrNumber)
{
    g_recordMissing = false;
    g_missing = {};
    g_mayBeStored = false;
    bool rerun = false;
    bool reopened = false;
    // The unit's COMMIT was sent when the connection broke, and the server could not yet be
    // asked what became of it: it is asked before the unit may run again.
    bool inDoubt = false;
    for (;;) {
        // Where the unit's first statement fails, nothing of the unit was written; inside
        // someone else's transaction, what that wrote is lost with the session.
        bool started = false;
        bool ownsUnit = false;
        quint64 before = 0;
        try {
            // A server that is back simply answers; one still away raises its refusal here,
            // and that is what the user is asked about.
            if (g_connectionBroken && !g_operationCancelled)
                reopen();
            ado::Connection& c = DBConnection();
            if (inDoubt) {
                const ado::CommitFate fate = c.commitFate();
                c.forgetCommitInDoubt();
                inDoubt = false;
                if (fate == ado::CommitFate::Committed)
                    return true;
                if (fate == ado::CommitFate::Unknown)
                    return changeMayBeStored(procName);
            }
            ownsUnit = !c.inTransaction();
            if (ownsUnit)
                c.forgetCommitInDoubt();
            before = c.statementsStarted();
            started = true;
            const ado::WorkUnit unit;
            work();
            return true;
        } catch (const RecordMissingError& e) {
            g_recordMissing = true;
            g_missing = e.missing();
            return false;
        } catch (const ado::WaitCancelled&) {
            g_quietReadFailed = g_quietReadFailed || g_quietRead;
            return waitCancelled(procName, inDoubt || (started && ownsUnit && DBConnection().commitInDoubt()));
        } catch (...) {
            if (g_quietRead) {
                g_quietReadFailed = true;
                LastErrorText = ErrorInfo::fromCurrentException().description;
                LogError(procName);
                return false;
            }
            ErrorInfo error = ErrorInfo::fromCurrentException();
            // A clash with another user runs the whole unit once more unasked; inside someone
            // else's transaction only that unit may run again.
            if (concurrencyClash(error)) {
                if (!rerun && !(DBConnectionOpen() && DBConnection().inTransaction())) {
                    rerun = true;
                    continue;
                }
                for (ado::DbErrorItem& e : error.engineErrors)
                    e.description = QStringLiteral("Another user was changing the same records at the same "
                                                   "moment, so the change was not made.");
            }
            const bool lost = error.connectionLost || connectionLost();
            if (lost)
                g_connectionBroken = true;
            if (lost && g_operationCancelled) {
                LastErrorText = ErrorInfo::fromCurrentException().description;
                LogError(procName);
                g_mayBeStored = inDoubt || (started && ownsUnit && DBConnection().commitInDoubt());
                return false;
            }
            if (lost && (inDoubt || (started && ownsUnit && DBConnection().commitInDoubt()))) {
                // Lost at the COMMIT: the server may have stored the unit. Asked on a new
                // session, a stored unit is done; one rolled back is asked about as below.
                inDoubt = true;
                switch (settleCommitInDoubt()) {
                case Settled::Stored: return true;
                case Settled::NotStored: inDoubt = false; break;
                case Settled::CannotTell: return changeMayBeStored(procName);
                case Settled::Unasked: break; // asked again after the question, before a rerun
                case Settled::Cancelled: return waitCancelled(procName, true);
                }
            } else if (lost) {
                // A session the server ended while the program was idle (a restart) fails the
                // first statement sent on it: opened again, the unit runs once more unasked.
                const bool firstFailed = started && ownsUnit && DBConnection().statementsStarted() - before <= 1;
                if (firstFailed && !reopened) {
                    reopened = true;
                    if (ReopenBrokenConnection())
                        continue;
                }
            }
            if (lost)
                error.shownDetail = inDoubt ? ConnectionLostText() + QLatin1Char(' ') + UnansweredCommitText()
                                            : ConnectionLostText();
            const int answer = HandleError(procName, ignoreErrNumber, error);
            if (answer == ErrRetry) {
                dlg::finishClickAWindowTook();
                continue;
            }
            if (lost && answer == ErrCancel) {
                cancelOperation();
                // Cancelled before the server could be asked about the unit's COMMIT.
                g_mayBeStored = inDoubt;
            }
            return answer == ErrIgnored;
        }
    }
}

bool RunInTransaction(const QString& procName, const std::function<void()>& work)
{
    return RunWithRetry(procName, [&] {
        ado::Transaction tx(DBConnection());
        work();
        tx.commit();
    });
}

bool IgnoringDbError(const char* reason, const std::function<void()>& work)
{
    Q_UNUSED(reason); // stated at the call for the reader
    try {
        const ado::WorkUnit unit;
        work();
        return true;
    } catch (...) {
        return false;
    }
}
