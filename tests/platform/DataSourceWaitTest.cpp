#include "EngineSupport.h"
#include "platform/OdbcSandbox.h"
#include "platform/SilentServer.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ServerWait.h"
#include "platform/dialogs/Dialogs.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Calls given up end alone on their threads; a test waits for them before it looks at what
// they left.
void awaitCallsLeft(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (ado::ServerWait::leftRunning() > 0 && waited.elapsed() < ms)
        QThread::msleep(20);
}

// Data sources of both drivers (the SQLite3 ODBC driver on a file, the PostgreSQL Unicode
// driver on a database of the test's own), each with a table t holding row 1 at v = 0, and the
// direct connections that hold the locks their statements wait on.
class DataSourceWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sandbox.ready());
        m_file = m_dir.filePath(QStringLiteral("source.db"));
        {
            ado::Connection direct;
            direct.open(ado::ConnectionSettings::sqliteFile(m_file, true));
            makeTables(direct);
        }
        m_hasPostgres = tbtest::makeEmptyDatabase(ado::Engine::Postgres, m_dir.path(), m_pg);
        QString ini = QStringLiteral("[ODBC Data Sources]\nLite=SQLite3\nPg=PostgreSQL Unicode\nMute=PostgreSQL "
                                     "Unicode\n\n[Lite]\nDriver=SQLite3\nDatabase=%1\n")
                          .arg(m_file);
        ini += QStringLiteral("\n[Mute]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\nDatabase=none\n")
                   .arg(m_mute.port());
        if (m_hasPostgres) {
            ini += QStringLiteral("\n[Pg]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n")
                       .arg(m_pg.host)
                       .arg(m_pg.port)
                       .arg(m_pg.database);
            ado::Connection direct;
            direct.open(m_pg);
            makeTables(direct);
            // A COMMIT the server takes long over: a check deferred to it.
            direct.execute(QStringLiteral("CREATE FUNCTION slow_check() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN PERFORM pg_sleep(3); RETURN NULL; END $$"));
            direct.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER slow_check AFTER INSERT ON w DEFERRABLE "
                                          "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION slow_check()"));
        }
        m_sandbox.writeOdbcIni(ini);
    }
    void TearDown() override
    {
        awaitCallsLeft(10000);
        if (m_hasPostgres)
            tbtest::dropDatabase(m_pg);
    }
    static void makeTables(ado::Connection& c)
    {
        c.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 0)"));
        c.execute(QStringLiteral("CREATE TABLE w (id INTEGER)"));
    }
    ado::ConnectionSettings source(bool postgres) const
    {
        ado::ConnectionSettings s;
        s.engine = ado::Engine::Odbc;
        s.dialect = postgres ? ado::Dialect::Postgres : ado::Dialect::Sqlite;
        s.database = postgres ? QStringLiteral("Pg") : QStringLiteral("Lite");
        if (postgres) {
            s.user = m_pg.user;
            s.password = m_pg.password;
        }
        return s;
    }
    ado::ConnectionSettings direct(bool postgres) const
    {
        return postgres ? m_pg : ado::ConnectionSettings::sqliteFile(m_file);
    }

    // Holds what a data source's write waits on: the row (PostgreSQL) or the file's write lock
    // (SQLite); at its COMMIT, a reading that keeps the file from being written (SQLite; on
    // PostgreSQL the deferred check makes the COMMIT itself slow).
    class Holder {
    public:
        Holder(const ado::ConnectionSettings& settings, bool atCommit)
        {
            if (atCommit && settings.engine == ado::Engine::Sqlite) {
                m_reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
                m_reader.setDatabaseName(settings.database);
                m_reader.open();
                QSqlQuery q(m_reader);
                q.exec(QStringLiteral("BEGIN"));
                q.exec(QStringLiteral("SELECT v FROM t"));
                while (q.next()) {}
                return;
            }
            if (atCommit)
                return;
            m_writer.open(settings);
            m_work.emplace(m_writer);
            m_writer.execute(QStringLiteral("UPDATE t SET v = v WHERE id = ?"), {1});
        }
        ~Holder() { release(); }
        void release()
        {
            m_work.reset();
            m_writer.close();
            if (m_reader.isValid()) {
                QSqlQuery(m_reader).exec(QStringLiteral("ROLLBACK"));
                m_reader.close();
                m_reader = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("holder"));
            }
        }

    private:
        ado::Connection m_writer;
        std::optional<ado::Transaction> m_work;
        QSqlDatabase m_reader;
    };

    tbtest::OdbcSandbox m_sandbox{tbtest::OdbcSandbox::BothDrivers};
    QTemporaryDir m_dir;
    QString m_file;
    SilentServer m_mute;
    ado::ConnectionSettings m_pg;
    bool m_hasPostgres = false;
};

