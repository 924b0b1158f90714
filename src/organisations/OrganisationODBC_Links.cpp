// What hangs on an organisation: its characteristics, contacts, facilities and venues.
#include "organisations/OrganisationODBC.h"

#include "core/DbRetry.h"
#include "organisations/OrganisationODBC_p.h"

#include <QSet>

using namespace orgdb;

namespace {

// Runs one statement in a transaction of its own. The outcome is dropped, so the void procedures
// built on it give their callers no sign of a failure beyond the report.
void runStatement(const QString& procName, const QString& sql, const QVariantList& params)
{
    RunInTransaction(procName, [&] { DBConnection().execute(sql, params); });
}

// The name of the organisation other than row 1 that the query finds, else "".
QString ownerName(const QString& procName, const QString& sql, qint32 key, qint32 exceptOrganRef)
{
    // The query passed in has to end in a WHERE clause whose single placeholder is the key: the
    // exception is appended as one more AND, and the values are bound in that order. With
    // exceptOrganRef 0 the added condition excludes no organisation keyed 1 or above.
    QString result;
    RunWithRetry(procName, [&] {
        RecordsetPtr rs = OpenRecordset(sql + QStringLiteral(" AND Organisations.OrganRef <> ?"),
                                        {key, exceptOrganRef});
        // After a failure result is still the null string it started as; isEmpty() is true for
        // that as well as for "", so callers test with isEmpty().
        result = rs->eof() ? QStringLiteral("") : rs->text(QStringLiteral("OrganName"));
    });
    return result;
}

QString contactText(const ado::Recordset& rs)
{
    return rs.text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ") + rs.text(QStringLiteral("Cust_Forename"));
}

// Moves the items keyed "!" + each key of the query's first column from all to used, in
// the query's order; a key missing from all is passed over. A retry finds the moved ones gone.
void moveOwnedItems(ctl::ListView& all, ctl::ListView& used, const QString& sql, qint32 organRef)
{
    for (RecordsetPtr rs = OpenRecordset(sql, {organRef}); !rs->eof(); rs->moveNext()) {
        // The key is read by position, so each query passed in must select it first. A key of 7
        // looks for the item "!7".
        const QString key = itemKey(u'!', rs->value(0).toLongLong());
        if (ctl::ListItem* found = all.findItem(key)) {
            // The text comes from the entry in the full list, as the query reads keys only; that
            // is why the removal comes after the copy.
            if (!used.findItem(key))
                used.addItem(key, found->text());
            all.removeItem(key);
        }
    }
}

void showOwned(const QString& procName, ctl::ListView& all, ctl::ListView& used, const QString& sql, qint32 organRef)
{
    // Emptied before the retried block, not inside it: items a broken first run has moved are no
    // longer in the full list, so clearing again on the retry would lose them from both.
    used.clearItems();
    if (RunWithRetry(procName, [&] { moveOwnedItems(all, used, sql, organRef); })) {
        selectFirst(all);
        selectFirst(used);
    }
}

// Files a contact, facility or venue under the organisation, held first: under one gone
// nothing is written.
void runOwning(const QString& procName, const QString& sql, qint32 organRef, qint32 key)
{
    // Holding the organisation and the update share one transaction, so the organisation cannot be
    // let go between the two. The statement must take the organisation first and the record's key
    // second, as they are bound in that order.
    RunInTransaction(procName, [&] {
        HoldReferences(records::Organisation, {organRef});
        DBConnection().execute(sql, {organRef, key});
    });
}

} // namespace

// ---------------------------------------------------------------- characteristics

void ADO_Organisation_ConcessionWipe(qint32 organRef)
{
    // Removes only the organisation's own links. Contacts that were given these characteristics
    // keep them, because theirs are rows of ContactConcession.
    runStatement(QStringLiteral("ADO_Organisation_ConcessionWipe"),
                 QStringLiteral("DELETE FROM OrganChars WHERE OrganRef = ?"), {organRef});
}

