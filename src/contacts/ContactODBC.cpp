#include "contacts/ContactODBC.h"

#include "contacts/ContactEditorView.h"
#include "contacts/ContactModule.h"
#include "contacts/ContactODBC_p.h"
#include "contacts/CustomAttribModule.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"

#include <climits>

using namespace contactdb;

namespace {

const QString kDuplicateContact
    = QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Forename = ? AND Cust_Surname = ? AND Cust_Addr1 = ? "
                     "AND ReferenceID = ?");

QVariantList naturalKey(const ContactRecord& c)
{
    return {c.forename, c.surname, c.addr1, c.referenceID};
}

// Chooses the entry of the stored key; a key that is empty or matches no entry chooses the
// placeholder (or nothing), never what the previous contact left selected.
void selectStored(ctl::ComboBox& combo, const QVariant& stored, qint32 placeholder)
{
    qint32 key = stored.isNull() ? placeholder : stored.toInt();
    if (key == 0)
        key = placeholder;
    int index = combo.findEntryData(key);
    if (index < 0)
        index = combo.findEntryData(placeholder);
    combo.setListIndex(index);
}

void selectFirst(ctl::ListView& list)
{
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

} // namespace

qint32 LeadingNumber(const QString& text)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 n = 0;
    for (; i < text.size() && text[i].isDigit() && n <= INT_MAX; ++i)
        n = n * 10 + text[i].digitValue();
    n = qMin<qint64>(n, INT_MAX);
    return static_cast<qint32>(negative ? -n : n);
}

// ---------------------------------------------------------------- contact records

qint32 contactdb::insertContact(const QString& procName, const ContactRecord& c)
{
    if (!OpenRecordset(kDuplicateContact, naturalKey(c))->eof())
        return 0;
    return InsertReturningKey(procName,
        QStringLiteral(
            "INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_Addr1, Cust_Addr2, Cust_Addr3, Cust_Addr4, "
            "Cust_City, Cust_Country, Cust_TelDay, Cust_TelEve, Cust_TelExt, Cust_Fax, Cust_Email, Cust_URL, "
            "Cust_Designation, Cust_Postcode, Cust_County, Cust_Ethnicgroup, Cust_DOB, Cust_Sex, Cust_Notes, "
            "OrganRef, ContactContactRef, JobTitle, ReferenceID, AltRef1, AltRef2, AltRef3, AltRef4) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING ContactRef"),
        {c.forename, c.surname, c.addr1, c.addr2, c.addr3, c.addr4, c.city, c.country, c.telDay, c.telEve, c.telExt,
            c.fax, c.email, c.url, c.designation, c.postcode, c.county, c.ethnicGroup, c.dob, c.sexCode, c.notes,
            c.organRef, c.contactContactRef, c.jobTitle, c.referenceID, c.altRef1, c.altRef2, c.altRef3, c.altRef4});
}

qint32 contactdb::updateContact(qint32 contactRef, const ContactRecord& c)
{
    QVariantList key = naturalKey(c);
    key << contactRef;
    if (!OpenRecordset(kDuplicateContact + QStringLiteral(" AND ContactRef <> ?"), key)->eof())
        return 0;
    const int changed = DBConnection().execute(
        QStringLiteral(
            "UPDATE Contacts SET Cust_Sex = ?, Cust_Forename = ?, Cust_Surname = ?, Cust_Addr1 = ?, "
            "Cust_Addr2 = ?, Cust_Addr3 = ?, Cust_Addr4 = ?, Cust_City = ?, Cust_Country = ?, Cust_TelDay = ?, "
            "Cust_TelEve = ?, Cust_TelExt = ?, Cust_Fax = ?, Cust_Email = ?, Cust_URL = ?, "
            "Cust_Designation = ?, Cust_Postcode = ?, Cust_County = ?, Cust_Ethnicgroup = ?, Cust_DOB = ?, "
            "Cust_Notes = ?, OrganRef = ?, ContactContactRef = ?, JobTitle = ?, ReferenceID = ?, AltRef1 = ?, "
            "AltRef2 = ?, AltRef3 = ?, AltRef4 = ? WHERE ContactRef = ?"),
        {c.sexCode, c.forename, c.surname, c.addr1, c.addr2, c.addr3, c.addr4, c.city, c.country, c.telDay, c.telEve,
            c.telExt, c.fax, c.email, c.url, c.designation, c.postcode, c.county, c.ethnicGroup, c.dob, c.notes,
            c.organRef, c.contactContactRef, c.jobTitle, c.referenceID, c.altRef1, c.altRef2, c.altRef3, c.altRef4,
            contactRef});
    // Deleted meanwhile (by another copy of the program): updating nothing is no success.
    return changed == 0 ? ContactMissing : contactRef;
}

