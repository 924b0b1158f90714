/*
 * Makes a fresh test database on SQLite or PostgreSQL and stages lock races between two
 * connections to it. The PostgreSQL server is read from the environment; databases on it are
 * created and dropped through a short-lived connection to its postgres database, as none can be
 * dropped from within itself. EngineTest wraps each test in the two steps. The race helpers let
 * one side take its locks first, and raceAtStatement then watches the server until the other side
 * waits, so the order comes from the locks rather than from luck.
 */
#include "EngineSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>

namespace tbtest {

// The text is split at spaces, so no value can hold one. "host=db user=u" gives a valid server on
// port 5432 with an empty password; unknown keys and parts without "=" are passed over.
PgServer testPgServer()
{
    PgServer s;
    const QString spec = qEnvironmentVariable("TB_TEST_PG");
    if (spec.isEmpty())
        return s;
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Only the first "=" divides, so "password=a=b" gives the value "a=b".
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = part.left(eq);
        const QString v = part.mid(eq + 1);
        if (k == QLatin1String("host"))
            s.host = v;
        else if (k == QLatin1String("port"))
            s.port = v.toInt();
        else if (k == QLatin1String("user"))
            s.user = v;
        else if (k == QLatin1String("password"))
            s.password = v;
    }
    s.valid = !s.host.isEmpty() && !s.user.isEmpty();
    return s;
}

namespace {

ado::ConnectionSettings pgSettings(const PgServer& s, const QString& database)
{
    ado::ConnectionSettings c;
    c.engine = ado::Engine::Postgres;
    c.dialect = ado::Dialect::Postgres;
    c.host = s.host;
    c.port = s.port;
    c.user = s.user;
    c.password = s.password;
    c.database = database;
    return c;
}

} // namespace

bool makeEmptyDatabase(ado::Engine engine, const QString& folder, ado::ConnectionSettings& out)
{
    if (engine == ado::Engine::Sqlite) {
        out = ado::ConnectionSettings::sqliteFile(folder + QStringLiteral("/database/test.db"), true);
        return true;
    }
    const PgServer s = testPgServer();
    if (!s.valid)
        return false;
    // The process id and a random number keep test processes sharing one server apart. Lower-case
    // letters, digits and underscores need no quoting in the statements the name is joined into.
    const QString name = QStringLiteral("tb_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    try {
        ado::Connection admin;
        admin.open(pgSettings(s, QStringLiteral("postgres")));
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, so this runs on its own.
        admin.execute(QStringLiteral("CREATE DATABASE ") + name);
    } catch (const std::exception& e) {
        qWarning("cannot create a PostgreSQL test database: %s", e.what());
        return false;
    }
    out = pgSettings(s, name);
    return true;
}

void dropDatabase(const ado::ConnectionSettings& settings)
{
    if (settings.engine != ado::Engine::Postgres || settings.database.isEmpty())
        return;
    try {
        ado::Connection admin;
        admin.open(pgSettings(testPgServer(), QStringLiteral("postgres")));
        // FORCE ends sessions still connected to the database, which would otherwise make the
        // server refuse the drop. An error here is swallowed and leaves the test's result as it
        // was.
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + settings.database + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

std::string engineTestName(const ::testing::TestParamInfo<ado::Engine>& info)
{
    return info.param == ado::Engine::Postgres ? "Postgres" : "Sqlite";
}

void EngineTest::SetUp()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("database"));
    // The macro returns from SetUp, so the steps below run only with a database made.
    if (!makeEmptyDatabase(GetParam(), m_dir.path(), m_settings))
        TB_ENGINE_UNAVAILABLE();
    m_db.open(m_settings);
    // Case-blind text columns on PostgreSQL come from this extension, as the schema loader makes it.
    if (isPostgres())
        m_db.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    m_ready = true;
}

void EngineTest::TearDown()
{
    ado::Connection::setFaultInjector({});
    m_db.close();
    dropDatabase(m_settings);
}

void waitForALockWaiter(ado::Connection& watcher)
{
    if (watcher.engine() != ado::Engine::Postgres) {
        QThread::msleep(300);
        return;
    }
    QDeadlineTimer deadline(20000);
    // Asks every 5 ms. After 20 s it returns just as if a waiter had been found, so a caller
    // cannot tell the two apart.
    while (!deadline.hasExpired()
           && watcher.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                            "current_database() AND wait_event_type = 'Lock'"))
                      .toInt()
                  == 0)
        QThread::msleep(5);
}

void waitForALockWaiter(const ado::ConnectionSettings& settings)
{
    if (settings.engine != ado::Engine::Postgres) {
        QThread::msleep(300);
        return;
    }
    ado::Connection watcher;
    watcher.open(settings);
    waitForALockWaiter(watcher);
}

bool raceAtStatement(const ado::ConnectionSettings& settings, const QString& holdAt,
                     const std::function<void()>& startOther, const std::function<void()>& mine)
{
    bool held = false;
    bool inside = false;
    ado::Connection watcher;
    // Opened before the injector is set, so its opening cannot be taken for the statement to hold.
    watcher.open(settings);
    ado::Connection::setFaultInjector([&](const QString& sql) {
        // Only the first match is held. The flags are set before startOther, because the injector
        // is static and the watcher's own queries may come through it too; returning false lets a
        // statement run.
        if (held || inside || !sql.startsWith(holdAt))
            return false;
        held = true;
        inside = true;
        startOther();
        waitForALockWaiter(watcher);
        inside = false;
        return false;
    });
    mine();
    ado::Connection::setFaultInjector({});
    return held;
}

HeldByAnotherCopy::HeldByAnotherCopy(const ado::ConnectionSettings& settings, Work work, std::function<void()> hold)
{
    m_thread = std::thread([this, settings, work = std::move(work), hold = std::move(hold)] {
        try {
            ado::Connection c;
            c.open(settings);
            ado::Transaction tx(c);
            work(c);
            m_holding = true;
            if (hold)
                hold();
            else
                QThread::msleep(400);
            tx.commit();
        } catch (const std::exception& e) {
            m_error = std::string("the other copy failed: ") + e.what();
        } catch (...) {
            m_error = "the other copy failed";
        }
        // Set here too for a failure before the work was done; without it the constructor would
        // wait for ever.
        m_holding = true;
    });
    while (!m_holding)
        QThread::msleep(5);
}

HeldByAnotherCopy::~HeldByAnotherCopy()
{
    // Waits for hold to return and the commit to end. Destroying a thread still joinable would end
    // the process.
    if (m_thread.joinable())
        m_thread.join();
}

::testing::AssertionResult HeldByAnotherCopy::committed()
{
    // After the join the thread no longer writes m_error. The check allows a second call, and the
    // destructor after it.
    if (m_thread.joinable())
        m_thread.join();
    if (m_error.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << m_error;
}

} // namespace tbtest
