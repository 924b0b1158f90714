// The table of the rows that hang on each record (core/DeleteOrders.h) held to the schema, and
// the tests' orphan check that reads it.
#include "TestSupport.h"

#include "core/DeleteOrders.h"
#include "core/DbRetry.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

using DeleteOrdersTest = tbtest::DbTest;

QStringList schemaTables()
{
    QStringList out;
    static const QRegularExpression create(QStringLiteral("CREATE TABLE (\\w+)"));
    for (auto it = create.globalMatch(tbtest::schemaScript()); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

bool sameName(const char* a, const QString& b)
{
    return b.compare(QLatin1String(a), Qt::CaseInsensitive) == 0;
}

// A table added to the schema with a column named as a record's key fails here until the
// table says what that record's delete does with its rows; from then on the orphan check of
// the tests checks it too. Every table and column the table names is in the schema.
TEST_P(DeleteOrdersTest, EveryColumnNamedAsARecordsKeyIsInTheTable)
{
    if (!m_ready)
        return;
    const QStringList tables = schemaTables();
    ASSERT_GT(tables.size(), 40);
    QList<RecordTable> recordTables;
    for (const ChildRows& c : ChildRowTables())
        if (!recordTables.contains(c.record))
            recordTables << c.record;
    for (const QString& table : tables) {
        for (const QString& column : ado::tableColumns(db(), table)) {
            bool namesARecord = false, ownKey = false;
            for (const RecordTable& r : std::as_const(recordTables)) {
                if (!sameName(r.key, column))
                    continue;
                namesARecord = true;
                ownKey = ownKey || sameName(r.table, table);
            }
            if (!namesARecord || ownKey)
                continue;
            bool listed = false;
            for (const ChildRows& c : ChildRowTables())
                listed = listed || (sameName(c.table, table) && sameName(c.column, column));
            EXPECT_TRUE(listed) << table.toStdString() << "." << column.toStdString();
        }
    }
    for (const ChildRows& c : ChildRowTables()) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QStringList columns = ado::tableColumns(db(), QLatin1String(c.table));
        EXPECT_TRUE(columns.contains(QLatin1String(c.column), Qt::CaseInsensitive));
        EXPECT_TRUE(ado::tableColumns(db(), QLatin1String(c.record.table))
                        .contains(QLatin1String(c.record.key), Qt::CaseInsensitive));
        EXPECT_EQ(c.when == WhenRecordGoes::FallsBack, c.fallback != nullptr);
    }
}

// The check names each relation whose rows name a record that is gone, and passes over the
// rows that outlive their record on purpose and those that name none.
TEST_P(DeleteOrdersTest, TheOrphanCheckNamesEachRelationWithARowOfARecordGone)
{
    if (!m_ready)
        return;
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
    db().execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (77, 88, 99)"));
    // A payment of a deleted course, a booking to be appointed, a link at the root.
    db().execute(QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef) VALUES (77, 1)"));
    const qint32 course = db().scalar(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Welding') "
                                                     "RETURNING CourseRef"))
                              .toInt();
    const qint32 event = db().scalar(QStringLiteral("INSERT INTO CourseEvents (CourseRef) VALUES (?) "
                                                    "RETURNING EventRef"),
                                     {course})
                             .toInt();
    const qint32 role = db().scalar(QStringLiteral("INSERT INTO RoleTypes (Name) VALUES ('Tutor') "
                                                   "RETURNING RoleTypeRef"))
                            .toInt();
    db().execute(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef) "
                                "VALUES (?, ?, -1, ?)"),
                 {course, event, role});
    db().execute(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, 0)"),
                 {course});
    EXPECT_EQ(tbtest::orphanRows(db()), (QStringList{QStringLiteral("AttendanceRecord.CourseRef -> Courses: 1"),
                                                     QStringLiteral("AttendanceRecord.EventNo -> CourseEvents: 1"),
                                                     QStringLiteral("AttendanceRecord.ContactRef -> Contacts: 1")}));
}

// A record held once is held until the transaction ends: holding it again asks nothing, the
// next transaction asks again, and a record found missing is never taken as held.
TEST_P(DeleteOrdersTest, ARecordIsHeldOnceATransaction)
{
    if (!m_ready)
        return;
    const qint32 course = db().scalar(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Welding') "
                                                     "RETURNING CourseRef"))
                              .toInt();
    const qint32 gone = course + 1000;
    const auto statementsOf = [&](const std::function<void()>& work) {
        const quint64 before = db().statementsStarted();
        work();
        return db().statementsStarted() - before;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ado::Transaction tx(db());
        EXPECT_GT(statementsOf([&] { HoldRecord(records::Course, course); }), 0u);
        EXPECT_EQ(statementsOf([&] { HoldRecord(records::Course, course); }), 0u);
        EXPECT_EQ(HeldRecords(records::Course, {gone, course}), QList<qint32>{course});
        EXPECT_EQ(HeldRecords(records::Course, {gone}), QList<qint32>());
        EXPECT_THROW(HoldRecord(records::Course, gone), RecordMissingError);
        tx.commit();
    }
}