// Adds the pair unless it is there already, in which case nothing is written. It opens no
// transaction itself: the lock, the two holds, the test and the insert only belong together inside
// the caller's.
void orgdb::addConcession(qint32 organRef, qint32 concessionRef)
{
    // The unique pair backs this test against another copy of the program adding it at once.
    LockTableForDuplicateCheck(QStringLiteral("OrganChars"));
    HoldRecord(records::Organisation, organRef);
    HoldRecord(records::Characteristic, concessionRef);
    if (OpenRecordset(QStringLiteral("SELECT OrganRef FROM OrganChars WHERE ConcessionRef = ? AND OrganRef = ?"),
                      {concessionRef, organRef})
            ->eof())
        DBConnection().execute(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (?, ?)"),
                               {organRef, concessionRef});
}

// Copies the organisation's stored characteristics to the contact within the caller's transaction.
// A contact with 3 and 9 under an organisation with 3 and 5 ends up with 3, 5 and 9: the 3 is
// written anew, the 5 is added and the 9 is never touched, since each delete names both keys.
void orgdb::giveCharacteristics(qint32 organRef, qint32 contactRef)
{
    HoldRecord(records::Contact, contactRef);
    QList<qint32> chars;
    // The keys are gathered into a list first because HeldRecords takes them all at once, and what
    // it gives back is what the loop below writes.
    for (RecordsetPtr rs = OpenRecordset(
             QStringLiteral("SELECT ConcessionRef FROM OrganChars WHERE OrganRef = ? ORDER BY ConcessionRef"),
             {organRef});
         !rs->eof(); rs->moveNext())
        chars << rs->integer(QStringLiteral("ConcessionRef"));
    // Deleting first leaves exactly one row per characteristic, however many there were; a
    // characteristic deleted meanwhile by another user is not given.
    for (qint32 concessionRef : HeldRecords(records::Characteristic, chars)) {
        DBConnection().execute(
            QStringLiteral("DELETE FROM ContactConcession WHERE ContactRef = ? AND ConcessionRef = ?"),
            {contactRef, concessionRef});
        DBConnection().execute(
            QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
            {contactRef, concessionRef});
    }
}

