#pragma once
// Contact service procedures: what the screens call. They pass values on to ContactODBC
// (bound there, so texts are not quoted here) and show the duplicate messages.
#include "contacts/ContactODBC.h"
#include "core/RightsAreas.h"

#include <functional>

class ContactEditorView;
class GroupNameView;
class RoleTypeView;

// The security area of contact editing.
constexpr int ContactEditArea = RightsArea::Contacts;
// Areas of the contact-side lists and their money.
constexpr int CharacteristicArea = RightsArea::Characteristics;
constexpr int ContactDiscountArea = RightsArea::CharacteristicDiscounts; // a characteristic's discounts
constexpr int GroupNameArea = RightsArea::Groups;
constexpr int GroupTypeArea = RightsArea::GroupTypes;
constexpr int RoleTypeArea = RightsArea::RoleTypes;
constexpr int RoleRateArea = RightsArea::RoleChargeRates; // charge rates of role types and contact roles

// RoleTypes.Status
enum RoleStatus { RoleActive = 1, RoleInactive = 2 };

// ---- contact records
qint32 Contact_AddContact(const ContactRecord& c);
qint32 Contact_UpdateContact(qint32 contactRef, const ContactRecord& c, const ContactRecord& shown);
// The editor's save in one transaction (ADO_Contact_SaveContact), with the messages of a
// duplicate and of a contact that no longer exists.
qint32 Contact_SaveContact(const ContactSave& save);
bool Contact_CheckContact(qint32 contactRef);
// The same for many contacts at once; existing receives those that exist. False when the
// database could not be read.
bool Contact_CheckContacts(const QList<qint32>& contactRefs, QSet<qint32>& existing);
// The search dialog's search (ADO_Contact_Search); its summary text.
QString Contact_Search(class ContactSearchView& dialog);
void Contact_ShowContact(ContactEditorView& form, qint32 contactRef);
// Appends the contact's row (name, first address line, town, postcode) unless listed.
void Contact_FillContactInfo(qint32 contactRef, ctl::FastListModel& list);
// Lists many contacts at once (a whole selection); existing receives those that still exist.
// False when the database could not be read.
bool Contact_FillContactInfoList(const QList<qint32>& contactRefs, ctl::FastListModel& list, QSet<qint32>& existing);

// ---- reference lists by kind (0 Contacts, 1 Designation, 2 City, 3 County, 4 Country,
// 5 EthnicGroup, 6 Concessions, 7 LinkNames, 8 GroupNames, 9 Organisations, 10 RoleTypes)
void FillComboByKind(qint32 listKind, ctl::ComboBox& combo, bool prompt);
void FillListViewByKind(qint32 listKind, ctl::ListView& list);
bool DeleteByKind(qint32 listKind, qint32 key);
// New key; 0 for a duplicate or a kind not served (after the message); -1 on failure.
qint32 Contact_AddItem(qint32 listKind, const QString& name, const QString& reference);
qint32 Contact_UpdateItem(qint32 listKind, const QString& name, qint32 key, const QString& reference);
void Contact_UpdateJobTitle(qint32 contactRef, const QString& jobTitle);

// ---- characteristics
qint32 Contact_AddConcession(const QString& name, Currency percentage, Currency discount, const QString& reference);
qint32 Contact_UpdateConcession(qint32 key, const ConcessionRecord& record, const ConcessionRecord& shown);
Currency Contact_GetConcessionPercent(qint32 concessionRef);
Currency Contact_GetConcesionDiscount(qint32 concessionRef);
void Contact_ConcessionWipe(qint32 contactRef);
void Contact_AddContactConcession(qint32 contactRef, qint32 concessionRef);
// The editor's save: wipe and rewrite the contact's characteristics in one go.
bool Contact_SaveConcessions(qint32 contactRef, const ctl::ListView& usedCriteria);
void Contact_AddConcessionList(qint32 concessionRef, const ctl::ListView& list);
void Contact_AddConcessionList(qint32 concessionRef, const ctl::FastListModel& list);
void Contact_Fill_Concession(qint32 concessionRef, ctl::ListView& list);
void Contact_ShowChar(ctl::TreeView& tree);

// ---- groups and links
void Contact_FillGroupNameList(qint32 linkRef, ctl::ComboBox& combo);
void Contact_ShowGroup(qint32 groupRef, ctl::ListView& list);
void Contact_ShowGroup_Tree(qint32 contactRef, ctl::TreeView& tree);
void Contact_UpdateGroup(qint32 groupRef, ctl::ListView& list);
qint32 Contact_AddGroupName(const QString& name, const QString& reference, qint32 linkRef);
qint32 Contact_UpdateGroupName(qint32 groupRef, const GroupNameRecord& record, const GroupNameRecord& shown);
void Contact_ShowGroupName(GroupNameView& dialog, qint32 groupRef);

// ---- role types and contact roles
qint32 Contact_AddRoleType(const QString& name, const QString& description, Currency rate, qint32 status,
                           const QString& reference);
qint32 Contact_UpdateRoleType(qint32 key, const RoleTypeRecord& record, const RoleTypeRecord& shown);
void Contact_ShowRoleType(RoleTypeView& dialog, qint32 roleTypeRef);
void Contact_FillRoleTypeList(ctl::ComboBox& combo, bool all);
bool Contact_GetRoleInUse(qint32 roleTypeRef, qint32 contactRef);
void Contact_RolesWipe(qint32 contactRef);
void Contact_AddContactRole(qint32 contactRef, qint32 roleTypeRef, Currency rate, qint32 startDate, qint32 endDate);
// The editor's save: wipe and rewrite the contact's roles from its roles list in one go.
bool Contact_SaveRoles(qint32 contactRef, const ctl::ListView& rolesInfo);
RoleDeletion Contact_DeleteRole(qint32 roleTypeRef);
void Contact_GetRoles(qint32 contactRef, ctl::ListView& list);
