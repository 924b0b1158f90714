// Venue and facility records and their editors' fill.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"
#include "courses/data/FacilityEditorView.h"
#include "courses/data/VenueEditorView.h"

using namespace coursedb;

namespace {

// Stores venues and facilities, two tables of nearly the same shape, through shared helpers.
// Adding and updating both go through writeOrganisationResource, which holds the organisation,
// looks for another record with the same name and reference, and only then runs the write it was
// handed; the result is the record's key, or 0 for a duplicate. Updates send resourceEdits, the
// shown and saved value of each column, to UpdateChangedColumns. The editors are filled by
// showResource, which takes the column names as parameters because the tables name them
// differently.
const QString kDuplicateFacility = QStringLiteral(
    "SELECT FacilityRef FROM Facilities WHERE Name = ? AND ReferenceID = ?");
const QString kDuplicateVenue = QStringLiteral("SELECT VenueRef FROM Venues WHERE Description = ? AND ReferenceID = ?");

// Fills a facility or venue editor (FacilityEditorView, VenueEditorView) from the record
// that sql reads: its name column into nameBox, its notes column into Description.
template <class View>
void showResource(const QString& procName, const QString& sql, qint32 key, View& editor, QLineEdit& nameBox,
                  const QString& nameColumn, const QString& notesColumn)
{
    RunWithRetry(procName, [&] {
        RecordsetPtr rs = OpenRecordset(sql, {key});
        // A record that is gone leaves the editor as it was, including its tag and its warning
        // flag.
        if (rs->eof())
            return;
        nameBox.setText(rs->text(nameColumn));
        editor.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        editor.Description().setPlainText(rs->text(notesColumn));
        editor.Rate().setText(rateText(rs->value(QStringLiteral("ChargeRate"))));
        // The entry of the stored organisation; one not listed leaves the choice alone.
        ctl::ComboBox& organisations = editor.OrganList();
        if (const int index = organisations.findEntryData(rs->integer(QStringLiteral("OrganRef"))); index >= 0)
            organisations.setListIndex(index);
        // The tag takes the key only after a record was found, so it never names one whose fields
        // were not loaded.
        editor.setAddBtnTag(key);
        // Showing the stored record is not an edit.
        editor.setWarn(false);
    });
}

// Adds or updates a venue or facility (write gives its key) unless its name and reference
// stand already (0), with its organisation held first: under one gone nothing is written.
qint32 writeOrganisationResource(const QString& procName, const QString& table, qint32 organRef,
                                 const QString& duplicateSql, const QVariantList& duplicateParams,
                                 const std::function<qint32()>& write)
{
    // The duplicate check and the write sit in the same closure, so the answer of the check
    // belongs to the run that writes.
    return RunDuplicateChecked(procName, table, [&]() -> qint32 {
        HoldReferences(records::Organisation, {organRef});
        // Any row found counts as a duplicate. 0 is the signal for it, so write must return a real
        // key, as the four callers' closures do.
        if (!OpenRecordset(duplicateSql, duplicateParams)->eof())
            return 0;
        return write();
    });
}

// The columns of a venue or facility as shown and as saved; nameColumn and notesColumn
// differ between the two tables.
QList<ColumnEdit> resourceEdits(const char* nameColumn, const char* notesColumn, const ResourceRecord& record,
                                const ResourceRecord& shown)
{
    // Mind the column Description: in Facilities it holds the notes, in Venues the name.
    // Facilities therefore pass Name and Description, venues Description and Notes; swapped, the
    // name would be saved over the notes.
    return {{nameColumn, shown.name, record.name},
            {notesColumn, shown.notes, record.notes},
            {"ChargeRate", shown.rate.toVariant(), record.rate.toVariant()},
            {"OrganRef", shown.organRef, record.organRef},
            {"ReferenceID", shown.reference, record.reference}};
}

} // namespace

