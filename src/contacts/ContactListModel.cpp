// The available list's model and view, and the chosen list beside it; their data access is in
// ContactODBC_Available.cpp.
#include "contacts/ContactListModel.h"

#include "core/GlobalCode.h"
#include "contacts/ContactModule.h"
#include "platform/controls/Controls.h"

#include <QSet>

// ---------------------------------------------------------------- model and view

ContactListModel::ContactListModel(QObject* parent) : ctl::FastListModel(QStringLiteral("Available Contacts"), parent)
{
}

void ContactListModel::appendContact(qint32 key, QAnyStringView surname, QAnyStringView forename,
                                     QAnyStringView reference)
{
    if (ShowIDs == 1 && !reference.isEmpty())
        appendDecoded(key, {u"[", reference, u"] ", surname, u", ", forename});
    else
        appendDecoded(key, {surname, u", ", forename});
}

ContactListView::ContactListView(QWidget* parent)
    : ctl::FastListView(new ContactListModel, parent), m_model(static_cast<ContactListModel*>(&rows()))
{
}

void ContactListView::findTyped(const QString& text)
{
    if (m_model->count() == 0)
        return;
    int start = 0;
    if (text.size() >= 2)
        start = qMax(0, currentRow());
    const int found = text.isEmpty() ? start : m_model->findPrefix(text, start);
    deselectRange(start, m_model->count() - 1);
    if (found >= 0)
        setCurrentRowSelected(found);
}

void FillListViewByKind(qint32 listKind, ContactListModel& list)
{
    if (listKind == 0)
        ADO_Contact_Fill(list);
}

void Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list)
{
    ADO_Contact_Fill_Concession(concessionRef, list);
}

void FillAvailableContacts(qint32 concessionRef, ContactListModel& list)
{
    if (concessionRef == 0)
        FillListViewByKind(0, list);
    else
        Contact_Fill_Concession(concessionRef, list);
}

// ---------------------------------------------------------------- the chosen list

namespace {

// Takes out of the available list the first row of each contact of contactRefs that is not
// among existing, found in one pass however long the list.
void removeFirstRowsOf(ContactListModel& contacts, const QList<qint32>& contactRefs, const QSet<qint32>& existing)
{
    QSet<qint32> gone;
    for (qint32 contactRef : contactRefs) {
        if (!existing.contains(contactRef))
            gone.insert(contactRef);
    }
    if (gone.isEmpty())
        return;
    QList<int> rows;
    for (int r = 0, n = contacts.count(); r < n && !gone.isEmpty(); ++r) {
        if (gone.remove(contacts.keyAt(r)))
            rows.append(r);
    }
    contacts.removeRowsAt(rows);
}

// Takes the rows of these contacts out of chosen.
void takeOutContacts(ctl::FastListModel& chosen, const QSet<qint32>& gone)
{
    QList<int> rows;
    for (int r = 0, n = chosen.count(); r < n; ++r) {
        if (gone.contains(chosen.keyAt(r)))
            rows.append(r);
    }
    chosen.removeRowsAt(rows);
}

} // namespace

bool AddSelectedContacts(ContactListView& available, ctl::FastListView& chosen)
{
    ContactListModel& contacts = available.contacts();
    const QList<int> selected = available.selectedRowNumbers();
    QList<qint32> keys;
    keys.reserve(selected.size());
    for (int row : selected)
        keys.append(contacts.keyAt(row));
    QSet<qint32> existing;
    if (!Contact_FillContactInfoList(keys, chosen.rows(), existing))
        return false;
    available.deselectAll();
    QSet<qint32> gone;
    QList<int> goneRows;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        if (existing.contains(keys[i]))
            continue;
        gone.insert(keys[i]);
        goneRows.append(selected[i]);
    }
    if (!gone.isEmpty()) {
        takeOutContacts(chosen.rows(), gone);
        contacts.removeRowsAt(goneRows);
    }
    return true;
}

void RemoveSelectedContacts(ctl::FastListView& chosen, ContactListView& available)
{
    if (chosen.count() == 0)
        return;
    const QList<int> rows = chosen.selectedRowNumbers();
    QList<qint32> contactRefs;
    contactRefs.reserve(rows.size());
    for (int r : rows)
        contactRefs.append(chosen.rows().keyAt(r));
    chosen.deselectAll();
    chosen.rows().removeRowsAt(rows);
    // One check for them all; a check that fails (reported already) counts them as existing,
    // as the check of one contact does.
    QSet<qint32> existing;
    if (Contact_CheckContacts(contactRefs, existing))
        removeFirstRowsOf(available.contacts(), contactRefs, existing);
    chosen.setCurrentRowSelected(0);
}

void RereadChosenContacts(ctl::FastListView& chosen)
{
    ctl::FastListModel& rows = chosen.rows();
    const QList<qint32> contacts = rows.keys();
    // Read into a list of its own first: a read that fails leaves the rows shown.
    ctl::FastListModel fresh(rows.headers());
    QSet<qint32> existing;
    if (Contact_FillContactInfoList(contacts, fresh, existing)) {
        rows.takeRows(fresh);
        fresh.clear();
    }
}
