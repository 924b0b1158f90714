#include "PrivateServer.h"
#include "TestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "contacts/frmContact.h"
#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "courses/data/CourseModule.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include "core/Schema.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

// A SQLite file has no session to lose: PostgreSQL only.
using ReconnectTest = tbtest::DbTest;

// The server drops the program's session, as a restarted server does.
void dropSession(const ado::ConnectionSettings& settings)
{
    const qint64 pid = DBConnection().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    ado::Connection admin;
    admin.open(settings);
    admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
}

ContactRecord contact()
{
    ContactRecord c;
    c.forename = QStringLiteral("Ann");
    c.surname = QStringLiteral("Reconnected");
    return c;
}

ContactRecord contactNamed(const QString& surname)
{
    ContactRecord c = contact();
    c.surname = surname;
    return c;
}

// A long list read straight from the client library under the driver finds the session lost too.
QStringList readSurnames()
{
    QStringList names;
    DBConnection().readColumns(QStringLiteral("SELECT Cust_Surname FROM Contacts WHERE Cust_Surname = ?"),
                               {QStringLiteral("Reconnected")}, [&](const ado::RowView& row) { names << row.text(0); });
    return names;
}

qint64 contactsNamed(const QString& surname)
{
    return DBConnection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = ?"), {surname})
        .toLongLong();
}

// The server ended the program's session while it was idle: the next unit of work opens the
// connection again and runs without a question, once, the session's own tables made anew.
TEST_P(ReconnectTest, ASessionEndedByTheServerIsOpenedAgainWithoutAQuestion)
{
    FillRefTable({QStringLiteral("?1")}, QStringLiteral("sel.txt"));
    dlg::Responder r;
    r.answerMessage(dlg::Cancel);

    dropSession(m_settings);
    EXPECT_GT(Contact_AddContact(contact()), 0);
    EXPECT_EQ(contactsNamed(QStringLiteral("Reconnected")), 1);

    dropSession(m_settings);
    QStringList names;
    EXPECT_TRUE(RunWithRetry(QStringLiteral("Read"), [&] { names = readSurnames(); }));
    EXPECT_EQ(names, QStringList{QStringLiteral("Reconnected")});

    // A unit of its own transaction: the session is found lost at its BEGIN.
    dropSession(m_settings);
    EXPECT_TRUE(FillCourseSubset({1, 2}));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM CourseSubset")).toInt(), 2);

    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(DBConnection().isAlive());
    FillRefTable({QStringLiteral("?2")}, QStringLiteral("sel.txt"));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 1);
}

// Lost after the unit had run a statement, the unit may have written: the user is asked, in
// the program's words, and Retry opens the connection again and runs it.
TEST_P(ReconnectTest, ASessionLostInTheMiddleOfAUnitAsksInTheProgramsWords)
{
    dlg::Responder r;
    r.answerMessage(dlg::Retry);
    int runs = 0;
    EXPECT_TRUE(RunWithRetry(QStringLiteral("Twice"), [&] {
        ++runs;
        DBConnection().scalar(QStringLiteral("SELECT 1"));
        if (runs == 1)
            dropSession(m_settings);
        DBConnection().scalar(QStringLiteral("SELECT 2"));
    }));
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].style & dlg::RetryCancel, dlg::RetryCancel);
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("Unable to perform requested database operation, you can retry "
                                                   "the pending operation or cancel.\n\n")
                                        + ConnectionLostText());
    EXPECT_TRUE(DBConnection().isAlive());
}

// The question asked when the server cannot be reached: the program's words, none of the engine's.
const QString kLostQuestion = QStringLiteral("Unable to perform requested database operation, you can retry the "
                                             "pending operation or cancel.\n\n");

void expectProgramsWords(const dlg::Responder& r)
{
    for (const dlg::Asked& m : r.messages())
        EXPECT_EQ(m.text, kLostQuestion + ConnectionLostText());
}

