#pragma once
// Helpers shared by the ContactODBC sources.
#include "contacts/ContactODBC.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

namespace contactdb {

inline QString keyText(qint64 key)
{
    return QLatin1Char('?') + QString::number(key);
}

// A contact's display text: its reference (when shown) and "surname, forename".
inline QString contactDisplay(const ado::Recordset& rs)
{
    return FormatCodedName(rs.text(QStringLiteral("ReferenceID")),
                           rs.text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ")
                               + rs.text(QStringLiteral("Cust_Forename")));
}

// The statements of an add and an update of a Contacts row, run inside the caller's
// transaction: the new key (or contactRef), 0 for a duplicate, ContactMissing for an update
// of a row that is gone.
qint32 insertContact(const QString& procName, const ContactRecord& c);
qint32 updateContact(qint32 contactRef, const ContactRecord& c);

} // namespace contactdb
