/*
 * Exercises adding, updating, checking and listing contacts through the contact functions, then
 * reads the Contacts table with plain SQL to see what was really written. The add and update calls
 * answer with one number: the contact's key on success, 0 for a duplicate and, for an add whose
 * insert fails, -1. A dlg::Responder is put in place before calls that may show a message box, and
 * the tests read the recorded messages from it. The database already holds one contact before a
 * test adds its own, so new keys are expected above 1 and a failed add leaves a count of 1.
 */
#include "ContactTestSupport.h"

using namespace contacttest;

namespace {

// Adds nothing to ContactDbTest; it gives the tests below a suite name of their own.
class ContactRecordsTest : public ContactDbTest {};

TEST_P(ContactRecordsTest, DuplicateIsForenameSurnameAddressAndReferenceIgnoringCase)
{
    dlg::Responder responder;
    const qint32 first = Contact_AddContact(annLee());
    ASSERT_GT(first, 1);
    EXPECT_TRUE(responder.asked().isEmpty());

    // Differs from the stored contact in letter case and in the day telephone, so a refusal proves
    // both that case is ignored and that the telephone is not compared.
    ContactRecord lower = annLee();
    lower.forename = QStringLiteral("ann");
    lower.surname = QStringLiteral("lee");
    lower.addr1 = QStringLiteral("1 high st");
    lower.telDay = QStringLiteral("999"); // other columns take no part
    for (const ContactRecord& again : {annLee(), lower}) {
        // Without the clear, the second pass would find two messages and the size check would
        // fail.
        responder.clear();
        EXPECT_EQ(Contact_AddContact(again), 0);
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Contact already exists in database."));
        EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Contact"));
        EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Information);
    }
    // A different reference alone makes a new contact, even with the same name and address. The
    // count of 2 is the first contact and this one, so the two refused adds wrote nothing.
    EXPECT_GT(Contact_AddContact(annLee(QStringLiteral("R2"))), first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = 'Lee'")), 2);
}

TEST_P(ContactRecordsTest, QuotesAndBackquotesAreStoredAsTyped)
{
    dlg::Responder responder;
    // Each surname would end or disturb a quoted SQL literal if it were pasted into the statement,
    // so an exact read-back shows the text reached the columns unchanged.
    for (const QString& surname :
         {QStringLiteral("O'Brien"), QStringLiteral("Back`quote"), QStringLiteral("x'');--")}) {
        SCOPED_TRACE(surname.toStdString());
        ContactRecord c = annLee();
        c.surname = surname;
        c.notes = surname;
        const qint32 key = Contact_AddContact(c);
        ASSERT_GT(key, 1);
        auto rs = db().openRecordset(
            QStringLiteral("SELECT Cust_Surname, Cust_Notes FROM Contacts WHERE ContactRef = ?"), {key});
        EXPECT_EQ(rs->text(QStringLiteral("Cust_Surname")), surname);
        EXPECT_EQ(rs->text(QStringLiteral("Cust_Notes")), surname);
        EXPECT_EQ(Contact_AddContact(c), 0); // and found again by the duplicate test
    }
}

TEST_P(ContactRecordsTest, EveryValueLandsInItsOwnColumn)
{
    // The records the contact names, each under a key of its own.
    for (const char* sql : {"INSERT INTO Designation (Designation_ID, Title) VALUES (11, 'Dr')",
                            "INSERT INTO County (County_ID, County) VALUES (12, 'Kent')",
                            "INSERT INTO City (City_ID, City) VALUES (13, 'Leeds')",
                            "INSERT INTO Country (Country_ID, Country) VALUES (14, 'Wales')",
                            "INSERT INTO EthnicGroup (Ethnic_ID, Type) VALUES (15, 'Other')",
                            "INSERT INTO Organisations (OrganRef, OrganName) VALUES (16, 'Acme')",
                            "INSERT INTO Contacts (ContactRef, Cust_Surname) VALUES (17, 'Kin')"})
        db().execute(QLatin1String(sql));
    // The text values all differ and so do the numbers, so two columns swapped in the insert or
    // update would change the joined string.
    ContactRecord c;
    c.designation = 11;
    c.forename = "fn";
    c.surname = "sn";
    c.addr1 = "a1";
    c.addr2 = "a2";
    c.addr3 = "a3";
    c.addr4 = "a4";
    c.dob = 19800102;
    c.county = 12;
    c.postcode = "pc";
    c.city = 13;
    c.country = 14;
    c.telEve = "te";
    c.telDay = "td";
    c.telExt = "tx";
    c.fax = "fx";
    c.email = "em";
    c.url = "ur";
    c.ethnicGroup = 15;
    c.sexCode = 2;
    c.notes = "no";
    c.organRef = 16;
    c.contactContactRef = 17;
    c.jobTitle = "jt";
    c.referenceID = "ri";
    c.altRef1 = "r1";
    c.altRef2 = "r2";
    c.altRef3 = "r3";
    c.altRef4 = "r4";
    const QString expected = QStringLiteral(
        "11|fn|sn|a1|a2|a3|a4|19800102|12|pc|13|14|te|td|tx|fx|em|ur|15|2|no|16|17|jt|ri|r1|r2|r3|r4");
    // The columns must stay in the same order as the values in expected, because the comparison
    // goes by position.
    const QString columns = QStringLiteral(
        "Cust_Designation, Cust_Forename, Cust_Surname, Cust_Addr1, Cust_Addr2, Cust_Addr3, Cust_Addr4, Cust_DOB, "
        "Cust_County, Cust_Postcode, Cust_City, Cust_Country, Cust_TelEve, Cust_TelDay, Cust_TelExt, Cust_Fax, "
        "Cust_Email, Cust_URL, Cust_Ethnicgroup, Cust_Sex, Cust_Notes, OrganRef, ContactContactRef, JobTitle, "
        "ReferenceID, AltRef1, AltRef2, AltRef3, AltRef4");
    // Reads one row back as text joined with bars, in the order of the column list. A NULL would
    // come out as an empty part between two bars.
    const auto stored = [&](qint32 key) {
        auto rs = db().openRecordset(
            QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Contacts WHERE ContactRef = ?"), {key});
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values << rs->value(i).toString();
        return values.join(QLatin1Char('|'));
    };

    const qint32 key = ADO_Contact_AddContact(c);
    ASSERT_GT(key, 1);
    EXPECT_EQ(stored(key), expected);

    // An update writes every column that differs from the contact shown.
    const qint32 other = ADO_Contact_AddContact(annLee());
    EXPECT_EQ(ADO_Contact_UpdateContact(other, c, annLee()), 0); // now the same natural key as the first
    // Changing the forename frees the update from the clash with the first contact, and the same
    // call now returns the key.
    c.forename = "fn2";
    EXPECT_EQ(ADO_Contact_UpdateContact(other, c, annLee()), other);
    // The bars in the search text limit the replacement to the whole forename value.
    EXPECT_EQ(stored(other), QString(expected).replace(QStringLiteral("|fn|"), QStringLiteral("|fn2|")));
}

TEST_P(ContactRecordsTest, UpdateSkipsItsOwnRowAndRefusesAnothersKey)
{
    dlg::Responder responder;
    const qint32 ann = Contact_AddContact(annLee());
    const qint32 bob = Contact_AddContact(annLee(QStringLiteral("R9")));
    // The new values equal the row's own. If the duplicate test did not leave out the row being
    // updated, ann would clash with herself and get 0.
    EXPECT_EQ(Contact_UpdateContact(ann, annLee(), annLee()), ann);
    EXPECT_TRUE(responder.asked().isEmpty());

    // Dropping R9 would give bob the same name, address and reference as ann, so the update is
    // refused and the reference read back below is still R9.
    EXPECT_EQ(Contact_UpdateContact(bob, annLee(), annLee(QStringLiteral("R9"))), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Update Contact"));
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Contact already exists in database."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ReferenceID FROM Contacts WHERE ContactRef = ?"), {bob}).toString(),
              QStringLiteral("R9"));
}

