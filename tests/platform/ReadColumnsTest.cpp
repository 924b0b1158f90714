#include "EngineSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

namespace {

class ReadColumns : public tbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_ready)
            return;
        db().execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, parent INTEGER)"));
        db().execute(QStringLiteral("INSERT INTO t (id, name, parent) VALUES (1, 'Zoë Smith', NULL), "
                                    "(2, '', 0), (3, 'Carl, Jr', 2147483647), (4, 'ü日本', -7)"));
    }

    struct Read {
        qint64 id;
        QString name;
        bool nameNull;
        qint64 parent;
        bool parentNull;
        bool operator==(const Read&) const = default;
    };
    // A query as the driver itself reads it, beside the connection: the rows, the columns'
    // names, and its failure.
    struct Driver {
        QList<QVariantList> rows;
        QStringList names;
        QSqlError error;
    };
    Driver driver(const QString& sql, const QVariantList& params = {})
    {
        Driver out;
        QSqlQuery q(db().database());
        q.setForwardOnly(true);
        bool ran = false;
        if (params.isEmpty()) {
            ran = q.exec(sql);
        } else if (q.prepare(sql)) {
            for (int i = 0; i < params.size(); ++i) // the program stores an empty text as ''
                q.bindValue(i, params[i].typeId() == QMetaType::QString && params[i].toString().isNull()
                                   ? QVariant(QStringLiteral(""))
                                   : params[i]);
            ran = q.exec();
        }
        if (!ran) {
            out.error = q.lastError();
            return out;
        }
        for (int i = 0; i < q.record().count(); ++i)
            out.names.append(q.record().fieldName(i));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            out.rows.append(row);
        }
        return out;
    }

    QList<Read> read(const QString& sql, const QVariantList& params = {})
    {
        QList<Read> rows;
        const int count = db().readColumns(sql, params, [&](const ado::RowView& row) {
            rows.append({row.integer(0), row.text(1), row.isNull(1), row.integer(2), row.isNull(2)});
        });
        EXPECT_EQ(count, rows.size());
        return rows;
    }

    // The connection's session on the server, asked before anything is sent ahead on it.
    qint64 session() { return db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(); }
    // Whether the server, seen from another session, answered the session's last query (one
    // ending in "-- ahead") while the caller did nothing, within 20 s.
    bool answeredMeanwhile(qint64 session)
    {
        ado::Connection watcher;
        watcher.open(m_settings);
        const auto answered = [&] {
            return watcher
                       .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND state = 'idle' "
                                              "AND query LIKE '%-- ahead'"),
                               {session})
                       .toInt()
                   == 1;
        };
        QDeadlineTimer deadline(20000);
        while (!answered() && !deadline.hasExpired())
            QThread::msleep(5);
        return answered();
    }

    // Queries without values read together: their rows' first columns, each query's end a ".";
    // what was seen before a failure stays in m_seen.
    QStringList readTogether(const QStringList& queries)
    {
        m_seen.clear();
        std::vector<ado::Connection::Read> reads;
        for (const QString& sql : queries)
            reads.push_back({sql,
                             {},
                             [this](const ado::RowView& row) { m_seen << row.text(0); },
                             [this] { m_seen << QStringLiteral("."); }});
        db().readColumns(std::span<const ado::Connection::Read>(reads));
        return m_seen;
    }
    QStringList m_seen;
    const QString m_high = QStringLiteral("SELECT id FROM t WHERE id >= 3 ORDER BY id");
    const QString m_first = QStringLiteral("SELECT name FROM t WHERE id = 1");
    const QStringList m_both{"3", "4", ".", "Zoë Smith", "."};
};

TEST_P(ReadColumns, ColumnsComeByPositionWithTheirValuesAndNulls)
{
    if (!m_ready)
        return;
    const QList<Read> all = read(QStringLiteral("SELECT id, name, parent FROM t ORDER BY id"));
    const QList<Read> expected = {{1, QStringLiteral("Zoë Smith"), false, 0, true},
                                  {2, QString(), false, 0, false},
                                  {3, QStringLiteral("Carl, Jr"), false, 2147483647, false},
                                  {4, QStringLiteral("ü日本"), false, -7, false}};
    EXPECT_EQ(all, expected);
    // Read into one text kept from row to row, longer and shorter texts alike.
    QString into = QStringLiteral("left over from before");
    QStringList names;
    db().readColumns(QStringLiteral("SELECT name FROM t ORDER BY id"), {},
                     [&](const ado::RowView& row) { names.append(row.text(0, into).toString()); });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zoë Smith"), QString(), QStringLiteral("Carl, Jr"),
                                  QStringLiteral("ü日本")}));
    // As the engine hands them over: a stored text (an empty one too) in its UTF-8, anything else
    // (a number, NULL) read into the text as text() reads it.
    QStringList held, texts;
    QList<bool> utf8;
    db().readColumns(QStringLiteral("SELECT name, parent FROM t ORDER BY id"), {}, [&](const ado::RowView& row) {
        for (int c = 0; c < 2; ++c) {
            const QAnyStringView text = row.heldText(c, into);
            held.append(text.toString());
            texts.append(row.text(c));
            utf8.append(text.visit([](auto view) { return std::is_same_v<decltype(view), QUtf8StringView>; }));
        }
    });
    EXPECT_EQ(held, texts);
    EXPECT_EQ(held.mid(4), (QStringList{QStringLiteral("Carl, Jr"), QStringLiteral("2147483647"),
                                        QStringLiteral("ü日本"), QStringLiteral("-7")}));
    EXPECT_EQ(utf8, (QList<bool>{true, false, true, false, true, false, true, false}));
    EXPECT_TRUE(read(QStringLiteral("SELECT id, NULL, parent FROM t WHERE id = 1")).value(0).nameNull);
    EXPECT_TRUE(read(QStringLiteral("SELECT id, name, parent FROM t WHERE id > 9")).isEmpty());
}

