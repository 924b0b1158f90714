/*
 * Reads, saves, deletes and lists contacts, with one table, ContactColumns, tying the fields of
 * ContactRecord to their columns so that the SELECT, INSERT and UPDATE statements agree on names
 * and order. An added or changed contact goes from its ADO_Contact_ procedure into a contactdb
 * function that holds the records it refers to, locks Contacts, looks for another contact with the
 * same key values and only then writes. Reads do their work in a lambda handed to RunWithRetry,
 * which may run it more than once, so the lambda must be able to start over. Contact 1 is a
 * placeholder meaning "none": it is refused for deletion and not held as a reference.
 */
#include "contacts/ContactODBC.h"
#include "shell/UsersModule.h"

#include "contacts/ContactEditorView.h"
#include "contacts/ContactModule.h"
#include "contacts/ContactODBC_p.h"
#include "contacts/CustomAttribModule.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "platform/controls/FastList.h"

#include <array>
#include <climits>

using namespace contactdb;

namespace {

// The four marks are bound by position from naturalKey, so a change to the columns here needs the
// same change there.
const QString kDuplicateContact = QStringLiteral(
    "SELECT ContactRef FROM Contacts WHERE Cust_Forename = ? AND Cust_Surname = ? AND Cust_Addr1 = ? "
    "AND ReferenceID = ?");

QVariantList naturalKey(const ContactRecord& c)
{
    return {c.forename, c.surname, c.addr1, c.referenceID};
}

// Chooses the entry of the stored key; a key that is empty (read as 0) or matches no entry
// chooses the placeholder (or nothing), never what the previous contact left selected.
void selectStored(ctl::ComboBox& combo, qint32 key, qint32 placeholder)
{
    // With placeholder 1, a stored 0 looks for entry 1. For the sex list the placeholder is itself
    // 0, so 0 is looked up as it stands.
    if (key == 0)
        key = placeholder;
    int index = combo.findEntryData(key);
    if (index < 0)
        index = combo.findEntryData(placeholder);
    combo.setListIndex(index);
}

void selectFirst(ctl::ListView& list)
{
    // Items count from 1, so itemAt(1) is the first one; an empty list is left without a
    // selection.
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

} // namespace

// ---------------------------------------------------------------- contact records

const ContactColumn contactdb::ContactColumns[29] = {
    {"Cust_Designation", nullptr, &ContactRecord::designation},
    {"Cust_Forename", &ContactRecord::forename, nullptr},
    {"Cust_Surname", &ContactRecord::surname, nullptr},
    {"Cust_Addr1", &ContactRecord::addr1, nullptr},
    {"Cust_Addr2", &ContactRecord::addr2, nullptr},
    {"Cust_Addr3", &ContactRecord::addr3, nullptr},
    {"Cust_Addr4", &ContactRecord::addr4, nullptr},
    {"Cust_DOB", nullptr, &ContactRecord::dob},
    {"Cust_County", nullptr, &ContactRecord::county},
    {"Cust_Postcode", &ContactRecord::postcode, nullptr},
    {"Cust_City", nullptr, &ContactRecord::city},
    {"Cust_Country", nullptr, &ContactRecord::country},
    {"Cust_TelEve", &ContactRecord::telEve, nullptr},
    {"Cust_TelDay", &ContactRecord::telDay, nullptr},
    {"Cust_TelExt", &ContactRecord::telExt, nullptr},
    {"Cust_Fax", &ContactRecord::fax, nullptr},
    {"Cust_Email", &ContactRecord::email, nullptr},
    {"Cust_URL", &ContactRecord::url, nullptr},
    {"Cust_Ethnicgroup", nullptr, &ContactRecord::ethnicGroup},
    {"Cust_Sex", nullptr, &ContactRecord::sexCode},
    {"Cust_Notes", &ContactRecord::notes, nullptr},
    {"OrganRef", nullptr, &ContactRecord::organRef},
    {"ContactContactRef", nullptr, &ContactRecord::contactContactRef},
    {"JobTitle", &ContactRecord::jobTitle, nullptr},
    {"ReferenceID", &ContactRecord::referenceID, nullptr},
    {"AltRef1", &ContactRecord::altRef1, nullptr},
    {"AltRef2", &ContactRecord::altRef2, nullptr},
    {"AltRef3", &ContactRecord::altRef3, nullptr},
    {"AltRef4", &ContactRecord::altRef4, nullptr},
};

// Walks ContactColumns in table order, as contactValues does, so the nth name here belongs to the
// nth value there.
QString contactdb::contactColumnList()
{
    QStringList names;
    for (const ContactColumn& column : ContactColumns)
        names << QLatin1String(column.name);
    return names.join(QStringLiteral(", "));
}

QVariantList contactdb::contactValues(const ContactRecord& c)
{
    QVariantList values;
    values.reserve(int(std::size(ContactColumns)));
    for (const ContactColumn& column : ContactColumns) {
        // Each table row sets exactly one of the two member pointers, so a null text pointer means
        // that number is the one to follow.
        if (column.text)
            values << c.*column.text;
        else
            values << c.*column.number;
    }
    return values;
}

ContactRecord contactdb::readContact(const ado::Recordset& rs)
{
    ContactRecord c;
    // Every field is overwritten, defaults included: a NULL column becomes an empty text or 0, not
    // the 1 that ContactRecord starts its references with.
    for (const ContactColumn& column : ContactColumns) {
        const QVariant& value = rs.value(QLatin1String(column.name));
        if (column.text)
            c.*column.text = value.toString();
        else
            c.*column.number = value.toInt();
    }
    return c;
}

// Called before the Contacts table is locked, by insertContact and updateContact alike, so both
// take their holds in the same order. A new contact has no key yet and passes 0. Updating contact
// 57 whose contactContactRef is 12 holds contacts 57 and 12; with contactContactRef 1 it holds 57
// alone, plus whatever alsoHeld names.
void contactdb::holdContactReferences(const ContactRecord& c, qint32 contactRef, const QList<qint32>& alsoHeld)
{
    HoldReferences(records::Title, {c.designation});
    HoldReferences(records::Town, {c.city});
    HoldReferences(records::County, {c.county});
    HoldReferences(records::Country, {c.country});
    HoldReferences(records::EthnicGroup, {c.ethnicGroup});
    HoldReferences(records::Organisation, {c.organRef});
    QList<qint32> contacts{contactRef};
    if (c.contactContactRef != 1) // the placeholder stands for none
        contacts.append(c.contactContactRef);
    HoldRecords(records::Contact, contacts + alsoHeld);
}

// Needs to run inside the caller's unit of work: the duplicate check counts only while the table
// lock taken before it still lasts when the row is inserted.
qint32 contactdb::insertContact(const QString& procName, const ContactRecord& c)
{
    holdContactReferences(c, 0);
    LockTableForDuplicateCheck(QStringLiteral("Contacts"));
    if (!OpenRecordset(kDuplicateContact, naturalKey(c))->eof())
        return 0;
    // Starts with one mark and adds one for each further column, giving 29 marks for 29 columns
    // without a trailing comma.
    QString marks = QStringLiteral("?");
    for (size_t i = 1; i < std::size(ContactColumns); ++i)
        marks += QStringLiteral(",?");
    return InsertReturningKey(procName,
                              QStringLiteral("INSERT INTO Contacts (") + contactColumnList()
                                  + QStringLiteral(") VALUES (") + marks + QStringLiteral(") RETURNING ContactRef"),
                              contactValues(c));
}

qint32 contactdb::updateContact(qint32 contactRef, const ContactRecord& c, const ContactRecord& shown,
                                const QList<qint32>& alsoHeld)
{
    holdContactReferences(c, contactRef, alsoHeld);
    LockTableForDuplicateCheck(QStringLiteral("Contacts"));
    // The contact's own key goes in as the fifth value, for the condition added to the query
    // below. Without it, a contact saved with its name unchanged would find itself and be refused
    // as a duplicate.
    QVariantList key = naturalKey(c);
    key << contactRef;
    if (!OpenRecordset(kDuplicateContact + QStringLiteral(" AND ContactRef <> ?"), key)->eof())
        return 0;
    const QVariantList was = contactValues(shown);
    const QVariantList now = contactValues(c);
    QList<ColumnEdit> edits;
    // One index serves the name, the old value and the new one, because contactValues follows the
    // table's order. If only the city changes from 3 to 5, edits[10] is Cust_City with 3 and 5,
    // and the other 28 entries carry equal pairs.
    for (size_t i = 0; i < std::size(ContactColumns); ++i)
        edits.append({ContactColumns[i].name, was[qsizetype(i)], now[qsizetype(i)]});
    UpdateChangedColumns(records::Contact, contactRef, edits);
    return contactRef;
}

qint32 ADO_Contact_AddContact(const ContactRecord& c)
{
    const QString proc = QStringLiteral("ADO_Contact_AddContact");
    return RunDuplicateChecked(proc, QStringLiteral("Contacts"), [&] { return insertContact(proc, c); });
}

qint32 ADO_Contact_UpdateContact(qint32 contactRef, const ContactRecord& c, const ContactRecord& shown)
{
    return RunDuplicateChecked(QStringLiteral("ADO_Contact_UpdateContact"), QStringLiteral("Contacts"),
                               [&] { return updateContact(contactRef, c, shown); });
}

bool ADO_Contact_CheckContact(qint32 contactRef)
{
    // Changes only once the query has been answered, so when the database cannot be read the
    // contact is reported as existing. ADO_Contact_CheckContacts differs: it returns false then.
    bool result = true;
    RunWithRetry(QStringLiteral("ADO_Contact_CheckContact"), [&] {
        result = !OpenRecordset(QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef = ?"), {contactRef})
                      ->eof();
    });
    return result;
}

bool ADO_Contact_CheckContacts(const QList<qint32>& contactRefs, QSet<qint32>& existing)
{
    QSet<qint32> found;
    const bool read = RunWithRetry(QStringLiteral("ADO_Contact_CheckContacts"), [&] {
        // An attempt that broke off may have left keys behind, so each one starts from an empty
        // set.
        found.clear();
        // The statement stops after the column name because ReadRowsByKeys completes the condition
        // with the keys.
        ReadRowsByKeys(QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef "), contactRefs,
                       [&](const ado::RowView& row) { found.insert(row.value(0).toInt()); });
    });
    existing = read ? found : QSet<qint32>();
    return read;
}

// ---------------------------------------------------------------- loading into the editor

void ADO_Contact_ShowContact(ContactEditorView& form, qint32 contactRef)
{
    // The tabs are enabled again only at the end of a full load, so they stay disabled if the
    // contact is gone or the read fails.
    form.SSActiveTabs1().setEnabled(false);
    form.EditBtn().setVisible(false);
    form.setCaption(QStringLiteral("Loading Contact Information"));
    form.setWarn(false);

    RunWithRetry(QStringLiteral("ADO_Contact_ShowContact"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ") + contactColumnList()
                                            + QStringLiteral(" FROM Contacts WHERE ContactRef = ?"),
                                        {contactRef});
        // The return leaves only the lambda: the rest of the form is not filled, but the lines
        // after RunWithRetry still run.
        if (rs->eof()) {
            form.setCaption(QStringLiteral("#Contact Deleted#"));
            form.ContactDeleted();
            return;
        }
        const ContactRecord c = readContact(*rs);
        // The values are already copied into c, so the recordset is let go before the further
        // queries below.
        rs.reset();

        form.Forname().setText(c.forename);
        form.Surname().setText(c.surname);
        // No date of birth stays empty rather than reading as today.
        if (c.dob == 0) {
            form.setDob(QString(), QDate());
        } else {
            const QString dob = LongToDateString(QVariant(c.dob));
            // The pattern has to match the text LongToDateString gives, as fromString returns an
            // invalid date for any other layout. A stored 19800305 stands for 5 March 1980, in
            // this layout 05/03/1980.
            form.setDob(dob, QDate::fromString(dob, QStringLiteral("dd/MM/yyyy")));
        }
        form.Addr1().setText(c.addr1);
        form.Addr2().setText(c.addr2);
        form.Addr3().setText(c.addr3);
        form.Addr4().setText(c.addr4);
        form.Postcode().setText(c.postcode);
        form.Televe().setText(c.telEve);
        form.Telday().setText(c.telDay);
        form.TelExt().setText(c.telExt);
        form.Fax().setText(c.fax);
        form.email().setText(c.email);
        form.URL().setText(c.url);
        form.JobTitle().setText(c.jobTitle);
        form.Notes().setPlainText(c.notes);
        form.RefID(0).setText(c.referenceID);
        form.RefID(1).setText(c.altRef1);
        form.RefID(2).setText(c.altRef2);
        form.RefID(3).setText(c.altRef3);
        form.RefID(4).setText(c.altRef4);

        // Sex falls back to 0, a value of its own meaning not specified; the reference lists below
        // fall back to their entry 1.
        selectStored(form.SexList(), c.sexCode, 0);
        selectStored(form.DesList(), c.designation, 1);
        selectStored(form.CountyList(), c.county, 1);
        selectStored(form.CityList(), c.city, 1);
        selectStored(form.CountryList(), c.country, 1);
        selectStored(form.EthnicList(), c.ethnicGroup, 1);
        selectStored(form.ContactList(), c.contactContactRef, 1);
        selectStored(form.OrganList(), c.organRef, 1);

        // Characteristics: the ones held move from the available list to the applied one.
        ctl::ListView& avail = form.AvailCriteria();
        ctl::ListView& used = form.UsedCriteria();
        // Both lists are rebuilt from scratch, which also makes a repeated attempt harmless: the
        // available list is filled again before the held ones are taken out of it.
        FillListViewByKind(6, avail);
        used.clearItems();
        RecordsetPtr held = OpenRecordset(
            QStringLiteral("SELECT ConcessionRef FROM ContactConcession WHERE ContactRef = ? ORDER BY ConcessionRef"),
            {contactRef});
        for (; !held->eof(); held->moveNext()) {
            const QString key = keyText(held->number(QStringLiteral("ConcessionRef")));
            // With 1, 2 and 3 available and 2 held, 2 ends in the applied list and 1 and 3 stay. A
            // characteristic stored twice is no longer found the second time, so it is applied
            // once; one absent from the available list is passed over. The text is read before
            // removeItem, since found points into avail.
            if (ctl::ListItem* found = avail.findItem(key)) {
                used.addItem(key, found->text());
                avail.removeItem(key);
            }
        }
        held.reset();
        selectFirst(avail);
        selectFirst(used);

        // Puts nodes with image 7 back to 6 before this contact's attributes are read, so nothing
        // carries over from the contact shown before. Nodes with other images are left alone.
        for (ctl::TreeNode* node : form.AttribList().nodes()) {
            if (node->image() == 6 || node->image() == 7)
                node->setImage(6);
        }
        CustomAttrib_Get(form.AttribList(), contactRef, AttributeSectionContacts);

        form.RolesInfo().clearItems();
        Contact_GetRoles(contactRef, form.RolesInfo());
        form.SSActiveTabs1().setTabEnabled(3, true);

        form.GroupList().clearItems();
        form.GroupList().addItem(keyText(contactRef),
                                 form.Surname().text() + QStringLiteral(", ") + form.Forname().text());
        Contact_ShowGroup_Tree(contactRef, form.GroupTree());
        form.SSActiveTabs1().setTabEnabled(4, true);

        form.SSActiveTabs1().setEnabled(true);
        form.setOkBtnTag(contactRef);
        form.ContactShown();
        form.setCaption(form.Surname().text() + QStringLiteral(", ") + form.Forname().text());
        form.OkBtn().setText(QStringLiteral("&Update Record"));
        if (!form.Forname().isReadOnly())
            form.EditBtn_Click();
        // Hidden at the start of the load, the button comes back only here, and only for a
        // security right of 3 or more.
        form.EditBtn().setVisible(GetSecurityRight(ContactEditArea) >= 3);
    });

    form.MainRefBtn().setVisible(true);
    form.setWarn(false);
}

// ---------------------------------------------------------------- contact list rows

namespace {

// A contact's row in a chosen list: views of one statement's texts, alive while it is handed
// over.
struct ContactInfoRow {
    QStringView surname, forename, addr1, city, postcode;
};

// Reads the chosen-list row of each of contactRefs that exists, a few hundred a statement,
// and hands them over in the order of contactRefs, holding no more than a statement's rows:
// a selection of every contact never has all of them in hand twice. restart runs before
// each attempt, so a retried read starts its rows afresh.
bool readContactInfo(const QList<qint32>& contactRefs, QSet<qint32>& existing, const std::function<void()>& restart,
                     const std::function<void(qint32, const ContactInfoRow&)>& onRow)
{
    // A statement's texts one after another, each row's five found by their lengths: a
    // selection of every contact reads a hundred thousand rows with no text of their own.
    constexpr int kTexts = 5;
    // Keeps an offset and lengths instead of views, because texts can move in memory while later
    // rows are appended to it.
    struct Found {
        qsizetype at;
        std::array<qint32, kTexts> sizes;
    };
    const bool read = RunWithRetry(QStringLiteral("ADO_Contact_FillContactInfoList"), [&] {
        restart();
        existing.clear();
        QHash<qint32, Found> found;
        QString texts, text;
        for (qsizetype start = 0; start < contactRefs.size(); start += KeysPerQuery) {
            const QList<qint32> part = contactRefs.mid(start, KeysPerQuery);
            found.clear();
            // Emptied for each statement, so offsets start at 0 again and the text held stays
            // within one statement's rows.
            texts.resize(0);
            ReadRowsByKeys(QStringLiteral("SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                                          "Contacts.Cust_Addr1, City.City, Contacts.Cust_Postcode FROM Contacts LEFT "
                                          "JOIN City ON Contacts.Cust_City = City.City_ID WHERE Contacts.ContactRef "),
                           part, [&](const ado::RowView& row) {
                               // The row begins where the text so far ends. A first row of Smith,
                               // Ann, 1 High St, York and YO1 1AA has at 0 and sizes 5, 3, 9, 4
                               // and 7, so the next row begins at 28.
                               Found f{texts.size(), {}};
                               for (int c = 0; c < kTexts; ++c) {
                                   // Column 0 is the key, hence c + 1. The text is appended at
                                   // once because the next call is given the same buffer.
                                   const QStringView t = row.text(c + 1, text);
                                   texts.append(t);
                                   f.sizes[size_t(c)] = qint32(t.size());
                               }
                               found.insert(qint32(row.integer(0)), f);
                           });
            // The statement sets no order, so walking the requested keys is what restores the
            // caller's order; a key with no row is skipped.
            for (qint32 contactRef : part) {
                const auto it = found.constFind(contactRef);
                // Listed once, however often it was asked for.
                if (it == found.constEnd() || existing.contains(contactRef))
                    continue;
                existing.insert(contactRef);
                // Views can be taken now that texts no longer grows. They are cut in the order of
                // the SELECT, which has to stay the order of ContactInfoRow's fields.
                std::array<QStringView, kTexts> views;
                qsizetype at = it->at;
                for (int c = 0; c < kTexts; ++c) {
                    views[size_t(c)] = QStringView(texts).sliced(at, it->sizes[size_t(c)]);
                    at += it->sizes[size_t(c)];
                }
                onRow(contactRef, ContactInfoRow{views[0], views[1], views[2], views[3], views[4]});
            }
        }
    });
    // Earlier statements may have added keys before the failure, so a failed read must not hand
    // back a partial set.
    if (!read)
        existing.clear();
    return read;
}

} // namespace

bool ADO_Contact_FillContactInfoList(const QList<qint32>& contactRefs, ctl::FastListModel& list, QSet<qint32>& existing)
{
    const QList<qint32> shown = list.keys();
    // Contacts already in the list are not added again, though they still count in existing.
    const QSet<qint32> listed(shown.begin(), shown.end());
    ctl::FastListModel fresh(list.headers());
    bool filling = false;
    const auto restart = [&] {
        // A retry finds the fill of the broken attempt still open and closes it first, keeping
        // beginFill and endFill in pairs.
        if (filling)
            fresh.endFill();
        fresh.beginFill();
        filling = true;
    };
    const bool read = readContactInfo(contactRefs, existing, restart, [&](qint32 contactRef, const ContactInfoRow& c) {
        // The inner braces hold the pieces of one column, so the first reads "Smith, Ann" and the
        // row has four columns.
        if (!listed.contains(contactRef))
            fresh.appendColumns(contactRef, 0, {{c.surname, u", ", c.forename}, {c.addr1}, {c.city}, {c.postcode}});
    });
    if (filling)
        fresh.endFill();
    // Rows reach the list only after the whole read has succeeded, so a failure leaves it as it
    // was.
    if (read)
        list.appendRows(fresh);
    // Nothing of the read is kept for the next list.
    fresh.clear();
    return read;
}

// ---------------------------------------------------------------- contact deletion

bool contactdb::deleteContactRows(qint32 contactRef)
{
    if (contactRef == 1)
        return false; // the placeholder contact stays
    DeleteRecordRows(records::Contact, contactRef);
    return true;
}

// Tests for the placeholder itself because the lambda drops the result of deleteContactRows: a
// refusal there would not reach the caller.
bool ADO_Contact_Delete(qint32 contactRef)
{
    if (contactRef == 1)
        return false; // the placeholder contact stays
    return RunInTransaction(QStringLiteral("ADO_Contact_Delete"), [&] { deleteContactRows(contactRef); });
}
