// Groups and links: group names of a link type, members of a group, a contact's group tree.
#include "contacts/ContactODBC.h"

#include "contacts/ContactEditorView.h"
#include "contacts/ContactODBC_p.h"
#include "core/DbRetry.h"
#include "core/TreeHelpers.h"

using namespace contactdb;

namespace {

// The link type is not part of the test, so a group with the same name and reference under another
// type counts as a duplicate too.
const QString kDuplicateGroupName = QStringLiteral(
    "SELECT GroupRef FROM GroupNames WHERE Name = ? AND ReferenceID = ?");

QString personName(const ado::Recordset& rs)
{
    return rs.text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ") + rs.text(QStringLiteral("Cust_Forename"));
}

QString num(const ado::Recordset& rs, const char* column)
{
    return QString::number(rs.number(QLatin1String(column)));
}

} // namespace

void ADO_Contact_FillGroupNameList(qint32 linkRef, ctl::ComboBox& combo)
{
    RunWithRetry(QStringLiteral("ADO_Contact_FillGroupNameList"), [&] {
        combo.clear();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral(
                "SELECT GroupRef, Name, ReferenceID FROM GroupNames WHERE LinkRef = ? ORDER BY Name ASC, GroupRef"),
            {linkRef});
        for (; !rs->eof(); rs->moveNext())
            combo.addEntry(FormatCodedName(rs->text(QStringLiteral("ReferenceID")), rs->text(QStringLiteral("Name"))),
                           rs->integer(QStringLiteral("GroupRef")));
    });
    // No entry is selected after the fill, so a group counts as chosen once someone picks it.
    combo.setListIndex(-1);
}

void ADO_Contact_ShowGroup(qint32 groupRef, ctl::ListView& list)
{
    RunWithRetry(
        QStringLiteral("ADO_Contact_ShowGroup"),
        [&] {
            list.clearItems();
            RecordsetPtr rs = OpenRecordset(
                QStringLiteral("SELECT Contacts.Cust_Forename, Contacts.Cust_Surname, Contacts.ContactRef, "
                               "LinkNames.LinkRef, LinkNames.LinkName FROM (Groups INNER JOIN LinkNames ON "
                               "Groups.LinkRef = LinkNames.LinkRef) INNER JOIN Contacts ON Groups.ContactRef = "
                               "Contacts.ContactRef WHERE Groups.GroupRef = ? ORDER BY Contacts.Cust_Surname, "
                               "Contacts.Cust_Forename, Contacts.ContactRef, LinkNames.LinkRef"),
                {groupRef});
            for (; !rs->eof(); rs->moveNext()) {
                // The key joins contact and link type, so contact 57 under types 3 and 4 gives two
                // rows, "?57!3" and "?57!4". memberRows takes this form apart when the list is
                // saved, so the two must change together.
                const QString key = QLatin1Char('?') + num(*rs, "ContactRef") + QLatin1Char('!') + num(*rs, "LinkRef");
                if (list.findItem(key))
                    continue; // the same member twice under one link type
                ctl::ListItem* item = list.addItem(key, personName(*rs));
                // These rows come from the database, and bold is the mark of a stored member.
                // ADO_Contact_UpdateGroup sets it on the whole list after a save.
                item->setBold(true);
                item->setSubItem(1, rs->text(QStringLiteral("LinkName")));
            }
        },
        ctl::ErrKeyNotUnique);
}