TEST_P(ReadColumns, ValuesAreBoundAsEveryStatementBindsThem)
{
    if (!m_ready)
        return;
    const QString sql = QStringLiteral("SELECT id, name, parent FROM t WHERE %1 ORDER BY id");
    struct Case {
        const char* where;
        QVariantList params;
        QList<qint64> ids;
    } cases[] = {
        {"name = ?", {QStringLiteral("Zoë Smith")}, {1}},
        {"name = ?", {QString()}, {2}}, // an empty text is '', not NULL
        {"parent = ? OR id = ?", {qint64(2147483647), 4}, {3, 4}},
        {"parent < ?", {0.5}, {2, 4}},
        {"name = ? AND parent = ?", {QStringLiteral("ü日本"), -7}, {4}},
    };
    for (const Case& c : cases) {
        QList<qint64> ids;
        for (const Read& r : read(sql.arg(QLatin1String(c.where)), c.params))
            ids.append(r.id);
        EXPECT_EQ(ids, c.ids) << c.where;
    }
    EXPECT_THROW(read(sql.arg(QStringLiteral("name = ?")), {QStringLiteral("a") + QChar(0)}), ado::InputRefused);
}

TEST_P(ReadColumns, FailuresRaiseAndLeaveTheConnectionUsable)
{
    if (!m_ready)
        return;
    EXPECT_THROW(read(QStringLiteral("SELECT id, name, parent FROM nowhere")), ado::DbError);
    ado::Connection::setFaultInjector([](const QString& sql) { return sql.contains(QLatin1String("FROM t")); });
    EXPECT_THROW(read(QStringLiteral("SELECT id, name, parent FROM t")), ado::DbError);
    ado::Connection::setFaultInjector({});
    // A reading stopped by its own handler leaves nothing open that would hold the table.
    EXPECT_THROW(db().readColumns(QStringLiteral("SELECT id FROM t"), {},
                                  [](const ado::RowView&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    db().execute(QStringLiteral("DROP TABLE t"));
    EXPECT_THROW(read(QStringLiteral("SELECT id, name, parent FROM t")), ado::DbError);
}

TEST_P(ReadColumns, ReadsWhatItsOwnTransactionWrote)
{
    if (!m_ready)
        return;
    ado::Transaction work(db());
    db().execute(QStringLiteral("INSERT INTO t (id, name, parent) VALUES (5, 'new', 1)"));
    EXPECT_EQ(read(QStringLiteral("SELECT id, name, parent FROM t WHERE id = 5")).size(), 1);
    EXPECT_THROW(read(QStringLiteral("SELECT id, name, parent FROM nowhere")), ado::DbError);
    // A failed read inside the transaction spoils it, as a failed statement does.
    EXPECT_THROW(work.commit(), ado::DbError);
}

TEST_P(ReadColumns, NamesAndValuesAreWhatTheDriverGives)
{
    if (!m_ready)
        return;
    db().execute(QStringLiteral("CREATE TABLE v (k BIGINT, r DOUBLE PRECISION, s TEXT)"));
    db().execute(QStringLiteral("INSERT INTO v (k, r, s) VALUES (?, ?, ?), (NULL, NULL, NULL)"),
                 {qint64(9000000000), 12.5, QStringLiteral("a<b> & \"Zoë\"")});
    const QString sql = QStringLiteral("SELECT v.k, v.r AS \"Amount\", v.s, 3, 'x' FROM v ORDER BY v.k DESC");
    QList<QVariantList> engine;
    QStringList engineNames;
    const Driver read = driver(sql);
    const QList<QVariantList>& driver = read.rows;
    const QStringList& driverNames = read.names;
    db().readColumns(sql, {}, [&](const ado::RowView& row) {
        QVariantList values;
        for (int i = 0; i < row.count(); ++i) {
            values.append(row.value(i));
            if (engine.isEmpty())
                engineNames.append(row.name(i));
        }
        engine.append(values);
        // Text comes as the engine keeps it, never for another kind of value.
        QByteArrayView text;
        EXPECT_EQ(row.utf8(2, text), !row.isNull(2));
        if (!row.isNull(2)) {
            EXPECT_EQ(QString::fromUtf8(text), QStringLiteral("a<b> & \"Zoë\""));
        }
        EXPECT_FALSE(row.utf8(0, text));
        EXPECT_FALSE(row.utf8(1, text));
    });
    EXPECT_EQ(engineNames, driverNames);
    ASSERT_EQ(engine.size(), 2);
    ASSERT_EQ(driver.size(), 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < driver[r].size(); ++c) {
            EXPECT_EQ(engine[r][c].typeId(), driver[r][c].typeId()) << r << ' ' << c;
            EXPECT_EQ(engine[r][c].isNull(), driver[r][c].isNull()) << r << ' ' << c;
            EXPECT_EQ(engine[r][c], driver[r][c]) << r << ' ' << c;
        }
    }
}

// Every value, its kind, NULL or not, as the driver itself hands it over.
void expectSameValues(const QVariant& engine, const QVariant& driver, const std::string& what)
{
    EXPECT_EQ(engine.typeId(), driver.typeId()) << what;
    EXPECT_EQ(engine.isNull(), driver.isNull()) << what;
    if (driver.typeId() == QMetaType::Double && qIsNaN(driver.toDouble()))
        EXPECT_TRUE(qIsNaN(engine.toDouble())) << what;
    else
        EXPECT_EQ(engine, driver) << what;
    if (driver.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(engine.toDateTime().timeSpec(), driver.toDateTime().timeSpec()) << what;
        EXPECT_EQ(engine.toDateTime().offsetFromUtc(), driver.toDateTime().offsetFromUtc()) << what;
    }
}

TEST_P(ReadColumns, EveryKindOfPostgresColumnComesAsTheDriverMakesIt)
{
    if (!m_ready)
        return;
    if (!isPostgres())
        GTEST_SKIP() << "the kinds of a PostgreSQL column exist only there";
    // The server writes points in time in its session's zone.
    db().execute(QStringLiteral("SET TIME ZONE 'America/St_Johns'"));
    const struct {
        const char* value;
        const char* type;
    } columns[] = {
        {"-32768", "int2"},
        {"2147483647", "int4"},
        {"-7", "int4"},
        {"9000000000", "int8"},
        {"-9000000000", "int8"},
        {"3000000000", "oid"},
        {"12", "oid"},
        {"byteain", "regproc"},
        {"5", "xid"},
        {"1.5", "float4"},
        {"2.25", "float8"},
        {"NaN", "float8"},
        {"-Infinity", "float8"},
        {"12.3450", "numeric"},
        {"t", "bool"},
        {"f", "bool"},
        {"2024-02-29", "date"},
        {"13:45:07.123", "time"},
        {"13:45:07+02", "timetz"},
        {"2024-02-29 13:45:07.5", "timestamp"},
        {"2024-02-29 13:45:07.5+02", "timestamptz"},
        {"2024-07-01 00:00:00+00", "timestamptz"},
        {"\\x00ff41", "bytea"},
        {"a\\\\b", "bytea"},
        {"Zoë", "varchar"},
        {"x", "char(3)"},
        {"abc", "name"},
        {"{1,2}", "int[]"},
        {"{\"a\":[1]}", "json"},
        {"1 day 02:00:00", "interval"},
        {"", "text"},
    };
    QStringList values, nulls;
    for (const auto& c : columns) {
        values << QStringLiteral("CAST('%1' AS %2) AS c%3")
                      .arg(QLatin1String(c.value), QLatin1String(c.type))
                      .arg(values.size());
        nulls << QStringLiteral("CAST(NULL AS %1)").arg(QLatin1String(c.type));
    }
    const QString sql = QStringLiteral("SELECT %1 UNION ALL SELECT %2")
                            .arg(values.join(QStringLiteral(", ")), nulls.join(QStringLiteral(", ")));
    const QList<QVariantList> driver = this->driver(sql).rows;
    ASSERT_EQ(driver.size(), 2);
    int r = 0;
    QString into;
    db().readColumns(sql, {}, [&](const ado::RowView& row) {
        ASSERT_EQ(row.count(), int(std::size(columns)));
        for (int c = 0; c < row.count(); ++c) {
            const std::string what = std::string(columns[c].type) + ' ' + columns[c].value + (r ? " NULL" : "");
            const QVariant& expected = driver[r][c];
            expectSameValues(row.value(c), expected, what);
            EXPECT_EQ(row.isNull(c), expected.isNull()) << what;
            EXPECT_EQ(row.text(c), expected.toString()) << what;
            EXPECT_EQ(row.text(c, into), expected.toString()) << what;
            EXPECT_EQ(row.integer(c), expected.toLongLong()) << what;
            // The client's own bytes wherever the driver makes a text of them.
            QByteArrayView text;
            const bool isText = expected.typeId() == QMetaType::QString && std::string(columns[c].type) != "numeric";
            EXPECT_EQ(row.utf8(c, text), isText && !expected.isNull()) << what;
        }
        ++r;
    });
    EXPECT_EQ(r, 2);
}

TEST_P(ReadColumns, MarksInsideQuotesStayAsTheyAre)
{
    if (!m_ready)
        return;
    db().execute(QStringLiteral("INSERT INTO t (id, name, parent) VALUES (5, '?', 1), (6, 'it''s?', 1)"));
    struct Case {
        const char* sql;
        QVariantList params;
        QStringList rows; // each row's columns joined by "|"
    } cases[] = {
        {"SELECT id, name FROM t WHERE name = '?' OR id = ? ORDER BY id", {1}, {"1|Zoë Smith", "5|?"}},
        {"SELECT id, '?' FROM t WHERE id = ?", {2}, {"2|?"}},
        {"SELECT id, name AS \"what?\" FROM t WHERE name = 'it''s?' AND parent = ?", {1}, {"6|it's?"}},
        {"SELECT id, name FROM t WHERE name IN (?, '''?''', ?) ORDER BY id",
         {QStringLiteral("?"), QStringLiteral("it's?")},
         {"5|?", "6|it's?"}},
        {"SELECT id, name FROM t WHERE name = ? OR name = '?'''", {QStringLiteral("'?'")}, {}},
    };
    for (const Case& c : cases) {
        QStringList rows;
        QStringList names;
        db().readColumns(QLatin1String(c.sql), c.params, [&](const ado::RowView& row) {
            rows << QString::number(row.integer(0)) + QLatin1Char('|') + row.text(1);
            names = {row.name(0), row.name(1)};
        });
        EXPECT_EQ(rows, c.rows) << c.sql;
        if (QLatin1String(c.sql).contains(QLatin1String("what?"))) {
            EXPECT_EQ(names.value(1), QStringLiteral("what?"));
        }
    }
}

TEST_P(ReadColumns, EveryKindOfValueFindsWhatTheDriverStored)
{
    if (!m_ready)
        return;
    // Points in time are compared in a session zone that is not the program's.
    if (isPostgres())
        db().execute(QStringLiteral("SET TIME ZONE 'America/St_Johns'"));
    db().execute(QStringLiteral("CREATE TABLE p (id INTEGER, b BOOLEAN, i INTEGER, k BIGINT, r DOUBLE PRECISION, "
                                "n NUMERIC(10,2), d DATE, tm TIME, ts TIMESTAMP, tz %1, y %2, s TEXT)")
                     .arg(isPostgres() ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("TIMESTAMP"),
                          isPostgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7, 250), Qt::UTC);
    const QVariantList values = {true,
                                 -5,
                                 qint64(9000000000),
                                 2.5,
                                 12.25,
                                 QDate(2024, 2, 29),
                                 QTime(13, 45, 7, 123),
                                 when,
                                 when.toOffsetFromUtc(3600),
                                 QByteArray("\0\xff'\\A?", 6),
                                 QStringLiteral("Zoë's \\ 'x' ?")};
    const QStringList columns = {QStringLiteral("b"),  QStringLiteral("i"), QStringLiteral("k"),  QStringLiteral("r"),
                                 QStringLiteral("n"),  QStringLiteral("d"), QStringLiteral("tm"), QStringLiteral("ts"),
                                 QStringLiteral("tz"), QStringLiteral("y"), QStringLiteral("s")};
    db().execute(QStringLiteral("INSERT INTO p VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
    db().execute(QStringLiteral("INSERT INTO p (id) VALUES (2)"));
    for (int i = 0; i < columns.size(); ++i) {
        const std::string what = columns[i].toStdString();
        // Found by the value as the driver bound it, and read back as the driver reads it.
        const QString sql = QStringLiteral("SELECT id, %1 FROM p WHERE %1 = ?").arg(columns[i]);
        QVariantList engine;
        const QVariantList driver = this->driver(sql, {values[i]}).rows.value(0);
        db().readColumns(sql, {values[i]}, [&](const ado::RowView& row) { engine << row.value(0) << row.value(1); });
        ASSERT_EQ(engine.size(), 2) << what;
        ASSERT_EQ(driver.size(), 2) << what;
        expectSameValues(engine[0], driver[0], what);
        expectSameValues(engine[1], driver[1], what);
    }
    // Values that are not there: a typed NULL, an empty text, an invalid date.
    const struct {
        const char* where;
        QVariant value;
        int rows;
    } absent[] = {
        {"i = COALESCE(?, i)", QVariant(QMetaType::fromType<int>()), 1},
        {"s = ?", QVariant(QString()), 0},
        {"COALESCE(d, ?) IS NULL", QVariant(QDate()), 1},
    };
    for (const auto& c : absent) {
        const QString sql = QStringLiteral("SELECT id FROM p WHERE %1").arg(QLatin1String(c.where));
        const int driver = int(this->driver(sql, {c.value}).rows.size());
        EXPECT_EQ(db().readColumns(sql, {c.value}, [](const ado::RowView&) {}), driver) << c.where;
        EXPECT_EQ(driver, c.rows) << c.where;
    }
}

// A value told as a whole number is one the driver too makes a whole number of, read with it
// exactly as integer() reads it; NULL, fractions and texts of digits are not. One told as a
// floating-point number is one the driver makes a double of, read as the same double.
TEST_P(ReadColumns, AWholeOrRealNumberIsToldAsTheDriverWouldMakeIt)
{
    if (!m_ready)
        return;
    db().execute(QStringLiteral("CREATE TABLE w (id INTEGER, i INTEGER, k BIGINT, r DOUBLE PRECISION, "
                                "n NUMERIC(10,2), s TEXT)"));
    db().execute(QStringLiteral("INSERT INTO w VALUES (1, -5, 9000000000, 2.5, 12.25, '7'), "
                                "(2, 2147483647, -9000000000, 3, 40, '')"));
    db().execute(QStringLiteral("INSERT INTO w (id) VALUES (3)"));
    int wholes = 0, reals = 0, values = 0;
    db().readColumns(QStringLiteral("SELECT i, k, r, n, s FROM w ORDER BY id"), {}, [&](const ado::RowView& row) {
        for (int c = 0; c < row.count(); ++c) {
            SCOPED_TRACE(row.name(c).toStdString());
            const QVariant v = row.value(c);
            // (The PostgreSQL driver makes a positive BIGINT unsigned.)
            const bool whole = !v.isNull()
                               && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                                   || v.typeId() == QMetaType::ULongLong);
            qint64 n = 0;
            EXPECT_EQ(row.isWhole(c, n), whole) << v.toString().toStdString();
            if (whole) {
                EXPECT_EQ(n, v.toLongLong());
                EXPECT_EQ(row.integer(c), v.toLongLong());
                ++wholes;
            }
            const bool real = !v.isNull() && v.typeId() == QMetaType::Double;
            double r = 0;
            EXPECT_EQ(row.isReal(c, r), real) << v.toString().toStdString();
            if (real) {
                EXPECT_EQ(r, v.toDouble());
                ++reals;
            }
            ++values;
        }
    });
    EXPECT_EQ(values, 15);
    EXPECT_GE(wholes, 4); // the INTEGER and BIGINT columns' four values at least
    EXPECT_GE(reals, 1);  // 2.5 at least
}

TEST_P(ReadColumns, AReadingOfTheDriverHalfDoneIsLeftToIt)
{
    if (!m_ready)
        return;
    QSqlQuery outer(db().database());
    outer.setForwardOnly(true);
    ASSERT_TRUE(outer.exec(QStringLiteral("SELECT id FROM t ORDER BY id")));
    ASSERT_TRUE(outer.next());
    qint64 count = -1;
    db().readColumns(QStringLiteral("SELECT COUNT(*) FROM t WHERE id > ?"), {0},
                     [&](const ado::RowView& row) { count = row.integer(0); });
    EXPECT_EQ(count, 4);
}

// The same query run again from its own rows: each reading has rows of its own, and the outer
// one goes on where it was.
TEST_P(ReadColumns, AQueryRunAgainFromItsOwnRowsReadsApart)
{
    if (!m_ready)
        return;
    const QString sql = QStringLiteral("SELECT id FROM t WHERE id > ? ORDER BY id");
    const auto ids = [&](qint64 after) {
        QStringList out;
        db().readColumns(sql, {after}, [&](const ado::RowView& row) { out << QString::number(row.integer(0)); });
        return out.join(u',');
    };
    EXPECT_EQ(ids(0), QStringLiteral("1,2,3,4"));
    QStringList seen;
    db().readColumns(sql, {1}, [&](const ado::RowView& row) {
        const QString after = ids(row.integer(0));
        seen << QString::number(row.integer(0)) + u':' + after;
    });
    EXPECT_EQ(seen, (QStringList{"2:3,4", "3:4", "4:"}));
    EXPECT_EQ(ids(2), QStringLiteral("3,4"));
    // Many texts, each run twice over: those run longest ago are compiled again.
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 100; ++n) {
            qint64 got = -1;
            db().readColumns(QStringLiteral("SELECT id + %1 FROM t WHERE id = ?").arg(n), {3},
                             [&](const ado::RowView& row) { got = row.integer(0); });
            EXPECT_EQ(got, 3 + n);
        }
    }
}

// However a run ends, nothing of it is left for the next run of the same text: another
// connection takes the whole database at once, and a value left out is no value of the last run.
TEST_P(ReadColumns, ARunEndedAnyWayLeavesNothingBehind)
{
    if (!m_ready)
        return;
    const QString read = QStringLiteral("SELECT id FROM t WHERE id >= ? ORDER BY id");
    const struct {
        const char* how;
        std::function<void()> run;
    } ends[] = {
        {"read to its end", [&] { db().readColumns(read, {1}, [](const ado::RowView&) {}); }},
        {"broken off by its reader",
         [&] {
             EXPECT_THROW(db().readColumns(read, {1}, [](const ado::RowView&) { throw std::runtime_error("stop"); }),
                          std::runtime_error);
         }},
        {"a write the engine refused",
         [&] {
             EXPECT_THROW(
                 db().execute(QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)"), {1, QStringLiteral("")}),
                 ado::DbError);
         }},
    };
    ado::Connection other;
    other.open(m_settings);
    if (!isPostgres())
        other.execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        for (int run = 0; run < 2; ++run)
            end.run();
        if (isPostgres()) {
            ado::Transaction whole(other);
            EXPECT_NO_THROW(other.execute(QStringLiteral("LOCK TABLE t IN ACCESS EXCLUSIVE MODE NOWAIT")));
            whole.commit();
        } else {
            EXPECT_NO_THROW(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
            other.execute(QStringLiteral("COMMIT"));
        }
    }
    if (!isPostgres()) { // a value left out is NULL there; PostgreSQL refuses the statement
        const QString named = QStringLiteral("SELECT COUNT(*) FROM t WHERE name = ?");
        qint64 found = -1;
        const auto count = [&](const ado::RowView& row) { found = row.integer(0); };
        db().readColumns(named, {QStringLiteral("Zoë Smith")}, count);
        EXPECT_EQ(found, 1);
        db().readColumns(named, {}, count);
        EXPECT_EQ(found, 0);
    }
}

// A query and a write run again read and write their table as it is now, changed or made anew,
// and fail as a first run does while it is gone.
TEST_P(ReadColumns, AStatementRunAgainSeesItsTableAsItIsNow)
{
    if (!m_ready)
        return;
    const QString all = QStringLiteral("SELECT * FROM s ORDER BY 1");
    const QString insert = QStringLiteral("INSERT INTO s (a) VALUES (?)");
    const auto rows = [&] {
        QStringList out;
        db().readColumns(all, {}, [&](const ado::RowView& row) {
            QStringList columns;
            for (int i = 0; i < row.count(); ++i)
                columns << (row.isNull(i) ? QStringLiteral("-") : row.text(i));
            out << columns.join(u',');
        });
        return out;
    };
    db().execute(QStringLiteral("CREATE TABLE s (a INTEGER)"));
    db().execute(insert, {1});
    EXPECT_EQ(rows(), QStringList{"1"});
    db().execute(QStringLiteral("ALTER TABLE s ADD COLUMN b TEXT"));
    db().execute(insert, {2});
    EXPECT_EQ(rows(), (QStringList{"1,-", "2,-"}));
    db().execute(QStringLiteral("DROP TABLE s"));
    const QSqlError driver = this->driver(all).error;
    ASSERT_TRUE(driver.isValid());
    try {
        rows();
        ADD_FAILURE() << "read a table that is gone";
    } catch (const ado::DbError& e) {
        EXPECT_EQ(e.items().value(0).description, driver.databaseText().trimmed());
        EXPECT_EQ(e.items().value(0).nativeCode, driver.nativeErrorCode());
    }
    EXPECT_THROW(db().execute(insert, {3}), ado::DbError);
    db().execute(QStringLiteral("CREATE TABLE s (c TEXT, a INTEGER)"));
    db().execute(insert, {4});
    EXPECT_EQ(rows(), QStringList{"-,4"});
}

// A connection opened on another file, or on its own file replaced while it was closed, reads
// that file with the texts it ran before, and the file it left is closed (its write-ahead log,
// removed at the last close, is gone).
TEST_P(ReadColumns, TextsRunAgainReadTheFileOpenedNow)
{
    if (!m_ready)
        return;
    if (isPostgres())
        GTEST_SKIP() << "a file of its own is SQLite's";
    const QString other = m_dir.filePath(QStringLiteral("other.db"));
    {
        ado::Connection c;
        c.open(ado::ConnectionSettings::sqliteFile(other, true));
        c.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, parent INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO t (id, name, parent) VALUES (7, 'other', NULL)"));
    }
    const QString sql = QStringLiteral("SELECT id FROM t WHERE id > ? ORDER BY id");
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, 'added')");
    const auto ids = [&] {
        QStringList out;
        db().readColumns(sql, {0}, [&](const ado::RowView& row) { out << QString::number(row.integer(0)); });
        return out.join(u',');
    };
    const QString log = m_settings.database + QStringLiteral("-wal");
    db().execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    db().execute(insert, {5});
    EXPECT_EQ(ids(), QStringLiteral("1,2,3,4,5"));
    ASSERT_TRUE(QFile::exists(log));
    db().open(ado::ConnectionSettings::sqliteFile(other));
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(ids(), QStringLiteral("7"));
    db().execute(insert, {8});
    db().close();
    ASSERT_TRUE(QFile::remove(m_settings.database));
    ASSERT_TRUE(QFile::copy(other, m_settings.database));
    db().open(m_settings);
    EXPECT_EQ(ids(), QStringLiteral("7,8"));
    db().execute(insert, {9});
    EXPECT_EQ(ids(), QStringLiteral("7,8,9"));
}

