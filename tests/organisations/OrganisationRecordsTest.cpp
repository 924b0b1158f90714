// The organisation row: duplicates on add and update, every field in its column, and the
// delete that points everything back to the placeholder in one go.
#include "OrganisationTestSupport.h"

using namespace orgtest;

namespace {

// Covers the life of an organisation row: adding, updating, and deleting with all that points to
// it. Add and update give the row's key on success and 0 for a duplicate, and add gives -1 when
// the database fails; keys of real organisations are above 1, since row 1 is the placeholder. The
// first fixture reads single columns back, the second builds two organisations with the same set
// of references. Delete is all or nothing: either no table names the organisation any more, or all
// of them still do.
const QString kExists = QStringLiteral("Organisation already exists in database.");

// With no arguments it gives the same name and reference each time, so a second add of it into the
// same database is a duplicate.
OrganisationRecord acme(const QString& name = QStringLiteral("Acme"), const QString& reference = QStringLiteral("A1"))
{
    OrganisationRecord o;
    o.organName = name;
    o.referenceID = reference;
    return o;
}

class OrganisationRecordsTest : public OrganisationDbTest {
protected:
    qint64 organisations() { return count(QStringLiteral("SELECT COUNT(*) FROM Organisations")); }
    // The column name is joined into the SQL because a placeholder can bind values only. Through
    // toString() a NULL and an empty text both read as an empty string.
    QString column(qint32 organRef, const QString& name)
    {
        return db()
            .scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM Organisations WHERE OrganRef = ?"),
                    {organRef})
            .toString();
    }
};

TEST_P(OrganisationRecordsTest, AddRefusesTheSameNameAndReferenceWhateverTheCase)
{
    // Above 1 rules out the placeholder's key as well as the results for a duplicate and a
    // failure.
    ASSERT_GT(Organisation_AddOrganisation(acme()), 1);
    // Two blank references count as equal, so this row is there to be clashed with by name alone.
    ASSERT_GT(Organisation_AddOrganisation(acme(QStringLiteral("Blank"), QString())), 1);

    struct Case {
        const char* name;
        const char* reference;
        bool duplicate;
    };
    // Name and reference must both match to be a duplicate. Accepted cases stay in the database
    // for those after them: Acme with A2 does not stand in the way of Acme with a blank reference.
    const Case cases[] = {
        {"Acme", "A1", true}, {"ACME", "a1", true},  {"Blank", "", true},
        {"blank", "", true},  {"Acme", "A2", false}, {"Acme", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.reference);
        // A new responder for each case, so the messages of an earlier one are not counted again.
        dlg::Responder responder;
        const qint64 before = organisations();
        const qint32 result = Organisation_AddOrganisation(
            acme(QString::fromUtf8(c.name), QString::fromUtf8(c.reference)));
        if (c.duplicate) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(responder.messages().size(), 1);
            EXPECT_EQ(responder.messages()[0].text, kExists);
            EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Organisation"));
            EXPECT_EQ(organisations(), before);
        } else {
            EXPECT_GT(result, 1);
            EXPECT_TRUE(responder.messages().isEmpty());
            EXPECT_EQ(organisations(), before + 1);
            EXPECT_EQ(column(result, QStringLiteral("ReferenceID")), QString::fromUtf8(c.reference));
        }
    }
}

TEST_P(OrganisationRecordsTest, UpdateRefusesAnotherOrganisationsNameAndReference)
{
    const qint32 first = Organisation_AddOrganisation(acme());
    const qint32 second = Organisation_AddOrganisation(acme(QStringLiteral("Beta"), QStringLiteral("B1")));
    ASSERT_GT(second, first);

    dlg::Responder responder;
    // The clash is with the first organisation, in name and reference together; the name differs
    // only in case.
    OrganisationRecord clash = acme(QStringLiteral("ACME"), QStringLiteral("A1"));
    clash.addr1 = QStringLiteral("changed");
    // The last argument holds the values the row had before the edit.
    EXPECT_EQ(Organisation_UpdateOrganisation(second, clash, acme(QStringLiteral("Beta"), QStringLiteral("B1"))), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, kExists);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Update Organisation"));
    EXPECT_EQ(column(second, QStringLiteral("OrganName")), QStringLiteral("Beta"));
    // The changed address proves that the whole update was refused, not just the new name.
    EXPECT_EQ(column(second, QStringLiteral("Addr1")), QString());

    // Its own name and reference are no duplicate.
    responder.clear();
    OrganisationRecord same = acme(QStringLiteral("Beta"), QStringLiteral("B1"));
    // A real change goes with the unchanged name, so the update has something to write.
    same.addr1 = QStringLiteral("1 Mill Lane");
    EXPECT_EQ(Organisation_UpdateOrganisation(second, same, acme(QStringLiteral("Beta"), QStringLiteral("B1"))),
              second);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(column(second, QStringLiteral("Addr1")), QStringLiteral("1 Mill Lane"));
}

