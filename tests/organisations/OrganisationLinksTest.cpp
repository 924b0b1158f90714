// What hangs on an organisation: characteristics given to contacts, the contacts list and
// its membership, and the facilities and venues it owns.
#include "OrganisationTestSupport.h"

#include "core/Connect.h"

using namespace contacttest;
using namespace orgtest;

namespace {

// Exercises the links between an organisation and its characteristics, contacts, facilities and
// venues, mostly by calling the Organisation_ functions and reading the link rows back. Letting go
// of a contact, facility or venue points it to row 1, the placeholder, which counts as no
// organisation even when it has a name. Most tests put a second organisation beside the first, so
// a statement that reaches too far shows up. Failures are forced through the fault injector, which
// is shared by all connections and is cleared after use.
class OrganisationLinksTest : public OrganisationDbTest {
protected:
    // Counts rows rather than testing for one, so a twin shows as 2.
    qint64 pairs(qint32 organRef, qint32 concessionRef)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM OrganChars WHERE OrganRef = ? AND ConcessionRef = ?"),
                     {organRef, concessionRef});
    }
    // Inserts the contact directly and gets its new key from RETURNING, so the result can be used
    // as a ContactRef at once.
    qint32 member(const QString& forename, const QString& surname, qint32 organRef, const QString& job = QString())
    {
        return key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, JobTitle, OrganRef) "
                                  "VALUES (?, ?, ?, ?) RETURNING ContactRef"),
                   {forename, surname, job, organRef});
    }
};

// ---------------------------------------------------------------- characteristics

TEST_P(OrganisationLinksTest, APairIsWrittenOnceAndTheWipeTakesOnlyItsOwn)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 other = organisation(QStringLiteral("Other"));
    const qint32 vip = characteristic(QStringLiteral("VIP"));
    Organisation_AddConcession(acme, vip);
    // The repeated call must be passed over quietly: the unique index would otherwise raise an
    // error for the second row.
    Organisation_AddConcession(acme, vip);
    Organisation_AddConcession(other, vip);
    EXPECT_EQ(pairs(acme, vip), 1);

    Organisation_ConcessionWipe(acme);
    EXPECT_EQ(pairs(acme, vip), 0);
    EXPECT_EQ(pairs(other, vip), 1);
}

TEST_P(OrganisationLinksTest, TheDatabaseRefusesASecondPairWrittenBehindTheTest)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    // These raw inserts go round Organisation_AddConcession, so the refusal of the second one
    // comes from the database itself.
    exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (?, 7)"), {acme});
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (?, 7)"), {acme}),
                 ado::DbError);
}

TEST_P(OrganisationLinksTest, UpgradeGivesAnOlderDatabaseTheUniquePairUnlessItHoldsATwin)
{
    // Without its index the table is as an older database has it, and can take the two equal rows
    // that follow.
    exec(QStringLiteral("DROP INDEX ux_OrganChars_Pair"));
    exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (5, 7)"));
    exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (5, 7)"));
    UpgradeDatabaseSchema(); // a twin keeps the index out, and the data as it was
    EXPECT_EQ(pairs(5, 7), 2);

    // Once the twins are gone the same upgrade can build the index; the refused second insert
    // proves that it did.
    exec(QStringLiteral("DELETE FROM OrganChars"));
    UpgradeDatabaseSchema();
    exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (5, 7)"));
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (5, 7)")), ado::DbError);
}

TEST_P(OrganisationLinksTest, ContactGetsEveryCharacteristicOnceAndKeepsItsOwn)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 a = characteristic(QStringLiteral("A"));
    const qint32 b = characteristic(QStringLiteral("B"));
    const qint32 c = characteristic(QStringLiteral("C"));
    const qint32 own = characteristic(QStringLiteral("Own"));
    for (qint32 ch : {a, b, c})
        give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, ch);
    const qint32 ann = member(QStringLiteral("Ann"), QStringLiteral("Lee"), acme);
    const qint32 bob = member(QStringLiteral("Bob"), QStringLiteral("Bell"), acme);
    // A is held by both sides and Own by Ann alone, so the result shows at once whether a shared
    // one is doubled and a private one lost.
    for (qint32 ch : {a, own})
        give(QStringLiteral("ContactConcession"), QStringLiteral("ContactRef"), ann, ch);

    // True means at least one is missing, here B and C; after the giving it turns false.
    EXPECT_TRUE(Organisation_CheckCharswithContact(acme, ann));
    Organisation_AddSingleContactConcession(acme, ann);
    EXPECT_EQ(contactChars(ann), (QList<qint32>{a, b, c, own}));
    // Bob belongs to Acme too, but the call names one contact and must not spread to the other
    // members.
    EXPECT_TRUE(contactChars(bob).isEmpty());
    EXPECT_FALSE(Organisation_CheckCharswithContact(acme, ann));

    // An organisation without characteristics gives nothing and asks nothing.
    const qint32 bare = organisation(QStringLiteral("Bare"));
    Organisation_AddSingleContactConcession(bare, bob);
    EXPECT_TRUE(contactChars(bob).isEmpty());
    EXPECT_FALSE(Organisation_CheckCharswithContact(bare, bob));
}

