/*
 * Stands between the contact screens and the ADO_Contact functions, adding the messages that the
 * data access leaves to its caller. Adds and updates pass their result through ReportDuplicate
 * with a text and a title, and the key or code comes back to the screen. Writes to a contact's
 * characteristics, groups and roles report a record that has gone instead. The reference lists
 * share a few procedures that pick the table by a kind number, while kinds with fields or deletes
 * of their own have separate procedures. No state is kept here between calls.
 */
#include "contacts/ContactModule.h"

#include "contacts/ContactSearchView.h"
#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"

namespace {

const QString kItemExists = QStringLiteral("Item already exists in database.");
// Title of the missing-record messages for characteristics, groups and roles alike, so a group or
// role write also reports under it.
const QString kUpdateContact = QStringLiteral("Update Contact");

} // namespace

// ---------------------------------------------------------------- contact records

qint32 Contact_AddContact(const ContactRecord& c)
{
    return ReportDuplicate(ADO_Contact_AddContact(c), QStringLiteral("Contact already exists in database."),
                           QStringLiteral("Add Contact"));
}

QString Contact_Search(ContactSearchView& dialog)
{
    return ADO_Contact_Search(dialog);
}

// c holds the new values and shown the values the editor loaded, which the save compares with.
// Both have the same type, so swapped arguments would compile and go unnoticed.
qint32 Contact_UpdateContact(qint32 contactRef, const ContactRecord& c, const ContactRecord& shown)
{
    return ReportDuplicate(ADO_Contact_UpdateContact(contactRef, c, shown),
                           QStringLiteral("Contact already exists in database."), QStringLiteral("Update Contact"));
}

qint32 Contact_SaveContact(const ContactSave& save)
{
    // One call serves adding and editing, and only the key tells them apart: contactRef 0 gives
    // the title "Add Contact", contactRef 12 gives "Update Contact".
    const QString title = save.contactRef > 0 ? QStringLiteral("Update Contact") : QStringLiteral("Add Contact");
    return ReportDuplicate(ADO_Contact_SaveContact(save), QStringLiteral("Contact already exists in database."), title);
}

bool Contact_CheckContact(qint32 contactRef)
{
    return ADO_Contact_CheckContact(contactRef);
}

// Check the return value before reading existing: after a failed read, a key absent from the set
// does not mean a deleted contact. RemoveSelectedContacts therefore takes rows out of the
// available list only on true.
bool Contact_CheckContacts(const QList<qint32>& contactRefs, QSet<qint32>& existing)
{
    return ADO_Contact_CheckContacts(contactRefs, existing);
}

void Contact_ShowContact(ContactEditorView& form, qint32 contactRef)
{
    ADO_Contact_ShowContact(form, contactRef);
}

// Runs the list version with a single key and drops both its result and the set, so the caller
// cannot tell a deleted contact from a failed read. Use Contact_FillContactInfoList where that
// matters.
void Contact_FillContactInfo(qint32 contactRef, ctl::FastListModel& list)
{
    QSet<qint32> existing;
    Contact_FillContactInfoList({contactRef}, list, existing);
}

// existing is separate from the rows added because a contact that was already listed gets no new
// row yet still exists. AddSelectedContacts relies on this to drop only the deleted ones from both
// lists.
bool Contact_FillContactInfoList(const QList<qint32>& contactRefs, ctl::FastListModel& list, QSet<qint32>& existing)
{
    return ADO_Contact_FillContactInfoList(contactRefs, list, existing);
}

// ---------------------------------------------------------------- reference lists

void FillComboByKind(qint32 listKind, ctl::ComboBox& combo, bool prompt)
{
    if (listKind == 0) {
        ADO_Contact_FillListC(combo, prompt);
        return;
    }
    // The range check is what allows the kind to be dereferenced without a null test, so widen it
    // only for kinds that ContactListKindOf knows. Kind 10 leaves the combo untouched; role types
    // are filled by Contact_FillRoleTypeList.
    if (listKind >= 1 && listKind <= 9)
        ADO_Contact_FillList(combo, *ContactListKindOf(listKind), prompt);
}

// Fills a ctl::ListView. The overload taking a ContactListModel, in ContactListModel.cpp, serves
// kind 0 only. Here a kind without an entry yields null and the list stays as it was.
void FillListViewByKind(qint32 listKind, ctl::ListView& list)
{
    if (listKind == 0) {
        ADO_Contact_Fill(list);
        return;
    }
    if (const ContactListKind* kind = ContactListKindOf(listKind))
        ADO_Contact_FillList2(list, *kind);
}

