#pragma once
// A PostgreSQL server of a test's own, so that it can be stopped and started again.
#include "EngineSupport.h"
#include "platform/ado/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tbtest {

class PrivateServer {
public:
    ~PrivateServer();
    // Makes a new server in a temporary folder and starts it; false when that cannot be done.
    bool start();
    // Starts it again after stop.
    bool resume();
    // Stops it at once, as a server shut down by its administrator: sessions are ended.
    bool stop();
    // The program's view of a restart while it is idle: the server stops and starts again.
    bool restart() { return stop() && resume(); }
    ado::ConnectionSettings settings(const QString& database) const;
    // Makes a database of the program's schema on the server, opens DBConnection on it with
    // its session tables, and sets the connection globals to match. DBConnection is discarded
    // with the server.
    bool openProgramDatabase(const QString& database);

private:
    static int freePort();
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    bool pgCtl(QStringList args) const;
    // As the postgres user when the tests run as root, as the server refuses root.
    bool run(const QString& tool, const QStringList& args) const;

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_started = false;
    bool m_programDatabase = false;
};

} // namespace tbtest

// A test of a server's outage needs PostgreSQL: skipped without it, failed in CI.
#define TB_NEEDS_PG_SERVER()                                                                                           \
    do {                                                                                                               \
        if (!::tbtest::testPgServer().valid && !qEnvironmentVariableIsSet("CI"))                                       \
            GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";                                            \
    } while (false)
