/*
 * Runs prepared statements, read-only work, row lists bound as one value and case-blind ordering
 * through ado::Connection on real engines. The TEST_P cases share a fixture whose SetUp makes
 * table t on the connection that db() returns, and they do nothing when the engine is not ready.
 * Data goes in through execute or insertReturning and comes back through scalar or readColumns, so
 * a check covers both ways. The last test opens its own connections instead: one straight to an
 * SQLite file, then one to the same file as an ODBC data source.
 */
#include "EngineSupport.h"
#include "platform/OdbcSandbox.h"
#include "platform/ado/Dialect.h"

#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class StatementReadOnly : public tbtest::EngineTest {
protected:
    void SetUp() override
    {
        // The base goes first, as m_ready is read and db() used only after it has run.
        EngineTest::SetUp();
        if (m_ready)
            db().execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
    }
};

TEST_P(StatementReadOnly, APreparedStatementRunsForManyRowsAndChecksEachOne)
{
    if (!m_ready)
        return;
    auto insert = db().prepareStatement(QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?) RETURNING id"));
    // One statement runs three times with fresh values. RETURNING gives back the id just bound, so
    // a value left over from the run before would show as a mismatch.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(insert->insertReturning({i, QStringLiteral("n%1").arg(i)}).toInt(), i);
    // A text holding a NUL character is refused, not cut short or stored: the count of 3 at the
    // end shows that id 4 did not get in.
    EXPECT_THROW(insert->insertReturning({4, QStringLiteral("a") + QChar(0)}), ado::InputRefused);
    // The injector is static, so it is not tied to one connection. It picks SQL that begins with
    // UPDATE. Preparing must still succeed, since the throw is expected from execute.
    ado::Connection::setFaultInjector([](const QString& sql) { return sql.startsWith(QLatin1String("UPDATE")); });
    auto update = db().prepareStatement(QStringLiteral("UPDATE t SET name = ? WHERE id = ?"));
    EXPECT_THROW(update->execute({QStringLiteral("x"), 1}), ado::DbError);
    // Cleared before the same statement object runs again: a failed run must not spoil it for the
    // next. Left set, it would fail this update too.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(update->execute({QStringLiteral("x"), 1}), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 3);
}

TEST_P(StatementReadOnly, APreparedQueryGivesItsFirstValueAndMarksInQuotesStayText)
{
    if (!m_ready)
        return;
    // Two marks take values; the one inside 'why? ' is plain text. Id 1 with it's is stored as
    // why? it's, the bound apostrophe needing no doubling.
    auto insert = db().prepareStatement(QStringLiteral("INSERT INTO t (id, name) VALUES (?, 'why? ' || ?)"));
    insert->execute({1, QStringLiteral("it's")});
    insert->execute({2, QString()}); // an empty text is stored as '', not NULL
    auto find = db().prepareStatement(QStringLiteral("SELECT id FROM t WHERE name = ? ORDER BY id"));
    EXPECT_EQ(find->scalar({QStringLiteral("why? it's")}).toInt(), 1);
    // Row 2 holds 'why? ' joined to an empty text. Had the null QString gone in as NULL, the join
    // would be NULL and no row would match.
    EXPECT_EQ(find->scalar({QStringLiteral("why? ")}).toInt(), 2);
    // No row has this name, and a query without rows gives an invalid QVariant, not an error.
    EXPECT_FALSE(find->scalar({QStringLiteral("?")}).isValid());
    EXPECT_THROW(find->scalar({QStringLiteral("a") + QChar(0)}), ado::InputRefused);
    EXPECT_THROW(find->scalar({}), ado::DbError); // no value of the last run stands in
}

