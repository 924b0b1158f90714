#pragma once
// Organisation service procedures: what the screens call. They pass values on to
// OrganisationODBC (bound there, so texts are not quoted here) and show the duplicate message.
#include "organisations/OrganisationODBC.h"

class OrganisationEditorView;
class ContactOrganisationView;
class QWidget;

// Opens an organisation editor of its own on organRef (0 for a new organisation), editable
// when asked and the user's rights allow; returns DialogResult after it has closed. When an
// editor is already open on organRef the user is told so instead, and 0 is returned. The
// contact screens and the other subsystems open the editor through this.
int OpenOrganisationEditor(qint32 organRef, bool edit, QWidget* parent = nullptr);

// ---- the organisation row
// New OrganRef; 0 for a duplicate (after "Organisation already exists in database."); -1 on failure.
qint32 Organisation_AddOrganisation(const OrganisationRecord& o);
// organRef; 0 for a duplicate (after the message); -1 on failure.
qint32 Organisation_UpdateOrganisation(qint32 organRef, const OrganisationRecord& o, const OrganisationRecord& shown);
// The editor's save in one transaction, with the duplicate message of an add or update.
qint32 Organisation_SaveOrganisation(const OrganisationSave& save);
// True when done; the placeholder row 1 is refused.
bool Organisation_Delete(qint32 organRef);

// ---- filling screens
void Organisation_ShowOrganisation(OrganisationEditorView& form, qint32 organRef);
void Organisation_ShowContactOrganisation(ContactOrganisationView& form, qint32 organRef);

// ---- characteristics
void Organisation_ConcessionWipe(qint32 organRef);
void Organisation_AddConcession(qint32 organRef, qint32 concessionRef);
void Organisation_AddSingleContactConcession(qint32 organRef, qint32 contactRef);
// True when the contact lacks one of the organisation's characteristics; false after an error.
bool Organisation_CheckCharswithContact(qint32 organRef, qint32 contactRef);

// ---- contacts
void Organisation_ShowContacts(qint32 organRef, ctl::ListView& list);
void Organisation_UpdateContact(qint32 contactRef, ctl::ListItem& item);
void Organisation_WipeContacts(qint32 organRef);
QString Organisation_CheckContact(qint32 contactRef, qint32 exceptOrganRef = 0);
void Organisation_AddContact(qint32 organRef, qint32 contactRef);

// ---- facilities and venues
void Organisation_WipeFacility(qint32 organRef);
QString Organisation_CheckFacility(qint32 facilityRef, qint32 exceptOrganRef = 0);
void Organisation_AddFacility(qint32 organRef, qint32 facilityRef);
void Organisation_WipeVenue(qint32 organRef);
QString Organisation_CheckVenue(qint32 venueRef, qint32 exceptOrganRef = 0);
void Organisation_AddVenue(qint32 organRef, qint32 venueRef);
