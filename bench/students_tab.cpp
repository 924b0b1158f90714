// What a user of the course editor waits for on the students tab: the students of the course
// with the most of them listed with their payment state, until the list is shown (the
// editor's fill on opening and after the contact picker closes), beside the plain SQL
// reading the same students and payment columns on the same engine. Each figure is the
// median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_students --sqlite FILE [--runs N]
//   tbbench_students --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "courses/frmAddCourse.h"

#include <QApplication>

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_students", setup))
        return failed;
    const ado::ConnectionSettings& db = setup.db;

    const qint32 course = DBConnection()
                              .scalar(QStringLiteral("SELECT CourseRef FROM StudentsEnrolled GROUP BY CourseRef "
                                                     "ORDER BY COUNT(*) DESC, CourseRef LIMIT 1"))
                              .toInt();
    if (course == 0) {
        std::fprintf(stderr, "tbbench_students: the database holds no enrolments; run tbgenerate first\n");
        return 1;
    }
    const qint64 rows = DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")).toLongLong()
                        + DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord")).toLongLong();

    // The editor on its students tab, as the user sees it.
    frmAddCourse editor;
    editor.TabStrip1().setTabEnabled(2, true);
    editor.TabStrip1().setCurrentIndex(2);
    editor.show();
    bench::untilIdle();
    Course_ShowEnrolledStudents(course, editor.Students());
    std::printf("Students tab on %s (%s): course %d, %d students; %lld enrolment and attendance rows; median of %d "
                "runs\n",
                bench::engineName(db), qPrintable(db.database), course, editor.Students().count(), rows, setup.runs);
    bench::reportHeading();
    bench::report(QStringLiteral("students tab"), bench::measure(
                                                      setup.runs, [] {},
                                                      [&] {
                                                          Course_ShowEnrolledStudents(course, editor.Students());
                                                          editor.Students().repaint();
                                                          bench::untilIdle();
                                                      },
                                                      [&] { bench::plainQuery(EnrolledStudentsQuery(), {course}); }));
    bench::reportPlans({{EnrolledStudentsQuery(), {course}}});
    std::printf("  %-30s %10ld MB\n", "peak memory", bench::peakMegabytes());
    editor.hide();
    DiscardDBConnection();
    return 0;
}
