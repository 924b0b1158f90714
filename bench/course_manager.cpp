// What a user of the course manager waits for, beside the plain SQL that reads the same
// folders, courses and links on the same engine:
//   open         the manager made and shown until its tree of folders and courses is
//                filled and painted;
//   simple list  the switch to the flat list of every course and back to the tree.
// Each figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_courses --sqlite FILE [--runs N]
//   tbbench_courses --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "courses/data/CourseModule.h"
#include "courses/frmCourse.h"
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QCheckBox>

namespace {

using namespace bench;

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void plainTree(bool flat)
{
    for (const QString& sql : CourseTreeQueries(flat))
        plainQuery(sql, {});
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_courses", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;

    const int courses = plainQuery(CourseTreeQueries(true).value(0), {});
    if (courses == 0) {
        std::fprintf(stderr, "tbbench_courses: the database holds no courses; run tbgenerate first\n");
        return 1;
    }
    frmCourse* window = nullptr;
    std::printf("Course manager on %s (%s): %d courses, median of %d runs\n", bench::engineName(db),
                qPrintable(db.database), courses, runs);
    std::printf("  %-30s %13s %13s %7s\n", "", "manager", "plain SQL", "ratio");
    report(QStringLiteral("open"), measure(
                                       runs,
                                       [&] {
                                           delete window;
                                           window = nullptr;
                                           settle();
                                       },
                                       [&] {
                                           window = new frmCourse();
                                           window->resize(700, 700);
                                           window->show();
                                           QApplication::processEvents();
                                       },
                                       [] { plainTree(false); }));
    std::printf("  %-30s %d nodes\n", "tree", window->CourseList().nodeCount());

    auto* simple = window->findChild<QCheckBox*>(QStringLiteral("CheckView"));
    report(QStringLiteral("simple list"), measure(
                                              runs,
                                              [&] {
                                                  if (simple->isChecked()) {
                                                      simple->click();
                                                      settle();
                                                  }
                                              },
                                              [&] {
                                                  simple->click();
                                                  QApplication::processEvents();
                                              },
                                              [] { plainTree(true); }));
    delete window;
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    DiscardDBConnection();
    return 0;
}