TEST_P(ReadColumns, AFailureCarriesWhatTheDriversFailureCarries)
{
    if (!m_ready)
        return;
    const auto failure = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const ado::DbError& e) {
            return e.items().value(0);
        }
        return ado::DbErrorItem{};
    };
    for (const QVariantList& params : {QVariantList{}, QVariantList{1}}) {
        const QString sql = params.isEmpty() ? QStringLiteral("SELECT id, name, parent FROM nowhere")
                                             : QStringLiteral("SELECT id FROM t WHERE id = ? AND nothing = 1");
        const QSqlError driver = this->driver(sql, params).error;
        ASSERT_TRUE(driver.isValid());
        const QString driverText = driver.databaseText().trimmed();
        const struct {
            const char* how;
            std::function<void()> run;
        } ways[] = {
            {"openRecordset", [&] { db().openRecordset(sql, params); }},
            {"execute", [&] { db().execute(sql, params); }},
            {"readRows", [&] { db().readRows(sql, params, [](const ado::RowView&) {}); }},
            {"readColumns", [&] { db().readColumns(sql, params, [](const ado::RowView&) {}); }},
        };
        for (const auto& way : ways) {
            const ado::DbErrorItem engine = failure(way.run);
            EXPECT_FALSE(engine.description.isEmpty()) << way.how;
            EXPECT_EQ(engine.nativeCode, driver.nativeErrorCode()) << way.how;
            EXPECT_EQ(engine.number, driver.nativeErrorCode().toLong()) << way.how;
            EXPECT_EQ(engine.source, ado::engineName(db().engine())) << way.how;
            // The driver names a statement with values and prepares it, which moves the place the
            // server points at; the message itself is the same.
            EXPECT_EQ(engine.description.section(QLatin1Char('\n'), 0, 0), driverText.section(QLatin1Char('\n'), 0, 0))
                << way.how;
            if (params.isEmpty()) {
                EXPECT_EQ(engine.description, driverText) << way.how;
            }
        }
    }
}

