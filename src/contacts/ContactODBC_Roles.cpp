// Role types and the roles of a contact.
#include "contacts/ContactODBC.h"

#include "contacts/ContactEditorView.h"
#include "contacts/ContactODBC_p.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "platform/ado/Dialect.h"

using namespace contactdb;

namespace {

// The status plays no part in the test, so a role type that ADO_Contact_FillRoleTypeList leaves
// out still blocks its name and reference from being used again.
const QString kDuplicateRoleType = QStringLiteral(
    "SELECT RoleTypeRef FROM RoleTypes WHERE Name = ? AND ReferenceID = ?");

// A booking of the role type (of the contact, with contactOnly), on a course or on any of its
// events; only a booking whose course, event and contact are there holds it.
QString roleBookings(bool contactOnly)
{
    // With contactOnly both halves of the union take the contact and then the role type, four
    // values in all; without it they take the role type twice. Callers must bind their values in
    // that order.
    const QString contact = contactOnly ? QStringLiteral("ContactRef = ? AND ") : QString();
    // A single row is enough to prove a booking, so repeats between the halves don't matter and
    // LIMIT 1 applies to the joined result.
    return QStringLiteral("SELECT ContactRef FROM CourseStaff WHERE ") + contact
           + QStringLiteral("RoleTypeRef = ? AND ") + LivingRowCondition("CourseStaff")
           + QStringLiteral(" UNION ALL SELECT ContactRef FROM StaffEmployed WHERE ") + contact
           + QStringLiteral("RoleTypeRef = ? AND ") + LivingRowCondition("StaffEmployed") + QStringLiteral(" LIMIT 1");
}

QString rateText(const QVariant& rate)
{
    // Writes two decimals in regional form, which rateValue reads back when the roles list is
    // saved.
    return Currency::fromVariant(rate).toLocaleText(2);
}

// A rate as the roles list shows it (regional form), or as plain digits.
Currency rateValue(const QString& text)
{
    bool ok = false;
    // The regional reading comes first because rateText writes that form: with a decimal comma,
    // "12,50" is twelve and a half. Text it refuses is then read as plain digits.
    const Currency value = Currency::fromLocaleText(text, &ok);
    return ok ? value : Currency::fromText(text);
}

// Doesn't look for an existing row with the same role type, so a repeat is stored as a second row.
// The rate is kept with the contact's role, apart from the role type's own rate.
void insertRole(qint32 contactRef, qint32 roleTypeRef, Currency rate, qint32 startDate, qint32 endDate)
{
    DBConnection().execute(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef, ChargeRate, StartDate, "
                                          "EndDate) VALUES (?, ?, ?, ?, ?)"),
                           {contactRef, roleTypeRef, rate.toVariant(), startDate, endDate});
}

} // namespace

QList<RoleRow> contactdb::roleRows(const ctl::ListView& list)
{
    QList<RoleRow> rows;
    // Sub-items 1, 2 and 3 are the rate, the start and the end, as ADO_Contact_GetRoles fills
    // them; a column moved there must move here too. Unlike concessionRows, this keeps repeated
    // keys, as each row carries its own rate and dates.
    for (ctl::ListItem* item : list.items())
        rows.append({LeadingNumber(item->key().mid(1)), rateValue(item->subItem(1)), DateToLong(item->subItem(2)),
                     DateToLong(item->subItem(3))});
    return rows;
}

// The contact's stored roles are deleted and the given ones written, so a role missing from the
// list is gone and an empty list leaves none. It needs a transaction of the caller's, or a failed
// insert would lose the old roles.
void contactdb::replaceRoles(qint32 contactRef, const QList<RoleRow>& roles)
{
    QList<qint32> types;
    for (const RoleRow& r : roles)
        types.append(r.roleTypeRef);
    // The contact is held first and the role types after it, the same order as in
    // ADO_Contact_AddContactRole. Two saves taking them in opposite orders could block each other.
    HoldRecord(records::Contact, contactRef);
    HoldRecords(records::RoleType, types);
    DBConnection().execute(QStringLiteral("DELETE FROM ContactRoles WHERE ContactRef = ?"), {contactRef});
    for (const RoleRow& r : roles)
        insertRole(contactRef, r.roleTypeRef, r.rate, r.start, r.end);
}

qint32 ADO_Contact_AddRoleType(const QString& name, const QString& description, Currency rate, qint32 status,
                               const QString& reference)
{
    return AddUnlessDuplicate(QStringLiteral("ADO_Contact_AddRoleType"), kDuplicateRoleType, {name, reference},
                              QStringLiteral("INSERT INTO RoleTypes (Name, Description, ChargeRate, Status, "
                                             "ReferenceID) VALUES (?, ?, ?, ?, ?) RETURNING RoleTypeRef"),
                              {name, description, rate.toVariant(), status, reference});
}