// Makes keys the complete set the organisation owns. If it owns 4 and 7 and keys holds 7 and 9,
// the first update sends 4 and 7 to row 1, and the loop then files 7 and 9, so only 4 is let go.
// An empty list leaves it owning nothing. Table and column names cannot be bound as values and are
// put into the text, so they must be constants of the program.
void orgdb::setOwned(const char* table, const char* keyColumn, qint32 organRef, const QList<qint32>& keys)
{
    DBConnection().execute(QStringLiteral("UPDATE %1 SET OrganRef = 1 WHERE OrganRef = ?").arg(QLatin1String(table)),
                           {organRef});
    const QString add
        = QStringLiteral("UPDATE %1 SET OrganRef = ? WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(keyColumn));
    // A record filed under another organisation is taken over without a question; whoever builds
    // the list has to have asked before.
    for (qint32 key : keys)
        DBConnection().execute(add, {organRef, key});
}

void ADO_Organisation_AddConcession(qint32 organRef, qint32 concessionRef)
{
    RunInTransaction(QStringLiteral("ADO_Organisation_AddConcession"), [&] { addConcession(organRef, concessionRef); });
}

void ADO_Organisation_AddSingleContactConcession(qint32 organRef, qint32 contactRef)
{
    RunInTransaction(QStringLiteral("ADO_Organisation_AddSingleContactConcession"),
                     [&] { giveCharacteristics(organRef, contactRef); });
}

// Compares with a list handed over rather than with OrganChars, so it also works for
// characteristics chosen on screen and not stored yet. A contact holding 2 and 5, asked about 5
// and 8, lacks the 8 and gives true; an empty list gives false.
bool ADO_Organisation_LacksCharacteristic(qint32 contactRef, const QList<qint32>& concessionRefs)
{
    QSet<qint32> held;
    RunWithRetry(QStringLiteral("ADO_Organisation_LacksCharacteristic"), [&] {
        // Emptied for each run, so keys read before a retry do not linger in the set.
        held.clear();
        for (RecordsetPtr rs = OpenRecordset(
                 QStringLiteral("SELECT ConcessionRef FROM ContactConcession WHERE ContactRef = ?"), {contactRef});
             !rs->eof(); rs->moveNext())
            held.insert(rs->integer(QStringLiteral("ConcessionRef")));
    });
    for (qint32 c : concessionRefs) {
        if (!held.contains(c))
            return true;
    }
    return false;
}

// Unlike ADO_Organisation_LacksCharacteristic, this compares with the characteristics stored for
// the organisation and lets the database do it. One missing row settles the answer, hence LIMIT 1;
// an organisation without characteristics gives false.
bool ADO_Organisation_CheckCharswithContact(qint32 organRef, qint32 contactRef)
{
    bool missing = false;
    const bool ok = RunWithRetry(QStringLiteral("ADO_Organisation_CheckCharswithContact"), [&] {
        missing = !OpenRecordset(QStringLiteral("SELECT OrganChars.ConcessionRef FROM OrganChars "
                                                "WHERE OrganChars.OrganRef = ? AND NOT EXISTS (SELECT 1 FROM "
                                                "ContactConcession WHERE ContactConcession.ContactRef = ? AND "
                                                "ContactConcession.ConcessionRef = OrganChars.ConcessionRef) "
                                                "LIMIT 1"),
                                 {organRef, contactRef})
                       ->eof();
    });
    return ok && missing;
}

// ---------------------------------------------------------------- contacts

void ADO_Organisation_ShowContacts(qint32 organRef, ctl::ListView& list)
{
    // The list is not cleared first, so contacts picked on screen but not saved yet stay in it.
    RunWithRetry(QStringLiteral("ADO_Organisation_ShowContacts"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRef, Cust_Surname, Cust_Forename, JobTitle FROM Contacts "
                           "WHERE OrganRef = ? ORDER BY Cust_Surname, Cust_Forename, ContactRef"),
            {organRef});
        for (; !rs->eof(); rs->moveNext()) {
            const QString key = itemKey(u'?', rs->number(QStringLiteral("ContactRef")));
            if (list.findItem(key))
                continue; // listed already
            ctl::ListItem* item = list.addItem(key, contactText(*rs));
            // Subitem 1 is the second column; the text of the item itself fills the first.
            item->setSubItem(1, rs->text(QStringLiteral("JobTitle")));
        }
    });
}

void ADO_Organisation_UpdateContact(qint32 contactRef, ctl::ListItem& item)
{
    RunWithRetry(QStringLiteral("ADO_Organisation_UpdateContact"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ContactRef, Cust_Surname, Cust_Forename, JobTitle "
                                                       "FROM Contacts WHERE ContactRef = ?"),
                                        {contactRef});
        // Leaves the lambda only. A contact that is gone keeps the text last shown for it.
        if (rs->eof())
            return;
        item.setText(contactText(*rs));
        item.setSubItem(1, rs->text(QStringLiteral("JobTitle")));
    });
}

void ADO_Organisation_WipeContacts(qint32 organRef)
{
    // Letting a contact go means pointing it at placeholder row 1, not clearing the column; the
    // ownership checks count only an OrganRef above 1.
    runStatement(QStringLiteral("ADO_Organisation_WipeContacts"),
                 QStringLiteral("UPDATE Contacts SET OrganRef = 1 WHERE OrganRef = ?"), {organRef});
}

QString ADO_Organisation_CheckContact(qint32 contactRef, qint32 exceptOrganRef)
{
    // The contact's placeholder stands last in the text because ownerName appends its own
    // condition behind it.
    return ownerName(QStringLiteral("ADO_Organisation_CheckContact"),
                     QStringLiteral("SELECT Organisations.OrganName FROM Contacts INNER JOIN Organisations ON "
                                    "Contacts.OrganRef = Organisations.OrganRef WHERE Contacts.OrganRef > 1 "
                                    "AND Contacts.ContactRef = ?"),
                     contactRef, exceptOrganRef);
}