// One order of tables for every delete: each table once, after the tables of the records its
// rows name, and a filed item's table before its folders' (a writer holds the item first).
TEST(DeleteTableOrderTest, EachTableComesAfterTheRecordsItsRowsName)
{
    const QStringList& order = DeleteTableOrder();
    const auto rank = [&](const char* table) {
        for (qsizetype i = 0; i < order.size(); ++i)
            if (sameName(table, order[i]))
                return i;
        return qsizetype(-1);
    };
    for (const QString& table : order)
        EXPECT_EQ(order.count(table), 1) << table.toStdString();
    for (const ChildRows& c : ChildRowTables()) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        ASSERT_GE(rank(c.table), 0);
        ASSERT_GE(rank(c.record.table), 0);
        if (c.when != WhenRecordGoes::Stay && !sameName(c.table, QLatin1String(c.record.table))) {
            EXPECT_LT(rank(c.record.table), rank(c.table));
        }
    }
    EXPECT_LT(rank(records::Course.table), rank(records::CourseFolder.table));
    EXPECT_LT(rank(records::Document.table), rank(records::DocumentFolder.table));
}

// The table a statement of a delete deletes from, changes or locks rows of; empty for a read.
QString statementTable(const QString& sql)
{
    static const QRegularExpression write(QStringLiteral("^(?:DELETE FROM|UPDATE)\\s+(\\w+)"));
    static const QRegularExpression lock(QStringLiteral("^SELECT \\S+ FROM\\s+(\\w+).* FOR UPDATE$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch w = write.match(sql);
    return w.hasMatch() ? w.captured(1) : lock.match(sql).captured(1);
}

// Every record's delete, and the deletes of several records at once, take the tables they
// touch in the one order, each table's rows in one statement or after one lock of them all,
// the records' own rows last.
TEST_P(DeleteOrdersTest, EveryDeleteTakesItsTablesInTheOneOrder)
{
    if (!m_ready)
        return;
    const QStringList& order = DeleteTableOrder();
    struct Case {
        std::string name;
        std::function<void()> run;
        QList<RecordTable> records;
    };
    QList<Case> cases;
    QList<RecordTable> seen;
    for (const ChildRows& c : ChildRowTables())
        if (!seen.contains(c.record)) {
            seen << c.record;
            const RecordTable record = c.record;
            cases.append({record.table, [record] { DeleteRecordsRows(record, {5, 6}); }, {record}});
        }
    cases.append({"a folder's subtree with its items",
                  [] {
                      DeleteRecordSets({{records::Course, {5}}, {records::CourseFolder, {2, 3}}});
                  },
                  {records::Course, records::CourseFolder}});
    cases.append({"a course's events", [] { DeleteRecordPart(records::Course, 5, records::Event); }, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList tables;
        ado::Connection::setFaultInjector([&](const QString& sql) {
            if (const QString table = statementTable(sql); !table.isEmpty())
                tables << table;
            return false;
        });
        {
            ado::Transaction tx(db());
            c.run();
            tx.commit();
        }
        ado::Connection::setFaultInjector({});
        // The records' own rows go last, in one statement a kind.
        const qsizetype own = c.records.size();
        ASSERT_GT(tables.size(), own);
        for (qsizetype i = 0; i < own; ++i)
            EXPECT_TRUE(std::any_of(c.records.cbegin(), c.records.cend(), [&](const RecordTable& r) {
                return sameName(r.table, tables[tables.size() - own + i]);
            }));
        QStringList touched;
        for (qsizetype i = 0; i < tables.size() - own; ++i) {
            ASSERT_TRUE(order.contains(tables[i])) << tables[i].toStdString();
            if (touched.isEmpty() || touched.last() != tables[i]) {
                EXPECT_FALSE(touched.contains(tables[i])) << tables[i].toStdString() << " taken again";
                touched << tables[i];
            }
        }
        for (qsizetype i = 1; i < touched.size(); ++i)
            EXPECT_LT(order.indexOf(touched[i - 1]), order.indexOf(touched[i]))
                << touched[i - 1].toStdString() << " before " << touched[i].toStdString();
    }
}

TB_ENGINE_TESTS(DeleteOrdersTest);

} // namespace
