// Audit service procedures.
#include "courses/data/AuditModule.h"

#include "courses/data/AuditODBC.h"

// Hands the three values unchanged to the data layer and returns its result.
bool Audit_IssuedAwards(qint32 contactRef, qint32 awardRef, qint32 issueDate)
{
    return ADO_Audit_IssuedAwards(contactRef, awardRef, issueDate);
}