TEST_P(ReadColumns, RowsHeldOneAtATimeComeAsAllAtOnce)
{
    if (!m_ready)
        return;
    for (const ado::RowsHeld held : {ado::RowsHeld::All, ado::RowsHeld::One}) {
        const auto ids = [&](const QString& sql, const std::function<void()>& between = {}) {
            QList<qint64> out;
            db().readColumns(
                sql, {2},
                [&](const ado::RowView& row) {
                    out << row.integer(0);
                    if (between)
                        between();
                },
                held);
            return out;
        };
        EXPECT_EQ(ids(QStringLiteral("SELECT id FROM t WHERE id >= ? ORDER BY id")), (QList<qint64>{2, 3, 4}));
        EXPECT_THROW(ids(QStringLiteral("SELECT id FROM nowhere WHERE id = ?")), ado::DbError);
        // A failure after the first rows came raises too (SQLite divides by zero into NULL).
        if (isPostgres()) {
            EXPECT_THROW(ids(QStringLiteral("SELECT 10 / (id - ?) FROM t ORDER BY id DESC")), ado::DbError);
        }
        EXPECT_THROW(ids(QStringLiteral("SELECT id FROM t WHERE id >= ?"), [] { throw std::runtime_error("stop"); }),
                     std::runtime_error);
        // A statement between rows: all rows held leave the connection free for it; one row at
        // a time on PostgreSQL it is refused rather than the list cut short.
        const QString count = QStringLiteral("SELECT COUNT(*) FROM t");
        if (isPostgres() && held == ado::RowsHeld::One)
            EXPECT_THROW(ids(QStringLiteral("SELECT id FROM t WHERE id >= ?"), [&] { db().scalar(count); }),
                         ado::DbError);
        else
            EXPECT_EQ(ids(QStringLiteral("SELECT id FROM t WHERE id >= ? ORDER BY id"), [&] { db().scalar(count); }),
                      (QList<qint64>{2, 3, 4}));
        EXPECT_EQ(db().scalar(count).toInt(), 4);
    }
}

