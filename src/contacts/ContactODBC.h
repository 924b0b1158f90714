#pragma once
// Data access of the contact side: contacts, their reference lists, characteristics,
// groups and roles. Every value is bound; table and column names come only from the
// fixed list-kind table below. Each procedure reports a database error through
// HandleError under its own name and then returns its failure value.
#include "core/Currency.h"
#include "core/GlobalCode.h"
#include "core/ListKinds.h"
#include "platform/controls/Controls.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace ctl {
class FastListModel;
}

class ContactEditorView;
class GroupNameView;
class RoleTypeView;

// The 29 values of a contact, each a column of Contacts (ContactColumns in ContactODBC_p.h
// names them once, for every statement that reads or writes them).
struct ContactRecord {
    qint32 designation = 1; // Cust_Designation
    QString forename;       // Cust_Forename
    QString surname;        // Cust_Surname
    QString addr1, addr2, addr3, addr4;
    qint32 dob = 0;    // Cust_DOB, YYYYMMDD
    qint32 county = 1; // Cust_County
    QString postcode;
    qint32 city = 1;    // Cust_City
    qint32 country = 1; // Cust_Country
    QString telEve, telDay, telExt, fax, email, url;
    qint32 ethnicGroup = 1; // Cust_Ethnicgroup
    qint32 sexCode = 0;     // Cust_Sex: 0 not specified, 1 female, 2 male
    QString notes;
    qint32 organRef = 1;          // OrganRef, 1 = none
    qint32 contactContactRef = 1; // emergency contact, 1 = none
    QString jobTitle;
    QString referenceID;
    QString altRef1, altRef2, altRef3, altRef4;
};

// A contact-side reference list: 1 Designation ... 10 RoleTypes (0, the contacts, has its
// own procedures); ContactListKindOf gives the entry of a kind.
using ContactListKind = RefListKind;

// ---- contact records
// New ContactRef, 0 for a duplicate (forename, surname, first address line, reference), -1 on failure.
qint32 ADO_Contact_AddContact(const ContactRecord& c);
// contactRef, 0 for a duplicate, -1 on failure. Writes only the columns where c differs from
// shown, the contact as the person saw it.
qint32 ADO_Contact_UpdateContact(qint32 contactRef, const ContactRecord& c, const ContactRecord& shown);
bool ADO_Contact_CheckContact(qint32 contactRef);
// Which of many contacts exist, read a few hundred a statement. False when the database
// could not be read (existing is then empty).
bool ADO_Contact_CheckContacts(const QList<qint32>& contactRefs, QSet<qint32>& existing);
void ADO_Contact_ShowContact(ContactEditorView& form, qint32 contactRef);
// The same for many contacts at once, in the order given; existing receives the contacts
// that exist. False when the database could not be read (nothing is listed then).
bool ADO_Contact_FillContactInfoList(const QList<qint32>& contactRefs, ctl::FastListModel& list,
                                     QSet<qint32>& existing);
// ---- reference lists by kind
qint32 ADO_Contact_AddItem(const QString& name, const ContactListKind& kind, const QString& reference);
qint32 ADO_Contact_UpdateItem(qint32 key, const QString& name, const ContactListKind& kind, const QString& reference);
void ADO_Contact_FillList(ctl::ComboBox& combo, const ContactListKind& kind, bool prompt);
void ADO_Contact_FillListC(ctl::ComboBox& combo, bool prompt);
void ADO_Contact_FillList2(ctl::ListView& list, const ContactListKind& kind);
void ADO_Contact_Fill(ctl::ListView& list);
bool ADO_Contact_DeleteDesignation(qint32 key);
bool ADO_Contact_DeleteCity(qint32 key);
bool ADO_Contact_DeleteCounty(qint32 key);
bool ADO_Contact_DeleteCountry(qint32 key);
bool ADO_Contact_DeleteEthnic(qint32 key);
void ADO_Contact_UpdateJobTitle(qint32 contactRef, const QString& jobTitle);

// ---- characteristics (concessions)
qint32 ADO_Contact_AddConcession(const QString& name, Currency percentage, Currency discount, const QString& reference);
// A characteristic's own fields, as its editor shows and saves them.
struct ConcessionRecord {
    QString name;
    Currency percentage, discount;
    QString reference;
};
// Writes only the fields where record differs from shown, the characteristic as the person
// saw it.
qint32 ADO_Contact_UpdateConcession(qint32 key, const ConcessionRecord& record, const ConcessionRecord& shown);
Currency ADO_Contact_GetConcessionPercent(qint32 concessionRef);
Currency ADO_Contact_GetConcesionDiscount(qint32 concessionRef);
void ADO_Contact_ConcessionWipe(qint32 contactRef);
void ADO_Contact_AddContactConcession(qint32 contactRef, qint32 concessionRef);
// Replaces the contact's characteristics by the items of list (keys "?" + ConcessionRef).
bool ADO_Contact_SaveConcessions(qint32 contactRef, const ctl::ListView& list);
void ADO_Contact_AddConcessionList(qint32 concessionRef, const ctl::ListView& list);
void ADO_Contact_AddConcessionList(qint32 concessionRef, const ctl::FastListModel& list);
void ADO_Contact_Fill_Concession(qint32 concessionRef, ctl::ListView& list);
void ADO_Contact_ShowChar(ctl::TreeView& tree);
bool ADO_Contact_DeleteConcession(qint32 concessionRef);

