#include "TestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "contacts/frmContact.h"
#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include "core/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    EXPECT_FALSE(r.messages()[0].text.endsWith(QLatin1String("()"))) << r.messages()[0].text.toStdString();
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

// A long list read straight from the client library under the driver finds the session lost too.
QStringList readSurnames()
{
    QStringList names;
    DBConnection().readColumns(QStringLiteral("SELECT Cust_Surname FROM Contacts WHERE Cust_Surname = ?"),
                               {QStringLiteral("Reconnected")}, [&](const ado::RowView& row) { names << row.text(0); });
    return names;
}

TEST_P(ReconnectTest, RetryReopensALostConnectionForALongList)
{
    ASSERT_GT(Contact_AddContact(contact()), 0);
    dropSession(m_settings);
    dlg::Responder r;
    r.answerMessage(dlg::Retry);
    QStringList names;
    EXPECT_TRUE(RunWithRetry(QStringLiteral("Read"), [&] { names = readSurnames(); }));
    EXPECT_EQ(names, QStringList{QStringLiteral("Reconnected")});
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].style & dlg::RetryCancel, dlg::RetryCancel);
    EXPECT_FALSE(r.messages()[0].text.endsWith(QLatin1String("()"))) << r.messages()[0].text.toStdString();
    EXPECT_TRUE(DBConnection().isAlive());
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
    // The next operation opens the lost connection again before it runs, and simply works.
    QCoreApplication::processEvents();
    r.clear();
    EXPECT_GT(Contact_AddContact(contact()), 0);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
}

// A PostgreSQL server of the test's own, so that it can be stopped and started again.
class PrivateServer {
public:
    ~PrivateServer()
    {
        if (m_started)
            pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }
    bool start()
    {
        const QStringList bins
            = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (bins.isEmpty() || !m_dir.isValid())
            return false;
        m_bin = QStringLiteral("/usr/lib/postgresql/") + bins.last() + QStringLiteral("/bin/");
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        m_port = freePort();
        if (m_port <= 0)
            return false;
        const QString pwfile = m_dir.filePath(QStringLiteral("pw"));
        QFile pw(pwfile);
        if (!pw.open(QIODevice::WriteOnly))
            return false;
        pw.write("restart");
        pw.close();
        if (geteuid() == 0
            && QProcess::execute(QStringLiteral("chown"),
                                 {QStringLiteral("-R"), QStringLiteral("postgres:"), m_dir.path()})
                   != 0)
            return false;
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")}))
            return false;
        return resume();
    }
    bool resume()
    {
        m_started = pgCtl(
            {QStringLiteral("-w"), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-o"),
             QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path()),
             QStringLiteral("start")});
        return m_started;
    }
    bool stop()
    {
        const bool ok = pgCtl(
            {QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
        m_started = !ok;
        return ok;
    }
    ado::ConnectionSettings settings(const QString& database) const
    {
        ado::ConnectionSettings s;
        s.engine = ado::Engine::Postgres;
        s.dialect = ado::Dialect::Postgres;
        s.host = QStringLiteral("127.0.0.1");
        s.port = m_port;
        s.user = QStringLiteral("postgres");
        s.password = QStringLiteral("restart");
        s.database = database;
        return s;
    }

private:
    static int freePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(fd);
        return port;
    }
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    bool pgCtl(QStringList args) const
    {
        args.prepend(data());
        args.prepend(QStringLiteral("-D"));
        return run(QStringLiteral("pg_ctl"), args);
    }
    // As the postgres user when the tests run as root, as the server refuses root.
    bool run(const QString& tool, const QStringList& args) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (geteuid() == 0)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + tool}
                        + args);
        else
            p.start(m_bin + tool, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_started = false;
};

// The server itself stops and comes back while the program holds its connection: Retry
// after it is back reopens the connection and saves the contact once.
TEST(ServerRestart, RetryAfterTheServerIsBackSavesTheContactOnce)
{
    if (!tbtest::testPgServer().valid && !qEnvironmentVariableIsSet("CI"))
        GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";
    PrivateServer server;
    ASSERT_TRUE(server.start()) << "a private PostgreSQL server could not be started";
    tbtest::ProgramFolder folder;
    DiscardDBConnection();
    {
        ado::Connection admin;
        admin.open(server.settings(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE restarted"));
    }
    DBConnection().open(server.settings(QStringLiteral("restarted")));
    CreateSchema(DBConnection(), tbtest::schemaScript());
    ASSERT_TRUE(CreateSessionTables());

    ASSERT_TRUE(server.stop());
    dlg::Responder r;
    bool back = false;
    r.answerMessageWith([&](const dlg::Asked&) {
        back = server.resume();
        return dlg::Retry;
    });
    const qint32 key = Contact_AddContact(contact());
    EXPECT_TRUE(back);
    EXPECT_GT(key, 0);
    EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DBConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = ?"),
                          {QStringLiteral("Reconnected")})
                  .toInt(),
              1);
    FillRefTable({QStringLiteral("?2")}, QStringLiteral("sel.txt"));
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 1);

    // A long list read while the server is away: Retry after it is back reads it once.
    ASSERT_TRUE(server.stop());
    r.clear();
    back = false;
    r.answerMessageWith([&](const dlg::Asked&) {
        back = server.resume();
        return dlg::Retry;
    });
    QStringList names;
    EXPECT_TRUE(RunWithRetry(QStringLiteral("Read"), [&] { names = readSurnames(); }));
    EXPECT_TRUE(back);
    EXPECT_EQ(names, QStringList{QStringLiteral("Reconnected")});
    EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    DiscardDBConnection();
}

ContactRecord contactNamed(const QString& surname)
{
    ContactRecord c = contact();
    c.surname = surname;
    return c;
}

// An outage seen by the user: a refresh while the server is away asks once and, cancelled,
// keeps what the manager showed; once the server is back the next refresh simply works.
// When the server is still away, the reopen that comes first is what the user is asked about.
TEST(ServerRestart, TheFirstOperationAfterTheServerIsBackWorksWithoutAQuestion)
{
    if (!tbtest::testPgServer().valid && !qEnvironmentVariableIsSet("CI"))
        GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";
    PrivateServer server;
    ASSERT_TRUE(server.start()) << "a private PostgreSQL server could not be started";
    tbtest::ProgramFolder folder;
    DiscardDBConnection();
    {
        ado::Connection admin;
        admin.open(server.settings(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE outage"));
    }
    DBConnection().open(server.settings(QStringLiteral("outage")));
    CreateSchema(DBConnection(), tbtest::schemaScript());
    ASSERT_TRUE(CreateSessionTables());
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
    r.answerMessageWith([&](const dlg::Asked&) {
        back = server.resume();
        return dlg::Retry;
    });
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
