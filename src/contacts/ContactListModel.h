#pragma once
// The contact manager's list of available contacts (every contact of a large organisation
// at once, on the shared fast list) and the data access that fills it.
#include "platform/controls/FastList.h"

#include <memory>

class ContactListModel : public ctl::FastListModel {
    Q_OBJECT
public:
    explicit ContactListModel(QObject* parent = nullptr);
    // The display text is the contact's reference in square brackets (when references are
    // shown) and "surname, forename", as FormatCodedName renders it. The names may come in
    // the engine's UTF-8 (QUtf8StringView), decoded straight into the list.
    void appendContact(qint32 key, QAnyStringView surname, QAnyStringView forename, QAnyStringView reference);
};

// The available list of the contact manager and the contact picker.
class ContactListView : public ctl::FastListView {
    Q_OBJECT
public:
    explicit ContactListView(QWidget* parent = nullptr);

    // The search as a name is typed: selects the first row from the start row on whose text
    // starts with text and deselects the others from there; rows above keep their state. The
    // start row is the first for fewer than two characters, otherwise the current row, so
    // each further character narrows the match already found. An empty text selects the first row.
    void findTyped(const QString& text);

    ContactListModel& contacts() { return *m_model; }
    const ContactListModel& contacts() const { return *m_model; }

private:
    // Made before the view and handed to it, so that the view is set up on it once.
    std::unique_ptr<ContactListModel> m_model;
};

// Data access of the available list. Each reports a database error through HandleError
// under its own name and leaves the list empty.
// Every contact whose surname and forename are both given, in surname and forename order.
// The queries behind the list: every named contact, and the holders of a characteristic
// (bound: ConcessionRef): sorted, their keys alone, and every contact in their order. The
// benchmarks time them bare beside the manager.
QString ContactListQuery();
QString ContactHoldersQuery();
QString ContactHolderKeysQuery();
QString ContactsInOrderQuery();

void ADO_Contact_Fill(ContactListModel& list);
// The holders of one characteristic, whatever their names. Up to `sortedUpTo` holders are
// read sorted (by default as many as the engine sorts well); more are picked out of every
// contact read in list order.
void ADO_Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list, int sortedUpTo = -1);
// The key of the characteristic of that name and reference, letter case ignored; 0 for none.
qint32 ADO_Contact_FindConcession(const QString& name, const QString& reference);

// The list-kind fill of the available list (kind 0, every contact).
void FillListViewByKind(qint32 listKind, ContactListModel& list);
void Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list);
// The available list under the chooser of characteristics: the holders of the one chosen,
// every contact for the blank entry (0).
void FillAvailableContacts(qint32 concessionRef, ContactListModel& list);

// ---- the chosen list beside an available list (contact manager, contact picker)
// Adds the selected available contacts to chosen (none twice; read a few hundred a statement)
// and deselects them; a contact deleted meanwhile leaves both lists. False when the database
// could not be read.
bool AddSelectedContacts(ContactListView& available, ctl::FastListView& chosen);
// Removes the selected chosen rows; a contact deleted meanwhile leaves the available list too.
// The first remaining row is then selected.
void RemoveSelectedContacts(ctl::FastListView& chosen, ContactListView& available);
// Reads every chosen row again in its place: changed names and addresses show, contacts
// deleted meanwhile drop out.
void RereadChosenContacts(ctl::FastListView& chosen);
