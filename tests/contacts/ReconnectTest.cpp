#include "TestSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>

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

TEST_P(ReconnectTest, RetryReopensALostConnectionAndSavesOnce)
{
    FillRefTable({QStringLiteral("?1")}, QStringLiteral("sel.txt"));
    dropSession(m_settings);
    dlg::Responder r;
    r.answerMessage(dlg::Retry);
    const qint32 key = Contact_AddContact(contact());
    EXPECT_GT(key, 0);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].style & dlg::RetryCancel, dlg::RetryCancel);
    EXPECT_TRUE(DBConnection().isAlive());
    EXPECT_EQ(DBConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = ?"),
                          {QStringLiteral("Reconnected")})
                  .toInt(),
              1);
    // The new session has its own selection table again.
    FillRefTable({QStringLiteral("?2")}, QStringLiteral("sel.txt"));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 1);
}

TEST_P(ReconnectTest, OneCancelEndsTheOperation)
{
    dropSession(m_settings);
    dlg::Responder r;
    r.answerMessage(dlg::Cancel);
    // One operation of the user: several units of work in a row.
    EXPECT_EQ(Contact_AddContact(contact()), -1);
    EXPECT_FALSE(RunWithRetry(QStringLiteral("Next"), [] { DBConnection().scalar(QStringLiteral("SELECT 1")); }));
    EXPECT_FALSE(RunWithRetry(QStringLiteral("Last"), [] { DBConnection().scalar(QStringLiteral("SELECT 1")); }));
    EXPECT_EQ(r.messages().size(), 1);
    // The next operation asks again, and Retry finds the server.
    QCoreApplication::processEvents();
    r.clear();
    r.answerMessage(dlg::Retry);
    EXPECT_GT(Contact_AddContact(contact()), 0);
    EXPECT_EQ(r.messages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReconnectTest, ::testing::Values(ado::Engine::Postgres), ::tbtest::engineTestName);

} // namespace
