#include "EngineSupport.h"
#include "platform/ado/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <gtest/gtest.h>

namespace {

// A server slow to answer (here a statement that sleeps) is waited for in sight on PostgreSQL,
// whichever way the statement runs: after a second the progress window shows, and the answer is
// what it would have been at once. Its Cancel gives the connection up.
class ServerWaitShown : public tbtest::EngineTest {
protected:
    static bool waitShown(const dlg::Responder& r)
    {
        for (const dlg::Asked& a : r.asked())
            if (a.kind == QLatin1String("progress") && a.text == QStringLiteral("Waiting for the database to answer…"))
                return true;
        return false;
    }
};

TEST_P(ServerWaitShown, EveryWayOfRunningAStatementShowsASlowAnswer)
{
    if (!m_ready || !isPostgres())
        return;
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
    if (!m_ready || !isPostgres())
        return;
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

TB_ENGINE_TESTS(ServerWaitShown);

} // namespace