// Builds three levels: link type, group, person. The outer query walks the contact's own
// memberships, and for each of them an inner query fetches the people who share that group and
// link type. Type and group nodes are created when first met, so a parent is there before its
// children.
void ADO_Contact_ShowGroup_Tree(qint32 contactRef, ctl::TreeView& tree)
{
    const bool ok = RunWithRetry(
        QStringLiteral("ADO_Contact_ShowGroup_Tree"),
        [&] {
            // Starts at 0 again on each run, together with the cleared tree. The number ends each
            // person's key, because one person can stand under several groups and the node keys
            // must differ.
            int running = 0;
            tree.clearNodes();
            RecordsetPtr rs = OpenRecordset(
                QStringLiteral(
                    "SELECT Contacts.ContactRef, Contacts.Cust_Forename, Contacts.Cust_Surname, GroupNames.Name, "
                    "LinkNames.LinkName, GroupNames.GroupRef, LinkNames.LinkRef FROM ((Contacts INNER JOIN Groups ON "
                    "Contacts.ContactRef = Groups.ContactRef) INNER JOIN GroupNames ON Groups.GroupRef = "
                    "GroupNames.GroupRef) INNER JOIN LinkNames ON Groups.LinkRef = LinkNames.LinkRef "
                    "WHERE Groups.ContactRef = ? ORDER BY GroupNames.Name, LinkNames.LinkName, GroupNames.GroupRef, "
                    "LinkNames.LinkRef"),
                {contactRef});
            for (; !rs->eof(); rs->moveNext()) {
                const QString groupRef = num(*rs, "GroupRef");
                const QString linkRef = num(*rs, "LinkRef");
                const QString typeKey = QLatin1Char('!') + linkRef;
                if (!tree.findNode(typeKey))
                    tree.addNode(QString(), typeKey, QStringLiteral("Type: ") + rs->text(QStringLiteral("LinkName")))
                        ->setBold(true);
                // The link type belongs in the key because one group can appear under several
                // types. Group 8 under type 3 becomes "!8!3", which can't clash with the type's
                // own node "!3".
                const QString groupKey = QLatin1Char('!') + groupRef + QLatin1Char('!') + linkRef;
                if (!tree.findNode(groupKey))
                    tree.addNode(typeKey, groupKey, QStringLiteral("Group: ") + rs->text(QStringLiteral("Name")))
                        ->setBold(true);
                // The contact the tree is for comes first in its group, whatever its place in the
                // name order.
                tree.addNode(groupKey,
                             QLatin1Char('?') + num(*rs, "ContactRef") + QLatin1Char('!') + QString::number(running),
                             personName(*rs));
                ++running;

                RecordsetPtr members = OpenRecordset(
                    QStringLiteral("SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename FROM "
                                   "Contacts INNER JOIN Groups ON Contacts.ContactRef = Groups.ContactRef WHERE "
                                   "Groups.GroupRef = ? AND Groups.LinkRef = ? ORDER BY Contacts.Cust_Surname, "
                                   "Contacts.Cust_Forename, Contacts.ContactRef"),
                    {groupRef.toInt(), linkRef.toInt()});
                for (; !members->eof(); members->moveNext()) {
                    const qint64 member = members->number(QStringLiteral("ContactRef"));
                    // The contact already has its node from above. If the members are 57, the
                    // contact, and then 60, the keys are "?57!0" and "?60!2": the counter also
                    // moves on for the skipped row.
                    if (member != contactRef)
                        tree.addNode(groupKey,
                                     QLatin1Char('?') + QString::number(member) + QLatin1Char('!')
                                         + QString::number(running),
                                     personName(*members));
                    ++running;
                }
            }
        },
        ctl::ErrKeyNotUnique);
    if (ok)
        ExpandAllNodes(&tree);
}

QList<MemberRow> contactdb::memberRows(const ctl::ListView& list)
{
    QList<MemberRow> rows;
    for (ctl::ListItem* item : list.items()) {
        // "?57!3": contact 57 under group type 3
        const QString key = item->key();
        // The search starts after the leading character, so a mark in that place isn't taken for
        // the separator.
        const int bang = key.indexOf(QLatin1Char('!'), 1);
        bool valid = bang >= 0;
        // A key with no number after the separator, such as "?57" or "?57!x", gives link type 0
        // and valid false. The row is kept so that replaceGroupMembers can refuse the save;
        // dropping it here would lose the member unnoticed.
        const qint32 linkRef = valid ? key.mid(bang + 1).toInt(&valid) : 0;
        rows.append({LeadingNumber(key.mid(1)), linkRef, valid});
    }
    return rows;
}

void contactdb::holdGroupOf(qint32 groupRef, const QList<MemberRow>& members)
{
    QList<qint32> types;
    for (const MemberRow& m : members)
        types.append(m.linkRef);
    // A group type's delete takes its groups: the types are held before the group.
    HoldRecords(records::GroupType, types);
    HoldRecord(records::Group, groupRef);
}

QList<qint32> contactdb::memberContacts(const QList<MemberRow>& members)
{
    QList<qint32> contacts;
    for (const MemberRow& m : members)
        contacts.append(m.contactRef);
    return contacts;
}

// Holds the link types, the group and the contacts before the first write, then swaps the stored
// members for the given ones. An empty list leaves the group without members.
void contactdb::replaceGroupMembers(const QString& procName, qint32 groupRef, const QList<MemberRow>& members)
{
    holdGroupOf(groupRef, members);
    HoldRecords(records::Contact, memberContacts(members));
    DBConnection().execute(QStringLiteral("DELETE FROM Groups WHERE GroupRef = ?"), {groupRef});
    for (const MemberRow& m : members) {
        // The old rows are already deleted by now, and earlier members may be inserted. Callers
        // must therefore run this in a transaction that the exception ends without a commit.
        if (!m.valid)
            throw AppError(0, procName, QStringLiteral("A member of the group has no group type."));
        DBConnection().execute(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"),
                               {m.contactRef, m.linkRef, groupRef});
    }
}