qint32 ADO_Contact_AddContact(const ContactRecord& c)
{
    const QString proc = QStringLiteral("ADO_Contact_AddContact");
    qint32 result = -1;
    const bool ok = RunInTransaction(proc, [&] { result = insertContact(proc, c); });
    return ok ? result : -1;
}

qint32 ADO_Contact_UpdateContact(qint32 contactRef, const ContactRecord& c)
{
    qint32 result = -1;
    const bool ok
        = RunInTransaction(QStringLiteral("ADO_Contact_UpdateContact"), [&] { result = updateContact(contactRef, c); });
    return ok ? result : -1;
}

bool ADO_Contact_CheckContact(qint32 contactRef)
{
    bool result = true;
    RunWithRetry(QStringLiteral("ADO_Contact_CheckContact"), [&] {
        result = !OpenRecordset(QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef = ?"), {contactRef})
                      ->eof();
    });
    return result;
}

// ---------------------------------------------------------------- loading into the editor

void ADO_Contact_ShowContact(ContactEditorView& form, qint32 contactRef)
{
    form.SSActiveTabs1().setEnabled(false);
    form.EditBtn().setVisible(false);
    form.setCaption(QStringLiteral("Loading Contact Information"));
    form.setWarn(false);

    RunWithRetry(QStringLiteral("ADO_Contact_ShowContact"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT * FROM Contacts WHERE ContactRef = ?"), {contactRef});
        if (rs->eof()) {
            form.setCaption(QStringLiteral("#Contact Deleted#"));
            form.ContactDeleted();
            return;
        }
        const ado::Recordset& r = *rs;
        const auto text = [&r](const char* column) { return r.text(QLatin1String(column)); };

        form.Forname().setText(text("Cust_Forename"));
        form.Surname().setText(text("Cust_Surname"));
        // No date of birth stays empty rather than reading as today.
        if (r.number(QStringLiteral("Cust_DOB")) == 0) {
            form.setDob(QString(), QDate());
        } else {
            const QString dob = LongToDateString(r.value(QStringLiteral("Cust_DOB")));
            form.setDob(dob, QDate::fromString(dob, QStringLiteral("dd/MM/yyyy")));
        }
        form.Addr1().setText(text("Cust_Addr1"));
        form.Addr2().setText(text("Cust_Addr2"));
        form.Addr3().setText(text("Cust_Addr3"));
        form.Addr4().setText(text("Cust_Addr4"));
        form.Postcode().setText(text("Cust_Postcode"));
        form.Televe().setText(text("Cust_TelEve"));
        form.Telday().setText(text("Cust_TelDay"));
        form.TelExt().setText(text("Cust_TelExt"));
        form.Fax().setText(text("Cust_Fax"));
        form.email().setText(text("Cust_Email"));
        form.URL().setText(text("Cust_URL"));
        form.JobTitle().setText(text("JobTitle"));
        form.Notes().setPlainText(text("Cust_Notes"));
        form.RefID(0).setText(text("ReferenceID"));
        form.RefID(1).setText(text("AltRef1"));
        form.RefID(2).setText(text("AltRef2"));
        form.RefID(3).setText(text("AltRef3"));
        form.RefID(4).setText(text("AltRef4"));

        selectStored(form.SexList(), r.value(QStringLiteral("Cust_Sex")), 0);
        selectStored(form.DesList(), r.value(QStringLiteral("Cust_Designation")), 1);
        selectStored(form.CountyList(), r.value(QStringLiteral("Cust_County")), 1);
        selectStored(form.CityList(), r.value(QStringLiteral("Cust_City")), 1);
        selectStored(form.CountryList(), r.value(QStringLiteral("Cust_Country")), 1);
        selectStored(form.EthnicList(), r.value(QStringLiteral("Cust_Ethnicgroup")), 1);
        selectStored(form.ContactList(), r.value(QStringLiteral("ContactContactRef")), 1);
        selectStored(form.OrganList(), r.value(QStringLiteral("OrganRef")), 1);
        rs.reset();

        // Characteristics: the ones held move from the available list to the applied one.
        ctl::ListView& avail = form.AvailCriteria();
        ctl::ListView& used = form.UsedCriteria();
        FillListViewByKind(6, avail);
        used.clearItems();
        RecordsetPtr held = OpenRecordset(
            QStringLiteral("SELECT ConcessionRef FROM ContactConcession WHERE ContactRef = ? ORDER BY ConcessionRef"),
            {contactRef});
        for (; !held->eof(); held->moveNext()) {
            const QString key = keyText(held->number(QStringLiteral("ConcessionRef")));
            if (ctl::ListItem* found = avail.findItem(key)) {
                used.addItem(key, found->text());
                avail.removeItem(key);
            }
        }
        held.reset();
        selectFirst(avail);
        selectFirst(used);

        for (ctl::TreeNode* node : form.AttribList().nodes()) {
            if (node->image() == 6 || node->image() == 7)
                node->setImage(6);
        }
        CustomAttrib_Get(form.AttribList(), contactRef, AttributeSectionContacts);

        form.RolesInfo().clearItems();
        Contact_GetRoles(contactRef, form.RolesInfo());
        form.SSActiveTabs1().setTabEnabled(3, true);

        form.GroupList().clearItems();
        form.GroupList().addItem(
            keyText(contactRef), form.Surname().text() + QStringLiteral(", ") + form.Forname().text());
        Contact_ShowGroup_Tree(contactRef, form.GroupTree());
        form.SSActiveTabs1().setTabEnabled(4, true);

        form.SSActiveTabs1().setEnabled(true);
        form.setOkBtnTag(contactRef);
        form.setCaption(form.Surname().text() + QStringLiteral(", ") + form.Forname().text());
        form.OkBtn().setText(QStringLiteral("&Update Record"));
        if (!form.Forname().isReadOnly())
            form.EditBtn_Click();
        form.EditBtn().setVisible(ContactRightsLevel(ContactEditArea) >= 3);
    });

    form.MainRefBtn().setVisible(true);
    form.setWarn(false);
}

// ---------------------------------------------------------------- contact list rows

void ADO_Contact_FillContactInfo(qint32 contactRef, ctl::ListView& list)
{
    const QString key = keyText(contactRef);
    if (list.findItem(key))
        return;
    RunWithRetry(QStringLiteral("ADO_Contact_FillContactInfo"), [&] {
        // A town missing from City leaves the town empty rather than the contact out.
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT City.City, Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                           "Contacts.Cust_Addr1, Contacts.Cust_City, Contacts.Cust_Postcode FROM Contacts "
                           "LEFT JOIN City ON Contacts.Cust_City = City.City_ID WHERE Contacts.ContactRef = ?"),
            {contactRef});
        if (rs->eof() || list.findItem(key))
            return;
        ctl::ListItem* item = list.addItem(key,
            rs->text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ")
                + rs->text(QStringLiteral("Cust_Forename")));
        item->setSubItem(1, rs->text(QStringLiteral("Cust_Addr1")));
        item->setSubItem(2, rs->text(QStringLiteral("City")));
        item->setSubItem(3, rs->text(QStringLiteral("Cust_Postcode")));
    });
}