// A Cancel at any moment of a data source's statement, COMMIT or connect, on both drivers: the
// wait ends at once, the connection is given up whole (a statement of it kept by its caller
// fails and is freed on the screen's thread while the driver may still be in the call), the
// next opening works, and a unit run again after a Cancel before its COMMIT is stored once.
// The moments vary across the wait, and the lock the call waits on goes at moments about the
// Cancel's, so that some Cancels meet the call as it ends. TB_CANCEL_ROUNDS sets the rounds of
// each case (the sanitizer run takes many).
enum class Waited { Statement, Commit, Connect, Computing };

TEST_F(DataSourceWait, ACancelAtAnyMomentLeavesTheProgramUsableAndStoresNothingTwice)
{
    using enum Waited;
    const struct {
        const char* name;
        bool postgres;
        Waited what;
        int latest; // the latest moment a Cancel comes at: the whole wait, unless it is endless
    } cases[] = {
        {"SQLite, a statement waiting on the file's lock", false, Statement, 2400},
        {"SQLite, a COMMIT waiting on a reader", false, Commit, 2400},
        {"SQLite, a statement computing long", false, Computing, 2400},
        {"PostgreSQL, a statement waiting on a row", true, Statement, 2400},
        {"PostgreSQL, a COMMIT the server takes long over", true, Commit, 3300},
        {"PostgreSQL, a connect to a server that never answers", true, Connect, 2400},
    };
    const int rounds = qMax(3, qEnvironmentVariableIntValue("TB_CANCEL_ROUNDS"));
    // Where the lock goes, about the Cancel: before it (the call ends first), at it, after it,
    // or not within the wait.
    const int releases[] = {-150, -50, 0, 40, 150, -1};
    int cancelled = 0, ended = 0;
    for (const auto& c : cases) {
        if (c.postgres && !m_hasPostgres)
            continue;
        for (int n = 0; n < rounds; ++n) {
            const int moment = 1050 + (c.latest - 1050) * n / qMax(1, rounds - 1);
            const int release = releases[n % std::size(releases)];
            SCOPED_TRACE(QStringLiteral("%1, Cancel at %2 ms, lock going at %3")
                             .arg(QLatin1String(c.name))
                             .arg(moment)
                             .arg(release == -1 ? QStringLiteral("never") : QString::number(release))
                             .toStdString());
            ado::Connection db;
            dlg::Responder r;
            if (c.what == Connect) {
                ado::ConnectionSettings mute = source(true);
                mute.database = QStringLiteral("Mute");
                r.cancelProgressAt(moment);
                QElapsedTimer took;
                took.start();
                EXPECT_THROW(db.open(mute), ado::WaitCancelled);
                EXPECT_LT(took.elapsed(), moment + 1000);
                EXPECT_FALSE(db.isOpen());
                db.open(source(true));
                EXPECT_EQ(db.scalar(QStringLiteral("SELECT 6 * 7")).toInt(), 42);
                ++cancelled;
                continue;
            }
            db.open(source(c.postgres));
            // Kept by its caller across the Cancel, as an import keeps its look-ups' statements.
            auto kept = db.prepareStatement(QStringLiteral("SELECT v FROM t WHERE id = ?"));
            EXPECT_EQ(kept->scalar({1}).toInt(), 0);
            if (c.what == Computing) {
                r.cancelProgressAt(moment);
                QElapsedTimer took;
                took.start();
                EXPECT_THROW(db.scalar(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM "
                                                      "n WHERE x < 2000000000) SELECT COUNT(*) FROM n")),
                             ado::WaitCancelled);
                EXPECT_LT(took.elapsed(), moment + 1000);
                EXPECT_THROW(kept->scalar({1}), ado::DbError);
                kept.reset();
                // Interrupted, the call ends within a moment, and its thread with it.
                awaitCallsLeft(3000);
                EXPECT_EQ(ado::ServerWait::leftRunning(), 0);
                db.open(source(false));
                EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {1}).toInt(), 0);
                ++cancelled;
                continue;
            }
            const bool atCommit = c.what == Commit;
            auto holder = std::make_unique<Holder>(direct(c.postgres), atCommit);
            r.cancelProgressAt(moment);
            QObject thisRound; // the lock's timer goes with the round, fired or not
            if (release != -1)
                QTimer::singleShot(moment + release, &thisRound, [&] { holder->release(); });
            QElapsedTimer took;
            took.start();
            const auto unit = [&] {
                ado::Transaction work(db);
                if (atCommit)
                    db.execute(QStringLiteral("INSERT INTO w (id) VALUES (?)"), {1});
                else
                    db.execute(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = ?"), {1});
                work.commit();
            };
            bool stopped = false;
            try {
                unit();
            } catch (const ado::WaitCancelled&) {
                stopped = true;
            }
            EXPECT_LT(took.elapsed(), moment + 1000);
            holder->release();
            if (stopped) {
                ++cancelled;
                EXPECT_FALSE(db.isOpen());
                EXPECT_THROW(kept->scalar({1}), ado::DbError);
                kept.reset();
                db.open(source(c.postgres));
            } else {
                ++ended; // the call ended before the Cancel came
                r.cancelProgressAt(-1);
                EXPECT_TRUE(db.isOpen());
                EXPECT_EQ(kept->scalar({1}).toInt(), atCommit ? 0 : 1);
                kept.reset();
            }
            if (atCommit) {
                // A COMMIT given up may be stored by the connection left with it; it is never
                // run again blindly.
                awaitCallsLeft(10000);
                const int stored = db.scalar(QStringLiteral("SELECT COUNT(*) FROM w")).toInt();
                EXPECT_LE(stored, 1);
                if (!stopped) {
                    EXPECT_EQ(stored, 1);
                }
                db.execute(QStringLiteral("DELETE FROM w"));
            } else {
                if (stopped) // Retry
                    unit();
                EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {1}).toInt(), 1);
                db.execute(QStringLiteral("UPDATE t SET v = 0"));
            }
        }
    }
    // Both ways of ending were met, or the rounds showed nothing of the race.
    EXPECT_GT(cancelled, 0);
    if (rounds >= 6) {
        EXPECT_GT(ended, 0);
    }
}

