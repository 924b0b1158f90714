#include "core/MiscODBC.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"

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
