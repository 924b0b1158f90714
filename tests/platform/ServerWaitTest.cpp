#include "EngineSupport.h"
#include "platform/OdbcSandbox.h"
#include "platform/SilentServer.h"
#include "platform/ado/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server slow to answer (here a statement that sleeps) is waited for in sight on PostgreSQL,
// whichever way the statement runs: after a second the progress window shows, and the answer is
// what it would have been at once. Its Cancel gives the connection up.
class ServerWaitShown : public tbtest::EngineTest {
protected:
    static bool waitShown(const dlg::Responder& r,
                          const QString& label = QStringLiteral("Waiting for the database to answer…"))
    {
        for (const dlg::Asked& a : r.asked())
            if (a.kind == QLatin1String("progress") && a.text == label)
                return true;
        return false;
    }
};

TEST_P(ServerWaitShown, EveryWayOfRunningAStatementShowsASlowAnswer)
{
    if (!m_ready)
        return;
    if (!isPostgres())
        GTEST_SKIP() << "a SQLite file runs inside the program: there is no server to wait for";
    // With a value, and without (sent as it is, several statements alike).
    const QString slow = QStringLiteral("SELECT 7 + ? - 1 AS n, pg_sleep(1.3)");
    const QString slowAsItIs = QStringLiteral("SELECT pg_sleep(0.7); SELECT 7 AS n, pg_sleep(0.7)");
    const QVariantList one{1};
    const auto firstOf = [&](const QString& sql, const QVariantList& params, ado::RowsHeld held) {
        qint64 n = -1;
        db().readColumns(
            sql, params, [&](const ado::RowView& row) { n = row.integer(0); }, held);
        return n;
    };
    const struct {
        const char* how;
        std::function<qint64()> run;
        qint64 expected;
    } ways[] = {
        {"execute", [&] { return qint64(db().execute(slow, one)); }, 1}, // the rows of a query
        {"execute, several statements", [&] { return qint64(db().execute(slowAsItIs)); }, 1},
        {"openRecordset", [&] { return db().openRecordset(slow, one)->value(0).toLongLong(); }, 7},
        {"scalar", [&] { return db().scalar(slow, one).toLongLong(); }, 7},
        {"scalar, several statements", [&] { return db().scalar(slowAsItIs).toLongLong(); }, 7},
        {"readRows",
         [&] {
             qint64 n = -1;
             db().readRows(slow, one, [&](const ado::RowView& row) { n = row.value(0).toLongLong(); });
             return n;
         },
         7},
        {"readColumns", [&] { return firstOf(slow, one, ado::RowsHeld::All); }, 7},
        {"readColumns one row at a time", [&] { return firstOf(slow, one, ado::RowsHeld::One); }, 7},
        {"a prepared statement", [&] { return db().prepareStatement(slow)->scalar(one).toLongLong(); }, 7},
        {"a prepared statement sent ahead",
         [&] {
             auto statement = db().prepareStatement(slow);
             statement->send(one);
             db().awaitSent();
             return qint64(7);
         },
         7},
    };
    for (const auto& way : ways) {
        dlg::Responder r;
        EXPECT_EQ(way.run(), way.expected) << way.how;
        EXPECT_TRUE(waitShown(r)) << way.how;
        EXPECT_TRUE(db().isOpen()) << way.how;
    }
    // Inside a transaction too, and the COMMIT after.
    {
        dlg::Responder r;
        ado::Transaction work(db());
        EXPECT_EQ(db().scalar(slow, one).toLongLong(), 7);
        work.commit();
        EXPECT_TRUE(waitShown(r));
    }
    // An answer that comes at once shows nothing.
    dlg::Responder quick;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 7 + ? - 1"), one).toLongLong(), 7);
    EXPECT_TRUE(quick.asked().isEmpty());
}

