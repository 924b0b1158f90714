#include "core/MiscODBC.h"
#include "core/GlobalCode.h"

RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& params)
{
    return DBConnection().openRecordset(sql, params);
}

void CloseRecordset(RecordsetPtr& rs)
{
    rs.reset();
}
