/*
 * Runs a throwaway PostgreSQL server from a temporary folder, using the binaries installed on the
 * machine. start lays out the data folder and picks a port, then hands over to resume; stop and
 * resume can follow each other after that, and the port stays the same, so settings handed out
 * earlier remain valid. The server's tools go through run, which changes user when the tests run
 * as root. m_started tells the destructor whether a server still has to be stopped.
 */
#include "PrivateServer.h"

#include "EngineSupport.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "core/Schema.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tbtest {

PrivateServer::~PrivateServer()
{
    // A test that ended early leaves no program connection to a server that goes now.
    if (m_programDatabase)
        DiscardDBConnection();
    // Immediate mode skips an orderly shutdown, which costs nothing as the data is thrown away. It
    // must happen in the body, since m_dir removes the folder when the members are destroyed after
    // it.
    if (m_started)
        pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PrivateServer::start()
{
    // Sorted by name, so with folders 15 and 16 the last, 16, is used.
    const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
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
    // Must match the password in settings(), as scram-sha-256 checks it at each connection.
    pw.write("restart");
    pw.close();
    // As root, initdb runs as the postgres user and must own the folder and read the password
    // file, so this comes after that file is written.
    if (geteuid() == 0
        && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres:"), m_dir.path()})
               != 0)
        return false;
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
              QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")}))
        return false;
    return resume();
}

bool PrivateServer::resume()
{
    // With -w the call returns once the server is ready or has failed. The socket goes into the
    // temporary folder, and fsync=off gives up crash durability for speed.
    m_started = pgCtl(
        {QStringLiteral("-w"), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-o"),
         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path()),
         QStringLiteral("start")});
    return m_started;
}

bool PrivateServer::stop()
{
    const bool ok = pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // After a failed stop the server counts as running, so the destructor tries again.
    m_started = !ok;
    return ok;
}

ado::ConnectionSettings PrivateServer::settings(const QString& database) const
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

bool PrivateServer::openProgramDatabase(const QString& database)
{
    DiscardDBConnection();
    // Set before the steps that can throw, so the destructor discards the connection even when the
    // set-up ends halfway.
    m_programDatabase = true;
    {
        ado::Connection admin;
        admin.open(settings(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE ") + database);
    }
    const ado::ConnectionSettings s = settings(database);
    DBConnection().open(s);
    CreateSchema(DBConnection(), schemaScript());
    setConnectionGlobals(s);
    return CreateSessionTables();
}

// Binding to port 0, left by the zeroed address, makes the system choose a free port, which
// getsockname reads back. The socket is closed so the server can take that port; 0 means failure.
int PrivateServer::freePort()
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

bool PrivateServer::pgCtl(QStringList args) const
{
    // Prepended in reverse, giving "-D", the data folder, then the arguments.
    args.prepend(data());
    args.prepend(QStringLiteral("-D"));
    return run(QStringLiteral("pg_ctl"), args);
}

bool PrivateServer::run(const QString& tool, const QStringList& args) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + tool}
                    + args);
    else
        p.start(m_bin + tool, args);
    // False when the tool did not start, took over 60 s, crashed or returned a code other than 0.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace tbtest