TEST_P(OrganisationRecordsTest, EveryFieldLandsInItsColumnAsTyped)
{
    // The lookup rows give real keys for city, county and country, which the organisation stores
    // as numbers.
    const qint32 leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"),
                             QStringLiteral("City_ID"));
    const qint32 yorks = row(QStringLiteral("County"), QStringLiteral("County"), QStringLiteral("Yorks"),
                             QStringLiteral("County_ID"));
    const qint32 uk = row(QStringLiteral("Country"), QStringLiteral("Country"), QStringLiteral("UK"),
                          QStringLiteral("Country_ID"));
    OrganisationRecord o;
    // Apostrophe, backtick and ampersand must come back exactly as typed, neither altered nor
    // ending the SQL text early.
    o.organName = QStringLiteral("O'Brien `& Sons");
    o.addr1 = QStringLiteral("a1");
    o.addr2 = QStringLiteral("a2");
    o.addr3 = QStringLiteral("a3");
    o.addr4 = QStringLiteral("a4");
    o.county = yorks;
    o.postcode = QStringLiteral("LS1 1AA");
    o.city = leeds;
    o.country = uk;
    // The two phone numbers differ, so writing them into each other's columns would be noticed.
    o.telOut = QStringLiteral("0113 out");
    o.telDay = QStringLiteral("0113 day");
    o.fax = QStringLiteral("fax");
    o.email = QStringLiteral("a@b.c");
    o.url = QStringLiteral("http://b.c");
    o.notes = QStringLiteral("it's `quoted`");
    o.referenceID = QStringLiteral("R'1");
    o.board = true;

    const qint32 key = Organisation_AddOrganisation(o);
    ASSERT_GT(key, 1);
    // The values and the column names below are matched by position and must stay in the same
    // order. A new field needs an entry in both and a higher loop bound.
    const auto check = [&](const OrganisationRecord& r, const char* board) {
        const QStringList expected = {r.organName,
                                      r.addr1,
                                      r.addr2,
                                      r.addr3,
                                      r.addr4,
                                      QString::number(r.county),
                                      r.postcode,
                                      QString::number(r.city),
                                      QString::number(r.country),
                                      r.telOut,
                                      r.telDay,
                                      r.fax,
                                      r.email,
                                      r.url,
                                      r.notes,
                                      r.referenceID,
                                      QString::fromUtf8(board)};
        const char* const columns[] = {"OrganName", "Addr1", "Addr2",   "Addr3",       "Addr4",  "County",
                                       "Postcode",  "City",  "Country", "TelOut",      "TelDay", "Fax",
                                       "Email",     "URL",   "Notes",   "ReferenceID", "Board"};
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(column(key, QLatin1String(columns[i])), expected[i]) << columns[i];
    };
    check(o, "1");

    // The update writes every field changed, the flag included.
    OrganisationRecord shown = o;
    o.organName = QStringLiteral("O'Brien Ltd");
    o.telOut = QStringLiteral("out 2");
    o.telDay = QStringLiteral("day 2");
    o.county = 1;
    // The flag is taken from set to clear here and back to set in the next update, so both
    // directions are written.
    o.board = false;
    ASSERT_EQ(Organisation_UpdateOrganisation(key, o, shown), key);
    check(o, "0");
    shown = o;
    o.board = true;
    ASSERT_EQ(Organisation_UpdateOrganisation(key, o, shown), key);
    check(o, "1");
}