// A statement kept across a reopen of its connection is prepared again on the new session:
// on the engine itself on SQLite, through the client library on PostgreSQL.
TEST_P(StatementReadOnly, APreparedStatementRunsAfterTheConnectionIsOpenedAgain)
{
    if (!m_ready)
        return;
    // Both statements run once before the reopen, so they meet the new session as used ones, not
    // as ones still waiting for their first run.
    auto insert = db().prepareStatement(QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)"));
    auto find = db().prepareStatement(QStringLiteral("SELECT name FROM t WHERE id = ?"));
    EXPECT_EQ(insert->execute({1, QStringLiteral("before")}), 1);
    EXPECT_EQ(find->scalar({1}).toString(), QStringLiteral("before"));
    db().reopen();
    EXPECT_EQ(insert->execute({2, QStringLiteral("after")}), 1);
    EXPECT_EQ(find->scalar({2}).toString(), QStringLiteral("after"));
    EXPECT_EQ(find->scalar({1}).toString(), QStringLiteral("before"));
}

TEST_P(StatementReadOnly, ReadOnlyWorkReadsButCannotWrite)
{
    if (!m_ready)
        return;
    db().execute(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a')"));
    int rows = 0;
    // The count leaves the lambda through rows, which starts at 0, so work that was not run would
    // fail the check for 1.
    ado::runReadOnly(db(), [&] { rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(); });
    EXPECT_EQ(rows, 1);
    EXPECT_THROW(ado::runReadOnly(db(), [&] { db().execute(QStringLiteral("DELETE FROM t")); }), ado::DbError);
    // Writing works again afterwards.
    db().execute(QStringLiteral("INSERT INTO t (id, name) VALUES (2, 'b')"));
    // Two rows prove two things: the refused DELETE left row 1 in place, and the INSERT after it
    // went through.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
}

// Rows bound as one value come back field by field as they went in, whatever their texts hold,
// and the engine orders named rows as a case-blind ORDER BY would.
TEST_P(StatementReadOnly, RowsBoundAsOneValueComeBackAsTheyWentIn)
{
    if (!m_ready)
        return;
    const QStringList texts{QStringLiteral("plain"),
                            QStringLiteral("say \"hi\""),
                            QStringLiteral("back\\slash"),
                            QStringLiteral("line\nbreak\ttab"),
                            QStringLiteral("caf\u00e9 \u00d8re"),
                            QStringLiteral("\U0001F600 smile"),
                            QString::fromUtf16(u"\u0001ctl"),
                            QStringLiteral("")};
    QList<QVariantList> rows;
    // Odd rows carry NULL in the third field, even ones 2 to the power 40, which does not fit in
    // 32 bits. Row 7 sets the empty text beside a NULL.
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows.append({qint32(i), texts.at(i), i % 2 ? QVariant() : QVariant(qint64(1) << 40)});
    db().execute(QStringLiteral("CREATE TABLE r (n INTEGER, t TEXT, b BIGINT)"));
    // The list is unpacked by the engine into fields c0, c1 and c2, typed in the order given here.
    // A single bound value holds all eight rows.
    db().execute(QStringLiteral("INSERT INTO r (n, t, b) SELECT c0, c1, c2 FROM ")
                     + ado::rowListSql(db().dialect(),
                                       {QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("BIGINT")})
                     + QStringLiteral(" AS l"),
                 {ado::rowListValue(rows)});
    QList<QVariantList> back;
    db().readColumns(QStringLiteral("SELECT n, t, b FROM r ORDER BY n"), {}, [&](const ado::RowView& r) {
        back.append({qint32(r.integer(0)), r.text(1), r.isNull(2) ? QVariant() : QVariant(r.integer(2))});
    });
    // A wrong count stops the test, since the loop reads back by the positions of rows.
    ASSERT_EQ(back.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back.at(i).at(0).toInt(), i);
        EXPECT_EQ(back.at(i).at(1).toString(), texts.at(i)) << i;
        EXPECT_EQ(back.at(i).at(2).isNull(), rows.at(i).at(2).isNull()) << i;
        if (!rows.at(i).at(2).isNull()) {
            EXPECT_EQ(back.at(i).at(2).toLongLong(), qint64(1) << 40);
        }
    }
    const QList<ado::CaseBlindRow> named{{QStringLiteral("smith"), QStringLiteral("Ann"), 3},
                                         {QStringLiteral("Brown"), QStringLiteral("zoe \"z\""), 1},
                                         {QStringLiteral("SMITH"), QStringLiteral("ann"), 2},
                                         {QStringLiteral("brown"), QStringLiteral("Al\\"), 7}};
    EXPECT_EQ(ado::caseBlindOrder(db(), named), QList<qint32>({7, 1, 2, 3}));
    // Given in that order already, and with two neighbours out of it.
    for (const QList<int>& given : {QList<int>{3, 1, 2, 0}, QList<int>{3, 2, 1, 0}}) {
        // The index lists give the keys as 7, 1, 2, 3 and as 7, 2, 1, 3; the result must not
        // depend on which came in.
        QList<ado::CaseBlindRow> rows;
        for (int i : given)
            rows.append(named.at(i));
        EXPECT_EQ(ado::caseBlindOrder(db(), rows), QList<qint32>({7, 1, 2, 3})) << given.at(1);
    }
}