// Queries read together hand over their rows in the order given, each one's end between its
// rows and the next one's, whatever reading came before, the work given for their wait before
// any; a failure of the second, the server's or refused before it is sent, is raised, with the
// third never handed over, as is a stop by the reader; the connection runs the next statement,
// and a transaction the failure spoiled can only roll back.
TEST_P(ReadColumns, QueriesReadTogetherComeInOrderAndFailAsOne)
{
    if (!m_ready)
        GTEST_SKIP() << "no engine";
    struct Stopped {};
    QStringList seen;
    const auto reads = [&](const QString& second, bool stopFirst = false) {
        const auto rowOf = [&](const QString& which) {
            return [&seen, which, stopFirst](const ado::RowView& row) {
                seen << which + QString::number(row.integer(0));
                if (stopFirst && which == QLatin1String("a"))
                    throw Stopped{};
            };
        };
        const auto endOf = [&seen](const QString& which) { return [&seen, which] { seen << which + u'.'; }; };
        return std::vector<ado::Connection::Read>{
            {QStringLiteral("SELECT id FROM t WHERE id >= ? ORDER BY id"),
             {3},
             rowOf(QStringLiteral("a")),
             endOf(QStringLiteral("a"))},
            {second, {}, rowOf(QStringLiteral("b")), endOf(QStringLiteral("b"))},
            {QStringLiteral("SELECT parent FROM t WHERE id = ?"), {4}, rowOf(QStringLiteral("c")), {}}};
    };
    const QString count = QStringLiteral("SELECT COUNT(*) FROM t");
    // After a list read one row at a time, as after any other reading.
    db().readColumns(
        count, {}, [](const ado::RowView&) {}, ado::RowsHeld::One);
    db().readColumns(reads(QStringLiteral("SELECT id FROM t WHERE name = '' OR id = 1 ORDER BY id DESC")));
    EXPECT_EQ(seen, (QStringList{"a3", "a4", "a.", "b2", "b1", "b.", "c-7"}));

    seen.clear();
    db().readColumns(reads(QStringLiteral("SELECT id FROM t WHERE id = 2")),
                     [&seen] { seen << QStringLiteral("sent"); });
    EXPECT_EQ(seen, (QStringList{"sent", "a3", "a4", "a.", "b2", "b.", "c-7"}));

    const QString refused = QStringLiteral("SELECT id FROM t WHERE id = 1");
    for (const QString& second : {QStringLiteral("SELECT id FROM nowhere"), refused}) {
        seen.clear();
        ado::Connection::setFaultInjector([&refused](const QString& sql) { return sql == refused; });
        EXPECT_THROW(db().readColumns(reads(second)), ado::DbError) << second.toStdString();
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(seen, (QStringList{"a3", "a4", "a."})) << second.toStdString();
        EXPECT_EQ(db().scalar(count).toInt(), 4);
    }

    // Broken off by the reader while the server still works on what comes after.
    seen.clear();
    const QString slow = isPostgres() ? QStringLiteral("SELECT g FROM generate_series(1, 3) AS g, pg_sleep(10)")
                                      : QStringLiteral("SELECT id FROM t");
    QElapsedTimer took;
    took.start();
    EXPECT_THROW(db().readColumns(reads(slow, true)), Stopped);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(seen, QStringList{"a3"});
    EXPECT_EQ(db().scalar(count).toInt(), 4);

    {
        ado::Transaction work(db());
        db().execute(QStringLiteral("INSERT INTO t (id, name, parent) VALUES (5, 'new', 1)"));
        seen.clear();
        EXPECT_THROW(db().readColumns(reads(QStringLiteral("SELECT id FROM nowhere"))), ado::DbError);
        EXPECT_EQ(seen, (QStringList{"a3", "a4", "a5", "a."}));
        EXPECT_THROW(work.commit(), ado::DbError);
    }
    EXPECT_EQ(db().scalar(count).toInt(), 4);
}