bool ADO_Contact_FillContactInfoList(const QList<qint32>& contactRefs, ctl::ListView& list, QSet<qint32>& existing)
{
    // A few hundred keys a statement: a selection of every contact costs a few hundred
    // statements, not two for each contact.
    constexpr qsizetype kKeysPerQuery = 500;
    struct Info {
        QString name, addr1, city, postcode;
    };
    QHash<qint32, Info> found;
    const bool read = RunWithRetry(QStringLiteral("ADO_Contact_FillContactInfoList"), [&] {
        found.clear();
        for (qsizetype start = 0; start < contactRefs.size(); start += kKeysPerQuery) {
            const qsizetype n = qMin(kKeysPerQuery, contactRefs.size() - start);
            QString sql = QStringLiteral(
                "SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.Cust_Addr1, "
                "City.City, Contacts.Cust_Postcode FROM Contacts LEFT JOIN City ON Contacts.Cust_City = City.City_ID "
                "WHERE Contacts.ContactRef IN (?");
            QVariantList params {contactRefs[start]};
            for (qsizetype i = 1; i < n; ++i) {
                sql += QStringLiteral(", ?");
                params.append(contactRefs[start + i]);
            }
            sql += QLatin1Char(')');
            DBConnection().readRows(sql, params, [&](const QSqlQuery& row) {
                found.insert(row.value(0).toInt(),
                    Info {row.value(1).toString() + QStringLiteral(", ") + row.value(2).toString(),
                        row.value(3).toString(), row.value(4).toString(), row.value(5).toString()});
            });
        }
    });
    existing.clear();
    if (!read)
        return false;
    QList<ctl::ListItem*> rows;
    for (qint32 contactRef : contactRefs) {
        const auto it = found.constFind(contactRef);
        if (it == found.constEnd())
            continue;
        existing.insert(contactRef);
        const QString key = keyText(contactRef);
        if (list.findItem(key))
            continue;
        ctl::ListItem* item = list.makeItem(key, it->name);
        item->setSubItem(1, it->addr1);
        item->setSubItem(2, it->city);
        item->setSubItem(3, it->postcode);
        rows.append(item);
        found.erase(it); // listed once, however often it was asked for
    }
    list.addItems(rows);
    return true;
}

