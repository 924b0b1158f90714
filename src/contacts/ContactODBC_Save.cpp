// The contact editor's save: the contact with its characteristics, roles, group members
// and attribute values in one transaction, so a failure leaves the stored contact whole.
#include "contacts/ContactODBC.h"

#include "contacts/ContactODBC_p.h"
#include "contacts/CustomAttribModule.h"
#include "contacts/CustomAttribODBC_p.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"

using namespace contactdb;

namespace {

struct RoleRow {
    qint32 roleTypeRef;
    Currency rate;
    qint32 start, end;
};

struct MemberRow {
    qint32 contactRef;
    qint32 linkRef;
    bool valid;
};

// A rate as the roles list shows it (regional form), or as plain digits.
Currency rateValue(const QString& text)
{
    bool ok = false;
    const Currency value = Currency::fromLocaleText(text, &ok);
    return ok ? value : Currency::fromText(text);
}

QList<qint32> concessionKeys(const ctl::ListView* list)
{
    QList<qint32> keys;
    if (!list)
        return keys;
    for (ctl::ListItem* item : list->items()) {
        const qint32 key = LeadingNumber(item->key().mid(1));
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QList<RoleRow> roleRows(const ctl::ListView* list)
{
    QList<RoleRow> rows;
    if (!list)
        return rows;
    for (ctl::ListItem* item : list->items())
        rows.append({LeadingNumber(item->key().mid(1)), rateValue(item->subItem(1)), DateToLong(item->subItem(2)),
            DateToLong(item->subItem(3))});
    return rows;
}

QList<MemberRow> memberRows(const ctl::ListView* list)
{
    QList<MemberRow> rows;
    if (!list)
        return rows;
    for (ctl::ListItem* item : list->items()) {
        // "?57!3": contact 57 under group type 3
        const QString key = item->key();
        const int bang = key.indexOf(QLatin1Char('!'), 1);
        bool valid = bang >= 0;
        const qint32 linkRef = valid ? key.mid(bang + 1).toInt(&valid) : 0;
        rows.append({LeadingNumber(key.mid(1)), linkRef, valid});
    }
    return rows;
}

} // namespace

qint32 ADO_Contact_SaveContact(const ContactSave& save)
{
    const QString proc = QStringLiteral("ADO_Contact_SaveContact");
    // Read the screen's lists once: a retry repeats the same unit of work.
    const QList<qint32> concessions = concessionKeys(save.usedCriteria);
    const QList<RoleRow> roles = roleRows(save.rolesInfo);
    const bool writeGroup = save.contactRef > 0 && save.groupMembers && save.groupRef > 0;
    const QList<MemberRow> members = writeGroup ? memberRows(save.groupMembers) : QList<MemberRow>();
    const QList<AppliedAttribute> attributes
        = save.attribList ? TickedAttributes(*save.attribList) : QList<AppliedAttribute>();

    qint32 result = -1;
    const bool ok = RunInTransaction(proc, [&] {
        result = save.contactRef > 0 ? updateContact(save.contactRef, save.record) : insertContact(proc, save.record);
        if (result <= 0)
            return; // a duplicate or a contact gone: nothing else is written
        const qint32 key = result;

        if (writeGroup) {
            DBConnection().execute(QStringLiteral("DELETE FROM Groups WHERE GroupRef = ?"), {save.groupRef});
            for (const MemberRow& m : members) {
                if (!m.valid)
                    throw AppError(0, proc, QStringLiteral("A member of the group has no group type."));
                DBConnection().execute(
                    QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"),
                    {m.contactRef, m.linkRef, save.groupRef});
            }
        }

        DBConnection().execute(QStringLiteral("DELETE FROM ContactConcession WHERE ContactRef = ?"), {key});
        for (qint32 concessionRef : concessions)
            DBConnection().execute(
                QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
                {key, concessionRef});

        DBConnection().execute(QStringLiteral("DELETE FROM ContactRoles WHERE ContactRef = ?"), {key});
        for (const RoleRow& r : roles)
            DBConnection().execute(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef, ChargeRate, "
                                                  "StartDate, EndDate) VALUES (?, ?, ?, ?, ?)"),
                {key, r.roleTypeRef, r.rate.toVariant(), r.start, r.end});

        if (save.attribList)
            attribdb::storeApplied(key, AttributeSectionContacts, attributes);
    });
    return ok ? result : -1;
}
