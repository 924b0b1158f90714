// The table of the rows that hang on each record (core/DeleteOrders.h) held to the schema, and
// the tests' orphan check that reads it.
#include "TestSupport.h"

#include "core/DeleteOrders.h"
#include "core/ListKinds.h"
#include "core/RefLists.h"
#include "core/DbRetry.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

using DeleteOrdersTest = tbtest::DbTest;

// A column of the schema: its table, name and declared type (its first word).
struct SchemaColumn {
    QString table, name, type;
};

QList<SchemaColumn> schemaColumns()
{
    QList<SchemaColumn> out;
    static const QRegularExpression create(QStringLiteral("CREATE TABLE (\\w+) \\(\\n(.*?)\\n\\);"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^    (\"?\\w+\"?) (\\w+)"),
                                           QRegularExpression::MultilineOption);
    for (auto t = create.globalMatch(tbtest::schemaScript()); t.hasNext();) {
        const QRegularExpressionMatch table = t.next();
        for (auto c = column.globalMatch(table.captured(2)); c.hasNext();) {
            const QRegularExpressionMatch m = c.next();
            if (m.captured(1) != QLatin1String("CONSTRAINT"))
                out << SchemaColumn{table.captured(1), m.captured(1).remove(QLatin1Char('"')), m.captured(2)};
        }
    }
    return out;
}

bool sameName(const char* a, const QString& b)
{
    return b.compare(QLatin1String(a), Qt::CaseInsensitive) == 0;
}

// The whole numbers of the schema that name no record: dates, times, counts, codes, flags,
// an event's place in its course and the settings' own numbers. Whatever a column is called,
// every other whole number is a reference and is in the record table.
const char* const kNumbersNamingNoRecord[] = {
    "System.Ref",
    "RoleTypes.Status",
    "Contacts.Cust_DOB",
    "Contacts.Cust_Sex",
    "ContactRoles.StartDate",
    "ContactRoles.EndDate",
    "CustomAttributes.AttributeType",
    "CustomAttributes.AppliesTo",
    "AppliedAttributes.RefSection",
    "Organisations.Board",
    "Courses.Limit",
    "Courses.ChangeStamp",
    "CourseEvents.EventNo",
    "CourseEvents.EDate",
    "CourseEvents.TimeFrom",
    "CourseEvents.TimeTo",
    "StaffEmployed.EDate",
    "StaffEmployed.TimeFrom",
    "StaffEmployed.TimeTo",
    "VenuesEmployed.EDate",
    "VenuesEmployed.TimeFrom",
    "VenuesEmployed.TimeTo",
    "FacilitiesEmployed.EDate",
    "FacilitiesEmployed.TimeFrom",
    "FacilitiesEmployed.TimeTo",
    "ExclusionDates.DateFrom",
    "ExclusionDates.DateTo",
    "Transactions.DateTrn",
    "CreditCardTransaction.DateTrn",
    "CreditCardTransaction.CardValidFrom",
    "CreditCardTransaction.CardValidTo",
    "CreditCardTransaction.PaymentCleared",
    "WaitingList.LatestDate",
    "Exam.DateFrom",
    "Exam.DateTo",
    "IssuedAwards.IssueDate",
    "IssuedAwards.IssueNo",
};

// A whole-number column added to the schema fails here until it is either in the record
// table, with what its record's delete does with its rows, or listed above as naming none:
// a reference is judged by what it holds, not by its name (Cust_City names a town, Board
// names an organisation in AwardNames and is a flag in Organisations). From then on the
// orphan check of the tests checks it too. Each entry names a column of the schema and a
// record by its table's own key.
TEST_P(DeleteOrdersTest, EveryColumnNamingARecordIsInTheTable)
{
    if (!m_ready)
        return;
    const QList<SchemaColumn> columns = schemaColumns();
    ASSERT_GT(columns.size(), 300);
    const auto listed = [](const QString& table, const QString& column) {
        for (const ChildRows& c : ChildRowTables())
            if (sameName(c.table, table) && sameName(c.column, column))
                return true;
        return false;
    };
    const auto namesNone = [](const QString& table, const QString& column) {
        for (const char* n : kNumbersNamingNoRecord)
            if (QLatin1String(n).compare(table + QLatin1Char('.') + column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const SchemaColumn& c : columns) {
        SCOPED_TRACE(c.table.toStdString() + "." + c.name.toStdString());
        if (c.type != QLatin1String("INTEGER"))
            continue;
        EXPECT_NE(listed(c.table, c.name), namesNone(c.table, c.name))
            << "in the record table and listed as naming none, or neither";
    }
    for (const char* n : kNumbersNamingNoRecord) {
        const QStringList parts = QString::fromLatin1(n).split(QLatin1Char('.'));
        EXPECT_TRUE(std::any_of(columns.cbegin(), columns.cend(),
                                [&](const SchemaColumn& c) {
                                    return c.table == parts[0] && c.name == parts[1]
                                           && c.type == QLatin1String("INTEGER");
                                }))
            << n << " is no whole number of the schema";
    }
    for (const ChildRows& c : ChildRowTables()) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QStringList stored = ado::tableColumns(db(), QLatin1String(c.table));
        EXPECT_TRUE(stored.contains(QLatin1String(c.column), Qt::CaseInsensitive));
        EXPECT_TRUE(std::any_of(columns.cbegin(), columns.cend(), [&](const SchemaColumn& s) {
            return sameName(c.record.table, s.table) && sameName(c.record.key, s.name)
                   && s.type == QLatin1String("AUTOKEY");
        })) << "the record's key is its table's own";
        EXPECT_EQ(c.when == WhenRecordGoes::FallsBack, c.fallback != nullptr);
    }
}

// The check names each relation whose rows name a record that is gone, placeholder references
// included, and passes over the rows that name none or the placeholder; the rows that outlive
// their record on purpose are listed apart as kept.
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
    // A contact naming a town that is gone and its organisation's placeholder; an award with no
    // board (0) and no certificate (the placeholder document).
    db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_City, OrganRef) VALUES ('Lee', 55, 1)"));
    db().execute(QStringLiteral("INSERT INTO AwardNames (AwardName, ReportRef, Board) VALUES ('Merit', 1, 0)"));
    // A course's own list naming a venue that is gone, which its duplicate would copy.
    db().execute(QStringLiteral("INSERT INTO CourseVenues (CourseRef, VenueRef) VALUES (?, 999)"), {course});
    EXPECT_EQ(tbtest::orphanRows(db()), (QStringList{QStringLiteral("AttendanceRecord.CourseRef -> Courses: 1"),
                                                     QStringLiteral("AttendanceRecord.EventNo -> CourseEvents: 1"),
                                                     QStringLiteral("AttendanceRecord.ContactRef -> Contacts: 1"),
                                                     QStringLiteral("CourseVenues.VenueRef -> Venues: 1"),
                                                     QStringLiteral("Contacts.Cust_City -> City: 1")}));
    EXPECT_EQ(tbtest::keptRows(db()), QStringList{QStringLiteral("Transactions.CourseRef -> Courses: 1")});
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
    // A delete reaching a course's rows from another record locks the course before it
    // locks that record, as a writer of the rows locks the course before it holds the record.
    for (const ChildRows& c : ChildRowTables())
        if (c.when != WhenRecordGoes::Stay && CourseStampTables().contains(QLatin1String(c.table), Qt::CaseInsensitive)
            && !(c.record == records::Course)) {
            SCOPED_TRACE(std::string(c.table) + "." + c.column);
            EXPECT_LT(rank(records::Course.table), rank(c.record.table));
        }
}