// A read sent ahead: the same statement with the same values takes its rows, any other
// statement (or the same with other values) drops them first, and its failure shows where its
// rows are taken, leaving the connection usable. Elsewhere than on PostgreSQL nothing is sent
// ahead, and the reads run as asked.
TEST_P(ReadColumns, AReadSentAheadIsTakenByTheSameReadAndDroppedByAnyOther)
{
    if (!m_ready)
        GTEST_SKIP() << "no engine";
    const QString rows = QStringLiteral("SELECT id, name, parent FROM t WHERE id >= ? ORDER BY id");
    const QList<Read> fromTwo = read(rows, {2});
    ASSERT_EQ(fromTwo.size(), 3);

    db().readAhead(rows, {2});
    EXPECT_EQ(read(rows, {2}), fromTwo);
    db().readAhead(rows, {2});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 4);
    EXPECT_EQ(read(rows, {2}), fromTwo);
    db().readAhead(rows, {2});
    EXPECT_EQ(read(rows, {3}), fromTwo.mid(1));

    const QString nowhere = QStringLiteral("SELECT id, name, parent FROM nowhere WHERE id >= ?");
    db().readAhead(nowhere, {1});
    EXPECT_THROW(read(nowhere, {1}), ado::DbError);
    EXPECT_EQ(read(rows, {2}), fromTwo);
    db().readAhead(nowhere, {1});
    EXPECT_EQ(read(rows, {2}), fromTwo);
}

