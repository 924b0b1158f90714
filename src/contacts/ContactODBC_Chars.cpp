// Characteristics: the concessions that contacts and organisations are tagged with.
#include "contacts/ContactODBC.h"

#include "contacts/ContactODBC_p.h"
#include "core/DbRetry.h"
#include "core/TreeHelpers.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"

#include <QSet>

using namespace contactdb;

namespace {

// A duplicate has the same name and the same reference; one name under two references is allowed.
// ADO_Contact_UpdateConcession appends a further condition to this text, so the WHERE clause has
// to stay at its end.
const QString kDuplicateConcession = QStringLiteral(
    "SELECT ConcessionRef FROM Concessions WHERE Name = ? AND ReferenceID = ?");

} // namespace

// Looks before it inserts, so a contact that already has the concession gets no second row, and a
// key repeated in the caller's list does no harm. It opens no transaction; its callers here open
// one and hold both records first.
void contactdb::addConcessionHolder(qint32 contactRef, qint32 concessionRef)
{
    if (OpenRecordset(
            QStringLiteral("SELECT ContactRef FROM ContactConcession WHERE ConcessionRef = ? AND ContactRef = ?"),
            {concessionRef, contactRef})
            ->eof())
        DBConnection().execute(
            QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
            {contactRef, concessionRef});
}

namespace {

// The keys after the leading character of each item's key, in list order.
QList<qint32> itemKeys(const ctl::ListView& list)
{
    // The first character of a key is dropped and the number after it is read, so "!12" gives 12.
    // Repeated keys are kept.
    QList<qint32> keys;
    for (ctl::ListItem* item : list.items())
        keys << LeadingNumber(item->key().mid(1));
    return keys;
}

Currency readAmount(const QString& procName, const QString& sql, qint32 key)
{
    // Keeps its default value when there is no row or the column is NULL, so a caller can't tell
    // an unknown concession from one without an amount.
    Currency result;
    RunWithRetry(procName, [&] {
        RecordsetPtr rs = OpenRecordset(sql, {key});
        if (!rs->eof() && !rs->value(0).isNull())
            result = Currency::fromVariant(rs->value(0));
    });
    return result;
}

} // namespace