// The table a statement of a delete deletes from, changes or locks rows of; empty for a read.
QString statementTable(const QString& sql)
{
    static const QRegularExpression write(QStringLiteral("^(?:DELETE FROM|UPDATE)\\s+(\\w+)"));
    // A lock counted in the server names its table in the subquery.
    static const QRegularExpression lock(QStringLiteral("^SELECT .*?\\bFROM\\s+(\\w+).* FOR UPDATE\\b"),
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
    cases.append({"some of a course's events",
                  [] {
                      DeleteRecordParts(records::Course, 5, records::Event, {6, 7});
                  },
                  {records::Event}});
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

// An event's delete: its attendance and bookings go in one DELETE a table by the event, which
// on PostgreSQL takes the rows in table order through the event's own index (no lock of them
// before), and every row of the event goes; a table found with no row of a record being
// deleted gets no change.
TEST_P(DeleteOrdersTest, AnEventsRowsGoByItsOwnIndexAndATableFoundEmptyIsPassedOver)
{
    if (!m_ready)
        return;
    // The columns deleted by alone are indexed alone in the schema.
    for (const char* table : {"AttendanceRecord", "StaffEmployed", "VenuesEmployed", "FacilitiesEmployed"}) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(IndexedAlone(table, "EventNo"));
        const QString indexes
            = isPostgres()
                  ? QStringLiteral("SELECT COUNT(*) FROM pg_index i INNER JOIN pg_class t ON t.oid = i.indrelid "
                                   "INNER JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = i.indkey[0] "
                                   "WHERE t.relname = lower(?) AND a.attname = lower(?) AND i.indnatts = 1")
                  : QStringLiteral("SELECT COUNT(*) FROM pragma_index_list(?) l WHERE (SELECT COUNT(*) FROM "
                                   "pragma_index_info(l.name)) = 1 AND (SELECT name FROM pragma_index_info(l.name)) "
                                   "= ? COLLATE NOCASE");
        EXPECT_EQ(db().scalar(indexes, {QLatin1String(table), QStringLiteral("EventNo")}).toInt(), 1);
    }
    EXPECT_FALSE(IndexedAlone("AttendanceRecord", "CourseRef"));
    EXPECT_FALSE(IndexedAlone("StaffEmployed", "ContactRef"));

    const qint32 course = db().scalar(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Welding') "
                                                     "RETURNING CourseRef"))
                              .toInt();
    const qint32 event = db().scalar(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate) VALUES "
                                                    "(?, 1, 20260105) RETURNING EventRef"),
                                     {course})
                             .toInt();
    for (const char* name : {"Lee", "Bell", "Cole"}) {
        const qint32 who = db().scalar(QStringLiteral("INSERT INTO Contacts (Cust_Surname) VALUES (?) "
                                                      "RETURNING ContactRef"),
                                       {QLatin1String(name)})
                               .toInt();
        db().execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
                     {course, who, event});
    }
    const qint32 idle = db().scalar(QStringLiteral("INSERT INTO Contacts (Cust_Surname) VALUES ('Dunn') "
                                                   "RETURNING ContactRef"))
                            .toInt();
    const auto statementsOf = [&](const RecordTable& record, qint32 key) {
        QStringList sent;
        ado::Connection::setFaultInjector([&](const QString& sql) {
            sent << sql;
            return false;
        });
        {
            ado::Transaction tx(db());
            DeleteRecordRows(record, key);
            tx.commit();
        }
        ado::Connection::setFaultInjector({});
        return sent;
    };
    const auto sentOn = [](const QStringList& sent, const char* table, const char* start) {
        return std::count_if(sent.cbegin(), sent.cend(), [&](const QString& sql) {
            return sameName(table, statementTable(sql)) && sql.startsWith(QLatin1String(start));
        });
    };
    const QStringList eventDelete = statementsOf(records::Event, event);
    for (const char* table : {"AttendanceRecord", "StaffEmployed"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(sentOn(eventDelete, table, "DELETE"), 1);
        EXPECT_EQ(sentOn(eventDelete, table, "SELECT"), 0);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {event}).toInt(),
              0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {event}).toInt(), 0);
    // A contact with no attendance: its lock finds none there, and nothing is deleted (SQLite
    // takes its write lock by a write of nothing, and cannot tell).
    const QStringList contactDelete = statementsOf(records::Contact, idle);
    EXPECT_EQ(sentOn(contactDelete, "AttendanceRecord", "SELECT"), isPostgres() ? 1 : 0);
    EXPECT_EQ(sentOn(contactDelete, "AttendanceRecord", "DELETE"), isPostgres() ? 0 : 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ContactRef = ?"), {idle}).toInt(), 0);
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
}

