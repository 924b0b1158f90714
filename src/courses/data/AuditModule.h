#pragma once
// Audit service procedures: what the screens call to keep the audit trail.
#include <QtGlobal>

bool Audit_IssuedAwards(qint32 contactRef, qint32 awardRef, qint32 issueDate);
