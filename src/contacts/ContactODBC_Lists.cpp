// Reference lists by kind: fills, add, rename, and the lookup deletes.
#include "contacts/ContactODBC.h"

#include "contacts/ContactODBC_p.h"
#include "core/DbRetry.h"
#include "core/DeleteOrders.h"
#include "core/RefLists.h"

using namespace contactdb;

namespace {

// Serves both contact fills below. Rows are handed whole to contactDisplay, so a column dropped
// here could break the text it builds. ContactRef at the end of the order keeps people of the same
// name in a steady sequence.
const QString kContactsQuery = QStringLiteral(
    "SELECT ContactRef, Cust_Surname, Cust_Forename, ReferenceID FROM Contacts "
    "ORDER BY Cust_Surname, Cust_Forename, ContactRef");

// Points the references back to the placeholder, then deletes the row, all or nothing.
// The placeholder itself is never deleted.
bool deleteLookup(const QString& procName, const RecordTable& list, qint32 key)
{
    // Refused before any transaction starts. The caller gets false, the same answer as for a
    // delete that failed.
    if (key == PlaceholderKey(list))
        return false;
    return DeleteRecordInTransaction(procName, list, key);
}

} // namespace

qint32 ADO_Contact_AddItem(const QString& name, const ContactListKind& kind, const QString& reference)
{
    return AddRefItem(QStringLiteral("ADO_Contact_AddItem"), kind, name, reference);
}

qint32 ADO_Contact_UpdateItem(qint32 key, const QString& name, const ContactListKind& kind, const QString& reference)
{
    return UpdateRefItem(QStringLiteral("ADO_Contact_UpdateItem"), kind, key, name, reference);
}

void ADO_Contact_FillList(ctl::ComboBox& combo, const ContactListKind& kind, bool prompt)
{
    FillRefCombo(QStringLiteral("ADO_Contact_FillList"), combo, kind, prompt);
}

void ADO_Contact_FillListC(ctl::ComboBox& combo, bool prompt)
{
    RunWithRetry(QStringLiteral("ADO_Contact_FillListC"), [&] {
        combo.clear();
        RecordsetPtr rs = OpenRecordset(kContactsQuery);
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 key = rs->integer(QStringLiteral("ContactRef"));
            const QString surname = rs->text(QStringLiteral("Cust_Surname"));
            // Contact 1 without a surname stands for the prompt: it appears under the prompt label
            // when that is asked for and is left out otherwise. With a surname it is listed like
            // other contacts.
            if (key == 1 && surname.isEmpty()) {
                if (prompt)
                    combo.addEntry(SelectOrTypeNewLabel(), 1);
            } else if (key > 1 && surname.isEmpty() && rs->text(QStringLiteral("Cust_Forename")).isEmpty()) {
                // Leaves out a contact that has neither name. One name is enough: contact 12 with
                // just the forename Anna goes on to the branch below.
                continue;
            } else {
                combo.addEntry(contactDisplay(*rs), key);
            }
        }
    });
    // An empty combo has no entry 0 to select.
    if (combo.count() > 0)
        combo.setListIndex(0);
}

void ADO_Contact_FillList2(ctl::ListView& list, const ContactListKind& kind)
{
    FillRefListView(QStringLiteral("ADO_Contact_FillList2"), list, kind, QLatin1Char('?'));
}

void ADO_Contact_Fill(ctl::ListView& list)
{
    RunWithRetry(QStringLiteral("ADO_Contact_Fill"), [&] {
        list.clearItems();
        RecordsetPtr rs = OpenRecordset(kContactsQuery);
        for (; !rs->eof(); rs->moveNext()) {
            // Stricter than ADO_Contact_FillListC: a contact lacking either name is left out, so
            // the two can show different numbers of contacts. Contact 1 without a surname drops
            // out by the same test.
            if (!rs->text(QStringLiteral("Cust_Surname")).isEmpty()
                && !rs->text(QStringLiteral("Cust_Forename")).isEmpty())
                list.addItem(keyText(rs->number(QStringLiteral("ContactRef"))), contactDisplay(*rs));
        }
    });
}

// This delete and the four after it differ in the table and procedure name they pass to
// deleteLookup, so its guard for the placeholder covers all five.
bool ADO_Contact_DeleteDesignation(qint32 key)
{
    return deleteLookup(QStringLiteral("ADO_Contact_DeleteDesignation"), records::Title, key);
}

bool ADO_Contact_DeleteCity(qint32 key)
{
    return deleteLookup(QStringLiteral("ADO_Contact_DeleteCity"), records::Town, key);
}

bool ADO_Contact_DeleteCounty(qint32 key)
{
    return deleteLookup(QStringLiteral("ADO_Contact_DeleteCounty"), records::County, key);
}

bool ADO_Contact_DeleteCountry(qint32 key)
{
    return deleteLookup(QStringLiteral("ADO_Contact_DeleteCountry"), records::Country, key);
}

bool ADO_Contact_DeleteEthnic(qint32 key)
{
    return deleteLookup(QStringLiteral("ADO_Contact_DeleteEthnic"), records::EthnicGroup, key);
}

void ADO_Contact_UpdateJobTitle(qint32 contactRef, const QString& jobTitle)
{
    RunInTransaction(QStringLiteral("ADO_Contact_UpdateJobTitle"), [&] {
        // An unknown contactRef matches no row, so nothing changes.
        DBConnection().execute(QStringLiteral("UPDATE Contacts SET JobTitle = ? WHERE ContactRef = ?"),
                               {jobTitle, contactRef});
    });
}
