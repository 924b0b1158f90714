/*
 * Checks the cached settings of the System table, and the stored database version, through a
 * database connection. SetSystemValue changes the table and the cache together, while insertRow
 * and plain SQL change the table alone, so the cache follows those only after LoadSystemValues.
 * The tests compare rows(), which reads the table, with GetSystemValue, which answers from the
 * cache. A fault injector makes chosen statements fail, and a dlg::Responder answers and records
 * the messages that follow.
 */
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"

#include <limits>

namespace {

class SystemValuesTest : public tbtest::DbTest {
protected:
    void TearDown() override
    {
        // The injector is static and would outlive a test that stopped at a failed ASSERT. It is
        // cleared first, so it cannot fail statements of the base teardown or of later tests.
        ado::Connection::setFaultInjector({});
        tbtest::DbTest::TearDown();
    }

    // Every row of System, "ref=value", by Ref.
    QStringList rows()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT Ref, SystemValue FROM System ORDER BY Ref"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("Ref")) + QLatin1Char('=') + rs->text(QStringLiteral("SystemValue"));
        return out;
    }

    void insertRow(qint32 ref, const QString& value)
    {
        db().execute(QStringLiteral("INSERT INTO System (Ref, SystemValue) VALUES (?, ?)"), {ref, value});
    }
};

TEST_P(SystemValuesTest, LoadReplacesCacheWithStoredEntriesInRangeOnly)
{
    // A value cached earlier must not survive a load that no longer finds it.
    SetSystemValue(5, QStringLiteral("stale"));
    // Plain SQL goes round SetSystemValue, so the cache still holds "stale" for 5 until the load.
    db().execute(QStringLiteral("DELETE FROM System"));
    insertRow(2, QStringLiteral("£"));
    insertRow(17, QStringLiteral("17.5"));
    insertRow(25, QStringLiteral("out of range"));

    LoadSystemValues();
    // Refs on both sides of the cached range are read too; 25 has a row and still reads as empty.
    for (qint32 ref = -1; ref <= 26; ++ref) {
        SCOPED_TRACE(ref);
        const QString expected = ref == 2 ? QStringLiteral("£") : ref == 17 ? QStringLiteral("17.5") : QString();
        EXPECT_EQ(GetSystemValue(ref), expected);
    }
}

TEST_P(SystemValuesTest, SetStoresTextUnchangedInOneRow)
{
    // Quotes, a doubled quote, a semicolon and comment dashes would break or alter the text if it
    // were pasted into the SQL or escaped twice.
    const QString text = QStringLiteral("O'Brien's \"tax\" '' ; --");
    SetSystemValue(2, QStringLiteral("first"));
    SetSystemValue(2, text);
    SetSystemValue(16, QString());
    // Setting 2 twice leaves one row, and a null string is stored as a row with empty text, not
    // skipped.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("2=") + text, QStringLiteral("16=")}));
    EXPECT_EQ(GetSystemValue(2), text);

    LoadSystemValues();
    EXPECT_EQ(GetSystemValue(2), text);
    EXPECT_EQ(GetSystemValue(16), QString());
}

TEST_P(SystemValuesTest, FailureIsReportedAndKeepsTableAndMemoryAlike)
{
    SetSystemValue(2, QStringLiteral("old"));
    // The statements of a save fail in turn. If the delete has already run when the insert fails,
    // only a rollback brings "old" back, and the next pass needs it there.
    for (const char* failing : {"DELETE", "INSERT", "BEGIN"}) {
        SCOPED_TRACE(failing);
        dlg::Responder responder;
        ado::Connection::setFaultInjector(
            [failing](const QString& sql) { return sql.startsWith(QLatin1String(failing)); });
        EXPECT_FALSE(SetSystemValue(2, QStringLiteral("new")));
        ado::Connection::setFaultInjector({});

        // Reported like every failed statement; Cancel leaves both as they were.
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_TRUE(responder.messages()[0].text.startsWith(QStringLiteral("Unable to perform requested database")));
        EXPECT_EQ(rows(), QStringList{QStringLiteral("2=old")});
        EXPECT_EQ(GetSystemValue(2), QStringLiteral("old"));
    }
    // Retry after a passing failure stores the value once.
    dlg::Responder responder;
    responder.answerMessage(dlg::Retry);
    int failures = 1;
    // The counter drops only on an INSERT, because && stops early. The first INSERT sees 1 > 0 and
    // fails; the retried one sees 0 > 0 and passes.
    ado::Connection::setFaultInjector(
        [&](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")) && failures-- > 0; });
    EXPECT_TRUE(SetSystemValue(2, QStringLiteral("new")));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2=new")});
    EXPECT_EQ(GetSystemValue(2), QStringLiteral("new"));
}

TEST_P(SystemValuesTest, EntryOutsideCacheIsStoredButNeverRead)
{
    // The two extremes would expose a range check that overflows, or an index used before it is
    // checked.
    for (qint32 ref : {-1, 21, 25, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()})
        EXPECT_EQ(GetSystemValue(ref), QString()) << ref;
    SetSystemValue(25, QStringLiteral("x"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("25=x")});
    LoadSystemValues();
    EXPECT_EQ(GetSystemValue(25), QString());
}

TEST_P(SystemValuesTest, NoConnectionEmptiesCacheWithoutMessage)
{
    SetSystemValue(3, QStringLiteral("Alt"));
    dlg::Responder responder;
    DiscardDBConnection();
    LoadSystemValues();
    EXPECT_EQ(GetSystemValue(3), QString());
    EXPECT_EQ(GetDBVersion(), 0.0);
    EXPECT_TRUE(responder.asked().isEmpty());
    // A value that cannot be stored is said so and not kept in memory alone.
    EXPECT_FALSE(SetSystemValue(3, QStringLiteral("again")));
    EXPECT_EQ(GetSystemValue(3), QString());
    EXPECT_EQ(responder.messages().size(), 1);
}

TEST_P(SystemValuesTest, DBVersionIsStoredValueOrZero)
{
    EXPECT_EQ(GetDBVersion(), 3.0);
    // The version starts at 3.0. A NULL, a missing row and a missing table follow in turn; each
    // must give 0.0, the last without a message.
    db().execute(QStringLiteral("UPDATE Version SET DBVersion = NULL"));
    EXPECT_EQ(GetDBVersion(), 0.0);
    db().execute(QStringLiteral("DELETE FROM Version"));
    EXPECT_EQ(GetDBVersion(), 0.0);
    db().execute(QStringLiteral("DROP TABLE Version"));
    dlg::Responder responder;
    EXPECT_EQ(GetDBVersion(), 0.0);
    EXPECT_TRUE(responder.asked().isEmpty());
}

TB_ENGINE_TESTS(SystemValuesTest);

} // namespace
