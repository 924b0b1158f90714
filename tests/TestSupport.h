#pragma once
// Shared fixtures: a temporary program folder, and a fresh database on each engine.
#include "platform/ado/Connection.h"
#include "platform/controls/Controls.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace ado {
// Test names read "Sqlite" or "Postgres" rather than the enum's bytes.
inline void PrintTo(Engine e, std::ostream* os)
{
    *os << (e == Engine::Postgres ? "Postgres" : "Sqlite");
}
} // namespace ado

namespace tbtest {

// Points the program folder at a temporary folder for one test.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The PostgreSQL server given to the tests (TB_TEST_PG: "host=.. port=.. user=.. password=..").
struct PgServer {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    bool valid = false;
};
PgServer testPgServer();

// Settings of a fresh, empty database on the engine; for PostgreSQL the database is made
// now and dropped by dropDatabase. Returns false (with a test failure in CI) when the
// engine is not available.
bool makeEmptyDatabase(ado::Engine engine, const QString& folder, ado::ConnectionSettings& out);
void dropDatabase(const ado::ConnectionSettings& settings);
// The program's schema script, from the build or the source tree.
QString schemaScript();

// A test run once on each engine with DBConnection open on a fresh database made from the
// program's schema, and the connection globals (DBQType, DBQFileName, ...) set to match.
class DbTest : public ::testing::TestWithParam<ado::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    ado::Connection& db();
    bool isPostgres() const { return GetParam() == ado::Engine::Postgres; }

    std::unique_ptr<ProgramFolder> m_folder;
    ado::ConnectionSettings m_settings;
    bool m_ready = false;
};

std::string engineTestName(const ::testing::TestParamInfo<ado::Engine>& info);

// Items of a list view as "key=text".
inline QStringList listItems(const ctl::ListView& list)
{
    QStringList out;
    for (ctl::ListItem* item : list.items())
        out << item->key() + QLatin1Char('=') + item->text();
    return out;
}

// Entries of a combo box as "data=text".
inline QStringList comboEntries(const ctl::ComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << QString::number(combo.entryData(i)) + QLatin1Char('=') + combo.itemText(i);
    return out;
}

} // namespace tbtest

// Runs every TEST_P of the suite on SQLite and on PostgreSQL.
#define TB_ENGINE_TESTS(Suite)                                                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(ado::Engine::Sqlite, ado::Engine::Postgres),            \
                             ::tbtest::engineTestName)
