// Data access of the available list of the contact manager and the contact picker.
#include "contacts/ContactListModel.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"

#include <QSet>

#include <limits>

QString ContactListQuery()
{
    return QStringLiteral(
        "SELECT ContactRef, Cust_Surname, Cust_Forename, ReferenceID FROM Contacts "
        "WHERE Cust_Surname <> '' AND Cust_Forename <> '' ORDER BY Cust_Surname, Cust_Forename, ContactRef");
}

QString ContactHoldersQuery()
{
    return QStringLiteral(
        "SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ReferenceID "
        "FROM ContactConcession INNER JOIN Contacts ON ContactConcession.ContactRef = Contacts.ContactRef "
        "WHERE ContactConcession.ConcessionRef = ? "
        "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
}

QString ContactHolderKeysQuery()
{
    return QStringLiteral("SELECT ContactRef FROM ContactConcession WHERE ConcessionRef = ?");
}

// The condition is the index's own: it keeps the manager's list, which must not read
// unnamed contacts, on the index made for it.
QString ContactsInOrderQuery()
{
    return QStringLiteral("SELECT ContactRef, Cust_Surname, Cust_Forename, ReferenceID FROM Contacts "
                          "WHERE ContactRef > 0 ORDER BY Cust_Surname, Cust_Forename, ContactRef");
}

namespace {

// Columns: key, surname, forename, reference. Rows are read as the engine hands them over
// and nothing of the query is kept, so a long list costs its keys and text alone. A pair
// listed twice (the holders' table has no constraint) shows once; such rows arrive
// together, as the order ends on the key. With `only` given, rows of other keys are passed
// over. Read into a list of its own first: a fill that fails or is cancelled leaves the list
// as it was.
void fillAvailable(ContactListModel& list, const QString& procName, const QString& sql, const QVariantList& params,
                   const QSet<qint32>* only = nullptr)
{
    ContactListModel fresh;
    const bool ok = RunWithRetry(procName, [&] {
        fresh.beginFill();
        try {
            // The engine's own UTF-8 where it hands text over, written straight into the list.
            QString s1, s2, s3;
            qint32 previous = 0;
            bool first = true;
            DBConnection().readColumns(sql, params, [&](const ado::RowView& row) {
                const auto key = qint32(row.integer(0));
                if ((!first && key == previous) || (only && !only->contains(key)))
                    return;
                first = false;
                previous = key;
                fresh.appendContact(key, row.heldText(1, s1), row.heldText(2, s2), row.heldText(3, s3));
            });
        } catch (...) {
            fresh.endFill();
            throw;
        }
        fresh.endFill();
    });
    if (ok)
        list.takeRows(fresh);
}

} // namespace

void ADO_Contact_Fill(ContactListModel& list)
{
    fillAvailable(list, QStringLiteral("ADO_Contact_Fill"), ContactListQuery(), {});
}

void ADO_Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list, int sortedUpTo)
{
    // PostgreSQL sorts names without regard to case slowly, row against row, and can keep a
    // long list of holders in its order only by reading every contact from the index: so a
    // few holders are sorted there, and many are picked out of every contact read in order.
    const QString procName = QStringLiteral("ADO_Contact_Fill_Concession");
    if (sortedUpTo < 0)
        sortedUpTo = ado::caseBlindSortRowsUpTo(DBConnection());
    if (sortedUpTo == std::numeric_limits<int>::max()) {
        fillAvailable(list, procName, ContactHoldersQuery(), {concessionRef});
        return;
    }
    QSet<qint32> holders;
    const bool ok = RunWithRetry(procName, [&] {
        holders.clear();
        DBConnection().readColumns(ContactHolderKeysQuery(), {concessionRef},
                                   [&](const ado::RowView& row) { holders.insert(qint32(row.integer(0))); });
    });
    if (!ok)
        return;
    if (holders.size() <= sortedUpTo)
        fillAvailable(list, procName, ContactHoldersQuery(), {concessionRef});
    else
        fillAvailable(list, procName, ContactsInOrderQuery(), {}, &holders);
}

qint32 ADO_Contact_FindConcession(const QString& name, const QString& reference)
{
    qint32 key = 0;
    RunWithRetry(QStringLiteral("ADO_Contact_FindConcession"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ConcessionRef FROM Concessions WHERE Name = ? AND "
                                                       "ReferenceID = ? ORDER BY ConcessionRef"),
                                        {name, reference});
        key = rs->eof() ? 0 : rs->integer(QStringLiteral("ConcessionRef"));
    });
    return key;
}