qint32 ADO_Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                              const QString& reference)
{
    const QString proc = QStringLiteral("ADO_Course_AddFacility");
    // The duplicate parameters follow the placeholders of kDuplicateFacility, name and then
    // reference. The same name under another reference is accepted.
    return writeOrganisationResource(
        proc, QStringLiteral("Facilities"), organRef, kDuplicateFacility, {name, reference}, [&] {
            return InsertReturningKey(proc,
                                      QStringLiteral("INSERT INTO Facilities (Name, Description, ChargeRate, OrganRef, "
                                                     "ReferenceID) VALUES (?, ?, ?, ?, ?) RETURNING FacilityRef"),
                                      {name, description, rate.toVariant(), organRef, reference});
        });
}

qint32 ADO_Course_UpdateFacility(qint32 facilityRef, const ResourceRecord& record, const ResourceRecord& shown)
{
    // The added condition leaves the record itself out of the search. Without it, saving facility
    // 7 with its name and reference unchanged would find facility 7 and be refused as a duplicate.
    // Its key is therefore the third parameter.
    return writeOrganisationResource(QStringLiteral("ADO_Course_UpdateFacility"), QStringLiteral("Facilities"),
                                     record.organRef, kDuplicateFacility + QStringLiteral(" AND FacilityRef <> ?"),
                                     {record.name, record.reference, facilityRef}, [&] {
                                         UpdateChangedColumns(records::Facility, facilityRef,
                                                              resourceEdits("Name", "Description", record, shown));
                                         // Handing back the record's own key tells a completed
                                         // update from the 0 of a duplicate.
                                         return facilityRef;
                                     });
}

void ADO_Course_ShowFacility(FacilityEditorView& editor, qint32 facilityRef)
{
    showResource(QStringLiteral("ADO_Course_ShowFacility"),
                 QStringLiteral("SELECT Name, ReferenceID, Description, ChargeRate, OrganRef FROM Facilities "
                                "WHERE FacilityRef = ?"),
                 facilityRef, editor, editor.FacName(), QStringLiteral("Name"), QStringLiteral("Description"));
}

qint32 ADO_Course_AddVenue(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                           const QString& reference)
{
    const QString proc = QStringLiteral("ADO_Course_AddVenue");
    // The name goes into Description, the column kDuplicateVenue searches, and the notes into
    // Notes.
    return writeOrganisationResource(proc, QStringLiteral("Venues"), organRef, kDuplicateVenue, {name, reference}, [&] {
        return InsertReturningKey(proc,
                                  QStringLiteral("INSERT INTO Venues (Description, Notes, ChargeRate, OrganRef, "
                                                 "ReferenceID) VALUES (?, ?, ?, ?, ?) RETURNING VenueRef"),
                                  {name, notes, rate.toVariant(), organRef, reference});
    });
}

qint32 ADO_Course_UpdateVenue(qint32 venueRef, const ResourceRecord& record, const ResourceRecord& shown)
{
    // The organisation held is the one being saved, not the one shown, as that is the reference
    // the row will carry afterwards. The venue's own key is excluded from the duplicate search, as
    // for facilities.
    return writeOrganisationResource(
        QStringLiteral("ADO_Course_UpdateVenue"), QStringLiteral("Venues"), record.organRef,
        kDuplicateVenue + QStringLiteral(" AND VenueRef <> ?"), {record.name, record.reference, venueRef}, [&] {
            UpdateChangedColumns(records::Venue, venueRef, resourceEdits("Description", "Notes", record, shown));
            return venueRef;
        });
}

void ADO_Course_ShowVenue(VenueEditorView& editor, qint32 venueRef)
{
    // The names given last must be among the columns selected here, since showResource reads the
    // name and notes through them; ReferenceID, ChargeRate and OrganRef it reads by fixed names.
    showResource(QStringLiteral("ADO_Course_ShowVenue"),
                 QStringLiteral("SELECT Description, ReferenceID, Notes, ChargeRate, OrganRef FROM Venues "
                                "WHERE VenueRef = ?"),
                 venueRef, editor, editor.VenueName(), QStringLiteral("Description"), QStringLiteral("Notes"));
}
