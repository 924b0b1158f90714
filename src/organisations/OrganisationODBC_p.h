#pragma once
// Helpers shared by the OrganisationODBC sources.
#include "core/DeleteOrders.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "organisations/OrganisationODBC.h"

namespace orgdb {

inline QString itemKey(QChar prefix, qint64 key)
{
    return prefix + QString::number(key);
}

// Selects the first item of a list that has any.
inline void selectFirst(ctl::ListView& list)
{
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

// Statements run inside the caller's transaction; a database error propagates.
// The organisation's row: the key, 0 for a duplicate name and reference. The update writes
// only the columns where o differs from shown, the organisation as the editor showed it.
qint32 insertOrganisation(const QString& procName, const OrganisationRecord& o);
qint32 updateOrganisation(qint32 organRef, const OrganisationRecord& o, const OrganisationRecord& shown);
void addConcession(qint32 organRef, qint32 concessionRef);
void giveCharacteristics(qint32 organRef, qint32 contactRef);
// table's rows of the organisation go back to row 1, then those keyed keys become its own.
void setOwned(const char* table, const char* keyColumn, qint32 organRef, const QList<qint32>& keys);

} // namespace orgdb
