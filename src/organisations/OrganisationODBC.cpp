// The organisation row: add, update, delete, and filling it into the screens.
#include "organisations/OrganisationODBC.h"

#include "contacts/ContactModule.h"
#include "core/DbRetry.h"
#include "contacts/ContactOrganisationView.h"
#include "organisations/OrganisationEditorView.h"
#include "organisations/OrganisationODBC_p.h"

#include <QSet>

using namespace orgdb;

namespace {

// The record's columns in its own order; INSERT, UPDATE and their binds all come from here.
struct Column {
    // Goes into the SQL text as it stands, so it must be a real column name of Organisations.
    const char* name;
    // A plain function pointer, so the lambdas in the table must stay without captures.
    QVariant (*value)(const OrganisationRecord&);
};
// OrganRef is absent because the insert gets it back from the database. A column added here
// reaches both insert and update; Board is bound as 1 or 0.
const Column kColumns[] = {
    {"OrganName", [](const OrganisationRecord& o) -> QVariant { return o.organName; }},
    {"Addr1", [](const OrganisationRecord& o) -> QVariant { return o.addr1; }},
    {"Addr2", [](const OrganisationRecord& o) -> QVariant { return o.addr2; }},
    {"Addr3", [](const OrganisationRecord& o) -> QVariant { return o.addr3; }},
    {"Addr4", [](const OrganisationRecord& o) -> QVariant { return o.addr4; }},
    {"County", [](const OrganisationRecord& o) -> QVariant { return o.county; }},
    {"Postcode", [](const OrganisationRecord& o) -> QVariant { return o.postcode; }},
    {"City", [](const OrganisationRecord& o) -> QVariant { return o.city; }},
    {"Country", [](const OrganisationRecord& o) -> QVariant { return o.country; }},
    {"TelOut", [](const OrganisationRecord& o) -> QVariant { return o.telOut; }},
    {"TelDay", [](const OrganisationRecord& o) -> QVariant { return o.telDay; }},
    {"Fax", [](const OrganisationRecord& o) -> QVariant { return o.fax; }},
    {"Email", [](const OrganisationRecord& o) -> QVariant { return o.email; }},
    {"URL", [](const OrganisationRecord& o) -> QVariant { return o.url; }},
    {"Notes", [](const OrganisationRecord& o) -> QVariant { return o.notes; }},
    {"ReferenceID", [](const OrganisationRecord& o) -> QVariant { return o.referenceID; }},
    {"Board", [](const OrganisationRecord& o) -> QVariant { return o.board ? 1 : 0; }},
};

// Walks kColumns in the same order as insertSql, so the nth value meets the nth question mark.
QVariantList values(const OrganisationRecord& o)
{
    QVariantList out;
    for (const Column& c : kColumns)
        out << c.value(o);
    return out;
}

// Collects one mark for each name, so the 17 columns give 17 marks. RETURNING yields the new key
// in the same statement, without a second query.
QString insertSql()
{
    QStringList names, marks;
    for (const Column& c : kColumns) {
        names << QLatin1String(c.name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO Organisations (%1) VALUES (%2) RETURNING OrganRef")
        .arg(names.join(QStringLiteral(", ")), marks.join(QLatin1Char(',')));
}

// Texts compare without letter case (the columns' collation).
const QString kDuplicate = QStringLiteral("SELECT OrganRef FROM Organisations WHERE OrganName = ? AND ReferenceID = ?");

// The stored key's entry; an empty key or one without an entry chooses the placeholder, so
// the previous organisation's choice never stays on screen to be saved with this one.
void selectStored(ctl::ComboBox& combo, const QVariant& stored)
{
    // A null skips the search, since toInt would turn it into key 0. With key 12 stored and no
    // entry for it, the search gives a negative index and the entry with key 1 is looked up
    // instead.
    int index = stored.isNull() ? -1 : combo.findEntryData(stored.toInt());
    if (index < 0)
        index = combo.findEntryData(1);
    combo.setListIndex(index);
}

// Holds the look-up entries the organisation names, each but the placeholder, before its row
// is written: one gone raises RecordMissingError.
void holdOrganisationReferences(const OrganisationRecord& o)
{
    // Insert and update both come through here before they lock the table, so the look-ups are
    // held in one fixed order.
    HoldReferences(records::Town, {o.city});
    HoldReferences(records::County, {o.county});
    HoldReferences(records::Country, {o.country});
}

} // namespace

// ---------------------------------------------------------------- the organisation row

qint32 orgdb::insertOrganisation(const QString& procName, const OrganisationRecord& o)
{
    holdOrganisationReferences(o);
    // Locked before the look-up, so that no other client can store the same name and reference
    // between the check and the insert.
    LockTableForDuplicateCheck(QStringLiteral("Organisations"));
    // Only name and reference together make a duplicate: "North College" with "A1" and "North
    // College" with "A2" can both be stored. The 0 returned is what callers report as a duplicate.
    if (!OpenRecordset(kDuplicate, {o.organName, o.referenceID})->eof())
        return 0;
    return InsertReturningKey(procName, insertSql(), values(o));
}

qint32 orgdb::updateOrganisation(qint32 organRef, const OrganisationRecord& o, const OrganisationRecord& shown)
{
    holdOrganisationReferences(o);
    LockTableForDuplicateCheck(QStringLiteral("Organisations"));
    // The row's own key is left out; otherwise saving with an unchanged name and reference would
    // find the row itself and be refused as a duplicate.
    if (!OpenRecordset(kDuplicate + QStringLiteral(" AND OrganRef <> ?"), {o.organName, o.referenceID, organRef})
             ->eof())
        return 0;
    // Pairs each column's value as last shown with the one to save, so a column the user left
    // alone can be told from an edited one.
    QList<ColumnEdit> edits;
    for (const Column& c : kColumns)
        edits.append({c.name, c.value(shown), c.value(o)});
    // Gone meanwhile: nothing is pointed at the missing key.
    UpdateChangedColumns(records::Organisation, organRef, edits);
    return organRef;
}

qint32 ADO_Organisation_SaveOrganisation(const OrganisationSave& save)
{
    const QString proc = QStringLiteral("ADO_Organisation_SaveOrganisation");
    // Stays -1 until the add or update has returned.
    qint32 result = -1;
    const bool ok = RunInTransaction(proc, [&] {
        result = save.organRef > 0 ? updateOrganisation(save.organRef, save.record, save.shown)
                                   : insertOrganisation(proc, save.record);
        // Leaves only the lambda, not the function, and before the linked lists are touched. The 0
        // stays in result for the caller.
        if (result <= 0)
            return; // a duplicate writes nothing else
        // Uses result rather than save.organRef from here on, because a new organisation has its
        // key only from the insert.
        setOwned("Contacts", "ContactRef", result, save.contacts);
        // Held before any row of theirs is touched, as their delete locks them first.
        HoldRecords(records::Characteristic, save.concessions);
        // The set is replaced whole: with 3, 5 and 8 stored and 5 and 9 in the save, all three go
        // and 5 and 9 are written. The transaction keeps others from seeing the organisation
        // without any.
        DBConnection().execute(QStringLiteral("DELETE FROM OrganChars WHERE OrganRef = ?"), {result});
        for (qint32 concessionRef : save.concessions)
            addConcession(result, concessionRef);
        // Comes after the rewrite, so whatever is read of the organisation's characteristics here
        // is already the new set.
        for (qint32 contactRef : save.applyCharsTo)
            giveCharacteristics(result, contactRef);
        setOwned("Facilities", "FacilityRef", result, save.facilities);
        setOwned("Venues", "VenueRef", result, save.venues);
    });
    // After a failure result may hold the key of an insert that was undone, so it must not be
    // returned.
    return ok ? result : KeyAfterFailure();
}

qint32 ADO_Organisation_AddOrganisation(const OrganisationRecord& o)
{
    const QString proc = QStringLiteral("ADO_Organisation_AddOrganisation");
    // Shares insertOrganisation with the editor's save, so both apply the same duplicate rule;
    // only the row is written here, no linked lists.
    return RunDuplicateChecked(proc, QStringLiteral("Organisations"), [&] { return insertOrganisation(proc, o); });
}

qint32 ADO_Organisation_UpdateOrganisation(qint32 organRef, const OrganisationRecord& o,
                                           const OrganisationRecord& shown)
{
    return RunDuplicateChecked(QStringLiteral("ADO_Organisation_UpdateOrganisation"), QStringLiteral("Organisations"),
                               [&] { return updateOrganisation(organRef, o, shown); });
}

bool ADO_Organisation_Delete(qint32 organRef)
{
    // Turns away 0, negative keys and the placeholder, so 2 is the lowest key that reaches the
    // delete.
    if (organRef <= 1)
        return false; // every re-pointing delete relies on the placeholder row
    return DeleteRecordInTransaction(QStringLiteral("ADO_Organisation_Delete"), records::Organisation, organRef);
}

// ---------------------------------------------------------------- filling screens

namespace {

// The organisation's own fields from its row, which holds every column.
void showRecordFields(OrganisationEditorView& form, const ado::Recordset& r)
{
    // Holds the recordset by reference, so the fields must be read before the caller releases it.
    const auto text = [&r](const char* column) { return r.text(QLatin1String(column)); };
    form.OrgName().setText(text("OrganName"));
    form.RefName().setText(text("ReferenceID"));
    form.Addr1().setText(text("Addr1"));
    form.Addr2().setText(text("Addr2"));
    form.Addr3().setText(text("Addr3"));
    form.Addr4().setText(text("Addr4"));
    form.Postcode().setText(text("Postcode"));
    form.Telout().setText(text("TelOut"));
    form.Telday().setText(text("TelDay"));
    form.Fax().setText(text("Fax"));
    form.email().setText(text("Email"));
    form.URL().setText(text("URL"));
    form.Notes().setPlainText(text("Notes"));
    // Any non-zero number ticks the box, matching the 1 or 0 that kColumns binds.
    form.AwardBoardChk().setChecked(r.number(QStringLiteral("Board")) != 0);
    // The three lists must be filled before this runs, as selectStored can only choose among
    // entries already there.
    selectStored(form.CountyList(), r.value(QStringLiteral("County")));
    selectStored(form.CityList(), r.value(QStringLiteral("City")));
    selectStored(form.CountryList(), r.value(QStringLiteral("Country")));
}

} // namespace

void ADO_Organisation_ShowStoredRecord(OrganisationEditorView& form, qint32 organRef)
{
    RunWithRetry(QStringLiteral("ADO_Organisation_ShowStoredRecord"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT * FROM Organisations WHERE OrganRef = ?"), {organRef});
        // A row that is gone leaves the fields as they were, and OrganisationShown is not called.
        if (rs->eof())
            return;
        showRecordFields(form, *rs);
        rs.reset();
        form.OrganisationShown();
    });
    // Setting the fields raises the flag through their change handlers, so it is cleared last;
    // otherwise a freshly read record would count as edited.
    form.setWarn(false);
}

void ADO_Organisation_ShowOrganisation(OrganisationEditorView& form, qint32 organRef)
{
    // The tabs are enabled again only at the end of a complete load, so a deleted row or a failure
    // leaves them disabled. EditBtn is not shown again in this function.
    form.SSActiveTabs1().setEnabled(false);
    form.EditBtn().setVisible(false);
    form.setCaption(QStringLiteral("Loading Organisation Information"));
    form.setWarn(false);

    RunWithRetry(QStringLiteral("ADO_Organisation_ShowOrganisation"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT * FROM Organisations WHERE OrganRef = ?"), {organRef});
        if (rs->eof()) {
            form.setCaption(QStringLiteral("#Organisation Deleted#"));
            return;
        }
        showRecordFields(form, *rs);
        rs.reset();

        // The organisation's characteristics move to the applied list, both keeping name order.
        ctl::ListView& avail = form.AvailCriteria();
        ctl::ListView& used = form.UsedCriteria();
        // Refilled for each load, because the loop below takes entries out of it.
        FillListViewByKind(6, avail);
        used.clearItems();
        QSet<QString> held;
        // The keys are built with the prefix of the list's own entries, so they can be compared
        // directly with item->key().
        for (RecordsetPtr chars = OpenRecordset(
                 QStringLiteral("SELECT ConcessionRef FROM OrganChars WHERE OrganRef = ?"), {organRef});
             !chars->eof(); chars->moveNext())
            held.insert(itemKey(u'?', chars->number(QStringLiteral("ConcessionRef"))));
        // Goes through the list rather than the set, so applied entries keep the list's order:
        // from A, B, C, D with D and B held, used becomes B, D and avail A, C.
        for (ctl::ListItem* item : avail.items()) {
            if (!held.contains(item->key()))
                continue;
            // Key and text are copied across before the removal, as item must not be used after
            // it.
            used.addItem(item->key(), item->text());
            avail.removeItem(item->key());
        }
        selectFirst(avail);
        selectFirst(used);

        // Fills the contact, facility and venue lists for the same key while the tabs are still
        // disabled.
        ADO_Organisation_ShowContacts(organRef, form.ContactInfo());
        ADO_Organisation_ShowFacilities(form.AvailFac(), form.UsedFac(), organRef);
        ADO_Organisation_ShowVenues(form.AvailVenues(), form.UsedVenues(), organRef);

        form.SSActiveTabs1().setEnabled(true);
        form.setCaption(form.OrgName().text());
        form.OkBtn().setText(QStringLiteral("&Update Record"));
        // The record opens for viewing: the save button gets its update text but stays hidden, and
        // the controls below are locked.
        form.OkBtn().setVisible(false);
        form.EBtn().setVisible(true);
        form.GoBtn().setVisible(true);
        for (ctl::ComboBox* combo : {&form.CountyList(), &form.CityList(), &form.CountryList()})
            combo->setEnabled(false);
        // Read-only rather than disabled, so the text can still be selected and copied; a combo
        // box is disabled above to stop a new choice.
        for (QLineEdit* edit :
             {&form.OrgName(), &form.Addr1(), &form.Addr2(), &form.Addr3(), &form.Addr4(), &form.Postcode(),
              &form.Telout(), &form.Telday(), &form.Fax(), &form.email(), &form.URL()})
            edit->setReadOnly(true);
        form.Notes().setReadOnly(true);
        // The casts give the braced list a single element type; pointers to different widget
        // classes would not compile in this loop.
        for (QWidget* w : {static_cast<QWidget*>(&form.AddCBtn()), static_cast<QWidget*>(&form.RemCBtn()),
                           static_cast<QWidget*>(&form.ClearCBtn()), static_cast<QWidget*>(&form.AvailCriteria()),
                           &form.Label3(), static_cast<QWidget*>(&form.ClearBtn())})
            w->setVisible(false);
        // Set only after the lists have loaded, as this tag tells a later save which organisation
        // it is for.
        form.setOkBtnTag(organRef);
        // Called once the fields are filled, so the editor's basis for comparison is the stored
        // record.
        form.OrganisationShown();
    });
    form.setWarn(false);
}

void ADO_Organisation_ShowContactOrganisation(ContactOrganisationView& form, qint32 organRef)
{
    // Paired with columns by position: index 6 puts TelDay into Org_Tel. Both arrays hold 13
    // entries, and a field added to one needs its column at the same place in the other and a
    // higher loop bound.
    QLineEdit* const fields[] = {&form.Org_Addr1(),    &form.Org_Addr2(),  &form.Org_Addr3(), &form.Org_Addr4(),
                                 &form.Org_PostCode(), &form.Org_Telout(), &form.Org_Tel(),   &form.Org_Fax(),
                                 &form.Org_Email(),    &form.Org_URL(),    &form.Org_City(),  &form.Org_County(),
                                 &form.Org_Country()};
    static const char* const columns[] = {"Addr1", "Addr2", "Addr3", "Addr4", "Postcode", "TelOut", "TelDay",
                                          "Fax",   "Email", "URL",   "City",  "County",   "Country"};
    RunWithRetry(QStringLiteral("ADO_Organisation_ShowContactOrganisation"), [&] {
        // The joins turn the three look-up keys into names. Being inner joins, they yield no row
        // when any one of the three keys has no match, even though the organisation exists.
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT Country.Country, County.County, City.City, Organisations.Addr1, "
                           "Organisations.Addr2, Organisations.Addr3, Organisations.Addr4, Organisations.TelDay, "
                           "Organisations.TelOut, Organisations.Fax, Organisations.Email, Organisations.URL, "
                           "Organisations.Postcode FROM ((Organisations INNER JOIN City ON Organisations.City = "
                           "City.City_ID) INNER JOIN Country ON Organisations.Country = Country.Country_ID) "
                           "INNER JOIN County ON Organisations.County = County.County_ID WHERE OrganRef = ?"),
            {organRef});
        // Without a row each field is emptied, so the address of the organisation shown before
        // does not stay on screen.
        for (int i = 0; i < 13; ++i)
            fields[i]->setText(rs->eof() ? QString() : rs->text(QLatin1String(columns[i])));
    });
}