// The rows the schema itself puts in a table of records, by the table's name in lower case:
// the key of the first (the one a row holds), where the statement names the key first.
QHash<QString, qint32> schemaPlaceholders(const QList<SchemaColumn>& columns)
{
    static const QRegularExpression insert(
        QStringLiteral("^INSERT INTO (\\w+) \\((\\w+)[,)][^;]*\\bVALUES \\((\\d+)[,)]"),
        QRegularExpression::MultilineOption);
    QHash<QString, qint32> out;
    for (auto it = insert.globalMatch(tbtest::schemaScript()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (const SchemaColumn& c : columns)
            if (c.table == m.captured(1) && c.name == m.captured(2) && c.type == QLatin1String("AUTOKEY"))
                out.insert(c.table.toLower(), m.captured(3).toInt());
    }
    return out;
}

// Which tables hold a row standing for none, and at which key, is the schema's: the
// references' fallbacks, the look-up lists and the report of a record deleted meanwhile all
// follow it, so a real record at that key (the first award) is named like any other.
TEST_P(DeleteOrdersTest, EachTablesPlaceholderIsTheRowTheSchemaPutsThere)
{
    if (!m_ready)
        return;
    const QList<SchemaColumn> columns = schemaColumns();
    const QHash<QString, qint32> placeholders = schemaPlaceholders(columns);
    ASSERT_GE(placeholders.size(), 5); // the look-up lists' rows at the least
    int records = 0;
    for (const SchemaColumn& c : columns) {
        if (c.type != QLatin1String("AUTOKEY"))
            continue;
        ++records;
        SCOPED_TRACE(c.table.toStdString());
        const QByteArray table = c.table.toLatin1(), key = c.name.toLatin1();
        const RecordTable record{table.constData(), key.constData()};
        const qint32 placeholder = placeholders.value(c.table.toLower(), 0);
        EXPECT_EQ(PlaceholderKey(record), placeholder);
        // Another copy deleted the record at key 1 that the screen named.
        const RecordNames names({{record, 1, QStringLiteral("entry"), QStringLiteral("First")}});
        dlg::Responder r;
        EXPECT_FALSE(RunWithRetry(QStringLiteral("Test"), [&] { throw RecordMissingError(c.table, {1}); }));
        EXPECT_TRUE(ReportRecordMissing(QStringLiteral("Editor")));
        EXPECT_EQ(r.messageTexts(), QStringList{placeholder == 1 ? RecordMissingText()
                                                                 : QStringLiteral("The entry 'First' was deleted "
                                                                                  "by another user.")});
    }
    EXPECT_GE(records, 25);
    // Every look-up list of either side, by its table.
    for (const auto& [side, kindOf] :
         {std::pair{"contact", &ContactListKindOf}, std::pair{"course", &CourseListKindOf}})
        for (qint32 kind = 0; kind <= 12; ++kind) {
            const RefListKind* list = kindOf(kind);
            SCOPED_TRACE(std::string(side) + " list " + std::to_string(kind));
            const qint32 placeholder = list ? placeholders.value(QString::fromLatin1(list->table).toLower(), 0) : 0;
            for (qint32 key : {1, 2, 3})
                EXPECT_EQ(IsPlaceholderEntry(list, key), key == placeholder);
        }
}

// A TRUNCATE takes a table's rows without deleting them one by one. On every table of the
// schema that names a course it moves the stamps of exactly the courses a DELETE of all its
// rows moves, alone and with every such table truncated at once (SQLite has no TRUNCATE: a
// DELETE with no condition runs its row triggers).
TEST_P(DeleteOrdersTest, ATruncateMovesTheStampsADeleteWould)
{
    if (!m_ready)
        return;
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no TRUNCATE";
    QList<qint32> courses;
    for (const char* title : {"Pottery", "Weaving", "Untouched"})
        courses << db().scalar(QStringLiteral("INSERT INTO Courses (Title) VALUES (?) RETURNING CourseRef"),
                               {QLatin1String(title)})
                       .toInt();
    const QList<SchemaColumn> columns = schemaColumns();
    QStringList tables;
    for (const SchemaColumn& c : columns)
        if (sameName("CourseRef", c.name) && !sameName(records::Course.table, c.table) && !tables.contains(c.table))
            tables << c.table;
    ASSERT_GE(tables.size(), CourseStampTables().size());
    // A row of each of the first two courses, its other whole numbers 1, the rest by default.
    const auto fill = [&](const QString& table) {
        QStringList names;
        for (const SchemaColumn& c : columns)
            if (c.table == table && c.type == QLatin1String("INTEGER"))
                names << c.name;
        for (qint32 course : courses.first(2)) {
            QStringList values;
            for (const QString& n : std::as_const(names))
                values << (sameName("CourseRef", n) ? QString::number(course) : QStringLiteral("1"));
            db().execute(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), values.join(u',')));
        }
    };
    // Which courses' stamps sql moves, in a transaction undone afterwards.
    const auto moved = [&](const QString& sql) {
        const auto stamps = [&] {
            QList<qint64> out;
            for (qint32 course : std::as_const(courses))
                out << db().scalar(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {course})
                           .toLongLong();
            return out;
        };
        const QList<qint64> before = stamps();
        ado::Transaction tx(db());
        db().execute(sql);
        const QList<qint64> after = stamps();
        QList<bool> out;
        for (qsizetype i = 0; i < courses.size(); ++i)
            out << (after[i] != before[i]);
        return out;
    };
    const QList<bool> firstTwo = {true, true, false};
    int stamping = 0;
    for (const QString& table : std::as_const(tables)) {
        SCOPED_TRACE(table.toStdString());
        fill(table);
        const QList<bool> byDelete = moved(QStringLiteral("DELETE FROM ") + table);
        EXPECT_EQ(moved(QStringLiteral("TRUNCATE ") + table), byDelete);
        if (byDelete == firstTwo)
            ++stamping;
        else
            EXPECT_EQ(byDelete, QList<bool>({false, false, false}));
    }
    EXPECT_GE(stamping, CourseStampTables().size());
    EXPECT_EQ(moved(QStringLiteral("TRUNCATE ") + tables.join(QStringLiteral(", "))), firstTwo);
}