// ---- contact deletion
bool ADO_Contact_Delete(qint32 contactRef);

// ---- groups and links
void ADO_Contact_FillGroupNameList(qint32 linkRef, ctl::ComboBox& combo);
void ADO_Contact_ShowGroup(qint32 groupRef, ctl::ListView& list);
void ADO_Contact_ShowGroup_Tree(qint32 contactRef, ctl::TreeView& tree);
void ADO_Contact_UpdateGroup(qint32 groupRef, ctl::ListView& list);
qint32 ADO_Contact_AddGroupName(const QString& name, const QString& reference, qint32 linkRef);
// A group's own fields, as its editor shows and saves them.
struct GroupNameRecord {
    QString name, reference;
    qint32 linkRef = 0; // its group type
};
// Writes only the fields where record differs from shown, the group as the person saw it; a
// new type moves the group's members with it.
qint32 ADO_Contact_UpdateGroupName(qint32 groupRef, const GroupNameRecord& record, const GroupNameRecord& shown);
void ADO_Contact_ShowGroupName(GroupNameView& dialog, qint32 groupRef);
bool ADO_Contact_DeleteLink(qint32 linkRef);
bool ADO_Contact_DeleteGroup(qint32 groupRef);

// ---- role types and contact roles
qint32 ADO_Contact_AddRoleType(const QString& name, const QString& description, Currency rate, qint32 status,
                               const QString& reference);
// A role type's own fields, as its editor shows and saves them.
struct RoleTypeRecord {
    QString name, description;
    Currency rate;
    qint32 status = 1;
    QString reference;
};
// Writes only the fields where record differs from shown, the role type as the person saw it.
qint32 ADO_Contact_UpdateRoleType(qint32 key, const RoleTypeRecord& record, const RoleTypeRecord& shown);
void ADO_Contact_ShowRoleType(RoleTypeView& dialog, qint32 roleTypeRef);
void ADO_Contact_FillRoleTypeList(ctl::ComboBox& combo, bool all);
Currency ADO_Contact_GetRoleChargeRate(qint32 roleTypeRef);
bool ADO_Contact_GetRoleInUse(qint32 roleTypeRef, qint32 contactRef);
void ADO_Contact_RolesWipe(qint32 contactRef);
void ADO_Contact_AddContactRole(qint32 contactRef, qint32 roleTypeRef, Currency rate, qint32 startDate, qint32 endDate);
// Replaces the contact's roles by the items of the roles list (key "?" + RoleTypeRef, sub-items
// rate, start date, end date; an empty date is stored as 0).
bool ADO_Contact_SaveRoles(qint32 contactRef, const ctl::ListView& list);
enum class RoleDeletion {
    Deleted,
    InUse,  // booked on a course or an event: nothing deleted
    Failed, // a database failure, already reported
};
// One unit of work: the role type is held against bookings, tested for one (as
// ADO_Contact_GetRoleInUse), and unless in use deleted with its contacts' roles and the
// bookings left naming a course, event or contact that is gone.
RoleDeletion ADO_Contact_DeleteRole(qint32 roleTypeRef);
void ADO_Contact_GetRoles(qint32 contactRef, ctl::ListView& list);

// ---- the course statement
// The contact's enrolments with fees, discounts, tax, payments and what is owed, as fixed-
// pitch text; empty when the contact is not found or the database could not be read.
QString BuildContactStatement(qint32 contactRef);

// ---- the contact editor's save
// Everything one save of the contact editor writes; it is written in one transaction.
struct ContactSave {
    qint32 contactRef = 0; // 0 adds a new contact
    ContactRecord record;
    // The contact as the editor showed it: an update writes only the columns that differ.
    ContactRecord shown;
    const ctl::ListView* usedCriteria = nullptr; // characteristics: keys "?" + ConcessionRef
    const ctl::ListView* rolesInfo = nullptr;    // roles, as ADO_Contact_SaveRoles reads them
    // The members of group groupRef ("?" + ContactRef + "!" + LinkRef), rewritten when set;
    // only an update writes them.
    const ctl::ListView* groupMembers = nullptr;
    qint32 groupRef = 0;
    // The attribute tree whose ticked values become the contact's stored values.
    const ctl::TreeView* attribList = nullptr;
};
// The saved contact's key; 0 for a duplicate (nothing written); RecordMissing when the
// contact to update is gone; -1 on failure (nothing written).
qint32 ADO_Contact_SaveContact(const ContactSave& save);