qint32 ADO_Contact_UpdateRoleType(qint32 key, const RoleTypeRecord& record, const RoleTypeRecord& shown)
{
    const ChangedUpdate update = ChangedColumnsUpdate(records::RoleType, key,
                                                      {{"Name", shown.name, record.name},
                                                       {"Description", shown.description, record.description},
                                                       {"ChargeRate", shown.rate.toVariant(), record.rate.toVariant()},
                                                       {"Status", shown.status, record.status},
                                                       {"ReferenceID", shown.reference, record.reference}});
    // The key takes the role type's own row out of the test; otherwise a new rate saved under an
    // unchanged name and reference would count as a duplicate.
    return UpdateUnlessDuplicate(QStringLiteral("ADO_Contact_UpdateRoleType"),
                                 kDuplicateRoleType + QStringLiteral(" AND RoleTypeRef <> ?"),
                                 {record.name, record.reference, key}, update.sql, update.values, key);
}

void ADO_Contact_ShowRoleType(RoleTypeView& dialog, qint32 roleTypeRef)
{
    // The button comes back on at the end of a complete fill. If the role type is missing or the
    // read fails, it stays off.
    dialog.AddBtn().setEnabled(false);
    RunWithRetry(QStringLiteral("ADO_Contact_ShowRoleType"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral(
                "SELECT Name, ReferenceID, Description, ChargeRate, Status FROM RoleTypes WHERE RoleTypeRef = ?"),
            {roleTypeRef});
        if (rs->eof())
            return;
        dialog.RoleName().setText(rs->text(QStringLiteral("Name")));
        dialog.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        dialog.Description().setText(rs->text(QStringLiteral("Description")));
        dialog.Rate().setText(rateText(rs->value(QStringLiteral("ChargeRate"))));
        const int index = dialog.ActiveList().findEntryData(rs->integer(QStringLiteral("Status")));
        if (index >= 0)
            dialog.ActiveList().setListIndex(index);
        dialog.setAddBtnTag(roleTypeRef);
        dialog.RecordShown();
        dialog.AddBtn().setEnabled(true);
    });
}

void ADO_Contact_FillRoleTypeList(ctl::ComboBox& combo, bool all)
{
    RunWithRetry(QStringLiteral("ADO_Contact_FillRoleTypeList"), [&] {
        combo.clear();
        // With all false, a role type whose Status is not 1 is left out, even if contacts already
        // have that role.
        RecordsetPtr rs = OpenRecordset(
            all ? QStringLiteral("SELECT RoleTypeRef, Name FROM RoleTypes ORDER BY Name ASC, RoleTypeRef")
                : QStringLiteral("SELECT RoleTypeRef, Name FROM RoleTypes WHERE Status = 1 "
                                 "ORDER BY Name ASC, RoleTypeRef"));
        for (; !rs->eof(); rs->moveNext())
            combo.addEntry(rs->text(QStringLiteral("Name")), rs->integer(QStringLiteral("RoleTypeRef")));
    });
    if (combo.count() > 0)
        combo.setListIndex(0);
}

Currency ADO_Contact_GetRoleChargeRate(qint32 roleTypeRef)
{
    // An unknown role type leaves this at its default value.
    Currency result;
    RunWithRetry(QStringLiteral("ADO_Contact_GetRoleChargeRate"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ChargeRate FROM RoleTypes WHERE RoleTypeRef = ?"),
                                        {roleTypeRef});
        if (!rs->eof())
            result = Currency::fromVariant(rs->value(0));
    });
    return result;
}

bool ADO_Contact_GetRoleInUse(qint32 roleTypeRef, qint32 contactRef)
{
    bool result = false;
    // Booked on a course or on any of its events: a role type deleted under an event
    // booking would leave the booking with no role to be shown under.
    RunWithRetry(QStringLiteral("ADO_Contact_GetRoleInUse"), [&] {
        // A contactRef of 0 asks about bookings by any contact. For contact 57 and role type 4 the
        // values are 57, 4, 57, 4; for contact 0 they are 4, 4.
        RecordsetPtr rs = contactRef != 0
                              ? OpenRecordset(roleBookings(true), {contactRef, roleTypeRef, contactRef, roleTypeRef})
                              : OpenRecordset(roleBookings(false), {roleTypeRef, roleTypeRef});
        result = !rs->eof();
    });
    return result;
}

