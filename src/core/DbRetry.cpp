#include "core/DbRetry.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"

bool RunWithRetry(const QString& procName, const std::function<void()>& work, long ignoreErrNumber)
{
    for (;;) {
        try {
            work();
            return true;
        } catch (...) {
            const int answer = HandleError(procName, ignoreErrNumber);
            if (answer == ErrRetry)
                continue;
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