TEST_P(OrganisationLinksTest, CharacteristicsTestAsksOnlyWhenOneIsMissing)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    QList<qint32> chars;
    for (const char* name : {"A", "B", "C"}) {
        chars << characteristic(QLatin1String(name));
        give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, chars.last());
    }
    struct Case {
        const char* who;
        int held;
        bool missing;
    };
    // The first c.held characteristics are given: with two held, A and B are there and C is
    // missing, so the answer is true. Holding some is not enough.
    for (const Case& c : {Case{"holds all three", 3, false}, Case{"holds two", 2, true}, Case{"holds none", 0, true}}) {
        SCOPED_TRACE(c.who);
        const qint32 contactRef = member(QStringLiteral("X"), QLatin1String(c.who), acme);
        for (int i = 0; i < c.held; ++i)
            give(QStringLiteral("ContactConcession"), QStringLiteral("ContactRef"), contactRef, chars[i]);
        EXPECT_EQ(Organisation_CheckCharswithContact(acme, contactRef), c.missing);
    }

    // After a database error the answer is no, so no question follows a failure.
    const qint32 none = member(QStringLiteral("N"), QStringLiteral("None"), acme);
    // This contact holds nothing, so without the failure the answer would be true; the false below
    // can only come from the error path.
    dlg::Responder responder;
    // The text must match the start of the statement that the check sends. If that SELECT is
    // reworded, nothing fails and the test breaks.
    failStatementsStartingWith(QStringLiteral("SELECT OrganChars.ConcessionRef"), responder);
    EXPECT_FALSE(Organisation_CheckCharswithContact(acme, none));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
}

TEST_P(OrganisationLinksTest, GivingCharacteristicsIsAllOrNothing)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 a = characteristic(QStringLiteral("A"));
    const qint32 b = characteristic(QStringLiteral("B"));
    for (qint32 ch : {a, b})
        give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, ch);
    const qint32 ann = member(QStringLiteral("Ann"), QStringLiteral("Lee"), acme);
    // Ann already has A, so a partial write would show either as A lost or as B gained.
    give(QStringLiteral("ContactConcession"), QStringLiteral("ContactRef"), ann, a);

    // The second characteristic's insert fails: the first one's rewrite is undone too.
    dlg::Responder responder;
    int inserts = 0;
    // The prefix is tested before the count goes up, so other statements neither count nor fail;
    // the second insert is the one refused.
    ado::Connection::setFaultInjector([&inserts](const QString& sql) {
        return sql.startsWith(QLatin1String("INSERT INTO ContactConcession")) && ++inserts == 2;
    });
    // The answer is queued before the call, since the error message comes up inside it. Cancel
    // gives up instead of retrying.
    responder.answerMessage(dlg::Cancel);
    Organisation_AddSingleContactConcession(acme, ann);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(contactChars(ann), QList<qint32>{a});
}

// ---------------------------------------------------------------- contacts