void ADO_Contact_RolesWipe(qint32 contactRef)
{
    RunInTransaction(QStringLiteral("ADO_Contact_RolesWipe"), [&] {
        DBConnection().execute(QStringLiteral("DELETE FROM ContactRoles WHERE ContactRef = ?"), {contactRef});
    });
}

void ADO_Contact_AddContactRole(qint32 contactRef, qint32 roleTypeRef, Currency rate, qint32 startDate, qint32 endDate)
{
    RunInTransaction(QStringLiteral("ADO_Contact_AddContactRole"), [&] {
        HoldRecord(records::Contact, contactRef);
        HoldRecord(records::RoleType, roleTypeRef);
        insertRole(contactRef, roleTypeRef, rate, startDate, endDate);
    });
}

bool ADO_Contact_SaveRoles(qint32 contactRef, const ctl::ListView& list)
{
    // The texts are turned into numbers before the transaction starts, so the work inside it
    // doesn't touch the control.
    const QList<RoleRow> roles = roleRows(list);
    return RunInTransaction(QStringLiteral("ADO_Contact_SaveRoles"), [&] { replaceRoles(contactRef, roles); });
}

void contactdb::deleteRoleTypeRows(qint32 roleTypeRef)
{
    DeleteRecordRows(records::RoleType, roleTypeRef);
}

RoleDeletion ADO_Contact_DeleteRole(qint32 roleTypeRef)
{
    // Each way through the body below sets its own outcome, so this value stands when the body
    // breaks off early.
    RoleDeletion outcome = RoleDeletion::Failed;
    const bool done = RunInTransaction(QStringLiteral("ADO_Contact_DeleteRole"), [&] {
        // A staff booking holds the role type's row while it is written (against a delete), so
        // with the row held here no booking comes between the test and the delete. The courses
        // of its dead bookings are locked before it, as a booking's writer locks its course first.
        LockCoursesAhead(records::RoleType, roleTypeRef);
        ado::lockRowForUpdate(DBConnection(), QStringLiteral("RoleTypes"), QStringLiteral("RoleTypeRef"), roleTypeRef);
        // Tests again even if the caller has asked ADO_Contact_GetRoleInUse, whose answer may be
        // out of date by now. This test, made with the row locked, decides.
        if (!OpenRecordset(roleBookings(false), {roleTypeRef, roleTypeRef})->eof()) {
            // Returning here is a normal end and not a failure: the transaction finishes without a
            // delete and the caller is told InUse.
            outcome = RoleDeletion::InUse;
            return;
        }
        deleteRoleTypeRows(roleTypeRef);
        outcome = RoleDeletion::Deleted;
    });
    // The body may have set Deleted before the commit fails, so the transaction's own result has
    // the last word. Without this the caller could report a deletion that didn't last.
    return done ? outcome : RoleDeletion::Failed;
}

void ADO_Contact_GetRoles(qint32 contactRef, ctl::ListView& list)
{
    RunWithRetry(QStringLiteral("ADO_Contact_GetRoles"), [&] {
        // The inner join leaves out a role whose type no longer exists. As replaceRoles deletes
        // the contact's stored roles first, saving the list would then drop that role.
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRoles.RoleTypeRef, ContactRoles.ChargeRate, ContactRoles.StartDate, "
                           "ContactRoles.EndDate, RoleTypes.Name FROM ContactRoles INNER JOIN RoleTypes ON "
                           "ContactRoles.RoleTypeRef = RoleTypes.RoleTypeRef WHERE ContactRoles.ContactRef = ? "
                           "ORDER BY RoleTypes.Name ASC, ContactRoles.RoleTypeRef"),
            {contactRef});
        for (; !rs->eof(); rs->moveNext()) {
            ctl::ListItem* item = list.addItem(keyText(rs->number(QStringLiteral("RoleTypeRef"))),
                                               rs->text(QStringLiteral("Name")));
            // This is the rate stored for the contact's role, which can differ from the one in
            // RoleTypes.
            item->setSubItem(1, rateText(rs->value(QStringLiteral("ChargeRate"))));
            // An empty date stays empty: today's date here would be saved back in its place.
            for (const auto& [column, name] : {std::pair{2, "StartDate"}, std::pair{3, "EndDate"}}) {
                const QVariant value = rs->value(QLatin1String(name));
                // A stored 0 stands for no date, so a role with StartDate 0 shows a blank in
                // column 2.
                item->setSubItem(column, rs->number(QLatin1String(name)) == 0 ? QString() : LongToDateString(value));
            }
        }
    });
}
