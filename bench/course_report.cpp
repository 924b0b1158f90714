// What a user of the course report wizard waits for: "Course Details" of every course, every
// section, dates ignored, until the page is written and handed to the desktop, beside the
// plain SQL reading the same rows on the same engine (the courses, and each section's rows
// for all of them). Each figure is the median of --runs runs (default 5) after one warm-up.
//
//   tbbench_course_report --sqlite FILE [--runs N]
//   tbbench_course_report --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "core/RefTable.h"
#include "core/System.h"
#include "reports/CourseReports.h"
#include "reports/HTMLscript.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    setup.runs = 5;
    if (const int failed = bench::startScreenBench("tbbench_course_report", setup))
        return failed;
    const ado::ConnectionSettings& db = setup.db;
    bench::openPagesQuietly();
    LoadSystemValues();

    QList<qint32> courses;
    DBConnection().readRows(QStringLiteral("SELECT CourseRef FROM Courses ORDER BY CourseRef"), {},
                            [&](const ado::RowView& q) { courses.append(q.value(0).toInt()); });
    if (!FillCourseSubset(courses))
        return 1;
    CourseReportFields = {1, 1, 1, 1, 1, 1, 0};
    CourseReportChoices choices;
    choices.noDates = true;
    choices.currencySymbol = GetSystemValue(2);
    const auto queries = CourseDetailsQueries(choices);
    std::printf("Course report on %s (%s): %lld courses, every section, dates ignored; median of %d runs\n",
                bench::engineName(db), qPrintable(db.database), qint64(courses.size()), setup.runs);
    bench::reportHeading();
    bench::report(QStringLiteral("course report"),
                  bench::measure(
                      setup.runs, [] {},
                      [&] {
                          if (!Course_Report_HTML(QStringLiteral("Course Details"), choices, ReportRun()))
                              qFatal("the report was not written");
                      },
                      [&] {
                          for (const auto& q : queries)
                              bench::plainQuery(q.first, q.second);
                      }));
    std::printf("  %-30s %10.1f MB\n", "page", QFileInfo(HtmlReportPath()).size() / 1048576.0);
    bench::keepPage(QStringLiteral("course_report.htm"));
    std::printf("  %-30s %10ld MB\n", "peak memory", bench::peakMegabytes());
    DiscardDBConnection();
    return 0;
}