// ---------------------------------------------------------------- contact deletion

bool ADO_Contact_Delete(qint32 contactRef)
{
    if (contactRef == 1)
        return false; // the placeholder contact stays
    static const char* const statements[] = {
        "DELETE FROM StudentsEnrolled WHERE ContactRef = ?",
        "DELETE FROM AttendanceRecord WHERE ContactRef = ?",
        "DELETE FROM StaffEmployed WHERE ContactRef = ?",
        "DELETE FROM CourseStaff WHERE ContactRef = ?",
        "DELETE FROM StudentExams WHERE ContactRef = ?",
        "DELETE FROM Groups WHERE ContactRef = ?",
        "DELETE FROM ContactConcession WHERE ContactRef = ?",
        "DELETE FROM ContactRoles WHERE ContactRef = ?",
        "DELETE FROM AppliedAttributes WHERE AppliesToRef = ? AND RefSection = 1",
        "UPDATE Contacts SET ContactContactRef = 1 WHERE ContactContactRef = ?",
        "DELETE FROM Contacts WHERE ContactRef = ?",
    };
    return RunInTransaction(QStringLiteral("ADO_Contact_Delete"), [&] {
        for (const char* sql : statements)
            DBConnection().execute(QLatin1String(sql), {contactRef});
    });
}