// Every DELETE moves the stamp of each course it takes rows of, whoever writes it: the second
// of two in one transaction as well as the first, and one whose rows alternate between courses
// (PostgreSQL's trigger moves a stamp once a run of a course's rows in a statement).
TEST_P(DeleteOrdersTest, EveryDeleteMovesTheStampsOfItsCourses)
{
    if (!m_ready)
        return;
    QList<qint32> courses;
    for (const char* title : {"Pottery", "Weaving", "Untouched"})
        courses << db().scalar(QStringLiteral("INSERT INTO Courses (Title) VALUES (?) RETURNING CourseRef"),
                               {QLatin1String(title)})
                       .toInt();
    // Rows of the first two courses in turn, as they lie in the table.
    for (int contact = 1; contact <= 6; ++contact)
        db().execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, 1)"),
                     {courses[contact % 2], contact});
    const auto stamps = [&] {
        QList<qint64> out;
        for (qint32 course : std::as_const(courses))
            out << db().scalar(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {course})
                       .toLongLong();
        return out;
    };
    ado::Transaction tx(db());
    const struct {
        const char* sql;
        QList<bool> moved;
    } cases[] = {
        {"DELETE FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef = 2", {true, false, false}},
        {"DELETE FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef = 4", {true, false, false}},
        {"DELETE FROM AttendanceRecord WHERE CourseRef >= ?", {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QList<qint64> before = stamps();
        db().execute(QLatin1String(c.sql), {courses[0]});
        const QList<qint64> after = stamps();
        for (qsizetype i = 0; i < courses.size(); ++i)
            EXPECT_EQ(after[i] != before[i], c.moved[i]) << i;
    }
}

TB_ENGINE_TESTS(DeleteOrdersTest);

} // namespace