TEST_P(ServerWaitShown, CancelGivesTheConnectionUpAndRollsBackItsTransaction)
{
    if (!m_ready)
        return;
    if (!isPostgres())
        GTEST_SKIP() << "a SQLite file runs inside the program: there is no server to wait for";
    db().execute(QStringLiteral("CREATE TABLE w (id INTEGER)"));
    dlg::Responder r;
    r.cancelProgressAt(1000);
    {
        ado::Transaction work(db());
        db().execute(QStringLiteral("INSERT INTO w (id) VALUES (?)"), {1});
        EXPECT_THROW(db().execute(QStringLiteral("SELECT pg_sleep(30)")), ado::WaitCancelled);
        EXPECT_FALSE(db().isOpen());
    }
    EXPECT_TRUE(waitShown(r));
    // Nothing of the transaction was stored.
    db().open(m_settings);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM w")).toInt(), 0);
}

// A list read one row at a time and broken off by its reader (Stop) stops the query on the
// server too: the call returns long before the query would have ended, the server runs it no
// more, and the connection runs the next statement. Inside a transaction, which the stopped
// query failed, the transaction can only roll back, and the statement after it runs.
TEST_P(ServerWaitShown, AListBrokenOffStopsItsQueryOnTheServer)
{
    if (!m_ready)
        return;
    if (!isPostgres())
        GTEST_SKIP() << "a SQLite file runs inside the program: there is no server to stop";
    struct Stopped {};
    // 200 rows of 0.05 s each: 10 s in all. Each row fills the server's buffer, so it is sent as
    // soon as it is made.
    const QString slow = QStringLiteral("SELECT g, repeat('x', 9000) AS filler, pg_sleep(0.05) FROM "
                                        "generate_series(1, 200) AS g ORDER BY g");
    ado::Connection watcher;
    watcher.open(m_settings);
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        std::optional<ado::Transaction> work;
        if (inTransaction)
            work.emplace(db());
        int rows = 0;
        QElapsedTimer took;
        took.start();
        EXPECT_THROW(db().readColumns(
                         slow, {},
                         [&](const ado::RowView&) {
                             ++rows;
                             throw Stopped{};
                         },
                         ado::RowsHeld::One),
                     Stopped);
        EXPECT_LT(took.elapsed(), 5000);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(
            watcher
                .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                       "current_database() AND state = 'active' AND query LIKE '%pg_sleep(0.05)%' "
                                       "AND pid <> pg_backend_pid()"))
                .toInt(),
            0);
        if (work) {
            EXPECT_THROW(work->commit(), ado::DbError);
            work.reset();
        }
        EXPECT_TRUE(db().isOpen());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 6 * 7")).toInt(), 42);
    }
}

TB_ENGINE_TESTS(ServerWaitShown);

// A connection to a server that never answers is waited for in sight, like any other wait on a
// server, directly or through a data source: the progress window shows after a second, and its
// Cancel ends the wait there, long before the client would have given the server up.
TEST(ServerWaitConnecting, AServerThatNeverAnswersIsWaitedForInSight)
{
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    tbtest::OdbcSandbox sandbox(tbtest::OdbcSandbox::PostgresDriver);
    ASSERT_TRUE(sandbox.ready());
    sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nSilent=PostgreSQL Unicode\n\n[Silent]\n"
                                        "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\nDatabase=nowhere\n")
                             .arg(silent.port()));
    ado::ConnectionSettings direct;
    direct.engine = ado::Engine::Postgres;
    direct.dialect = ado::Dialect::Postgres;
    direct.host = QStringLiteral("127.0.0.1");
    direct.port = silent.port();
    direct.database = QStringLiteral("nowhere");
    direct.user = QStringLiteral("nobody");
    ado::ConnectionSettings source;
    source.engine = ado::Engine::Odbc;
    source.dialect = ado::Dialect::Postgres;
    source.database = QStringLiteral("Silent");
    source.user = QStringLiteral("nobody");
    for (const ado::ConnectionSettings& settings : {direct, source}) {
        SCOPED_TRACE(settings.engine == ado::Engine::Odbc ? "a data source" : "PostgreSQL");
        dlg::Responder r;
        r.cancelProgressAt(1200);
        ado::Connection c;
        QElapsedTimer took;
        took.start();
        EXPECT_THROW(c.open(settings), ado::WaitCancelled);
        EXPECT_LT(took.elapsed(), ado::Connection::kConnectTimeout * 1000 / 2);
        bool shown = false;
        for (const dlg::Asked& a : r.asked())
            shown = shown
                    || (a.kind == QLatin1String("progress") && a.text == QStringLiteral("Connecting to the database…"));
        EXPECT_TRUE(shown);
        EXPECT_FALSE(c.isOpen());
    }
}

