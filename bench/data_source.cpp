// What a user whose database is reached through a data source (the SQLite3 or the PostgreSQL
// Unicode ODBC driver) waits for, beside the same statements through the driver directly (a
// connection of Qt's ODBC driver of its own on the same data source, its statements run
// through QSqlQuery):
//   list     the contact manager made and shown until its list of every contact is filled and
//            painted, beside the list's query reading every column of every row;
//   save     fast enrolment's "enrol one": the course's node ticked with the space bar, the
//            contact chosen, "&Add to Enrollment List" and "E&NROL" clicked until the enrolment
//            is stored and the screen painted and idle, beside the same checks and writes in
//            one transaction;
//   statements 5,000 prepared INSERTs in one transaction from the screen's thread, each waited
//            for (ado::Statement::execute), and again sent ahead (ado::Statement::send), beside
//            the same through QSqlQuery on the driver's own connection.
// The data source is registered in a folder of the run's own (ODBCSYSINI) on the database the
// options name; the CSV import through a data source is timed by tbbench_csv. Each figure is
// the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_datasource --sqlite FILE [--runs N]
//   tbbench_datasource --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"
#include "EnrolBench.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmContact.h"
#include "enrolment/frmFastEnroll.h"
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {

using namespace bench;

qint32 scalarInt(const QString& sql, const QVariantList& params = {})
{
    return DBConnection().scalar(sql, params).toInt();
}

// The enrolment's statements through the driver itself, in one transaction.
void driverEnrol(DriverConnection& driver, qint32 course, qint32 contact, ado::Dialect dialect)
{
    const EnrolSteps s = enrolSteps(course, contact, dialect);
    for (const Step& step : s.checks)
        driver.run(step.sql, step.params);
    driver.db().transaction();
    for (const Step& step : s.transaction)
        driver.run(step.sql, step.params);
    driver.db().commit();
}

// The rows the statements row writes: a table of its own, emptied before each run.
const QString kRowsTable = QStringLiteral("TbBenchRows");
constexpr int kStatements = 5000;

QString rowsInsert()
{
    return QStringLiteral("INSERT INTO %1 (id, a, b) VALUES (?, ?, ?)").arg(kRowsTable);
}

QVariantList rowValues(int i)
{
    return {i, i * 7, QStringLiteral("row %1").arg(i)};
}

} // namespace

int main(int argc, char** argv)
{
    prepareDataSources();
    prepareScreenBench();
    QApplication app(argc, argv);
    ScreenBench setup;
    if (const int failed = startScreenBench("tbbench_datasource", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings direct = setup.db;

    const EnrolOneCase found = findEnrolOneCase();
    if (found.course == 0) {
        std::fprintf(stderr, "tbbench_datasource: the database holds no courses in folders; run tbgenerate first\n");
        return 1;
    }
    const qint32 course = found.course, mine = found.mine, plain = found.plain;

    // From here the program reaches the database through the data source, as a user who chose
    // it at the start.
    const ado::ConnectionSettings source = dataSource(direct, QStringLiteral("TbBench"));
    DiscardDBConnection();
    try {
        DBConnection().open(source);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tbbench_datasource: %s\n", e.what());
        return 1;
    }
    DBQUseODBC = true;
    CreateSessionTables();
    DriverConnection driver(source);

    std::printf("Data source (%s) on %s (%s): median of %d runs\n", driverName(direct), engineName(direct),
                qPrintable(direct.database), runs);
    reportHeading("program", 30);
    std::printf("  %-30s %13s %13s\n", "", "", "(the driver)");

    frmContact* window = nullptr;
    report(QStringLiteral("list (contact manager open)"), measure(
                                                              runs,
                                                              [&] {
                                                                  delete window;
                                                                  window = nullptr;
                                                                  bench::untilIdle();
                                                              },
                                                              [&] {
                                                                  window = new frmContact();
                                                                  window->resize(1000, 700);
                                                                  window->show();
                                                                  bench::untilIdle();
                                                              },
                                                              [&] { driver.run(ContactListQuery()); }));
    std::printf("  %-30s %d contacts\n", "listed", window->availableList().count());
    delete window;
    bench::untilIdle();

    auto* screen = new frmFastEnroll();
    screen->show();
    bench::untilIdle();
    const QString& nodeKey = found.nodeKey;
    report(QStringLiteral("save (enrol one)"),
           measure(
               runs,
               [&] {
                   readyToEnrolOne(screen, course, {mine, plain});
               },
               [&] { enrolOne(screen, nodeKey, mine); }, [&] { driverEnrol(driver, course, plain, source.dialect); }));
    if (scalarInt(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                  {course, mine})
        != 1)
        std::fprintf(stderr, "tbbench_datasource: the enrolment was not stored\n");
    forgetEnrolments(course, {mine, plain});
    delete screen;
    bench::untilIdle();

    ado::Connection& db = DBConnection();
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kRowsTable);
    db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, a INTEGER, b VARCHAR(40))").arg(kRowsTable));
    const QString empty = QStringLiteral("DELETE FROM ") + kRowsTable;
    const auto driverRows = [&] {
        QSqlDatabase& d = driver.db();
        d.transaction();
        QSqlQuery insert(d);
        insert.prepare(rowsInsert());
        // Beside the program's rows, emptied with them before the next run.
        for (int i = kStatements + 1; i <= 2 * kStatements; ++i) {
            for (const QVariant& v : rowValues(i))
                insert.addBindValue(v);
            if (!insert.exec())
                DriverConnection::fail(insert, rowsInsert());
        }
        d.commit();
    };
    for (const bool ahead : {false, true}) {
        report(ahead ? QStringLiteral("5000 statements sent ahead") : QStringLiteral("5000 statements waited for"),
               measure(
                   runs, [&] { db.execute(empty); },
                   [&] {
                       ado::Transaction work(db);
                       const auto insert = db.prepareStatement(rowsInsert());
                       for (int i = 1; i <= kStatements; ++i) {
                           if (ahead)
                               insert->send(rowValues(i));
                           else
                               insert->execute(rowValues(i));
                       }
                       work.commit();
                   },
                   driverRows));
    }
    if (scalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + kRowsTable) != 2 * kStatements)
        std::fprintf(stderr, "tbbench_datasource: the statements' rows were not all stored\n");
    db.execute(QStringLiteral("DROP TABLE ") + kRowsTable);
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    DiscardDBConnection();
    return 0;
}
