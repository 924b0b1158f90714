#pragma once
// Data access of the audit trail: frozen copies of what was issued.
#include <QtGlobal>

// Writes the Audit_AwardsIssued row of an award issued to a contact on issueDate (YYYYMMDD):
// the contact's title, name and address and the award's texts as they stand now. Nothing is
// written when the contact or the award is missing; false after a failure.
bool ADO_Audit_IssuedAwards(qint32 contactRef, qint32 awardRef, qint32 issueDate);

namespace auditdb {
// The statement behind ADO_Audit_IssuedAwards, raising the engine's error, for the issue's own
// transaction; false, with nothing written, when the contact or the award is missing.
bool writeIssuedAward(qint32 contactRef, qint32 awardRef, qint32 issueDate);
} // namespace auditdb