TEST_P(OrganisationLinksTest, ListingAddsOnlyTheMissingContactsInNameOrder)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 other = organisation(QStringLiteral("Other"));
    // The contacts are created as Zed, Lone, Abel, so a list in key order would differ from the
    // expected name order.
    const qint32 zed = member(QStringLiteral("Zoe"), QStringLiteral("Zed"), acme, QStringLiteral("Clerk"));
    const qint32 lone = member(QString(), QStringLiteral("Lone"), acme, QStringLiteral("Head"));
    const qint32 abel = member(QStringLiteral("Al"), QStringLiteral("Abel"), acme);
    member(QStringLiteral("Out"), QStringLiteral("Sider"), other);

    ctl::ListView list;
    list.setColumns({QStringLiteral("Name"), QStringLiteral("Job Title")});
    // Zed's row is put in beforehand under the key the listing uses, with a text the listing would
    // not produce, to show that a present row is left untouched.
    list.addItem(QStringLiteral("?%1").arg(zed), QStringLiteral("kept as it was"));
    dlg::Responder responder;
    Organisation_ShowContacts(acme, list);
    EXPECT_TRUE(responder.messages().isEmpty());
    // Zed stays in front because it was there first; the added ones follow as Abel, then Lone. An
    // empty forename still leaves the comma and the space after the surname.
    EXPECT_EQ(listItems(list),
              (QStringList{QStringLiteral("?%1=kept as it was").arg(zed), QStringLiteral("?%1=Abel, Al").arg(abel),
                           QStringLiteral("?%1=Lone, ").arg(lone)}));
    // Subitem 1 is the second column, the job title.
    EXPECT_EQ(list.item(QStringLiteral("?%1").arg(lone))->subItem(1), QStringLiteral("Head"));
    EXPECT_EQ(list.selectedItem(), nullptr);

    // Refreshing one row rewrites its name and job title; a missing contact leaves it.
    ctl::ListItem* row = list.item(QStringLiteral("?%1").arg(zed));
    Organisation_UpdateContact(zed, *row);
    EXPECT_EQ(row->text(), QStringLiteral("Zed, Zoe"));
    EXPECT_EQ(row->subItem(1), QStringLiteral("Clerk"));
    // No contact has this key, so the row must keep its last good text instead of going blank.
    Organisation_UpdateContact(99999, *row);
    EXPECT_EQ(row->text(), QStringLiteral("Zed, Zoe"));
}

TEST_P(OrganisationLinksTest, CheckNamesOnlyAnotherLiveOrganisation)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 gone = organisation(QStringLiteral("Gone"));
    const qint32 ofAcme = member(QStringLiteral("A"), QStringLiteral("Acme"), acme);
    const qint32 ofNone = member(QStringLiteral("N"), QStringLiteral("None"), 1);
    const qint32 ofGone = member(QStringLiteral("G"), QStringLiteral("Gone"), gone);
    // The organisation is removed by a plain DELETE rather than Organisation_Delete, so its
    // contact keeps an OrganRef that leads to no row.
    exec(QStringLiteral("DELETE FROM Organisations WHERE OrganRef = ?"), {gone});
    // The placeholder gets a name, so an empty answer for its contact cannot come from an empty
    // OrganName.
    exec(QStringLiteral("UPDATE Organisations SET OrganName = 'Nobody' WHERE OrganRef = 1"));

    struct Case {
        const char* what;
        qint32 contactRef;
        QString expected;
    };
    // Only the first case has a live organisation other than row 1. The other three give an empty
    // string, so a caller cannot tell them apart by the result.
    for (const Case& c : {Case{"member", ofAcme, QStringLiteral("Acme")}, Case{"of row 1", ofNone, QString()},
                          Case{"of a deleted organisation", ofGone, QString()}, Case{"missing", 99999, QString()}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Organisation_CheckContact(c.contactRef), c.expected);
    }
}

TEST_P(OrganisationLinksTest, AttachingMovesAContactAndLettingGoTouchesNoOther)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 other = organisation(QStringLiteral("Other"));
    const qint32 ann = member(QStringLiteral("Ann"), QStringLiteral("Lee"), other);
    const qint32 bob = member(QStringLiteral("Bob"), QStringLiteral("Bell"), other);
    const qint32 cat = member(QStringLiteral("Cat"), QStringLiteral("Cole"), acme);

    // Ann starts with the other organisation: attaching overwrites that link, with no need to let
    // go first.
    Organisation_AddContact(acme, ann);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), ann), acme);
    EXPECT_EQ(Organisation_CheckContact(ann), QStringLiteral("Acme"));

    Organisation_WipeContacts(acme);
    // Freed contacts go to row 1, not to NULL. Bob, of the other organisation, proves that the
    // wipe is limited to Acme's own.
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), ann), 1);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), cat), 1);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), bob), other);
}

// ---------------------------------------------------------------- facilities and venues

struct Owned {
    // Names the kind in the trace of a failed check, since one test body runs for both kinds.
    const char* what;
    // Pointer to a fixture helper, called as (this->*make)(name, organRef); it returns the key of
    // the new row.
    qint32 (OrganisationDbTest::*make)(const QString&, qint32);
    // Takes the full list, the used list and the organisation, in that order; both lists have the
    // same type, so swapping them would still compile.
    void (*show)(ctl::ListView&, ctl::ListView&, qint32);
    void (*wipe)(qint32);
    // Gives the owner's name, or an empty string when there is none; the test passes 0 as the
    // second argument throughout.
    QString (*check)(qint32, qint32);
    // Takes the organisation first and the item second. Both are plain qint32, so the compiler
    // cannot catch a swap.
    void (*add)(qint32, qint32);
    // Table and key column are used to read OrganRef straight from the row after an add.
    const char* table;
    const char* keyColumn;
};

