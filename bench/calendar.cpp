// What a user of the calendar waits for, beside the plain SQL reading the same month on the
// same engine:
//   events  the busiest month opened on "Events": drawn, its 42 days marked and the busiest
//           day listed, beside a query reading that month's events with their course titles;
//   staff   the same on "Staff", beside a query reading that month's staff bookings with the
//           staff names and roles.
// Each figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_calendar --sqlite FILE [--runs N]
//   tbbench_calendar --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "events/frmSchedule.h"
#include "platform/controls/Controls.h"

#include <QApplication>

namespace {

using namespace bench;

qint32 scalarInt(const QString& sql, const QVariantList& params = {})
{
    return DBConnection().scalar(sql, params).toInt();
}

// The 42 days the calendar shows for the month of day (YYYYMMDD).
QPair<qint32, qint32> shownDays(const QDate& first)
{
    const QDate start = first.addDays(-(first.dayOfWeek() % 7));
    const auto number = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
    return {number(start), number(start.addDays(41))};
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_calendar", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;

    const qint32 busiest = scalarInt(QStringLiteral("SELECT EDate FROM StaffEmployed GROUP BY EDate "
                                                    "ORDER BY COUNT(*) DESC, EDate LIMIT 1"));
    if (busiest == 0) {
        std::fprintf(stderr, "tbbench_calendar: the database holds no staff bookings; run tbgenerate first\n");
        return 1;
    }
    const QDate day(busiest / 10000, busiest / 100 % 100, busiest % 100);
    const QDate first(day.year(), day.month(), 1);
    const auto [from, to] = shownDays(first);
    if (day.year() < 1999 || day.year() > 2050) {
        std::fprintf(stderr, "tbbench_calendar: the busiest day lies outside the calendar's years\n");
        return 1;
    }
    // Another month first, so that each run draws the month afresh.
    const QDate other = first.addMonths(first.month() == 1 ? 1 : -1);

    frmSchedule* calendar = ShowSchedule();
    // The window at one size for every run, so runs compare.
    calendar->resize(794, 420);
    bench::untilIdle();
    int dayCell = 0;
    const auto open = [&](const QDate& month, qint32 showType) {
        calendar->IDType->setListIndex(calendar->IDType->findEntryData(showType));
        calendar->IDYear->setListIndex(calendar->IDYear->findEntryData(month.year()));
        calendar->IDMonth->setListIndex(calendar->IDMonth->findEntryData(month.month()));
    };
    const auto showBusiest = [&] {
        for (int k = 0; k < 42; ++k)
            if (calendar->CellDate(1 + k / 7, k % 7) == day)
                dayCell = k;
        calendar->SetCurrentCell(1 + dayCell / 7, dayCell % 7);
        bench::untilIdle();
    };

    std::printf(
        "Calendar on %s (%s): %s, busiest day %s; %d events and %d staff bookings in its 42 days; "
        "median of %d runs\n",
        bench::engineName(db), qPrintable(db.database), qPrintable(first.toString(QStringLiteral("MMMM yyyy"))),
        qPrintable(day.toString(QStringLiteral("dd/MM/yyyy"))),
        scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EDate >= ? AND EDate <= ?"), {from, to}),
        scalarInt(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EDate >= ? AND EDate <= ?"), {from, to}),
        runs);
    bench::reportHeading();

    const QString plainEvents = QStringLiteral(
        "SELECT c.Title, e.CourseRef, e.EventNo, e.EDate, e.TimeFrom, e.TimeTo, e.Description "
        "FROM CourseEvents e INNER JOIN Courses c ON c.CourseRef = e.CourseRef WHERE e.EDate >= ? AND e.EDate <= ?");
    const QString plainStaff = QStringLiteral(
        "SELECT s.CourseRef, s.EventNo, s.EDate, s.ContactRef, p.Cust_Forename, p.Cust_Surname, r.Name "
        "FROM StaffEmployed s INNER JOIN RoleTypes r ON r.RoleTypeRef = s.RoleTypeRef "
        "LEFT JOIN Contacts p ON p.ContactRef = s.ContactRef WHERE s.EDate >= ? AND s.EDate <= ?");

    int listed = 0;
    report(QStringLiteral("calendar month, Events"), measure(
                                                         runs, [&] { open(other, 1); },
                                                         [&] {
                                                             open(first, 1);
                                                             showBusiest();
                                                             listed = calendar->EventInfo->count();
                                                         },
                                                         [&] {
                                                             plainQuery(plainEvents, {from, to});
                                                         }));
    std::printf("  %-30s %d rows\n", "  busiest day listed", listed);
    report(QStringLiteral("calendar month, Staff"), measure(
                                                        runs, [&] { open(other, 3); },
                                                        [&] {
                                                            open(first, 3);
                                                            showBusiest();
                                                            listed = calendar->EventInfo->count();
                                                        },
                                                        [&] {
                                                            plainQuery(plainStaff, {from, to});
                                                        }));
    std::printf("  %-30s %d rows\n", "  busiest day listed", listed);
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    calendar->close();
    DiscardDBConnection();
    return 0;
}