TEST_P(OrganisationRecordsTest, FailedWriteIsMinusOneAndWritesNothing)
{
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO Organisations"), responder);
    const qint64 before = organisations();
    // -1 sets a database failure apart from the 0 of a refused duplicate.
    EXPECT_EQ(Organisation_AddOrganisation(acme()), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(organisations(), before);
    // The engine's error was offered for retry; no duplicate message followed.
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_NE(responder.messages()[0].text, kExists);
}

// Builds two organisations with equal sets of references, so a delete that misses a table shows on
// the first and one that goes too far shows on the second.
class OrganisationDeleteTest : public OrganisationDbTest {
protected:
    // An organisation with a contact, venue, facility, assessment, characteristic and award
    // naming it as board, beside another organisation with the same.
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        // If the base set-up did not leave the fixture ready, no rows are inserted.
        if (!m_ready)
            return;
        vip = characteristic(QStringLiteral("VIP"));
        // The loop runs over the addresses of the two members, so the new key is stored in the
        // right one and the address also picks the name.
        for (qint32* org : {&acmeRef, &otherRef}) {
            *org = organisation(org == &acmeRef ? QStringLiteral("Acme") : QStringLiteral("Other"));
            exec(QStringLiteral("INSERT INTO Contacts (Cust_Surname, OrganRef) VALUES ('Lee', ?)"), {*org});
            venue(QStringLiteral("Hall %1").arg(*org), *org);
            facility(QStringLiteral("Room %1").arg(*org), *org);
            exec(QStringLiteral("INSERT INTO Exam (ExamName, OrganRef) VALUES (?, ?)"),
                 {QStringLiteral("Exam %1").arg(*org), *org});
            give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), *org, vip);
            // Awards name their organisation in the Board column, not in OrganRef, so pointing()
            // has to query them separately.
            exec(QStringLiteral("INSERT INTO AwardNames (AwardName, Board) VALUES (?, ?)"),
                 {QStringLiteral("Award %1").arg(*org), *org});
        }
    }

    // Rows that name the organisation, by table.
    QStringList pointing(qint32 organRef)
    {
        QStringList out;
        // The organisation's own row is counted too, so an empty result means that the row itself
        // is gone as well.
        for (const char* table : {"Contacts", "Venues", "Facilities", "Exam", "OrganChars", "Organisations"}) {
            if (count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrganRef = ?").arg(QLatin1String(table)),
                      {organRef})
                > 0)
                out << QLatin1String(table);
        }
        if (count(QStringLiteral("SELECT COUNT(*) FROM AwardNames WHERE Board = ?"), {organRef}) > 0)
            out << QStringLiteral("AwardNames");
        return out;
    }

    // Compared as a list, so the order must be the one in which pointing() adds the tables, with
    // AwardNames last.
    const QStringList everything = {QStringLiteral("Contacts"),   QStringLiteral("Venues"),
                                    QStringLiteral("Facilities"), QStringLiteral("Exam"),
                                    QStringLiteral("OrganChars"), QStringLiteral("Organisations"),
                                    QStringLiteral("AwardNames")};
    qint32 vip = 0;
    qint32 acmeRef = 0;
    qint32 otherRef = 0;
};

TEST_P(OrganisationDeleteTest, PointsEverythingToThePlaceholderAndRemovesTheRow)
{
    // Counted beforehand because the placeholder may already have contacts; the delete must add
    // exactly one.
    const qint64 atPlaceholder = count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE OrganRef = 1"));
    EXPECT_TRUE(Organisation_Delete(acmeRef));

    EXPECT_EQ(pointing(acmeRef), QStringList());
    EXPECT_EQ(pointing(otherRef), everything);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE OrganRef = 1")), atPlaceholder + 1);
    for (const char* table : {"Venues", "Facilities", "Exam"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrganRef = 1").arg(QLatin1String(table))) > 0,
                  true)
            << table;
    // An award without a board holds 0 here, not the placeholder's key 1 that the other tables
    // get.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AwardNames WHERE Board = 0")), 1);
}

TEST_P(OrganisationDeleteTest, PlaceholderIsRefusedAndNothingChanges)
{
    // A contact is moved to row 1, so there is a reference that a mistaken delete could disturb.
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = 1 WHERE OrganRef = ?"), {otherRef});
    const QStringList before = pointing(1);
    EXPECT_FALSE(Organisation_Delete(1));
    EXPECT_EQ(pointing(1), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganRef = 1")), 1);
}

TEST_P(OrganisationDeleteTest, FailureBeforeTheLastStatementLeavesEveryReference)
{
    dlg::Responder responder;
    // The failing statement is the last one, so the references have already been changed when it
    // fails and must all be put back.
    failStatementsStartingWith(QStringLiteral("DELETE FROM Organisations"), responder);
    EXPECT_FALSE(Organisation_Delete(acmeRef));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(pointing(acmeRef), everything);

    // Retry after a failure runs the whole delete again.
    int failures = 1;
    ado::Connection::setFaultInjector([&failures](const QString& sql) {
        // The counter starts at 1: the first delete sees 1 > 0 and fails, the retried one sees 0 >
        // 0 and goes through.
        return sql.startsWith(QLatin1String("DELETE FROM Organisations")) && failures-- > 0;
    });
    // Queued before the call, because the error message is answered while the delete is still
    // running.
    responder.answerMessage(dlg::Retry);
    EXPECT_TRUE(Organisation_Delete(acmeRef));
    ado::Connection::setFaultInjector({});
    // The references put back after the failure were moved again by the second run, not just the
    // row deleted.
    EXPECT_EQ(pointing(acmeRef), QStringList());
}

TB_ENGINE_TESTS(OrganisationRecordsTest);
TB_ENGINE_TESTS(OrganisationDeleteTest);

} // namespace