// On PostgreSQL a read sent ahead is answered while the caller does something else: the
// server has run it, and is idle again, before the rows are asked for.
TEST_P(ReadColumns, AReadSentAheadIsAnsweredMeanwhileOnPostgres)
{
    if (!m_ready || !isPostgres())
        GTEST_SKIP() << "only PostgreSQL sends a read ahead";
    const QList<Read> fromTwo = read(QStringLiteral("SELECT id, name, parent FROM t WHERE id >= ? ORDER BY id"), {2});
    ASSERT_EQ(fromTwo.size(), 3);
    const qint64 server = session();
    const QString ahead = QStringLiteral("SELECT id, name, parent FROM t WHERE id >= ? ORDER BY id -- ahead");
    db().readAhead(ahead, {2});
    EXPECT_TRUE(answeredMeanwhile(server));
    EXPECT_EQ(read(ahead, {2}), fromTwo);
}

// Queries without values sent ahead together: the same queries in the same order take their
// answers, started as one statement; anything else first (another statement, a transaction,
// the same queries in another order) drops them. A failure among them shows where they are
// taken, and the connection runs the next statement. Elsewhere than on PostgreSQL nothing is
// sent.
TEST_P(ReadColumns, QueriesSentAheadTogetherAreTakenByTheSameReadsAndDroppedByAnyOther)
{
    if (!m_ready)
        GTEST_SKIP() << "no engine";
    const QString& high = m_high;
    const QString& first = m_first;
    const QString nowhere = QStringLiteral("SELECT id FROM nowhere");
    const QStringList& both = m_both;
    struct Case {
        const char* what;
        std::function<void()> between;
        QStringList asked;
        QStringList rows;
    };
    const Case cases[] = {
        {"taken", [] {}, {high, first}, both},
        {"another statement first",
         [this] { EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 4); },
         {high, first},
         both},
        {"a transaction first",
         [this] {
             ado::Transaction work(db());
             db().execute(QStringLiteral("UPDATE t SET parent = 1 WHERE id = 2"));
             work.commit();
         },
         {high, first},
         both},
        {"asked in another order", [] {}, {first, high}, {"Zoë Smith", ".", "3", "4", "."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().readAhead(QStringList{high, first});
        c.between();
        const quint64 started = db().statementsStarted();
        EXPECT_EQ(readTogether(c.asked), c.rows);
        if (isPostgres()) {
            EXPECT_EQ(db().statementsStarted(), started + 1);
        }
    }

    db().readAhead(QStringList{high, nowhere});
    EXPECT_THROW(readTogether({high, nowhere}), ado::DbError);
    EXPECT_EQ(m_seen, (QStringList{"3", "4", "."}));
    EXPECT_EQ(readTogether({high, first}), both);
}

// On PostgreSQL the server answers queries sent ahead together while the caller does something
// else, and a session it ends while it works on them fails where they are taken.
TEST_P(ReadColumns, QueriesSentAheadTogetherAreAnsweredMeanwhileOnPostgres)
{
    if (!m_ready || !isPostgres())
        GTEST_SKIP() << "only PostgreSQL sends queries ahead";
    const QString& high = m_high;
    const QString& first = m_first;
    const QStringList& both = m_both;
    // The server answers them while the caller does something else.
    const qint64 server = session();
    const QString last = first + QStringLiteral(" -- ahead");
    db().readAhead(QStringList{high, last});
    EXPECT_TRUE(answeredMeanwhile(server));
    EXPECT_EQ(readTogether({high, last}), both);

    // The server ends the session while it works on them.
    const QString slow = QStringLiteral("SELECT g FROM generate_series(1, 3) AS g, pg_sleep(10)");
    db().readAhead(QStringList{slow, first});
    ado::Connection other;
    other.open(m_settings);
    other.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {server});
    QElapsedTimer took;
    took.start();
    EXPECT_THROW(readTogether({slow, first}), ado::DbError);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_FALSE(db().isAlive());
    db().reopen();
    EXPECT_EQ(readTogether({high, first}), both);
}

