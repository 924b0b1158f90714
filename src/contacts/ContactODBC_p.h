#pragma once
// Helpers shared by the ContactODBC sources.
#include "contacts/ContactODBC.h"
#include "core/DeleteOrders.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

#include <initializer_list>

namespace contactdb {

inline QString keyText(qint64 key)
{
    return QLatin1Char('?') + QString::number(key);
}

// A contact's display text: its reference (when shown) and "surname, forename".
inline QString contactDisplay(const ado::Recordset& rs)
{
    return FormatCodedName(rs.text(QStringLiteral("ReferenceID")), rs.text(QStringLiteral("Cust_Surname"))
                                                                       + QStringLiteral(", ")
                                                                       + rs.text(QStringLiteral("Cust_Forename")));
}

// The columns of a contact and the member of ContactRecord each fills (a text or a number):
// INSERT, UPDATE, SELECT and the order of the bound values all come from this one list.
struct ContactColumn {
    const char* name;
    QString ContactRecord::*text;
    qint32 ContactRecord::*number;
};
extern const ContactColumn ContactColumns[29];

// "Cust_Designation, Cust_Forename, ...": the list of columns, for a SELECT.
QString contactColumnList();
// The record's values in column order.
QVariantList contactValues(const ContactRecord& c);
// The record of the current row of a recordset that holds every contact column; NULL reads
// as "" and 0.
ContactRecord readContact(const ado::Recordset& rs);

// Holds the records the contact names (its title, town, county, country, ethnic group,
// organisation and contact), each but the placeholder, before its row is written: one gone
// raises RecordMissingError. The contacts (the one it names, the contact itself when stored,
// and alsoHeld) are held in one statement: a contact's delete locks its row and the rows
// naming it at once, in the table's order, which a hold of one and then a write of the other
// would cross.
void holdContactReferences(const ContactRecord& c, qint32 contactRef, const QList<qint32>& alsoHeld = {});
// The statements of an add and an update of a Contacts row, run inside the caller's
// transaction, holding what the contact names first (and the contacts of alsoHeld, for a
// caller that writes under them next): the new key (or contactRef), 0 for a duplicate; an
// update of a row that is gone, or a record named that is gone, raises RecordMissingError.
// The update writes only the columns where c differs from shown, the contact as the editor
// showed it, so another copy's change to any other column stands.
qint32 insertContact(const QString& procName, const ContactRecord& c);
qint32 updateContact(qint32 contactRef, const ContactRecord& c, const ContactRecord& shown,
                     const QList<qint32>& alsoHeld = {});

// Runs each statement with key as its one bound value, in order.
inline void executeForKey(std::initializer_list<const char*> statements, qint32 key)
{
    for (const char* sql : statements)
        DBConnection().execute(QLatin1String(sql), {key});
}

// The statements of the deletions, with what hangs on the deleted row, run inside the
// caller's transaction. The placeholder contact (1) stays: false, nothing written.
bool deleteContactRows(qint32 contactRef);
void deleteConcessionRows(qint32 concessionRef);
void deleteRoleTypeRows(qint32 roleTypeRef);
void deleteLinkRows(qint32 linkRef);
void deleteGroupRows(qint32 groupRef);
// Tags the contact with the characteristic unless it holds it already.
void addConcessionHolder(qint32 contactRef, qint32 concessionRef);
// Tags each contact, after taking the characteristic from every holder when replace is set.
void addConcessionHolders(qint32 concessionRef, const QList<qint32>& contactRefs, bool replace);

// A contact's children as plain rows, read from the editor's lists before a unit of work
// starts, so that a retry repeats the same work.
struct RoleRow {
    qint32 roleTypeRef;
    Currency rate;
    qint32 start, end;
};
struct MemberRow {
    qint32 contactRef;
    qint32 linkRef;
    bool valid; // false when the key names no group type
};
// Keys "?" + ConcessionRef, each once, in list order.
QList<qint32> concessionRows(const ctl::ListView& list);
// Keys "?" + RoleTypeRef; sub-items rate, start date, end date (an empty date is 0).
QList<RoleRow> roleRows(const ctl::ListView& list);
// Keys "?" + ContactRef + "!" + LinkRef.
QList<MemberRow> memberRows(const ctl::ListView& list);

// The statements that replace a contact's characteristics, its roles, and the members of a
// group. They run inside the caller's transaction and let its errors through, so a save of
// the whole contact and the single procedures write the same rows.
void replaceConcessions(qint32 contactRef, const QList<qint32>& concessionRefs);
void replaceRoles(qint32 contactRef, const QList<RoleRow>& roles);
void replaceGroupMembers(const QString& procName, qint32 groupRef, const QList<MemberRow>& members);
// The records a group's members are written under, in the deletes' table order before the
// members themselves: their group types, then the group. The members' contacts, whose table
// comes after.
void holdGroupOf(qint32 groupRef, const QList<MemberRow>& members);
QList<qint32> memberContacts(const QList<MemberRow>& members);

} // namespace contactdb
