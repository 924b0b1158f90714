#pragma once
// The one retry loop of the data-access procedures.
#include <QString>
#include <functional>

// Runs work; a failure goes to HandleError on behalf of procName. Retry runs work again,
// after reopening the connection with the same settings when it was lost; Cancel returns
// false, and over a lost connection also ends the rest of the user's operation without
// asking again. The error to ignore (ignoreErrNumber) counts as done.
bool RunWithRetry(const QString& procName, const std::function<void()>& work, long ignoreErrNumber = 0);

// Runs work where a database error is deliberately passed over without a message; reason
// says why, at the call. True when work succeeded.
bool IgnoringDbError(const char* reason, const std::function<void()>& work);

// The same inside one transaction on DBConnection: a failure rolls everything back and a
// retry repeats the whole unit, since the engine may have aborted the transaction.
bool RunInTransaction(const QString& procName, const std::function<void()>& work);

// Opens DBConnection again with its settings (and its own selection table) when the engine
// no longer answers; true when it answers now. Never inside a transaction.
bool ReopenBrokenConnection();