// A private server of the test's own, which it stops and starts, in a program folder of its own.
class ServerRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        TB_NEEDS_PG_SERVER();
        ASSERT_TRUE(server.start()) << "a private PostgreSQL server could not be started";
    }
    // Each question is answered by bringing the server back and choosing Retry; back says
    // whether it came back.
    void retryOnceTheServerIsBack(dlg::Responder& r, bool& back)
    {
        back = false;
        r.answerMessageWith([&](const dlg::Asked&) {
            back = server.resume();
            return dlg::Retry;
        });
    }

    tbtest::PrivateServer server;
    tbtest::ProgramFolder folder;
};

// The server itself stops and comes back while the program holds its connection: Retry
// after it is back reopens the connection and saves the contact once.
TEST_F(ServerRestart, RetryAfterTheServerIsBackSavesTheContactOnce)
{
    ASSERT_TRUE(server.openProgramDatabase(QStringLiteral("restarted")));

    ASSERT_TRUE(server.stop());
    dlg::Responder r;
    bool back = false;
    retryOnceTheServerIsBack(r, back);
    const qint32 key = Contact_AddContact(contact());
    EXPECT_TRUE(back);
    EXPECT_GT(key, 0);
    EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    expectProgramsWords(r);
    EXPECT_EQ(contactsNamed(QStringLiteral("Reconnected")), 1);
    FillRefTable({QStringLiteral("?2")}, QStringLiteral("sel.txt"));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 1);

    // A long list read while the server is away: Retry after it is back reads it once.
    ASSERT_TRUE(server.stop());
    r.clear();
    retryOnceTheServerIsBack(r, back);
    QStringList names;
    EXPECT_TRUE(RunWithRetry(QStringLiteral("Read"), [&] { names = readSurnames(); }));
    EXPECT_TRUE(back);
    EXPECT_EQ(names, QStringList{QStringLiteral("Reconnected")});
    EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    expectProgramsWords(r);
    DiscardDBConnection();
}

// The server restarted while the program was idle: each operation, the first after its own
// restart, works without a question and writes once.
TEST_F(ServerRestart, EachOperationAfterAnIdleRestartWorksWithoutAQuestion)
{
    ASSERT_TRUE(server.openProgramDatabase(QStringLiteral("idle")));
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    ASSERT_GT(Contact_AddContact(contactNamed(QStringLiteral("Reconnected"))), 0);
    const qint32 folderRef = Course_AddFolder(0, QStringLiteral("Evening"), QString());
    ASSERT_GT(folderRef, 0);

    frmContact manager;
    manager.show();
    auto* available = manager.findChild<ContactListView*>(QStringLiteral("ContactList2"));
    auto* refresh = manager.findChild<QPushButton*>(QStringLiteral("RefBtn"));
    ASSERT_TRUE(available && refresh);

    const struct {
        const char* name;
        std::function<bool()> operation; // true when it did its work
    } operations[] = {
        {"add contact", [] { return Contact_AddContact(contactNamed(QStringLiteral("Added"))) > 0; }},
        {"Refresh",
         [&] {
             refresh->click();
             return available->contacts().count() == 2;
         }},
        {"a long list",
         [] {
             QStringList names;
             return RunWithRetry(QStringLiteral("Read"), [&] { names = readSurnames(); })
                    && names == QStringList{QStringLiteral("Reconnected")};
         }},
        {"add course",
         [] { return Course_AddCourse(QStringLiteral("Pottery"), QString(), Currency(), 0, QString()) > 0; }},
        {"a folder tree",
         [&] {
             ctl::TreeView tree;
             Course_ShowFolders(tree, false, false);
             Course_FillCourseList(tree, false, false);
             return tree.nodeCount() == 2; // the folder and the course
         }},
    };
    for (const auto& o : operations) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(server.restart());
        dlg::Responder r;
        r.answerMessage(dlg::Cancel);
        EXPECT_TRUE(o.operation());
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(contactsNamed(QStringLiteral("Added")), 1);
    EXPECT_EQ(DBConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE Title = ?"), {QStringLiteral("Pottery")})
                  .toInt(),
              1);
    // The last session has its own selection tables.
    FillRefTable({QStringLiteral("?2")}, QStringLiteral("sel.txt"));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 1);
    CurrentSecurityRights.clear();
    UnregisterScreen(QStringLiteral("frmContactWiz"));
    DiscardDBConnection();
}

