// The audit rows of issued awards.
#include "courses/data/AuditODBC.h"

#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

// Both lookups come before the insert, so a missing contact or award returns false with nothing
// written. It starts no transaction itself; the caller supplies one.
bool auditdb::writeIssuedAward(qint32 contactRef, qint32 awardRef, qint32 issueDate)
{
    {
        // Lookups joined loosely: a contact whose county or title row is gone still gets its row.
        RecordsetPtr contact = OpenRecordset(
            QStringLiteral("SELECT Contacts.Cust_Forename, Contacts.Cust_Surname, Contacts.Cust_Addr1, "
                           "Contacts.Cust_Addr2, Contacts.Cust_Addr3, Contacts.Cust_Addr4, Contacts.Cust_Postcode, "
                           "City.City, Country.Country, County.County, Designation.Title FROM Contacts "
                           "LEFT JOIN City ON Contacts.Cust_City = City.City_ID "
                           "LEFT JOIN Country ON Contacts.Cust_Country = Country.Country_ID "
                           "LEFT JOIN County ON Contacts.Cust_County = County.County_ID "
                           "LEFT JOIN Designation ON Contacts.Cust_Designation = Designation.Designation_ID "
                           "WHERE Contacts.ContactRef = ?"),
            {contactRef});
        // The left joins keep the contact's row even when a lookup is missing, so an empty result
        // means the contact itself was not found.
        if (contact->eof())
            return false;
        RecordsetPtr award = OpenRecordset(
            QStringLiteral("SELECT AwardName, ReferenceID, Notes FROM AwardNames WHERE AwardRef = ?"), {awardRef});
        if (award->eof())
            return false;
        // Bound texts are stored as typed; a missing value is stored as empty text.
        auto text = [](const ado::Recordset& rs, const char* name) {
            // Qt tells a null QString from an empty one. A contact without a county row yields a
            // null County, which is replaced here by a non-null empty text.
            const QString value = rs.text(QLatin1String(name));
            return value.isNull() ? QStringLiteral("") : value;
        };
        // An issue date of 0 is today's.
        const QString issued = LongToDateString(QVariant(issueDate));
        // The seventeen values are matched to the columns by position, so both lists must change
        // together. For example, the fifteenth, AwardIssueRef, takes the award's ReferenceID, and
        // the sixteenth takes the formatted date.
        DBConnection().execute(
            QStringLiteral("INSERT INTO Audit_AwardsIssued (ContactRef, AwardRef, Designation, FirstName, LastName, "
                           "Address1, Address2, Address3, Address4, City, County, Postcode, Country, Award, "
                           "AwardIssueRef, AwardIssueDate, AwardNotes) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {contactRef, awardRef, text(*contact, "Title"), text(*contact, "Cust_Forename"),
             text(*contact, "Cust_Surname"), text(*contact, "Cust_Addr1"), text(*contact, "Cust_Addr2"),
             text(*contact, "Cust_Addr3"), text(*contact, "Cust_Addr4"), text(*contact, "City"),
             text(*contact, "County"), text(*contact, "Cust_Postcode"), text(*contact, "Country"),
             text(*award, "AwardName"), text(*award, "ReferenceID"), issued, text(*award, "Notes")});
    }
    return true;
}

bool ADO_Audit_IssuedAwards(qint32 contactRef, qint32 awardRef, qint32 issueDate)
{
    // The lambda drops writeIssuedAward's own result, so a missing contact or award is not passed
    // on as a failure; the value returned is that of RunInTransaction.
    return RunInTransaction(QStringLiteral("ADO_Audit_IssuedAwards"),
                            [&] { auditdb::writeIssuedAward(contactRef, awardRef, issueDate); });
}
