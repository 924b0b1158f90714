/*
 * Passes organisation calls from the screens to their ADO_ counterparts and adds messages for the
 * user. Add, update and save send their result code through reportDuplicate, which shows the
 * message and hands the same code back. The two characteristic adds call ReportRecordMissing
 * afterwards; the remaining procedures forward arguments and results and show nothing themselves.
 */
#include "organisations/OrganisationModule.h"

#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"

namespace {

// Zero is a duplicate and gets the message, a negative result is left to ReportRecordMissing, and
// a positive one is a key and stays silent. The code comes back unchanged, so a screen can still
// tell 0 from -1 after the user has been told.
qint32 reportDuplicate(qint32 result, const QString& title)
{
    if (result == 0)
        dlg::messageBox(QStringLiteral("Organisation already exists in database."), dlg::OkOnly | dlg::Information,
                        title);
    else if (result < 0)
        ReportRecordMissing(title);
    return result;
}

} // namespace

qint32 Organisation_AddOrganisation(const OrganisationRecord& o)
{
    return reportDuplicate(ADO_Organisation_AddOrganisation(o), QStringLiteral("Add Organisation"));
}

qint32 Organisation_UpdateOrganisation(qint32 organRef, const OrganisationRecord& o, const OrganisationRecord& shown)
{
    return reportDuplicate(ADO_Organisation_UpdateOrganisation(organRef, o, shown),
                           QStringLiteral("Update Organisation"));
}

qint32 Organisation_SaveOrganisation(const OrganisationSave& save)
{
    // The title follows the same test as the save: organRef 12 is headed as an update, 0 as an
    // add.
    return reportDuplicate(ADO_Organisation_SaveOrganisation(save), save.organRef > 0
                                                                        ? QStringLiteral("Update Organisation")
                                                                        : QStringLiteral("Add Organisation"));
}

// Keys of 1 or less come back false without a delete. No message is shown here, so telling the
// user is up to the caller.
bool Organisation_Delete(qint32 organRef)
{
    return ADO_Organisation_Delete(organRef);
}

void Organisation_ShowOrganisation(OrganisationEditorView& form, qint32 organRef)
{
    ADO_Organisation_ShowOrganisation(form, organRef);
}

void Organisation_ShowContactOrganisation(ContactOrganisationView& form, qint32 organRef)
{
    ADO_Organisation_ShowContactOrganisation(form, organRef);
}

void Organisation_ConcessionWipe(qint32 organRef)
{
    ADO_Organisation_ConcessionWipe(organRef);
}

void Organisation_AddConcession(qint32 organRef, qint32 concessionRef)
{
    ADO_Organisation_AddConcession(organRef, concessionRef);
    // Runs after the add whatever its outcome, as no result is tested here; the title is the one
    // the user would see.
    ReportRecordMissing(QStringLiteral("Update Organisation"));
}

void Organisation_AddSingleContactConcession(qint32 organRef, qint32 contactRef)
{
    ADO_Organisation_AddSingleContactConcession(organRef, contactRef);
    ReportRecordMissing(QStringLiteral("Organisation Characteristics"));
}

bool Organisation_CheckCharswithContact(qint32 organRef, qint32 contactRef)
{
    return ADO_Organisation_CheckCharswithContact(organRef, contactRef);
}

void Organisation_ShowContacts(qint32 organRef, ctl::ListView& list)
{
    ADO_Organisation_ShowContacts(organRef, list);
}

void Organisation_UpdateContact(qint32 contactRef, ctl::ListItem& item)
{
    ADO_Organisation_UpdateContact(contactRef, item);
}

void Organisation_WipeContacts(qint32 organRef)
{
    ADO_Organisation_WipeContacts(organRef);
}

QString Organisation_CheckContact(qint32 contactRef, qint32 exceptOrganRef)
{
    return ADO_Organisation_CheckContact(contactRef, exceptOrganRef);
}

void Organisation_AddContact(qint32 organRef, qint32 contactRef)
{
    ADO_Organisation_AddContact(organRef, contactRef);
}

void Organisation_WipeFacility(qint32 organRef)
{
    ADO_Organisation_WipeFacility(organRef);
}

QString Organisation_CheckFacility(qint32 facilityRef, qint32 exceptOrganRef)
{
    return ADO_Organisation_CheckFacility(facilityRef, exceptOrganRef);
}

void Organisation_AddFacility(qint32 organRef, qint32 facilityRef)
{
    ADO_Organisation_AddFacility(organRef, facilityRef);
}

void Organisation_WipeVenue(qint32 organRef)
{
    ADO_Organisation_WipeVenue(organRef);
}

QString Organisation_CheckVenue(qint32 venueRef, qint32 exceptOrganRef)
{
    return ADO_Organisation_CheckVenue(venueRef, exceptOrganRef);
}

void Organisation_AddVenue(qint32 organRef, qint32 venueRef)
{
    ADO_Organisation_AddVenue(organRef, venueRef);
}
