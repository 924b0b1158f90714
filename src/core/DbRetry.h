#pragma once
// The one retry loop of the data-access procedures.
#include <QString>
#include <functional>

// Runs work; a failure goes to HandleError on behalf of procName. Retry runs work again;
// Cancel returns false. The error to ignore (ignoreErrNumber) counts as done.
bool RunWithRetry(const QString& procName, const std::function<void()>& work, long ignoreErrNumber = 0);

// The same inside one transaction on DBConnection: a failure rolls everything back and a
// retry repeats the whole unit, since the engine may have aborted the transaction.
bool RunInTransaction(const QString& procName, const std::function<void()>& work);
