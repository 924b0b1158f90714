// What the change-stamp triggers cost bulk work: the same statements timed with the triggers
// and on the same data without them. Each run is one transaction, undone afterwards (its
// rollback untimed), so every run meets the same data; the run without the triggers drops
// them first in its own transaction (untimed), as a copy of the database without them would
// hold it. The course with the most students, its event with the most attendance rows:
//   course deleted   the course's delete as the program runs it (every row naming it);
//   event deleted    the event's delete as the program runs it (its attendance and bookings);
//   all attended     an event added to the course (untimed), then every student ticked on it
//                    in one statement, as "All attended" writes it.
// Each figure is the median of --runs runs (default 7) after one warm-up run, the runs with
// and without the triggers taken in turn; the verdict asks for at most 1.2 times the work
// without them.
//
//   tbbench_stamps --sqlite FILE [--runs N]
//   tbbench_stamps --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "core/DeleteOrders.h"
#include "platform/ado/Dialect.h"

#include <QCoreApplication>

namespace {

constexpr double kStampRatio = 1.2;

ado::Connection& db()
{
    return DBConnection();
}

// The statements dropping every trigger that moves a course's stamp.
QStringList dropStampTriggers()
{
    QStringList out;
    for (const QString& table : CourseStampTables())
        for (const QString& trigger : ado::tableTriggers(db(), table))
            if (trigger.startsWith(QLatin1String("tb_touch_")))
                out << (db().dialect() == ado::Dialect::Postgres
                            ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table)
                            : QStringLiteral("DROP TRIGGER %1").arg(trigger));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(bench::quietMessages);
    QCoreApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_stamps", setup))
        return failed;
    const qint32 course = db().scalar(QStringLiteral("SELECT CourseRef FROM StudentsEnrolled GROUP BY CourseRef "
                                                     "ORDER BY COUNT(*) DESC, CourseRef LIMIT 1"))
                              .toInt();
    if (course == 0) {
        std::fprintf(stderr, "tbbench_stamps: the database holds no enrolments; run tbgenerate first\n");
        return 1;
    }
    const qint32 event = db().scalar(QStringLiteral("SELECT EventNo FROM AttendanceRecord WHERE CourseRef = ? GROUP "
                                                    "BY EventNo ORDER BY COUNT(*) DESC, EventNo LIMIT 1"),
                                     {course})
                             .toInt();
    QList<qint32> students;
    db().readColumns(QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
                     {course}, [&](const ado::RowView& row) { students << qint32(row.integer(0)); });
    const QStringList drops = dropStampTriggers();
    if (drops.isEmpty()) {
        std::fprintf(stderr, "tbbench_stamps: the database has no stamp triggers\n");
        return 1;
    }
    qint64 courseRows = 0;
    for (const QString& table : CourseStampTables())
        courseRows += db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CourseRef = ?").arg(table), {course})
                          .toLongLong();
    const qint64 eventRows
        = db().scalar(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {event}).toLongLong();

    // One run: work timed in a transaction undone afterwards, the triggers dropped first or not.
    const auto undone = [&](bool triggers, const std::function<void()>& before, const std::function<void()>& work) {
        ado::Transaction tx(db());
        if (!triggers)
            for (const QString& s : drops)
                db().execute(s);
        before();
        return bench::milliseconds(work);
    };
    const auto measure = [&](const std::function<void()>& before, const std::function<void()>& work) {
        QList<double> with, without;
        for (int i = 0; i <= setup.runs; ++i) {
            const double a = undone(true, before, work);
            const double b = undone(false, before, work);
            if (i > 0) {
                with << a;
                without << b;
            }
        }
        return bench::Pair{bench::median(with), bench::median(without)};
    };
    const auto report = [](const QString& what, const bench::Pair& t) {
        std::printf("  %-34s %10.2f ms %10.2f ms %7.2f  %s\n", qPrintable(what), t.program, t.plain, t.ratio(),
                    t.program <= kStampRatio * t.plain ? "ok" : "OVER");
    };

    std::printf("Stamp triggers on %s (%s): course %d, %lld students; %d triggers dropped for the runs without; "
                "median of %d runs\n",
                bench::engineName(setup.db), qPrintable(setup.db.database), course, qint64(students.size()),
                int(drops.size()), setup.runs);
    std::printf("  %-34s %13s %13s %7s\n", "", "triggers", "none", "ratio");
    report(QStringLiteral("course deleted (%1 rows)").arg(courseRows),
           measure([] {}, [&] { DeleteRecordRows(records::Course, course); }));
    report(QStringLiteral("event deleted (%1 attended)").arg(eventRows),
           measure([] {}, [&] { DeleteRecordRows(records::Event, event); }));
    // The statement "All attended" writes for one event.
    const QString tickAll = QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
                                           "SELECT CAST(? AS INTEGER), l.n, CAST(? AS INTEGER) FROM ")
                            + ado::numberListSql(db().dialect()) + QStringLiteral(" AS l");
    const QVariant ticked = ado::numberListValue(db().dialect(), students);
    qint32 added = 0;
    const auto addEvent = [&] {
        added = db().scalar(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate) VALUES (?, 999, "
                                           "20991231) RETURNING EventRef"),
                            {course})
                    .toInt();
    };
    report(QStringLiteral("all attended (%1 rows)").arg(students.size()), measure(addEvent, [&] {
               db().execute(tickAll, {course, added, ticked});
           }));
    DiscardDBConnection();
    return 0;
}
