#include "core/MiscODBC.h"
#include "core/DbRetry.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& params)
{
    return DBConnection().openRecordset(sql, params);
}

void CloseRecordset(RecordsetPtr& rs)
{
    rs.reset();
}

qint32 InsertReturningKey(const QString& procName, const QString& sql, const QVariantList& params)
{
    const QVariant key = DBConnection().insertReturning(sql, params);
    if (!key.isValid() || key.isNull())
        throw AppError(0, procName, QStringLiteral("The new row's key could not be read back."));
    return key.toInt();
}

namespace {
// The duplicate check and the change run as one unit, so a Retry repeats both.
qint32 changeUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                             const std::function<qint32()>& change)
{
    qint32 result = -1;
    const bool ok = RunInTransaction(procName, [&] {
        result = -1;
        if (!OpenRecordset(duplicateSql, duplicateParams)->eof()) {
            result = 0;
            return;
        }
        result = change();
    });
    return ok ? result : -1;
}
} // namespace

qint32 AddUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                          const QString& insertSql, const QVariantList& insertParams)
{
    return changeUnlessDuplicate(procName, duplicateSql, duplicateParams,
                                 [&] { return InsertReturningKey(procName, insertSql, insertParams); });
}

qint32 UpdateUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                             const QString& updateSql, const QVariantList& updateParams, qint32 key)
{
    return changeUnlessDuplicate(procName, duplicateSql, duplicateParams, [&] {
        DBConnection().execute(updateSql, updateParams);
        return key;
    });
}

bool ExecuteAllInTransaction(const QString& procName, std::initializer_list<const char*> statements,
                             const QVariantList& params)
{
    return RunInTransaction(procName, [&] {
        for (const char* sql : statements)
            DBConnection().execute(QLatin1String(sql), params);
    });
}

qint32 ReportDuplicate(qint32 result, const QString& text, const QString& title)
{
    if (result == 0)
        dlg::messageBox(text, dlg::OkOnly | dlg::Information, title);
    return result;
}
