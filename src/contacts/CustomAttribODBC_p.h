#pragma once
// The statements of storing a record's applied values, for a bigger unit of work that
// runs them inside its own transaction (the contact editor's save).
#include "contacts/CustomAttribODBC.h"

namespace attribdb {

// Deletes the record's rows of the section and inserts one per value; a failure raises.
void storeApplied(qint32 appliesToRef, qint32 section, const QList<AppliedAttribute>& values);

} // namespace attribdb
