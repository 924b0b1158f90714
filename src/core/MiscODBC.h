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

// Runs "INSERT ... RETURNING keyColumn" on DBConnection and gives the new key; no key back
// raises a failure on behalf of procName (never read as "already exists").
qint32 InsertReturningKey(const QString& procName, const QString& sql, const QVariantList& params);
