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

void ContactListModel::appendContact(qint32 key, QStringView surname, QStringView forename, QStringView reference)
{
    if (ShowIDs == 1 && !reference.isEmpty())
        appendRow(key, {u"[", reference, u"] ", surname, u", ", forename});
    else
        appendRow(key, {surname, u", ", forename});
}

ContactListView::ContactListView(QWidget* parent) : ctl::FastListView(parent)
{
    setRows(&m_model);
}

void ContactListView::findTyped(const QString& text)
{
    if (m_model.count() == 0)
        return;
    int start = 0;
    if (text.size() >= 2)
        start = qMax(0, currentRow());
    const int found = text.isEmpty() ? start : m_model.findPrefix(text, start);
    deselectRange(start, m_model.count() - 1);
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

QString chosenKey(qint32 contactRef)
{
    return QLatin1Char('?') + QString::number(contactRef);
}

// Takes these rows out of the list and frees them. A row deleted alone is looked for from
// the list's start, so many are taken out together and the others put back in their order;
// a few go one by one, sparing a long list the putting back.
void takeOut(ctl::ListView& list, const QList<ctl::ListItem*>& rows)
{
    constexpr qsizetype kOneByOne = 64;
    if (rows.size() <= kOneByOne) {
        qDeleteAll(rows);
        return;
    }
    const QSet<QTreeWidgetItem*> gone(rows.cbegin(), rows.cend());
    const QList<QTreeWidgetItem*> all = list.invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> kept;
    kept.reserve(all.size() - gone.size());
    for (QTreeWidgetItem* row : all) {
        if (!gone.contains(row))
            kept.append(row);
    }
    list.addTopLevelItems(kept);
    qDeleteAll(gone);
}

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

// What the add and remove below need of a chosen list, for each kind of list.
qint32 chosenContact(const ctl::ListItem* item)
{
    return LeadingNumber(item->key().mid(1));
}

void takeOutContacts(ctl::ListView& chosen, const QSet<qint32>& gone)
{
    QList<ctl::ListItem*> rows;
    for (qint32 contactRef : gone) {
        if (ctl::ListItem* item = chosen.findItem(chosenKey(contactRef)))
            rows.append(item);
    }
    takeOut(chosen, rows);
}

void takeOutContacts(ctl::FastListView& chosen, const QSet<qint32>& gone)
{
    QList<int> rows;
    for (int r = 0, n = chosen.count(); r < n; ++r) {
        if (gone.contains(chosen.rows().keyAt(r)))
            rows.append(r);
    }
    chosen.rows().removeRowsAt(rows);
}

bool fillChosen(const QList<qint32>& keys, ctl::ListView& chosen, QSet<qint32>& existing)
{
    return Contact_FillContactInfoList(keys, chosen, existing);
}

bool fillChosen(const QList<qint32>& keys, ctl::FastListView& chosen, QSet<qint32>& existing)
{
    return Contact_FillContactInfoList(keys, chosen.rows(), existing);
}

// Takes the selected rows out of chosen; their contacts, in list order.
QList<qint32> takeOutSelected(ctl::ListView& chosen)
{
    QList<ctl::ListItem*> removed;
    QList<qint32> contactRefs;
    for (ctl::ListItem* item : chosen.items()) {
        if (!item->isSelected())
            continue;
        removed.append(item);
        contactRefs.append(chosenContact(item));
    }
    takeOut(chosen, removed);
    return contactRefs;
}

QList<qint32> takeOutSelected(ctl::FastListView& chosen)
{
    const QList<int> rows = chosen.selectedRowNumbers();
    QList<qint32> contactRefs;
    contactRefs.reserve(rows.size());
    for (int r : rows)
        contactRefs.append(chosen.rows().keyAt(r));
    chosen.deselectAll();
    chosen.rows().removeRowsAt(rows);
    return contactRefs;
}

void selectFirstChosen(ctl::ListView& chosen)
{
    if (chosen.count() > 0)
        chosen.setSelectedItem(chosen.itemAt(1));
}

void selectFirstChosen(ctl::FastListView& chosen)
{
    if (chosen.count() > 0)
        chosen.setCurrentRowSelected(0);
}

template <class Chosen>
bool addSelected(ContactListView& available, Chosen& chosen)
{
    ContactListModel& contacts = available.contacts();
    const QList<int> selected = available.selectedRowNumbers();
    QList<qint32> keys;
    keys.reserve(selected.size());
    for (int row : selected)
        keys.append(contacts.keyAt(row));
    QSet<qint32> existing;
    if (!fillChosen(keys, chosen, existing))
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
        takeOutContacts(chosen, gone);
        contacts.removeRowsAt(goneRows);
    }
    return true;
}

template <class Chosen>
void removeSelected(Chosen& chosen, ContactListView& available)
{
    if (chosen.count() == 0)
        return;
    // One check for them all; a check that fails (reported already) counts them as existing,
    // as the check of one contact does.
    const QList<qint32> contactRefs = takeOutSelected(chosen);
    QSet<qint32> existing;
    if (Contact_CheckContacts(contactRefs, existing))
        removeFirstRowsOf(available.contacts(), contactRefs, existing);
    selectFirstChosen(chosen);
}

} // namespace

bool AddSelectedContacts(ContactListView& available, ctl::ListView& chosen)
{
    return addSelected(available, chosen);
}

bool AddSelectedContacts(ContactListView& available, ctl::FastListView& chosen)
{
    return addSelected(available, chosen);
}

void RemoveSelectedContacts(ctl::ListView& chosen, ContactListView& available)
{
    removeSelected(chosen, available);
}

void RemoveSelectedContacts(ctl::FastListView& chosen, ContactListView& available)
{
    removeSelected(chosen, available);
}

void RereadChosenContacts(ctl::ListView& chosen)
{
    QList<qint32> contacts;
    for (ctl::ListItem* item : chosen.items())
        contacts.append(LeadingNumber(item->key().mid(1)));
    // Read whole, a few hundred a statement, before a row changes: a read that fails leaves
    // the rows shown. A contact deleted meanwhile leaves the list.
    ctl::FastListModel fresh(QStringList(4, QString()));
    QSet<qint32> existing;
    if (!Contact_FillContactInfoList(contacts, fresh, existing))
        return;
    QList<ctl::ListItem*> rows;
    rows.reserve(fresh.count());
    for (int r = 0; r < fresh.count(); ++r) {
        ctl::ListItem* row = chosen.makeItem(chosenKey(fresh.keyAt(r)), fresh.textAt(r));
        for (int c = 1; c < fresh.columns(); ++c)
            row->setSubItem(c, fresh.textAt(r, c));
        rows << row;
    }
    chosen.clearItems();
    chosen.addItems(rows);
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
