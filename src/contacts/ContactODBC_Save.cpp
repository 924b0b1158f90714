// The contact editor's save: the contact with its characteristics, roles, group members
// and attribute values in one transaction, so a failure leaves the stored contact whole.
#include "contacts/ContactODBC.h"

#include "contacts/ContactODBC_p.h"
#include "contacts/CustomAttribModule.h"
#include "contacts/CustomAttribODBC_p.h"
#include "core/DbRetry.h"

using namespace contactdb;

qint32 ADO_Contact_SaveContact(const ContactSave& save)
{
    const QString proc = QStringLiteral("ADO_Contact_SaveContact");
    // Read the screen's lists once: a retry repeats the same unit of work.
    const QList<qint32> concessions = save.usedCriteria ? concessionRows(*save.usedCriteria) : QList<qint32>();
    const QList<RoleRow> roles = save.rolesInfo ? roleRows(*save.rolesInfo) : QList<RoleRow>();
    const bool writeGroup = save.contactRef > 0 && save.groupMembers && save.groupRef > 0;
    const QList<MemberRow> members = writeGroup ? memberRows(*save.groupMembers) : QList<MemberRow>();
    const QList<AppliedAttribute> attributes = save.attribList ? TickedAttributes(*save.attribList)
                                                               : QList<AppliedAttribute>();

    qint32 result = -1;
    const bool ok = RunInTransaction(proc, [&] {
        // The group's records come before the contacts in the deletes' table order, and the
        // members are held with the contact itself, before its row is written.
        if (writeGroup)
            holdGroupOf(save.groupRef, members);
        result = save.contactRef > 0 ? updateContact(save.contactRef, save.record, save.shown, memberContacts(members))
                                     : insertContact(proc, save.record);
        if (result <= 0)
            return; // a duplicate: nothing else is written
        const qint32 key = result;

        if (writeGroup)
            replaceGroupMembers(proc, save.groupRef, members);
        replaceConcessions(key, concessions);
        replaceRoles(key, roles);

        if (save.attribList)
            attribdb::storeApplied(key, AttributeSectionContacts, attributes);
    });
    return ok ? result : KeyAfterFailure();
}