// False covers a refused delete as well as a kind not handled here, and only the refusal of
// contact 1 shows a message in this function. For example, kind 8 with key 12 goes to
// ADO_Contact_DeleteGroup(12), while kind 10 returns false at once.
bool DeleteByKind(qint32 listKind, qint32 key)
{
    switch (listKind) {
    case 0:
        if (key == 1) {
            // Every contact without an emergency contact points at this row.
            dlg::messageBox(QStringLiteral("This entry stands for \"no contact\" wherever a contact can be left "
                                           "unset, so it cannot be deleted."),
                            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Delete Contact"));
            return false;
        }
        return ADO_Contact_Delete(key);
    case 1: return ADO_Contact_DeleteDesignation(key);
    case 2: return ADO_Contact_DeleteCity(key);
    case 3: return ADO_Contact_DeleteCounty(key);
    case 4: return ADO_Contact_DeleteCountry(key);
    case 5: return ADO_Contact_DeleteEthnic(key);
    case 6: return ADO_Contact_DeleteConcession(key);
    case 7: return ADO_Contact_DeleteLink(key);
    case 8: return ADO_Contact_DeleteGroup(key);
    default: return false; // organisations and role types have their own deletes
    }
}

qint32 Contact_AddItem(qint32 listKind, const QString& name, const QString& reference)
{
    qint32 result = 0;
    // Kind 6 is left out because a characteristic also needs its percentage and discount, which
    // Contact_AddConcession takes. A kind left out keeps result 0, the same value as a duplicate,
    // and so gets the duplicate message.
    if ((listKind >= 1 && listKind <= 5) || (listKind >= 7 && listKind <= 9))
        result = ADO_Contact_AddItem(name, *ContactListKindOf(listKind), reference);
    return ReportDuplicate(result, kItemExists, QStringLiteral("Add Item"));
}

qint32 Contact_UpdateItem(qint32 listKind, const QString& name, qint32 key, const QString& reference)
{
    qint32 result = 0;
    // Narrower than the add: kind 9 can be added by name here but not renamed. Note that the key
    // comes third in this function and first in the ADO call.
    if ((listKind >= 1 && listKind <= 5) || listKind == 7 || listKind == 8)
        result = ADO_Contact_UpdateItem(key, name, *ContactListKindOf(listKind), reference);
    return ReportDuplicate(result, kItemExists, QStringLiteral("Update Item"));
}

void Contact_UpdateJobTitle(qint32 contactRef, const QString& jobTitle)
{
    ADO_Contact_UpdateJobTitle(contactRef, jobTitle);
}

// ---------------------------------------------------------------- characteristics

qint32 Contact_AddConcession(const QString& name, Currency percentage, Currency discount, const QString& reference)
{
    return ReportDuplicate(ADO_Contact_AddConcession(name, percentage, discount, reference),
                           QStringLiteral("Concession already exists in database."), QStringLiteral("Add Concession"));
}

qint32 Contact_UpdateConcession(qint32 key, const ConcessionRecord& record, const ConcessionRecord& shown)
{
    return ReportDuplicate(ADO_Contact_UpdateConcession(key, record, shown),
                           QStringLiteral("Concession already exists in database."),
                           QStringLiteral("Update Concession"));
}

Currency Contact_GetConcessionPercent(qint32 concessionRef)
{
    return ADO_Contact_GetConcessionPercent(concessionRef);
}

Currency Contact_GetConcesionDiscount(qint32 concessionRef)
{
    return ADO_Contact_GetConcesionDiscount(concessionRef);
}

// Clears the characteristics without writing new ones, so a caller that stops before adding them
// again leaves the contact with none. Contact_SaveConcessions does both in one call.
void Contact_ConcessionWipe(qint32 contactRef)
{
    ADO_Contact_ConcessionWipe(contactRef);
}

void Contact_AddContactConcession(qint32 contactRef, qint32 concessionRef)
{
    ADO_Contact_AddContactConcession(contactRef, concessionRef);
    // The write above hands back no result, so this call gets only a title and must follow it
    // directly. Where a result is returned, as in Contact_SaveConcessions, ToldIfMissing takes it
    // instead.
    ReportRecordMissing(kUpdateContact);
}

bool Contact_SaveConcessions(qint32 contactRef, const ctl::ListView& usedCriteria)
{
    return ToldIfMissing(ADO_Contact_SaveConcessions(contactRef, usedCriteria), kUpdateContact);
}

void Contact_AddConcessionList(qint32 concessionRef, const ctl::ListView& list)
{
    ADO_Contact_AddConcessionList(concessionRef, list);
}

// Same job for the fast list that holds the chosen contacts; the overload above takes an ordinary
// list view.
void Contact_AddConcessionList(qint32 concessionRef, const ctl::FastListModel& list)
{
    ADO_Contact_AddConcessionList(concessionRef, list);
}

void Contact_Fill_Concession(qint32 concessionRef, ctl::ListView& list)
{
    ADO_Contact_Fill_Concession(concessionRef, list);
}

void Contact_ShowChar(ctl::TreeView& tree)
{
    ADO_Contact_ShowChar(tree);
}

// ---------------------------------------------------------------- groups and links

void Contact_FillGroupNameList(qint32 linkRef, ctl::ComboBox& combo)
{
    ADO_Contact_FillGroupNameList(linkRef, combo);
}

void Contact_ShowGroup(qint32 groupRef, ctl::ListView& list)
{
    ADO_Contact_ShowGroup(groupRef, list);
}

void Contact_ShowGroup_Tree(qint32 contactRef, ctl::TreeView& tree)
{
    ADO_Contact_ShowGroup_Tree(contactRef, tree);
}

void Contact_UpdateGroup(qint32 groupRef, ctl::ListView& list)
{
    // A key of 0 or less means no group is chosen: nothing is written, and the missing-record
    // report is skipped with it, since it belongs to a write that did not happen.
    if (groupRef > 0) {
        ADO_Contact_UpdateGroup(groupRef, list);
        ReportRecordMissing(kUpdateContact);
    }
}

qint32 Contact_AddGroupName(const QString& name, const QString& reference, qint32 linkRef)
{
    return ReportDuplicate(ADO_Contact_AddGroupName(name, reference, linkRef),
                           QStringLiteral("Group name already exists in database."), QStringLiteral("Add Group Name"));
}

qint32 Contact_UpdateGroupName(qint32 groupRef, const GroupNameRecord& record, const GroupNameRecord& shown)
{
    return ReportDuplicate(ADO_Contact_UpdateGroupName(groupRef, record, shown),
                           QStringLiteral("Group name already exists in database."),
                           QStringLiteral("Update Group Name"));
}

void Contact_ShowGroupName(GroupNameView& dialog, qint32 groupRef)
{
    ADO_Contact_ShowGroupName(dialog, groupRef);
}

// ---------------------------------------------------------------- roles

qint32 Contact_AddRoleType(const QString& name, const QString& description, Currency rate, qint32 status,
                           const QString& reference)
{
    return ReportDuplicate(ADO_Contact_AddRoleType(name, description, rate, status, reference),
                           QStringLiteral("Role already exists in database."), QStringLiteral("Add Role"));
}

// As with contacts, record is what to store and shown what the dialog loaded. The key should be
// the one that Contact_ShowRoleType put in the dialog, so that shown and the stored row belong
// together.
qint32 Contact_UpdateRoleType(qint32 key, const RoleTypeRecord& record, const RoleTypeRecord& shown)
{
    return ReportDuplicate(ADO_Contact_UpdateRoleType(key, record, shown),
                           QStringLiteral("Role already exists in database."), QStringLiteral("Update Role"));
}

void Contact_ShowRoleType(RoleTypeView& dialog, qint32 roleTypeRef)
{
    ADO_Contact_ShowRoleType(dialog, roleTypeRef);
}

void Contact_FillRoleTypeList(ctl::ComboBox& combo, bool all)
{
    ADO_Contact_FillRoleTypeList(combo, all);
}

bool Contact_GetRoleInUse(qint32 roleTypeRef, qint32 contactRef)
{
    return ADO_Contact_GetRoleInUse(roleTypeRef, contactRef);
}

void Contact_RolesWipe(qint32 contactRef)
{
    ADO_Contact_RolesWipe(contactRef);
}

void Contact_AddContactRole(qint32 contactRef, qint32 roleTypeRef, Currency rate, qint32 startDate, qint32 endDate)
{
    ADO_Contact_AddContactRole(contactRef, roleTypeRef, rate, startDate, endDate);
    ReportRecordMissing(kUpdateContact);
}

// Takes the whole roles list, so a role missing from rolesInfo is gone after the save. Pass the
// complete list, not just the changed rows.
bool Contact_SaveRoles(qint32 contactRef, const ctl::ListView& rolesInfo)
{
    return ToldIfMissing(ADO_Contact_SaveRoles(contactRef, rolesInfo), kUpdateContact);
}

// Returns a RoleDeletion rather than a bool, which is why role types do not go through
// DeleteByKind; the caller has to look at the outcome.
RoleDeletion Contact_DeleteRole(qint32 roleTypeRef)
{
    return ADO_Contact_DeleteRole(roleTypeRef);
}

void Contact_GetRoles(qint32 contactRef, ctl::ListView& list)
{
    ADO_Contact_GetRoles(contactRef, list);
}
