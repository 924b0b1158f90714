#pragma once
// Shared fixtures: a temporary program folder, and a fresh database on each engine.
#include "EngineSupport.h"
#include "platform/ado/Connection.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

// The program's schema script, from the build or the source tree.
QString schemaScript();

// A string literal of the program's sources as the compiler joins it (its pieces side by side,
// \" read as "), with where it stands and the nearest characters outside it.
struct SourceLiteral {
    QString file; // from the source tree's top
    int line = 0;
    QString text;
    QChar before, after; // the nearest other than blanks, or none
};
// Those of src/**/*.cpp whose path `wanted` takes (every file without it); only those given to
// QStringLiteral when wrapped is set.
QList<SourceLiteral> sourceLiterals(const std::function<bool(const QString& path)>& wanted, bool wrapped);

// The connection globals (DBQType, DBQFileName, ...) as connecting with these settings sets
// them, DBConnected included.
void setConnectionGlobals(const ado::ConnectionSettings& settings);

// A test run once on each engine with DBConnection open on a fresh database made from the
// program's schema, and the connection globals (DBQType, DBQFileName, ...) set to match.
class DbTest : public ::testing::TestWithParam<ado::Engine> {
protected:
    void SetUp() override;
    // Also removes the fault injector and puts back the signed-in user's rights and ShowIDs,
    // whatever the test left behind.
    void TearDown() override;
    ado::Connection& db();
    bool isPostgres() const { return GetParam() == ado::Engine::Postgres; }

    std::unique_ptr<ProgramFolder> m_folder;
    ado::ConnectionSettings m_settings;
    bool m_ready = false;

private:
    qint32 m_showIds = 0;
    QString m_rights;
};

// The other copy of a race between two copies of the program: this test program started again
// on the same database, given its changes round by round as files in a barrier folder (each
// written whole and then renamed, so neither side reads half of one).
class OtherCopy {
public:
    // Starts it running the tests filter names, with the settings and the barrier folder in the
    // environment variable.
    void start(const char* variable, const ado::ConnectionSettings& settings, const QString& filter);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Hands it the change of a round.
    void give(int round, const QJsonObject& change);
    // Its outcome of the round's change; empty, with a failure, when it did not finish it.
    QJsonObject outcome(int round);
    // Whether it has finished the round's change, without waiting.
    bool finished(int round) const;
    // Tells it to end at the round, and waits until it has.
    void end(int round);

private:
    QTemporaryDir m_barrier;
    QProcess m_process;
};

// The other copy's side, run as its test: with DBConnection open on the settings the variable
// names, gives each change to run and files what it returns, until told to end. Skips the test
// when the variable is not set (the test program run alone, as CTest runs each test).
void runAsOtherCopy(const char* variable, const std::function<QJsonObject(const QJsonObject&)>& run);

// Every row of the database naming a record that is not there, over every relation of the
// record table (core/DeleteOrders.h, so a table added there is checked with the rest): a row
// its record's delete takes or is refused by names a living record; a reference that falls
// back names a living record or the placeholder. "table.column -> record: count", one line for
// each relation that has any. Empty when every row has its record.
QStringList orphanRows(ado::Connection& db);
// How many units the server ended to break a deadlock in db's database, the retried ones too
// (PostgreSQL's count, once every session's figures have reached it); 0 on SQLite, whose
// writers wait in turn.
int deadlocksBroken(ado::Connection& db);
// The rows kept on purpose when their record goes (payments, the card log, waiting lists,
// issued awards and their audit), in the same form: rows that are no fault.
QStringList keptRows(ado::Connection& db);

// Every statement sent to any connection while work runs, in order.
inline QStringList statementsOf(const std::function<void()>& work)
{
    QStringList statements;
    ado::Connection::setFaultInjector([&statements](const QString& sql) {
        statements << sql;
        return false;
    });
    work();
    ado::Connection::setFaultInjector({});
    return statements;
}

// Puts every setting of the program's global state back as it was before each test, and the
// fault injector off, whatever fixture the test has (installed once by the test main).
void resetGlobalSettingsAfterEachTest();

// Items of a list view as "key=text".
inline QStringList listItems(const ctl::ListView& list)
{
    QStringList out;
    for (ctl::ListItem* item : list.items())
        out << item->key() + QLatin1Char('=') + item->text();
    return out;
}

// Rows of a fast list as "key=text" (the first column's).
inline QStringList listItems(const ctl::FastListModel& list)
{
    QStringList out;
    for (int r = 0; r < list.count(); ++r)
        out << list.rowKeyAt(r) + QLatin1Char('=') + list.textAt(r);
    return out;
}

// A picker's chosen list made these contacts, in order, named as given (or not at all).
inline ctl::FastListModel& choose(ctl::FastListModel& chosen, const QList<qint32>& contactRefs,
                                  const QStringList& names = {})
{
    chosen.beginFill();
    for (qsizetype i = 0; i < contactRefs.size(); ++i)
        chosen.appendRow(contactRefs[i], {names.value(i)});
    chosen.endFill();
    return chosen;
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