// The case-blind order of named rows is the engine's own ORDER BY of them as stored, where
// folding rules part: letters beyond ASCII, marks between the cases, one text beginning another.
TEST_P(StatementReadOnly, CaseBlindOrderIsTheEnginesOrderOfTheRowsStored)
{
    if (!m_ready)
        return;
    const QStringList texts{QStringLiteral("smith"),       QStringLiteral("SMITH"),
                            QStringLiteral("Smith-Jones"), QStringLiteral("Smith Jones"),
                            QStringLiteral("smithe"),      QStringLiteral("Smi_th"),
                            QStringLiteral("Smi[th"),      QStringLiteral("Smi^th"),
                            QStringLiteral("Émile"),       QStringLiteral("émile"),
                            QStringLiteral("Emile"),       QStringLiteral("emile"),
                            QStringLiteral("Øre"),         QStringLiteral("Zed"),
                            QStringLiteral("zed"),         QStringLiteral("O'Brien"),
                            QStringLiteral("Obrien"),      QStringLiteral("İpek"),
                            QStringLiteral("ipek"),        QStringLiteral("😀"),
                            QStringLiteral("ﬁn"),          QStringLiteral("")};
    QList<ado::CaseBlindRow> rows;
    QList<QVariantList> stored;
    qint32 key = 0;
    for (const QString& first : texts)
        for (const QString& second : {QStringLiteral("ann"), QStringLiteral("Ann"), QStringLiteral("Åsa")}) {
            // The keys run 3, 24, 171, 200, 403, 824, 771, so key order is not insertion order.
            // They come round again after 20 rows: texts that differ only in case must stay close
            // together in the list for their keys to differ and settle the tie.
            key = (key * 7 + 3) % 1000;
            rows.append({first, second, key});
            stored.append({key, first, second});
        }
    db().execute(QStringLiteral("CREATE TABLE n (k INTEGER, a TEXT, b TEXT)"));
    db().execute(QStringLiteral("INSERT INTO n (k, a, b) SELECT c0, c1, c2 FROM ")
                     + ado::rowListSql(db().dialect(),
                                       {QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("TEXT")})
                     + QStringLiteral(" AS l"),
                 {ado::rowListValue(stored)});
    // NOCASE folds only the ASCII letters, while lower() follows the database's locale, so the
    // expected order is asked of the engine and not written down. Ending on k gives rows of equal
    // names a fixed order.
    const QString order = db().dialect() == ado::Dialect::Postgres
                              ? QStringLiteral("lower(a), lower(b), k")
                              : QStringLiteral("a COLLATE NOCASE, b COLLATE NOCASE, k");
    QList<qint32> engine;
    db().readColumns(QStringLiteral("SELECT k FROM n ORDER BY ") + order, {},
                     [&](const ado::RowView& r) { engine.append(qint32(r.integer(0))); });
    EXPECT_EQ(ado::caseBlindOrder(db(), rows), engine);
    // A text beyond the first plane has the engine asked; without it SQLite's order is worked
    // out apart from it: the same order either way.
    rows.removeIf([](const ado::CaseBlindRow& r) { return r.first == QStringLiteral("😀"); });
    engine.clear();
    // The WHERE drops the same three rows that removeIf took from the list, so both sides order
    // the same set.
    db().readColumns(QStringLiteral("SELECT k FROM n WHERE a <> ? ORDER BY ") + order, {QStringLiteral("😀")},
                     [&](const ado::RowView& r) { engine.append(qint32(r.integer(0))); });
    EXPECT_EQ(ado::caseBlindOrder(db(), rows), engine);
    // ASCII texts alone, which PostgreSQL comparing by code has worked out here as well: still
    // the engine's order (of a part of the rows, the order of the whole kept).
    const auto ascii = [](const QString& t) {
        // An empty text counts as ASCII, so its rows stay in.
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    rows.removeIf([&](const ado::CaseBlindRow& r) { return !ascii(r.first) || !ascii(r.second); });
    engine.clear();
    // The filter sits in the callback, not in the SQL, so the same test of the texts picks the
    // rows on both sides.
    db().readColumns(QStringLiteral("SELECT k, a, b FROM n ORDER BY ") + order, {}, [&](const ado::RowView& r) {
        if (ascii(r.text(1)) && ascii(r.text(2)))
            engine.append(qint32(r.integer(0)));
    });
    // 16 of the first texts and 2 of the second are ASCII, which makes 32 rows. The guard keeps
    // the comparison from passing on two nearly empty lists.
    ASSERT_GT(engine.size(), 20);
    EXPECT_EQ(ado::caseBlindOrder(db(), rows), engine);
}

TB_ENGINE_TESTS(StatementReadOnly);

TEST(StatementOdbc, APreparedStatementAndALongListRunThroughADataSource)
{
    tbtest::OdbcSandbox sandbox(tbtest::OdbcSandbox::SqliteDriver);
    ASSERT_TRUE(sandbox.ready());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("odbc.db"));
    {
        // The block ends this connection before the data source opens the same file.
        ado::Connection direct;
        direct.open(ado::ConnectionSettings::sqliteFile(file, true));
        direct.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
    }
    // The data source must be described before open, which names it only as Stmt.
    sandbox.writeOdbcIni(
        QStringLiteral("[ODBC Data Sources]\nStmt=SQLite3\n\n[Stmt]\nDriver=SQLite3\nDatabase=%1\n").arg(file));
    ado::ConnectionSettings s;
    s.engine = ado::Engine::Odbc;
    s.dialect = ado::Dialect::Sqlite;
    s.database = QStringLiteral("Stmt");
    ado::Connection c;
    c.open(s);
    // The id is left to the engine, so the checks below count from the first one given instead of
    // assuming it is 1.
    auto insert = c.prepareStatement(QStringLiteral("INSERT INTO t (name) VALUES (?) RETURNING id"));
    const QVariant first = insert->insertReturning({QStringLiteral("a")});
    const QVariant second = insert->insertReturning({QStringLiteral("b")});
    EXPECT_EQ(second.toLongLong(), first.toLongLong() + 1);
    auto find = c.prepareStatement(QStringLiteral("SELECT name FROM t WHERE id = ?"));
    EXPECT_EQ(find->scalar({second}).toString(), QStringLiteral("b"));
    // A long list is read column by column through the data source's driver.
    c.execute(QStringLiteral("INSERT INTO t (name) VALUES (NULL), ('Zoë')"));
    QStringList seen;
    c.readColumns(QStringLiteral("SELECT id, name FROM t WHERE id > ? ORDER BY id"), {first},
                  [&](const ado::RowView& row) {
                      // The distance from the first id is shown: b is 1 on, the NULL name 2 and
                      // Zoë 3.
                      seen.append(QString::number(row.integer(0) - first.toLongLong())
                                  + (row.isNull(1) ? QStringLiteral(" null") : QLatin1Char(' ') + row.text(1)));
                  });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1 b"), QStringLiteral("2 null"), QStringLiteral("3 Zoë")}));
    // Kept across a reopen, the statements are prepared again on the data source's new session.
    c.reopen();
    const QVariant third = insert->insertReturning({QStringLiteral("c")});
    // Two rows went in between b and c, so c is 4 on from the first.
    EXPECT_EQ(third.toLongLong(), first.toLongLong() + 4);
    EXPECT_EQ(find->scalar({third}).toString(), QStringLiteral("c"));
}

} // namespace
