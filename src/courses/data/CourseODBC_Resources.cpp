// Venue and facility records and their editors' fill.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"
#include "courses/data/FacilityEditorView.h"
#include "courses/data/VenueEditorView.h"

using namespace coursedb;

namespace {

const QString kDuplicateFacility = QStringLiteral(
    "SELECT FacilityRef FROM Facilities WHERE Name = ? AND ReferenceID = ?");
const QString kDuplicateVenue = QStringLiteral("SELECT VenueRef FROM Venues WHERE Description = ? AND ReferenceID = ?");

// Chooses the entry of the stored organisation; one not listed leaves the choice alone.
void chooseOrganisation(ctl::ComboBox& combo, qint32 organRef)
{
    const int index = combo.findEntryData(organRef);
    if (index >= 0)
        combo.setListIndex(index);
}

} // namespace

qint32 ADO_Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                              const QString& reference)
{
    return AddUnlessDuplicate(
        QStringLiteral("ADO_Course_AddFacility"), kDuplicateFacility, {name, reference},
        QStringLiteral("INSERT INTO Facilities (Name, Description, ChargeRate, OrganRef, ReferenceID) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING FacilityRef"),
        {name, description, rate.toVariant(), organRef, reference});
}

qint32 ADO_Course_UpdateFacility(qint32 facilityRef, const QString& name, const QString& description, Currency rate,
                                 qint32 organRef, const QString& reference)
{
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Course_UpdateFacility"), kDuplicateFacility + QStringLiteral(" AND FacilityRef <> ?"),
        {name, reference, facilityRef},
        QStringLiteral("UPDATE Facilities SET Name = ?, Description = ?, ChargeRate = ?, OrganRef = ?, "
                       "ReferenceID = ? WHERE FacilityRef = ?"),
        {name, description, rate.toVariant(), organRef, reference, facilityRef}, facilityRef);
}

void ADO_Course_ShowFacility(FacilityEditorView& editor, qint32 facilityRef)
{
    RunWithRetry(QStringLiteral("ADO_Course_ShowFacility"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT Name, ReferenceID, Description, ChargeRate, OrganRef "
                                                       "FROM Facilities WHERE FacilityRef = ?"),
                                        {facilityRef});
        if (rs->eof())
            return;
        editor.FacName().setText(rs->text(QStringLiteral("Name")));
        editor.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        editor.Description().setText(rs->text(QStringLiteral("Description")));
        editor.Rate().setText(rateText(rs->value(QStringLiteral("ChargeRate"))));
        chooseOrganisation(editor.OrganList(), rs->integer(QStringLiteral("OrganRef")));
        editor.setAddBtnTag(facilityRef);
        // Showing the stored record is not an edit.
        editor.setWarn(false);
    });
}

qint32 ADO_Course_AddVenue(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                           const QString& reference)
{
    return AddUnlessDuplicate(
        QStringLiteral("ADO_Course_AddVenue"), kDuplicateVenue, {name, reference},
        QStringLiteral("INSERT INTO Venues (Description, Notes, ChargeRate, OrganRef, ReferenceID) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING VenueRef"),
        {name, notes, rate.toVariant(), organRef, reference});
}

qint32 ADO_Course_UpdateVenue(qint32 venueRef, const QString& name, const QString& notes, Currency rate,
                              qint32 organRef, const QString& reference)
{
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Course_UpdateVenue"), kDuplicateVenue + QStringLiteral(" AND VenueRef <> ?"),
        {name, reference, venueRef},
        QStringLiteral("UPDATE Venues SET Description = ?, Notes = ?, ChargeRate = ?, OrganRef = ?, "
                       "ReferenceID = ? WHERE VenueRef = ?"),
        {name, notes, rate.toVariant(), organRef, reference, venueRef}, venueRef);
}

void ADO_Course_ShowVenue(VenueEditorView& editor, qint32 venueRef)
{
    RunWithRetry(QStringLiteral("ADO_Course_ShowVenue"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT Description, ReferenceID, Notes, ChargeRate, OrganRef "
                                                       "FROM Venues WHERE VenueRef = ?"),
                                        {venueRef});
        if (rs->eof())
            return;
        editor.VenueName().setText(rs->text(QStringLiteral("Description")));
        editor.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        editor.Description().setText(rs->text(QStringLiteral("Notes")));
        editor.Rate().setText(rateText(rs->value(QStringLiteral("ChargeRate"))));
        chooseOrganisation(editor.OrganList(), rs->integer(QStringLiteral("OrganRef")));
        editor.setAddBtnTag(venueRef);
        editor.setWarn(false);
    });
}