void ADO_Contact_UpdateGroup(qint32 groupRef, ctl::ListView& list)
{
    const QString proc = QStringLiteral("ADO_Contact_UpdateGroup");
    const QList<MemberRow> members = memberRows(list);
    // When this fails the bold marks stay as they were, so members not yet stored can still be
    // told apart.
    const bool ok = RunInTransaction(proc, [&] { replaceGroupMembers(proc, groupRef, members); });
    // Bold marks the members that are stored.
    if (ok) {
        for (ctl::ListItem* item : list.items())
            item->setBold(true);
    }
}

qint32 ADO_Contact_AddGroupName(const QString& name, const QString& reference, qint32 linkRef)
{
    const QString proc = QStringLiteral("ADO_Contact_AddGroupName");
    return RunDuplicateChecked(proc, QStringLiteral("GroupNames"), [&]() -> qint32 {
        // Held before the test and the insert, so the link type can't be deleted in between and
        // leave the new group pointing at nothing.
        HoldRecord(records::GroupType, linkRef);
        // A duplicate ends the work with 0 in place of a key, before anything is written.
        if (!OpenRecordset(kDuplicateGroupName, {name, reference})->eof())
            return 0;
        return InsertReturningKey(
            proc,
            QStringLiteral("INSERT INTO GroupNames (Name, ReferenceID, LinkRef) VALUES (?, ?, ?) RETURNING GroupRef"),
            {name, reference, linkRef});
    });
}

qint32 ADO_Contact_UpdateGroupName(qint32 groupRef, const GroupNameRecord& record, const GroupNameRecord& shown)
{
    const qint32 linkRef = record.linkRef;
    const ChangedUpdate update = ChangedColumnsUpdate(records::Group, groupRef,
                                                      {{"Name", shown.name, record.name},
                                                       {"ReferenceID", shown.reference, record.reference},
                                                       {"LinkRef", shown.linkRef, record.linkRef}});
    // The group's own key is the third value of the duplicate test, so saving it under its present
    // name and reference passes.
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Contact_UpdateGroupName"), kDuplicateGroupName + QStringLiteral(" AND GroupRef <> ?"),
        {record.name, record.reference, groupRef}, update.sql, update.values, groupRef,
        // The type it joins stays until the group and its members are committed; held before
        // the group's row is written, as the type's delete locks the type before its groups.
        [&] { HoldRecord(records::GroupType, linkRef); },
        // The members move with their group, so deleting the type it left keeps them; a type
        // left as shown leaves them where another copy may have moved them.
        [&] {
            // With type 3 shown and type 4 saved, the rows of this group in Groups get LinkRef 4,
            // whichever type they had before.
            if (record.linkRef != shown.linkRef)
                DBConnection().execute(QStringLiteral("UPDATE Groups SET LinkRef = ? WHERE GroupRef = ?"),
                                       {linkRef, groupRef});
        });
}

void ADO_Contact_ShowGroupName(GroupNameView& dialog, qint32 groupRef)
{
    dialog.setWarn(false);
    RunWithRetry(QStringLiteral("ADO_Contact_ShowGroupName"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT Name, ReferenceID, LinkRef FROM GroupNames WHERE GroupRef = ?"), {groupRef});
        // An unknown group leaves the fields as they were, and RecordShown is not called.
        if (rs->eof())
            return;
        dialog.GroupName().setText(rs->text(QStringLiteral("Name")));
        dialog.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        // Looks the type up among the entries already in the combo, so LinkList has to be filled
        // before this method runs. A type that isn't there leaves the selection unchanged.
        const int index = dialog.LinkList().findEntryData(rs->integer(QStringLiteral("LinkRef")));
        if (index >= 0)
            dialog.LinkList().setListIndex(index);
        dialog.RecordShown();
    });
    // Cleared once more after the fields have been set, and also when no record was found.
    dialog.setWarn(false);
}

// Opens no transaction, like deleteGroupRows, so it can be one step of a larger one.
// ADO_Contact_DeleteLink runs it in a transaction of its own.
void contactdb::deleteLinkRows(qint32 linkRef)
{
    DeleteRecordRows(records::GroupType, linkRef);
}

void contactdb::deleteGroupRows(qint32 groupRef)
{
    DeleteRecordRows(records::Group, groupRef);
}

bool ADO_Contact_DeleteLink(qint32 linkRef)
{
    return RunInTransaction(QStringLiteral("ADO_Contact_DeleteLink"), [&] { deleteLinkRows(linkRef); });
}

bool ADO_Contact_DeleteGroup(qint32 groupRef)
{
    return RunInTransaction(QStringLiteral("ADO_Contact_DeleteGroup"), [&] { deleteGroupRows(groupRef); });
}
