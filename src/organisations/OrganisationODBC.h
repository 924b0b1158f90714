#pragma once
// Data access of organisations: their rows, characteristics, contacts, facilities, venues
// and award-board flag. Every value is bound. Each procedure reports a database error
// through HandleError under its own name and then returns its failure value.
#include "platform/controls/Controls.h"

#include <QList>
#include <QString>

class OrganisationEditorView;
class ContactOrganisationView;

// The seventeen values of an organisation, in the order the editor hands them over.
struct OrganisationRecord {
    QString organName; // OrganName
    QString addr1, addr2, addr3, addr4;
    qint32 county = 1; // County, 1 = none
    QString postcode;
    qint32 city = 1;    // City, 1 = none
    qint32 country = 1; // Country, 1 = none
    QString telOut;     // TelOut, out of hours
    QString telDay;     // TelDay, daytime
    QString fax, email, url, notes;
    QString referenceID;
    bool board = false; // an award board; stored as 1 or 0
};

// ---- the organisation row
// New OrganRef; 0 for a duplicate (name and reference, letter case aside); -1 on failure.
qint32 ADO_Organisation_AddOrganisation(const OrganisationRecord& o);
// organRef; 0 for a duplicate (nothing written); -1 on failure. Writes only the columns where
// o differs from shown, the organisation as the person saw it.
qint32 ADO_Organisation_UpdateOrganisation(qint32 organRef, const OrganisationRecord& o,
                                           const OrganisationRecord& shown);
// Points contacts, venues, facilities and assessments back to row 1, drops the
// organisation's characteristics and its award-board mentions, then the row; all or
// nothing. The placeholder row 1 is refused (false, nothing changed).
bool ADO_Organisation_Delete(qint32 organRef);

// ---- the editor's save
// Everything one save of the organisation editor writes. The lists hold keys in the
// editor's order; the questions have been asked, so nothing here asks.
struct OrganisationSave {
    qint32 organRef = 0; // 0 adds a new organisation
    OrganisationRecord record;
    // The organisation as the editor showed it: an update writes only the columns that differ.
    OrganisationRecord shown;
    QList<qint32> contacts;     // become the organisation's contacts, the others let go
    QList<qint32> concessions;  // its characteristics
    QList<qint32> applyCharsTo; // contacts given every characteristic of the organisation
    QList<qint32> facilities;
    QList<qint32> venues;
};
// The row and all its links in one transaction: the key; 0 for a duplicate name and
// reference (nothing written); RecordMissing when the organisation to update is gone; -1 on
// failure (nothing written either way).
qint32 ADO_Organisation_SaveOrganisation(const OrganisationSave& save);
// True when the contact lacks one of the characteristics.
bool ADO_Organisation_LacksCharacteristic(qint32 contactRef, const QList<qint32>& concessionRefs);

// ---- filling screens
void ADO_Organisation_ShowOrganisation(OrganisationEditorView& form, qint32 organRef);
// Only the organisation's own fields, as stored now (after a save, with another copy's
// changes); nothing else on the screen changes.
void ADO_Organisation_ShowStoredRecord(OrganisationEditorView& form, qint32 organRef);
void ADO_Organisation_ShowContactOrganisation(ContactOrganisationView& form, qint32 organRef);

// ---- characteristics
void ADO_Organisation_ConcessionWipe(qint32 organRef);
void ADO_Organisation_AddConcession(qint32 organRef, qint32 concessionRef);
// Gives the contact every characteristic of the organisation, keeping its own.
void ADO_Organisation_AddSingleContactConcession(qint32 organRef, qint32 contactRef);
// True when the contact lacks one of the organisation's characteristics; false after a
// database error, so that no question follows a failure.
bool ADO_Organisation_CheckCharswithContact(qint32 organRef, qint32 contactRef);

// ---- contacts (items keyed "?" + ContactRef: "Surname, Forename", job title in column 2)
// Adds the organisation's contacts not listed yet, by surname, forename and key.
void ADO_Organisation_ShowContacts(qint32 organRef, ctl::ListView& list);
void ADO_Organisation_UpdateContact(qint32 contactRef, ctl::ListItem& item);
void ADO_Organisation_WipeContacts(qint32 organRef);
// The name of the organisation (other than row 1 and exceptOrganRef) the contact belongs
// to, else "".
QString ADO_Organisation_CheckContact(qint32 contactRef, qint32 exceptOrganRef = 0);
void ADO_Organisation_AddContact(qint32 organRef, qint32 contactRef);

// ---- facilities and venues (items keyed "!" + FacilityRef or VenueRef)
void ADO_Organisation_WipeFacility(qint32 organRef);
QString ADO_Organisation_CheckFacility(qint32 facilityRef, qint32 exceptOrganRef = 0);
void ADO_Organisation_AddFacility(qint32 organRef, qint32 facilityRef);
// Moves the organisation's facilities from the full list to the used one, by key.
void ADO_Organisation_ShowFacilities(ctl::ListView& all, ctl::ListView& used, qint32 organRef);
void ADO_Organisation_WipeVenue(qint32 organRef);
QString ADO_Organisation_CheckVenue(qint32 venueRef, qint32 exceptOrganRef = 0);
void ADO_Organisation_AddVenue(qint32 organRef, qint32 venueRef);
void ADO_Organisation_ShowVenues(ctl::ListView& all, ctl::ListView& used, qint32 organRef);

// ---- award boards (row 1 is never listed)
// The award boards by name, item data their OrganRef; the first one chosen.
void ADO_Organisation_FillListAwardBoard(ctl::ComboBox& combo);
// Appends every organisation not listed yet ("?" + OrganRef), ticked for award boards. False
// when the fill stopped at a failure, so the list does not hold every organisation.
bool ADO_Organisations_GetAll(ctl::ListView& list);
// Writes every listed organisation's tick back as its award-board flag, in one go; false
// after a failure (nothing written).
bool ADO_Organisations_SetAwardFlag(const ctl::ListView& list);
void ADO_Organisations_MarkAwardBoard(qint32 organRef);
