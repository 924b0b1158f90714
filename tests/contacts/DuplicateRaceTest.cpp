#include "TestSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using DuplicateRaceTest = tbtest::DbTest;

ContactRecord contact(const QString& surname)
{
    ContactRecord c;
    c.forename = QStringLiteral("Ann");
    c.surname = surname;
    c.addr1 = QStringLiteral("1 High Street");
    return c;
}

// Another copy of the program: it checks, inserts and holds its transaction open a while.
// The editor's add waits for it and then finds its row, instead of inserting a second one.
TEST_P(DuplicateRaceTest, AContactAddedMeanwhileIsFoundNotInsertedTwice)
{
    tbtest::HeldByAnotherCopy other(
        m_settings,
        [&](ado::Connection& c) {
            if (isPostgres())
                c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1952539, hashtext(lower(?)))"),
                         {QStringLiteral("Contacts")});
            c.execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_Addr1, ReferenceID) "
                                     "VALUES ('Ann', 'Racer', '1 High Street', '')"));
        },
        [] { QThread::msleep(700); });
    dlg::Responder r;
    const qint32 result = Contact_AddContact(contact(QStringLiteral("Racer")));
    ASSERT_TRUE(other.committed());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("Contact already exists in database.")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = 'Racer'")).toInt(), 1);
    // A different contact goes in while nobody holds the table.
    EXPECT_GT(Contact_AddContact(contact(QStringLiteral("Other"))), 0);
}

// A new contact's check and insert run under the table's lock taken once: the add, and the
// insert it is made of, each asking for it would cost a round trip for nothing.
TEST_P(DuplicateRaceTest, ANewContactTakesTheDuplicateLockOnce)
{
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    const QStringList statements = tbtest::statementsOf(
        [&] { EXPECT_GT(Contact_AddContact(contact(QStringLiteral("Once"))), 0); });
    const auto locks = std::count_if(statements.cbegin(), statements.cend(), [](const QString& sql) {
        return sql.startsWith(QLatin1String("SELECT pg_advisory_xact_lock("));
    });
    // SQLite's transaction holds the write lock from its BEGIN.
    EXPECT_EQ(locks, isPostgres() ? 1 : 0);
    // BEGIN, the lock, the check, the insert and (PostgreSQL) the note before the COMMIT.
    EXPECT_EQ(statements.size(), isPostgres() ? 5 : 3) << statements.join(u'\n').toStdString();
    CurrentSecurityRights.clear();
}

// A row that slipped past the check is refused by the unique index: the user reads the
// procedure's own message, not the engine's text with a useless Retry.
TEST_P(DuplicateRaceTest, UniqueIndexRefusalReadsAsAlreadyExists)
{
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    ASSERT_GT(Users_AddUser(QStringLiteral("Ann"), QStringLiteral("pw"), CurrentSecurityRights), 0);
    dlg::Responder r;
    const qint32 slipped = RunDuplicateChecked(QStringLiteral("Probe"), QStringLiteral("Users"), [] {
        return InsertReturningKey(QStringLiteral("Probe"),
                                  QStringLiteral("INSERT INTO Users (UserName, Password, SecurityRights) "
                                                 "VALUES (?, ?, ?) RETURNING UserID"),
                                  {QStringLiteral("ANN"), QString(), QString()});
    });
    EXPECT_EQ(slipped, 0);
    EXPECT_TRUE(r.asked().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
    EXPECT_EQ(Users_AddUser(QStringLiteral("ann"), QStringLiteral("x"), CurrentSecurityRights), 0);
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("User already exists in database.")});
    CurrentSecurityRights.clear();
}

// Two connections on SQLite, each reading before it writes: the second waits for the
// write lock instead of being refused at once.
TEST_P(DuplicateRaceTest, ReadThenWriteTransactionsWaitForEachOther)
{
    const ado::ConnectionSettings settings = m_settings;
    std::atomic<int> failures{0};
    auto adder = [&](const QString& surname) {
        try {
            ado::Connection c;
            c.open(settings);
            for (int i = 0; i < 25; ++i) {
                ado::Transaction tx(c);
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts"));
                c.execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, ReferenceID) "
                                         "VALUES (?, ?, '')"),
                          {QString::number(i), surname});
                tx.commit();
            }
        } catch (const std::exception& e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(adder, QStringLiteral("First"));
    std::thread b(adder, QStringLiteral("Second"));
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname IN ('First', 'Second')")).toInt(),
        50);
}

TB_ENGINE_TESTS(DuplicateRaceTest);

} // namespace