// While the server is away the user is asked once, in the program's words; Cancel ends the
// rest of the operation without asking again, and the first operation after the server is
// back opens the connection again and simply works.
TEST_F(ServerRestart, OneCancelEndsTheOperation)
{
    ASSERT_TRUE(server.openProgramDatabase(QStringLiteral("cancelled")));

    ASSERT_TRUE(server.stop());
    dlg::Responder r;
    r.answerMessage(dlg::Cancel);
    // One operation of the user: several units of work in a row.
    EXPECT_EQ(Contact_AddContact(contact()), -1);
    EXPECT_FALSE(RunWithRetry(QStringLiteral("Next"), [] { DBConnection().scalar(QStringLiteral("SELECT 1")); }));
    EXPECT_FALSE(RunWithRetry(QStringLiteral("Last"), [] { DBConnection().scalar(QStringLiteral("SELECT 1")); }));
    EXPECT_EQ(r.messages().size(), 1);
    expectProgramsWords(r);

    QCoreApplication::processEvents(); // the cancelled operation is over
    ASSERT_TRUE(server.resume());
    r.clear();
    EXPECT_GT(Contact_AddContact(contact()), 0);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(contactsNamed(QStringLiteral("Reconnected")), 1);
    DiscardDBConnection();
}

// An outage seen by the user: a refresh while the server is away asks once and, cancelled,
// keeps what the manager showed; once the server is back the next refresh simply works.
// When the server is still away, the reopen that comes first is what the user is asked about.
TEST_F(ServerRestart, TheFirstOperationAfterTheServerIsBackWorksWithoutAQuestion)
{
    ASSERT_TRUE(server.openProgramDatabase(QStringLiteral("outage")));
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    ASSERT_GT(Contact_AddContact(contactNamed(QStringLiteral("Outage"))), 0);

    {
        frmContact manager;
        manager.show();
        auto* available = manager.findChild<ContactListView*>(QStringLiteral("ContactList2"));
        auto* chosen = manager.findChild<ctl::FastListView*>(QStringLiteral("ContactInfo"));
        auto* refresh = manager.findChild<QPushButton*>(QStringLiteral("RefBtn"));
        ASSERT_TRUE(available && chosen && refresh);
        ASSERT_EQ(available->contacts().count(), 1);
        available->setRowSelected(0, true);
        manager.findChild<QPushButton*>(QStringLiteral("AddCBtn"))->click();
        ASSERT_EQ(chosen->count(), 1);

        ASSERT_TRUE(server.stop());
        dlg::Responder r;
        r.answerMessage(dlg::Cancel);
        refresh->click();
        EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(available->contacts().count(), 1);
        EXPECT_EQ(chosen->count(), 1);

        QCoreApplication::processEvents(); // the cancelled operation is over
        ASSERT_TRUE(server.resume());
        r.clear();
        refresh->click();
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(available->contacts().count(), 1);
        EXPECT_EQ(chosen->count(), 1);
    }

    // Away again: the operation asks once and is cancelled; the next one finds the server
    // still away when it reopens, asks once, and Retry after the server is back saves.
    ASSERT_TRUE(server.stop());
    dlg::Responder r;
    r.answerMessage(dlg::Cancel);
    EXPECT_EQ(Contact_AddContact(contactNamed(QStringLiteral("Cancelled"))), -1);
    EXPECT_EQ(r.messages().size(), 1);
    QCoreApplication::processEvents();
    r.clear();
    bool back = false;
    retryOnceTheServerIsBack(r, back);
    EXPECT_GT(Contact_AddContact(contactNamed(QStringLiteral("Retried"))), 0);
    EXPECT_TRUE(back);
    EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname <> ''")).toInt(),
              2);
    // The new session has its own selection tables again.
    FillRefTable({QStringLiteral("?2")}, QStringLiteral("sel.txt"));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 1);
    EXPECT_TRUE(FillCourseSubset({1}));
    CurrentSecurityRights.clear();
    UnregisterScreen(QStringLiteral("frmContactWiz"));
    DiscardDBConnection();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReconnectTest, ::testing::Values(ado::Engine::Postgres), ::tbtest::engineTestName);

} // namespace