QList<qint32> contactdb::concessionRows(const ctl::ListView& list)
{
    // A repeated key keeps its first place: 5, 7, 5 becomes 5, 7. replaceConcessions inserts
    // without looking for an existing row, so it depends on this.
    QList<qint32> keys;
    for (qint32 key : itemKeys(list)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Swaps the contact's whole set for the given one, and an empty list leaves the contact with none.
// It must run in a transaction of the caller's, because between the delete and the last insert the
// set is incomplete.
void contactdb::replaceConcessions(qint32 contactRef, const QList<qint32>& concessionRefs)
{
    // The contact and the concessions are held before the first write, so that none of them can be
    // deleted while rows that refer to them are being stored.
    HoldRecord(records::Contact, contactRef);
    HoldRecords(records::Characteristic, concessionRefs);
    DBConnection().execute(QStringLiteral("DELETE FROM ContactConcession WHERE ContactRef = ?"), {contactRef});
    for (qint32 concessionRef : concessionRefs)
        DBConnection().execute(
            QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
            {contactRef, concessionRef});
}

qint32 ADO_Contact_AddConcession(const QString& name, Currency percentage, Currency discount, const QString& reference)
{
    // Both value lists are bound by position: the duplicate test takes the name first, the insert
    // takes the reference first.
    return AddUnlessDuplicate(QStringLiteral("ADO_Contact_AddConcession"), kDuplicateConcession, {name, reference},
                              QStringLiteral("INSERT INTO Concessions (ReferenceID, Name, Percentage, HardDiscount) "
                                             "VALUES (?, ?, ?, ?) RETURNING ConcessionRef"),
                              {reference, name, percentage.toVariant(), discount.toVariant()});
}

qint32 ADO_Contact_UpdateConcession(qint32 key, const ConcessionRecord& record, const ConcessionRecord& shown)
{
    // Each entry names a column, the value the user was shown and the value to save. If the
    // percentage was shown as 10 and is now 15 with the rest alike, Percentage alone is written,
    // and a name changed elsewhere in the meantime survives.
    const ChangedUpdate update = ChangedColumnsUpdate(
        records::Characteristic, key,
        {{"Name", shown.name, record.name},
         {"Percentage", shown.percentage.toVariant(), record.percentage.toVariant()},
         {"HardDiscount", shown.discount.toVariant(), record.discount.toVariant()},
         {"ReferenceID", shown.reference, record.reference}});
    // The key fills the added condition and takes the record's own row out of the test. Without
    // it, a save that keeps the name and reference would find itself as the duplicate.
    return UpdateUnlessDuplicate(QStringLiteral("ADO_Contact_UpdateConcession"),
                                 kDuplicateConcession + QStringLiteral(" AND ConcessionRef <> ?"),
                                 {record.name, record.reference, key}, update.sql, update.values, key);
}

Currency ADO_Contact_GetConcessionPercent(qint32 concessionRef)
{
    return readAmount(QStringLiteral("ADO_Contact_GetConcessionPercent"),
                      QStringLiteral("SELECT Percentage FROM Concessions WHERE ConcessionRef = ?"), concessionRef);
}

Currency ADO_Contact_GetConcesionDiscount(qint32 concessionRef)
{
    return readAmount(QStringLiteral("ADO_Contact_GetConcesionDiscount"),
                      QStringLiteral("SELECT HardDiscount FROM Concessions WHERE ConcessionRef = ?"), concessionRef);
}

void ADO_Contact_ConcessionWipe(qint32 contactRef)
{
    RunInTransaction(QStringLiteral("ADO_Contact_ConcessionWipe"), [&] {
        DBConnection().execute(QStringLiteral("DELETE FROM ContactConcession WHERE ContactRef = ?"), {contactRef});
    });
}

void ADO_Contact_AddContactConcession(qint32 contactRef, qint32 concessionRef)
{
    RunInTransaction(QStringLiteral("ADO_Contact_AddContactConcession"), [&] {
        HoldRecord(records::Contact, contactRef);
        HoldRecord(records::Characteristic, concessionRef);
        addConcessionHolder(contactRef, concessionRef);
    });
}

bool ADO_Contact_SaveConcessions(qint32 contactRef, const ctl::ListView& list)
{
    // Read before the transaction starts, so the work inside it uses a fixed set of keys and
    // doesn't touch the control.
    const QList<qint32> concessions = concessionRows(list);
    return RunInTransaction(QStringLiteral("ADO_Contact_SaveConcessions"),
                            [&] { replaceConcessions(contactRef, concessions); });
}

namespace {

void addConcessionToContacts(qint32 concessionRef, const QList<qint32>& contacts)
{
    const QString proc = QStringLiteral("ADO_Contact_AddConcessionList");
    bool held = false;
    if (!RunWithRetry(proc, [&] {
            held = !OpenRecordset(QStringLiteral("SELECT ContactRef FROM ContactConcession WHERE ConcessionRef = ?"),
                                  {concessionRef})
                        ->eof();
        }))
        return;
    // Asked between the read and the transaction, so no rows stay held while the user decides. The
    // box appears when some contact already has the concession. No is the default button and adds
    // the new contacts to the present ones.
    const bool replace = held
                         && dlg::messageBox(QStringLiteral("Remove all previous contacts added to this type?"),
                                            dlg::YesNo | dlg::Question | dlg::DefaultButton2,
                                            QStringLiteral("Contact Update"))
                                == dlg::Yes;
    if (!RunInTransaction(proc, [&] { addConcessionHolders(concessionRef, contacts, replace); }))
        ReportRecordMissing(QStringLiteral("Contact Update"));
}

} // namespace

void ADO_Contact_AddConcessionList(qint32 concessionRef, const ctl::ListView& list)
{
    addConcessionToContacts(concessionRef, itemKeys(list));
}

void ADO_Contact_AddConcessionList(qint32 concessionRef, const ctl::FastListModel& list)
{
    addConcessionToContacts(concessionRef, list.keys());
}

void ADO_Contact_Fill_Concession(qint32 concessionRef, ctl::ListView& list)
{
    RunWithRetry(QStringLiteral("ADO_Contact_Fill_Concession"), [&] {
        // Cleared inside the retried body, so that another run after a failure part way starts
        // from an empty list.
        list.clearItems();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral(
                "SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                "Contacts.ReferenceID FROM ContactConcession INNER JOIN Contacts ON "
                "ContactConcession.ContactRef = Contacts.ContactRef WHERE ContactConcession.ConcessionRef = ? "
                "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef"),
            {concessionRef});
        for (; !rs->eof(); rs->moveNext()) {
            const QString key = keyText(rs->number(QStringLiteral("ContactRef")));
            // Two link rows for the same contact would give the same item key; the first one is
            // kept.
            if (!list.findItem(key))
                list.addItem(key, contactDisplay(*rs));
        }
    });
}

void ADO_Contact_ShowChar(ctl::TreeView& tree)
{
    RunWithRetry(QStringLiteral("ADO_Contact_ShowChar"), [&] {
        tree.clearNodes();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ConcessionRef, Name FROM Concessions ORDER BY Name ASC, ConcessionRef"));
        for (; !rs->eof(); rs->moveNext())
            tree.addNode(QString(), QLatin1Char('!') + QString::number(rs->number(QStringLiteral("ConcessionRef"))),
                         rs->text(QStringLiteral("Name")), 6);
    });
    ExpandAllNodes(&tree);
}

void contactdb::addConcessionHolders(qint32 concessionRef, const QList<qint32>& contactRefs, bool replace)
{
    HoldRecord(records::Characteristic, concessionRef);
    HoldRecords(records::Contact, contactRefs);
    // This has to come before the loop, or it would delete the rows just added. With replace false
    // the present holders stay.
    if (replace)
        DBConnection().execute(QStringLiteral("DELETE FROM ContactConcession WHERE ConcessionRef = ?"),
                               {concessionRef});
    for (qint32 contactRef : contactRefs)
        addConcessionHolder(contactRef, concessionRef);
}

void contactdb::deleteConcessionRows(qint32 concessionRef)
{
    // Opens no transaction itself; ADO_Contact_DeleteConcession wraps it in one.
    DeleteRecordRows(records::Characteristic, concessionRef);
}

bool ADO_Contact_DeleteConcession(qint32 concessionRef)
{
    return RunInTransaction(QStringLiteral("ADO_Contact_DeleteConcession"),
                            [&] { deleteConcessionRows(concessionRef); });
}
