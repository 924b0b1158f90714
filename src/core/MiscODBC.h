#pragma once
// The two recordset helpers through which the data-access procedures run their queries.
#include "platform/ado/Recordset.h"

#include <QVariantList>
#include <memory>

using RecordsetPtr = std::unique_ptr<ado::Recordset>;

// A static, read-only recordset on DBConnection. A failure raises the engine's error,
// which the caller's handler reports.
RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& params = {});
void CloseRecordset(RecordsetPtr& rs);
