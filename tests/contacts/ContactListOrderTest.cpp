// The long contact lists read in their order from an index, in the order each engine gave them
// before: without regard to case as the engine compares, letters outside A-Z included.
#include "ContactTestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactSearchResults.h"
#include "contacts/frmSearchContact.h"
#include "core/Connect.h"
#include "platform/ado/Dialect.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <limits>

using namespace contacttest;

namespace {

const QString kListIndex = QStringLiteral("ix_Contacts_Listed");
const QString kHoldersIndex = QStringLiteral("ix_Contacts_Holders");

class ContactListOrderTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        if (!m_ready)
            return;
        // The upgrade takes what is missing from the schema script shipped in the program folder.
        QDir().mkpath(m_folder->file(QStringLiteral("system")));
        QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/schema.sql"),
                    m_folder->file(QStringLiteral("system/schema.sql")));
        m_held = row(QStringLiteral("Concessions"), QStringLiteral("Name"), QStringLiteral("Member"),
                     QStringLiteral("ConcessionRef"));
        const char* const names[][2] = {
            {"adams", "bo"},    {"Adams", "Al"},      {"ADAMS", "al"},     {"Ådams", "Al"}, {"Émile", "x"},
            {"émile", "X"},     {"Zoë", "a"},         {"Zoe", "b"},        {"zoe", "A"},    {"O'Brien", "Pat"},
            {"d'Arcy", "Kim"},  {"Ängström", "Ann"},  {"Øster", "ole"},    {"Smith", ""},   {"", "Nameless"},
            {"McDonald", "ßo"}, {"Mc Donald", "Eve"}, {"mcdonald", "eve"}, {"Ñandú", "Ñ"},  {"Lee", "Ann"},
            {"Lee", "ann"},     {"lee", "ANN"},       {"Lee", "Ann"},      {"zz", "Zoë"},   {"Ørsted", "Æsa"},
        };
        int i = 0;
        for (const auto& n : names) {
            const qint32 key = contact(QString::fromUtf8(n[1]), QString::fromUtf8(n[0]));
            if (i++ % 2 == 0)
                exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
                     {key, m_held});
        }
        // A pair stored twice (the table has no constraint) is listed once.
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) SELECT MIN(ContactRef), ? "
                            "FROM ContactConcession WHERE ConcessionRef = ?"),
             {m_held, m_held});
    }
    void TearDown() override
    {
        if (m_ready && isPostgres())
            exec(QStringLiteral("RESET enable_sort"));
        ContactDbTest::TearDown();
    }

    static QStringList rows(const ContactListModel& list)
    {
        QStringList out;
        for (int r = 0; r < list.count(); ++r)
            out << QString::number(list.keyAt(r)) + QLatin1Char('=') + list.textAt(r);
        return out;
    }
    QStringList manager()
    {
        ContactListModel list;
        ADO_Contact_Fill(list);
        return rows(list);
    }
    QStringList holders(int sortedUpTo)
    {
        ContactListModel list;
        ADO_Contact_Fill_Concession(m_held, list, sortedUpTo);
        return rows(list);
    }
    QStringList searchAll()
    {
        ctl::FastListView target;
        frmSearchContact d;
        d.Form_Setup(target);
        d.show();
        dlg::Responder responder;
        QTest::mouseClick(d.FindBtn, Qt::LeftButton);
        QStringList out;
        for (int r = 0; r < d.ContactInfo().count(); ++r)
            out << d.ContactInfo().textAt(r, 0);
        return out;
    }
    // The plan the engine makes for a list.
    QString plan(const QString& sql = ContactListQuery())
    {
        QStringList lines;
        const QString explain = isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ");
        db().readRows(explain + sql, {}, [&](const ado::RowView& q) {
            for (int c = 0; c < q.count(); ++c)
                lines << q.value(c).toString();
        });
        return lines.join(QLatin1Char(' '));
    }

    qint32 m_held = 0;
};