// The SQLite driver waits on another connection's lock for as long as the program allows a
// statement, not for its own 100 s: the statement then fails like any other, in sight.
TEST_F(DataSourceWait, ASqliteStatementWaitingOnALockEndsAtTheLimit)
{
    ado::ConnectionSettings s = source(false);
    s.queryTimeout = 2;
    ado::Connection db;
    db.open(s);
    Holder holder(direct(false), false);
    dlg::Responder r;
    QElapsedTimer took;
    took.start();
    bool failed = false;
    try {
        ado::Transaction work(db);
        db.execute(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = ?"), {1});
        work.commit();
    } catch (const ado::WaitCancelled&) {
        ADD_FAILURE() << "nobody cancelled";
    } catch (const ado::DbError&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_GE(took.elapsed(), 1500);
    EXPECT_LT(took.elapsed(), 4000);
    EXPECT_TRUE(db.isOpen()); // ended by the driver itself, not given up
    holder.release();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {1}).toInt(), 0);
}

// Cancel on PostgreSQL stops the query on the server too, directly and through a data source:
// within a moment the server runs it no more, and holds none of its locks.
TEST_F(DataSourceWait, ACancelledPostgresQueryIsGoneFromTheServer)
{
    if (!m_hasPostgres)
        TB_ENGINE_UNAVAILABLE();
    ado::Connection watcher;
    watcher.open(m_pg);
    for (const bool throughSource : {false, true}) {
        SCOPED_TRACE(throughSource ? "a data source" : "directly");
        ado::Connection db;
        db.open(throughSource ? source(true) : m_pg);
        dlg::Responder r;
        r.cancelProgressAt(1500);
        EXPECT_THROW(db.execute(QStringLiteral("SELECT pg_sleep(8)")), ado::WaitCancelled);
        QElapsedTimer since;
        since.start();
        int running = 1;
        while (running > 0 && since.elapsed() < 1500) {
            running = watcher
                          .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND "
                                                 "query LIKE '%pg_sleep(8)%' AND pid <> pg_backend_pid()"))
                          .toInt();
            if (running > 0)
                QThread::msleep(50);
        }
        EXPECT_EQ(running, 0);
    }
}

// A close (or a look at whether the connection is alive) from the wait's own events, while the
// driver is in a call: the call is given up with its connection and fails, nothing else waits
// in the driver, and the connection opens again.
TEST_F(DataSourceWait, ACloseDuringACallGivesTheCallUp)
{
    ado::Connection db;
    db.open(source(false));
    Holder holder(direct(false), false);
    dlg::Responder r;
    bool alive = false;
    QTimer::singleShot(1300, [&] {
        alive = db.isAlive();
        db.close();
    });
    QElapsedTimer took;
    took.start();
    const auto unit = [&] {
        ado::Transaction work(db);
        db.execute(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = ?"), {1});
        work.commit();
    };
    EXPECT_THROW(unit(), ado::DbError);
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(db.isOpen());
    holder.release();
    db.open(source(false));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {1}).toInt(), 0);
}

// The same for a PostgreSQL connection still being made on its thread: the close leaves it
// there, the wait's Cancel ends the opening, and what the driver made is closed once made.
TEST_F(DataSourceWait, ACloseDuringAConnectLeavesItToItsThread)
{
    if (!m_hasPostgres)
        TB_ENGINE_UNAVAILABLE();
    ado::ConnectionSettings mute = m_pg;
    mute.host = QStringLiteral("127.0.0.1");
    mute.port = m_mute.port();
    ado::Connection db;
    dlg::Responder r;
    r.cancelProgressAt(1600);
    QTimer::singleShot(1300, [&] { db.close(); });
    EXPECT_THROW(db.open(mute), ado::WaitCancelled);
    EXPECT_FALSE(db.isOpen());
    // The driver gives the server up after its own limit, and its thread closes what it made.
    awaitCallsLeft((ado::Connection::kConnectTimeout + 3) * 1000);
    EXPECT_EQ(ado::ServerWait::leftRunning(), 0);
    db.open(m_pg);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 6 * 7")).toInt(), 42);
}

} // namespace
