#pragma once
// Test support of the platform layer alone: the PostgreSQL test server, a fresh empty
// database on each engine, and a fixture holding its own connection to one.
#include "platform/ado/Connection.h"

#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace ado {
// Test names read "Sqlite" or "Postgres" rather than the enum's bytes.
inline void PrintTo(Engine e, std::ostream* os)
{
    *os << (e == Engine::Postgres ? "Postgres" : "Sqlite");
}
} // namespace ado

namespace tbtest {

// The PostgreSQL server given to the tests (TB_TEST_PG: "host=.. port=.. user=.. password=..").
struct PgServer {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    bool valid = false;
};
PgServer testPgServer();

// Settings of a fresh, empty database on the engine (SQLite: folder/database/test.db); for
// PostgreSQL the database is made now and dropped by dropDatabase. Returns false (with a
// test failure in CI) when the engine is not available.
bool makeEmptyDatabase(ado::Engine engine, const QString& folder, ado::ConnectionSettings& out);
void dropDatabase(const ado::ConnectionSettings& settings);
// Fails the test in CI, skips it elsewhere: CI never passes by leaving an engine out.
#define TB_ENGINE_UNAVAILABLE()                                                                                        \
    do {                                                                                                               \
        if (qEnvironmentVariableIsSet("CI"))                                                                           \
            FAIL() << "TB_TEST_PG names no reachable PostgreSQL server";                                               \
        GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";                                                \
    } while (false)

std::string engineTestName(const ::testing::TestParamInfo<ado::Engine>& info);

// A test run once on each engine with a connection of its own to a fresh, empty database.
// TearDown removes any fault injector a test left behind.
class EngineTest : public ::testing::TestWithParam<ado::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    ado::Connection& db() { return m_db; }
    bool isPostgres() const { return GetParam() == ado::Engine::Postgres; }

    QTemporaryDir m_dir;
    ado::ConnectionSettings m_settings;
    ado::Connection m_db;
    bool m_ready = false;
};

// Returns once another session waits for a lock: on PostgreSQL when the server shows one
// waiting (at most 20 s), on SQLite (whose write lock is waited for without a trace) after a
// moment. The watcher is a connection of its own to the same database.
void waitForALockWaiter(ado::Connection& watcher);
void waitForALockWaiter(const ado::ConnectionSettings& settings);

// Runs mine; when its first statement starting with holdAt is about to run, calls startOther
// (another copy starts its change) and lets the statement run once the other waits for a lock.
// False when mine never reached holdAt.
bool raceAtStatement(const ado::ConnectionSettings& settings, const QString& holdAt,
                     const std::function<void()>& startOther, const std::function<void()>& mine);

// Another copy of the program holding locks: on a thread with a connection of its own it begins
// a transaction, does the work (which takes the locks), and holds them until hold returns (by
// default a moment) before it commits. The constructor returns once the work is done and held,
// or has failed, so what this copy does next meets the locks.
class HeldByAnotherCopy {
public:
    using Work = std::function<void(ado::Connection&)>;
    HeldByAnotherCopy(const ado::ConnectionSettings& settings, Work work, std::function<void()> hold = {});
    ~HeldByAnotherCopy();
    HeldByAnotherCopy(const HeldByAnotherCopy&) = delete;
    HeldByAnotherCopy& operator=(const HeldByAnotherCopy&) = delete;
    // Waits for the other copy's commit; fails with what went wrong when it could not.
    ::testing::AssertionResult committed();

private:
    std::atomic<bool> m_holding{false};
    std::string m_error;
    std::thread m_thread;
};

} // namespace tbtest

// Runs every TEST_P of the suite on SQLite and on PostgreSQL.
#define TB_ENGINE_TESTS(Suite)                                                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(ado::Engine::Sqlite, ado::Engine::Postgres),            \
                             ::tbtest::engineTestName)