void ADO_Organisation_AddContact(qint32 organRef, qint32 contactRef)
{
    // Moves the contact from whichever organisation has it. A caller that wants to ask first uses
    // ADO_Organisation_CheckContact.
    runOwning(QStringLiteral("ADO_Organisation_AddContact"),
              QStringLiteral("UPDATE Contacts SET OrganRef = ? WHERE ContactRef = ?"), organRef, contactRef);
}

// ---------------------------------------------------------------- facilities

void ADO_Organisation_WipeFacility(qint32 organRef)
{
    runStatement(QStringLiteral("ADO_Organisation_WipeFacility"),
                 QStringLiteral("UPDATE Facilities SET OrganRef = 1 WHERE OrganRef = ?"), {organRef});
}

QString ADO_Organisation_CheckFacility(qint32 facilityRef, qint32 exceptOrganRef)
{
    return ownerName(QStringLiteral("ADO_Organisation_CheckFacility"),
                     QStringLiteral("SELECT Organisations.OrganName FROM Facilities INNER JOIN Organisations ON "
                                    "Facilities.OrganRef = Organisations.OrganRef WHERE Facilities.OrganRef > 1 "
                                    "AND Facilities.FacilityRef = ?"),
                     facilityRef, exceptOrganRef);
}

void ADO_Organisation_AddFacility(qint32 organRef, qint32 facilityRef)
{
    runOwning(QStringLiteral("ADO_Organisation_AddFacility"),
              QStringLiteral("UPDATE Facilities SET OrganRef = ? WHERE FacilityRef = ?"), organRef, facilityRef);
}

void ADO_Organisation_ShowFacilities(ctl::ListView& all, ctl::ListView& used, qint32 organRef)
{
    // The full list must be filled before this call: a facility missing from it is passed over and
    // shows in neither list.
    showOwned(QStringLiteral("ADO_Organisation_ShowFacilities"), all, used,
              QStringLiteral("SELECT FacilityRef FROM Facilities WHERE OrganRef = ? ORDER BY FacilityRef"), organRef);
}

// ---------------------------------------------------------------- venues

void ADO_Organisation_WipeVenue(qint32 organRef)
{
    runStatement(QStringLiteral("ADO_Organisation_WipeVenue"),
                 QStringLiteral("UPDATE Venues SET OrganRef = 1 WHERE OrganRef = ?"), {organRef});
}

QString ADO_Organisation_CheckVenue(qint32 venueRef, qint32 exceptOrganRef)
{
    // For a venue filed under organisation 5, an exceptOrganRef of 5 gives "", while 0 or 8 gives
    // the name of organisation 5.
    return ownerName(QStringLiteral("ADO_Organisation_CheckVenue"),
                     QStringLiteral("SELECT Organisations.OrganName FROM Venues INNER JOIN Organisations ON "
                                    "Venues.OrganRef = Organisations.OrganRef WHERE Venues.OrganRef > 1 "
                                    "AND Venues.VenueRef = ?"),
                     venueRef, exceptOrganRef);
}

void ADO_Organisation_AddVenue(qint32 organRef, qint32 venueRef)
{
    runOwning(QStringLiteral("ADO_Organisation_AddVenue"),
              QStringLiteral("UPDATE Venues SET OrganRef = ? WHERE VenueRef = ?"), organRef, venueRef);
}

void ADO_Organisation_ShowVenues(ctl::ListView& all, ctl::ListView& used, qint32 organRef)
{
    // Takes the same path as the facilities, with the same need for a filled list; VenueRef gives
    // the order of the used list.
    showOwned(QStringLiteral("ADO_Organisation_ShowVenues"), all, used,
              QStringLiteral("SELECT VenueRef FROM Venues WHERE OrganRef = ? ORDER BY VenueRef"), organRef);
}