// A transaction's last statements sent with its COMMIT's note: their rows are handed over, the
// note goes with them and the COMMIT sends none of its own (one note a unit on PostgreSQL, none
// elsewhere); a write after a note taken before any write has it taken again at the COMMIT. A failure among
// them on the server, after a write of theirs, fails the unit as one: nothing of it is stored.
TEST_P(ReadColumns, TheLastStatementsOfAUnitCarryItsNoteAndFailAsOne)
{
    if (!m_ready)
        GTEST_SKIP() << "no engine";
    const QString note = QStringLiteral("SELECT pg_current_xact_id_if_assigned()::text, pg_backend_pid()");
    const QString insert = QStringLiteral("INSERT INTO t (id, name, parent) VALUES (?, 'new', 1) RETURNING id");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM t");
    QList<qint64> seen;
    const auto rowsOf = [&seen](const ado::RowView& row) { seen << row.integer(0); };
    const struct {
        const char* name;
        std::vector<ado::Connection::Read> last;
        bool writeAfter;
        int notes; // on PostgreSQL
        bool noteAtCommit;
        QList<qint64> seen;
    } units[] = {
        {"an insert and a read", {{insert, {5}, rowsOf, {}}, {count, {}, rowsOf, {}}}, false, 1, false, {5, 5}},
        {"an insert alone", {{insert, {6}, rowsOf, {}}}, false, 1, false, {6}},
        {"a read, then an insert", {{count, {}, rowsOf, {}}}, true, 2, true, {6}},
    };
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.name);
        seen.clear();
        QStringList statements;
        ado::Connection::setFaultInjector([&statements](const QString& sql) {
            statements << sql;
            return false;
        });
        quint64 atCommit = 0; // statements the COMMIT starts before its own
        {
            ado::Transaction tx(db());
            db().readColumnsBeforeCommit(unit.last);
            if (unit.writeAfter)
                db().execute(QStringLiteral("INSERT INTO t (id, name, parent) VALUES (7, 'after', 1)"));
            const quint64 before = db().statementsStarted();
            tx.commit();
            atCommit = db().statementsStarted() - before;
        }
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(atCommit, isPostgres() && unit.noteAtCommit ? 1u : 0u);
        EXPECT_EQ(seen, unit.seen);
        EXPECT_EQ(statements.count(note), isPostgres() ? unit.notes : 0) << statements.join(u'\n').toStdString();
    }
    EXPECT_EQ(db().scalar(count).toInt(), 7);

    {
        ado::Transaction tx(db());
        db().execute(QStringLiteral("UPDATE t SET name = 'changed' WHERE id = 1"));
        const std::vector<ado::Connection::Read> failing{{insert, {8}, rowsOf, {}},
                                                         {QStringLiteral("SELECT id FROM nowhere"), {}, rowsOf, {}}};
        EXPECT_THROW(db().readColumnsBeforeCommit(failing), ado::DbError);
        EXPECT_THROW(tx.commit(), ado::DbError);
    }
    EXPECT_EQ(db().scalar(count).toInt(), 7);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name FROM t WHERE id = 1")).toString(), QStringLiteral("Zoë Smith"));
}

TB_ENGINE_TESTS(ReadColumns);

} // namespace