TEST_P(ContactListOrderTest, ListsReadFromTheIndexKeepTheEnginesOrder)
{
    // A list this small is sorted rather than read from the index unless sorting is ruled out.
    if (isPostgres())
        exec(QStringLiteral("SET enable_sort = off"));
    EXPECT_TRUE(plan().contains(kListIndex, Qt::CaseInsensitive)) << plan().toStdString();
    EXPECT_FALSE(plan().contains(QStringLiteral("Filter"))) << plan().toStdString();
    // Every contact for the holders, from an index of their own.
    const QString every = plan(ContactsInOrderQuery());
    EXPECT_TRUE(every.contains(kHoldersIndex, Qt::CaseInsensitive)) << every.toStdString();
    EXPECT_FALSE(every.contains(QStringLiteral("Filter"))) << every.toStdString();
    // The holders picked out of every contact, and sorted by the engine.
    const QStringList fromIndex = manager(), heldFromIndex = holders(0), foundFromIndex = searchAll();
    EXPECT_EQ(heldFromIndex, holders(std::numeric_limits<int>::max()));
    EXPECT_EQ(heldFromIndex, holders(-1)); // as the engine reads them best

    // Before: the index of the schema's first form, and the engine free to sort.
    exec(QStringLiteral("DROP INDEX ") + kListIndex);
    exec(QStringLiteral("DROP INDEX ") + kHoldersIndex);
    if (isPostgres())
        exec(QStringLiteral("RESET enable_sort"));
    EXPECT_EQ(fromIndex, manager());
    EXPECT_EQ(heldFromIndex, holders(0));
    EXPECT_EQ(foundFromIndex, searchAll());
    EXPECT_EQ(heldFromIndex, holders(std::numeric_limits<int>::max()));
    // The unnamed holder and the pair stored twice, once each.
    EXPECT_EQ(heldFromIndex.size(), 13);
    EXPECT_EQ(heldFromIndex.filter(QRegularExpression(QStringLiteral("^\\d+=, Nameless$"))).size(), 1);

    // The letters' case never splits a name: every Lee, Ann together, then by key.
    ASSERT_EQ(fromIndex.size(), 23);
    const qsizetype lee = fromIndex.indexOf(QRegularExpression(QStringLiteral("\\d+=Lee, Ann")));
    ASSERT_GE(lee, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(fromIndex[lee + k].section(QLatin1Char('='), 1).toLower(), QStringLiteral("lee, ann"));
    EXPECT_EQ(foundFromIndex.size(), 23);

    // An older database gains the index at its next connection.
    UpgradeDatabaseSchema();
    EXPECT_TRUE(ado::indexExists(db(), kListIndex));
    EXPECT_TRUE(ado::indexExists(db(), kHoldersIndex));
}

// The names as stored, letters outside ASCII included, in the list read straight from the
// engine's text; with references shown, a contact's reference before its name.
TEST_P(ContactListOrderTest, ListShowsEachNameAsStored)
{
    QStringList stored;
    db().readRows(QStringLiteral("SELECT ContactRef, Cust_Surname, Cust_Forename FROM Contacts WHERE Cust_Surname "
                                 "<> '' AND Cust_Forename <> ''"),
                  {}, [&](const ado::RowView& q) {
                      stored << q.text(0) + QLatin1Char('=') + q.text(1) + QStringLiteral(", ") + q.text(2);
                  });
    QStringList listed = manager();
    ASSERT_EQ(listed.size(), 23);
    std::sort(stored.begin(), stored.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, stored);
    EXPECT_EQ(listed.filter(QStringLiteral("=Ñandú, Ñ")).size(), 1);
    EXPECT_EQ(listed.filter(QStringLiteral("=McDonald, ßo")).size(), 1);

    const qint32 oster = db().scalar(QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Surname = ?"),
                                     {QStringLiteral("Øster")})
                             .toInt();
    exec(QStringLiteral("UPDATE Contacts SET ReferenceID = ? WHERE ContactRef = ?"), {QStringLiteral("Nº-7"), oster});
    ShowIDs = 1;
    listed = manager();
    ShowIDs = 0;
    EXPECT_EQ(listed.filter(QStringLiteral("=[Nº-7] Øster, ole")).size(), 1);
    EXPECT_EQ(listed.filter(QStringLiteral("=Ørsted, Æsa")).size(), 1);
}

// With the index of staff bookings by date, from which the calendar marks a month's days.
TEST_P(ContactListOrderTest, TheOtherListIndexesAreAddedToOlderDatabases)
{
    for (const char* index :
         {"ix_ContactConcession_Holders", "ix_Courses_Title", "ix_Reports_Listed", "ix_StaffEmployed_EDate"}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(ado::indexExists(db(), QLatin1String(index)));
        exec(QStringLiteral("DROP INDEX ") + QLatin1String(index));
        UpgradeDatabaseSchema();
        EXPECT_TRUE(ado::indexExists(db(), QLatin1String(index)));
    }
}

TB_ENGINE_TESTS(ContactListOrderTest);

} // namespace
