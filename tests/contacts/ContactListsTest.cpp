/*
 * Checks the lookup-list functions that take a kind number, running them against a test database
 * and reading the result back from controls, dialogs or tables. Rows are seeded through the
 * fixture, one function is called, and its return value is compared with what was stored and what
 * the user was told. Row 1 of a lookup table is its placeholder, so real entries have keys above 1
 * and a deleted town's users fall back to 1. ShowIDs and the connection's fault injector are
 * global, so a change to either reaches later calls.
 */
#include "ContactTestSupport.h"

using namespace contacttest;

namespace {

class ContactListsTest : public ContactDbTest {
protected:
    // Returns the new row's City_ID. The reference is bound even when the caller gives none, as a
    // null string.
    qint32 city(const QString& name, const QString& reference = QString())
    {
        return row(QStringLiteral("City"), QStringLiteral("City"), name, QStringLiteral("City_ID"),
                   QStringLiteral(", ReferenceID"), {reference});
    }
};

TEST_P(ContactListsTest, LookupComboShowsPromptForPlaceholderAndCodedNames)
{
    const qint32 leeds = city(QStringLiteral("Leeds"), QStringLiteral("A1"));
    // Lower case and inserted second, yet expected first: the order is by name ignoring case, not
    // by key or character code.
    const qint32 bath = city(QStringLiteral("bath"));
    ctl::ComboBox combo;
    // Must be gone after the fill, which replaces the contents instead of adding to them.
    combo.addEntry(QStringLiteral("stale"), 99);

    FillComboByKind(2, combo, true);
    EXPECT_EQ(comboEntries(combo),
              (QStringList{QStringLiteral("1= Select or Type New "), QStringLiteral("%1=bath").arg(bath),
                           QStringLiteral("%1=Leeds").arg(leeds)}));
    EXPECT_EQ(combo.listIndex(), 0);

    // From here names carry their reference in brackets. Bath has none and stays bare. With the
    // last argument false, the placeholder keeps its entry but loses the prompt, giving "1=".
    ShowIDs = 1;
    FillComboByKind(2, combo, false);
    EXPECT_EQ(comboEntries(combo), (QStringList{QStringLiteral("1="), QStringLiteral("%1=bath").arg(bath),
                                                QStringLiteral("%1=[A1] Leeds").arg(leeds)}));

    // The list view leaves out the unnamed placeholder and selects the first row.
    ctl::ListView list;
    FillListViewByKind(2, list);
    EXPECT_EQ(listItems(list),
              (QStringList{QStringLiteral("?%1=bath").arg(bath), QStringLiteral("?%1=[A1] Leeds").arg(leeds)}));
    ASSERT_NE(list.selectedItem(), nullptr);
    // List view keys are the row key with "?" in front, unlike the plain number in a combo.
    EXPECT_EQ(list.selectedItem()->key(), QStringLiteral("?%1").arg(bath));

    // Kinds without a fill leave the controls alone.
    FillComboByKind(10, combo, true);
    FillListViewByKind(11, list);
    // Still the placeholder and two cities from the kind 2 fill; an unserved kind must not even
    // clear the control.
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(list.count(), 2);
}

TEST_P(ContactListsTest, ContactFillsSkipNamelessContacts)
{
    const qint32 smith = contact(QString(), QStringLiteral("Smith"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    contact(QString(), QString());

    ctl::ComboBox combo;
    FillComboByKind(0, combo, true);
    // A contact needs just one of the two names to be offered here: Smith has no forename and
    // shows as "Smith, " with the comma kept. The contact with neither is left out.
    EXPECT_EQ(comboEntries(combo),
              (QStringList{QStringLiteral("1= Select or Type New "), QStringLiteral("%1=Lee, Ann").arg(ann),
                           QStringLiteral("%1=Smith, ").arg(smith)}));
    FillComboByKind(0, combo, false);
    // Without the prompt the contact combo has no entry for key 1 at all, where the city combo
    // kept a blank one.
    EXPECT_EQ(combo.count(), 2);

    ctl::ListView list;
    FillListViewByKind(0, list);
    // The list view is stricter than the combo: Smith, without a forename, is missing.
    EXPECT_EQ(listItems(list), QStringList{QStringLiteral("?%1=Lee, Ann").arg(ann)});
}

TEST_P(ContactListsTest, AddItemRefusesSameNameAndReferenceIgnoringCase)
{
    dlg::Responder responder;
    const qint32 leeds = Contact_AddItem(2, QStringLiteral("Leeds"), QString());
    ASSERT_GT(leeds, 1);
    EXPECT_TRUE(responder.asked().isEmpty());
    for (const QString& name : {QStringLiteral("Leeds"), QStringLiteral("LEEDS")}) {
        responder.clear();
        // 0 means refused, as distinct from -1 for a database error.
        EXPECT_EQ(Contact_AddItem(2, name, QString()), 0);
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Item already exists in database."));
        EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Item"));
        EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Information);
    }
    // Name and reference together make an item unique, so a second Leeds with reference N gets its
    // own key.
    EXPECT_GT(Contact_AddItem(2, QStringLiteral("Leeds"), QStringLiteral("N")), leeds);
    const qint32 quoted = Contact_AddItem(2, QStringLiteral("King's Lynn"), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT City FROM City WHERE City_ID = ?"), {quoted}).toString(),
              QStringLiteral("King's Lynn"));

    // Every served kind writes its own table; the others write nothing and say so.
    const struct {
        qint32 kind;
        const char* table;
    } served[] = {{1, "Designation"}, {3, "County"},     {4, "Country"},      {5, "EthnicGroup"},
                  {7, "LinkNames"},   {8, "GroupNames"}, {9, "Organisations"}};
    for (const auto& s : served) {
        SCOPED_TRACE(s.kind);
        const qint32 key = Contact_AddItem(s.kind, QStringLiteral("Zed"), QString());
        EXPECT_GT(key, 0);
        // LinkNames and GroupNames start empty, so one add gives 1; the other tables already hold
        // their placeholder, which makes 2.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(s.table)),
                  s.kind == 7 || s.kind == 8 ? 1 : 2);
    }
    for (qint32 kind : {0, 6, 10}) {
        responder.clear();
        // An unserved kind gives the same 0 and the same text as a duplicate, so a caller can't
        // tell them apart.
        EXPECT_EQ(Contact_AddItem(kind, QStringLiteral("Zed"), QString()), 0);
        EXPECT_EQ(responder.messageTexts(), QStringList{QStringLiteral("Item already exists in database.")});
    }
}

TEST_P(ContactListsTest, UpdateItemKeepsOwnNameAndRefusesAnother)
{
    dlg::Responder responder;
    const qint32 leeds = city(QStringLiteral("Leeds"));
    const qint32 york = city(QStringLiteral("York"));
    // The duplicate check has to leave out the row being updated, or saving an unchanged name
    // would be refused.
    EXPECT_EQ(Contact_UpdateItem(2, QStringLiteral("Leeds"), leeds, QString()), leeds);
    // York may not become "leeds", since another row holds that name in different case.
    EXPECT_EQ(Contact_UpdateItem(2, QStringLiteral("leeds"), york, QString()), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Update Item"));
    EXPECT_EQ(Contact_UpdateItem(2, QStringLiteral("Ripon"), york, QStringLiteral("R")), york);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT City || '/' || ReferenceID FROM City WHERE City_ID = ?"), {york}).toString(),
        QStringLiteral("Ripon/R"));
    responder.clear();
    EXPECT_EQ(Contact_UpdateItem(9, QStringLiteral("Org"), 1, QString()), 0);
    EXPECT_EQ(responder.messages().size(), 1);
}

TEST_P(ContactListsTest, AddItemOnDatabaseErrorIsMinusOne)
{
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO City"), responder);
    EXPECT_EQ(Contact_AddItem(2, QStringLiteral("Leeds"), QString()), -1);
    // The injector is static and would carry over into later tests if left set.
    ado::Connection::setFaultInjector({});
    EXPECT_FALSE(responder.messageTexts().contains(QStringLiteral("Item already exists in database.")));
    // Just the placeholder: the failed insert left no row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City")), 1);
}

TEST_P(ContactListsTest, DeletingTownPointsContactsAndOrganisationsToPlaceholder)
{
    const qint32 leeds = city(QStringLiteral("Leeds"));
    const qint32 york = city(QStringLiteral("York"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), leeds);
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"), QString(), york);
    const qint32 org = row(QStringLiteral("Organisations"), QStringLiteral("OrganName"), QStringLiteral("Acme"),
                           QStringLiteral("OrganRef"), QStringLiteral(", City"), {leeds});
    const auto cityOf = [&](const char* sql, qint32 key) { return db().scalar(QLatin1String(sql), {key}).toInt(); };

    // A failure before the last statement leaves everything as it was.
    {
        dlg::Responder responder;
        // The DELETE comes after the updates that repoint contacts and organisations. Failing it
        // shows that all of them share one transaction, as both references must read Leeds again.
        failStatementsStartingWith(QStringLiteral("DELETE FROM City"), responder);
        EXPECT_FALSE(DeleteByKind(2, leeds));
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(cityOf("SELECT Cust_City FROM Contacts WHERE ContactRef = ?", ann), leeds);
        EXPECT_EQ(cityOf("SELECT City FROM Organisations WHERE OrganRef = ?", org), leeds);
    }

    EXPECT_TRUE(DeleteByKind(2, leeds));
    EXPECT_EQ(cityOf("SELECT Cust_City FROM Contacts WHERE ContactRef = ?", ann), 1);
    EXPECT_EQ(cityOf("SELECT City FROM Organisations WHERE OrganRef = ?", org), 1);
    // Bob lives in York, so the repointing must be limited to the deleted town.
    EXPECT_EQ(cityOf("SELECT Cust_City FROM Contacts WHERE ContactRef = ?", bob), york);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City_ID = ?"), {leeds}), 0);
}

TEST_P(ContactListsTest, PlaceholderRowsAreNeverDeleted)
{
    const struct {
        qint32 kind;
        const char* countSql;
    } kinds[] = {
        {0, "SELECT COUNT(*) FROM Contacts WHERE ContactRef = 1"},
        {1, "SELECT COUNT(*) FROM Designation WHERE Designation_ID = 1"},
        {2, "SELECT COUNT(*) FROM City WHERE City_ID = 1"},
        {3, "SELECT COUNT(*) FROM County WHERE County_ID = 1"},
        {4, "SELECT COUNT(*) FROM Country WHERE Country_ID = 1"},
        {5, "SELECT COUNT(*) FROM EthnicGroup WHERE Ethnic_ID = 1"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // A new responder for each kind, so the message count below covers one call.
        dlg::Responder responder;
        EXPECT_FALSE(DeleteByKind(k.kind, 1));
        EXPECT_EQ(count(QLatin1String(k.countSql)), 1);
        // The placeholder contact can be listed and chosen: the user hears why it stays.
        if (k.kind == 0) {
            ASSERT_EQ(responder.messages().size(), 1);
            EXPECT_TRUE(responder.messages()[0].text.contains(QStringLiteral("cannot be deleted")));
            EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Delete Contact"));
        }
    }
    EXPECT_FALSE(DeleteByKind(9, 1));
    EXPECT_FALSE(DeleteByKind(10, 1));
}

TEST_P(ContactListsTest, JobTitleUpdateStoresTextAsTyped)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The apostrophe and backquotes would show any quoting or replacing of the text on its way to
    // the column.
    Contact_UpdateJobTitle(ann, QStringLiteral("Head o' `Sales`"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT JobTitle FROM Contacts WHERE ContactRef = ?"), {ann}).toString(),
              QStringLiteral("Head o' `Sales`"));
}

TB_ENGINE_TESTS(ContactListsTest);

} // namespace