// Through a data source (the PostgreSQL ODBC driver) a statement or COMMIT held by the server is
// waited for in sight like any other: the progress window shows after a second, and the wait
// ends at its Cancel (which gives the connection up) or at the driver's time limit for a
// statement (a failure like any other), never later.
TEST(ServerWaitDataSource, AHeldStatementOrCommitEndsAtCancelOrAtItsTimeLimit)
{
    QTemporaryDir dir;
    ado::ConnectionSettings direct;
    if (!tbtest::makeEmptyDatabase(ado::Engine::Postgres, dir.path(), direct))
        TB_ENGINE_UNAVAILABLE();
    tbtest::OdbcSandbox sandbox(tbtest::OdbcSandbox::PostgresDriver);
    ASSERT_TRUE(sandbox.ready());
    sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nHeld=PostgreSQL Unicode\n\n[Held]\n"
                                        "Driver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n")
                             .arg(direct.host)
                             .arg(direct.port)
                             .arg(direct.database));
    ado::ConnectionSettings source;
    source.engine = ado::Engine::Odbc;
    source.dialect = ado::Dialect::Postgres;
    source.database = QStringLiteral("Held");
    source.user = direct.user;
    source.password = direct.password;
    ado::Connection other;
    other.open(direct);
    other.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)"));
    other.execute(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 0)"));
    // A COMMIT held by a check deferred to it that takes its time.
    other.execute(QStringLiteral("CREATE TABLE slow (id INTEGER)"));
    other.execute(QStringLiteral("CREATE FUNCTION slow_check() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN PERFORM pg_sleep(4); RETURN NULL; END $$"));
    other.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER slow_check AFTER INSERT ON slow DEFERRABLE INITIALLY "
                                 "DEFERRED FOR EACH ROW EXECUTE FUNCTION slow_check()"));
    const struct {
        const char* name;
        int queryTimeout; // 0: the program's own
        bool cancel;
        bool commit;
    } cases[] = {
        {"a statement waiting for a row another session holds, Cancel", 0, true, false},
        {"the same, until the driver's time limit", 2, false, false},
        {"a COMMIT the server takes long over, Cancel", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.queryTimeout = c.queryTimeout;
        ado::Connection db;
        db.open(source);
        std::optional<ado::Transaction> holding;
        if (!c.commit) {
            holding.emplace(other);
            other.execute(QStringLiteral("SELECT v FROM t WHERE id = 1 FOR UPDATE"));
        }
        dlg::Responder r;
        if (c.cancel)
            r.cancelProgressAt(1500);
        QElapsedTimer took;
        took.start();
        bool cancelled = false;
        bool failed = false;
        try {
            ado::Transaction work(db);
            if (c.commit)
                db.execute(QStringLiteral("INSERT INTO slow (id) VALUES (?)"), {1});
            else
                db.execute(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = ?"), {1});
            work.commit();
        } catch (const ado::WaitCancelled&) {
            cancelled = true;
        } catch (const ado::DbError&) {
            failed = true;
        }
        EXPECT_EQ(cancelled, c.cancel);
        EXPECT_EQ(failed, !c.cancel);
        EXPECT_LT(took.elapsed(), 3500);
        bool shown = false;
        for (const dlg::Asked& a : r.asked())
            shown = shown || a.kind == QLatin1String("progress");
        EXPECT_TRUE(shown);
        EXPECT_EQ(db.isOpen(), !c.cancel);
        holding.reset();
        // Nothing of the unit was stored but the COMMIT given up, which the server may store.
        if (!c.commit) {
            EXPECT_EQ(other.scalar(QStringLiteral("SELECT v FROM t WHERE id = 1")).toInt(), 0);
        }
        // The data source answers again at once.
        db.open(source);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT 6 * 7")).toInt(), 42);
    }
    other.close();
    tbtest::dropDatabase(direct);
}

} // namespace