// Adds nothing to the fixture, but makes a suite of its own, which needs its own TB_ENGINE_TESTS
// line below. The tests of the base class are not run again under it.
class OrganisationOwnedTest : public OrganisationLinksTest {};

TEST_P(OrganisationOwnedTest, FacilitiesAndVenuesMoveToTheUsedListAndComeBackFree)
{
    // Facilities and venues must behave alike, so each row here supplies one kind's functions in
    // the order of the fields of Owned.
    const Owned kinds[] = {
        {"facilities", &OrganisationDbTest::facility, ADO_Organisation_ShowFacilities, Organisation_WipeFacility,
         Organisation_CheckFacility, Organisation_AddFacility, "Facilities", "FacilityRef"},
        {"venues", &OrganisationDbTest::venue, ADO_Organisation_ShowVenues, Organisation_WipeVenue,
         Organisation_CheckVenue, Organisation_AddVenue, "Venues", "VenueRef"},
    };
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 other = organisation(QStringLiteral("Other"));
    exec(QStringLiteral("UPDATE Organisations SET OrganName = 'Nobody' WHERE OrganRef = 1"));
    for (const Owned& k : kinds) {
        SCOPED_TRACE(k.what);
        const qint32 free = (this->*k.make)(QStringLiteral("Free"), 1);
        // Mine B is created before Mine A, so key order and name order differ, and the used list
        // is seen to follow the keys.
        const qint32 mine2 = (this->*k.make)(QStringLiteral("Mine B"), acme);
        const qint32 mine1 = (this->*k.make)(QStringLiteral("Mine A"), acme);
        const qint32 unlisted = (this->*k.make)(QStringLiteral("Unlisted"), acme);
        const qint32 theirs = (this->*k.make)(QStringLiteral("Theirs"), other);

        ctl::ListView all, used;
        // The unlisted item belongs to Acme but is kept out of the full list. Showing moves items
        // from one list to the other, so it has nothing to move.
        for (qint32 key : {free, mine1, mine2, theirs})
            all.addItem(QStringLiteral("!%1").arg(key), QStringLiteral("item %1").arg(key));
        // This entry must disappear: the used list is emptied before it is filled.
        used.addItem(QStringLiteral("!999999"), QStringLiteral("stale"));
        k.show(all, used, acme);
        // By key; the one missing from the full list is left out.
        EXPECT_EQ(listItems(used),
                  (QStringList{QStringLiteral("!%1=item %1").arg(mine2), QStringLiteral("!%1=item %1").arg(mine1)}));
        EXPECT_EQ(listItems(all),
                  (QStringList{QStringLiteral("!%1=item %1").arg(free), QStringLiteral("!%1=item %1").arg(theirs)}));
        // Positions count from 1, so the first item of both lists ends up selected.
        EXPECT_EQ(all.selectedItem(), all.itemAt(1));
        EXPECT_EQ(used.selectedItem(), used.itemAt(1));

        // An organisation owning none: the used list empties, the full one keeps its items.
        const qint32 bare = organisation(QStringLiteral("Bare %1").arg(QLatin1String(k.what)));
        // The two items left are the free one and the other organisation's. Acme's, moved out by
        // the call before, are not put back by this one.
        k.show(all, used, bare);
        EXPECT_EQ(used.count(), 0);
        EXPECT_EQ(all.count(), 2);

        EXPECT_EQ(k.check(mine1, 0), QStringLiteral("Acme"));
        EXPECT_EQ(k.check(free, 0), QString()); // row 1 is nobody, whatever its name
        // Wiping goes by owner in the database and not by what a list shows, so the unlisted item
        // is freed as well.
        k.wipe(acme);
        for (qint32 key : {mine1, mine2, unlisted})
            EXPECT_EQ(k.check(key, 0), QString());
        EXPECT_EQ(k.check(theirs, 0), QStringLiteral("Other"));

        // The item still belongs to the other organisation, so adding takes it over without a
        // wipe.
        k.add(acme, theirs);
        EXPECT_EQ(organOf(QLatin1String(k.table), QLatin1String(k.keyColumn), theirs), acme);
    }
}

TB_ENGINE_TESTS(OrganisationLinksTest);
TB_ENGINE_TESTS(OrganisationOwnedTest);

} // namespace
