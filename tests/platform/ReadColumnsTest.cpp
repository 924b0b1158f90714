#include "EngineSupport.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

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
    QList<Read> read(const QString& sql, const QVariantList& params = {})
    {
        QList<Read> rows;
        const int count = db().readColumns(sql, params, [&](const ado::RowView& row) {
            rows.append({row.integer(0), row.text(1), row.isNull(1), row.integer(2), row.isNull(2)});
        });
        EXPECT_EQ(count, rows.size());
        return rows;
    }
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
    QList<QVariantList> driver, engine;
    QStringList driverNames, engineNames;
    db().readRows(sql, {}, [&](const QSqlQuery& q) {
        QVariantList values;
        for (int i = 0; i < q.record().count(); ++i) {
            values.append(q.value(i));
            if (driver.isEmpty())
                driverNames.append(q.record().fieldName(i));
        }
        driver.append(values);
    });
    db().readColumns(sql, {}, [&](const ado::RowView& row) {
        QVariantList values;
        for (int i = 0; i < row.count(); ++i) {
            values.append(row.value(i));
            if (engine.isEmpty())
                engineNames.append(row.name(i));
        }
        engine.append(values);
        // Text comes as the engine keeps it where it can, never for another kind of value.
        QByteArrayView text;
        if (row.utf8(2, text)) {
            EXPECT_FALSE(isPostgres());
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

TB_ENGINE_TESTS(ReadColumns);

} // namespace