TEST_P(ContactRecordsTest, FailedAddReturnsMinusOneWithoutDuplicateMessage)
{
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO Contacts"), responder);
    EXPECT_EQ(Contact_AddContact(annLee()), -1);
    // The injector is set through the class and not on one connection, so it must be taken off or
    // it would outlast this test.
    ado::Connection::setFaultInjector({});
    EXPECT_FALSE(responder.messageTexts().contains(QStringLiteral("Contact already exists in database.")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 1);
}

TEST_P(ContactRecordsTest, CheckContactTellsWhetherTheRowExists)
{
    const qint32 key = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    EXPECT_TRUE(Contact_CheckContact(key));
    // The row is deleted behind the function's back, so the second answer has to come from the
    // table.
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {key});
    EXPECT_FALSE(Contact_CheckContact(key));
}

TEST_P(ContactRecordsTest, ContactRowsShowTownAndSkipListedOrMissingContacts)
{
    const qint32 leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"),
                             QStringLiteral("City_ID"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1 High St"), leeds);
    const qint32 bob = contact(QString(), QStringLiteral("Bell"), QStringLiteral("2 Low Rd"), 0); // town in no City row
    exec(QStringLiteral("UPDATE Contacts SET Cust_Postcode = 'LS1' WHERE ContactRef = ?"), {ann});

    ctl::FastListModel list{
        {QStringLiteral("Contact"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Postcode")}};
    // Four calls give two rows: the second ann is already listed and 9999 has no contact.
    for (qint32 key : {ann, bob, ann, 9999})
        Contact_FillContactInfo(key, list);

    ASSERT_EQ(list.count(), 2);
    QStringList rows;
    for (int r = 0; r < list.count(); ++r)
        rows << QStringList{list.rowKeyAt(r), list.textAt(r), list.textAt(r, 1), list.textAt(r, 2), list.textAt(r, 3)}
                    .join('|');
    // Bob's missing forename still leaves the comma and space after Bell, and his unknown town
    // gives an empty column instead of dropping the row.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("?%1|Lee, Ann|1 High St|Leeds|LS1").arg(ann),
                                 QStringLiteral("?%1|Bell, |2 Low Rd||").arg(bob)}));
}

TB_ENGINE_TESTS(ContactRecordsTest);

} // namespace
