// What a user of the fast-enrolment screen waits for, beside the plain SQL doing the same work
// on the same engine:
//   open     the screen made and shown until its contact list and course tree are filled,
//            beside the plain SQL reading the same contacts, folders, courses and links;
//   enrol    one student: the course's node found and ticked, the contact chosen, the pair
//            added and "E&NROL" pressed until the enrolment is stored (the screen's repainting
//            afterwards is not timed), beside the plain
//            statements of the same checks and writes in one transaction.
// Each figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_fastenrol --sqlite FILE [--runs N]
//   tbbench_fastenrol --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"
#include "EnrolBench.h"

#include "contacts/ContactListModel.h"
#include "courses/data/CourseODBC.h"
#include "enrolment/frmFastEnroll.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {

using namespace bench;

qint32 scalarInt(const QString& sql, const QVariantList& params = {})
{
    return DBConnection().scalar(sql, params).toInt();
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_fastenrol", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;

    const EnrolOneCase found = findEnrolOneCase();
    if (found.course == 0) {
        std::fprintf(stderr, "tbbench_fastenrol: the database holds no courses in folders; run tbgenerate first\n");
        return 1;
    }
    const qint32 course = found.course, mine = found.mine, plain = found.plain;

    frmFastEnroll* screen = nullptr;
    std::printf("Fast enrolment on %s (%s): course %d, contacts %d and %d; median of %d runs\n", engineName(db),
                qPrintable(db.database), course, mine, plain, runs);
    bench::reportHeading("screen");
    report(QStringLiteral("open"), measure(
                                       runs,
                                       [&] {
                                           delete screen;
                                           screen = nullptr;
                                           bench::untilIdle();
                                       },
                                       [&] {
                                           screen = new frmFastEnroll();
                                           screen->show();
                                           bench::untilIdle();
                                       },
                                       [] {
                                           plainQuery(ContactListQuery(), {});
                                           // The tree's queries sent together, as the screen sends them.
                                           QList<std::pair<QString, QVariantList>> tree;
                                           for (const QString& sql : CourseTreeQueries(false))
                                               tree.append({sql, {}});
                                           plainQueries(tree);
                                       }));
    std::printf("  %-30s %d contacts, %d nodes\n", "lists", screen->ContactList->count(),
                screen->CourseList->nodeCount());

    const QString& nodeKey = found.nodeKey;
    report(QStringLiteral("enrol one"),
           measure(
               runs,
               [&] {
                   readyToEnrolOne(screen, course, {mine, plain});
               },
               [&] { enrolOne(screen, nodeKey, mine); }, [&] { plainEnrol(course, plain); }));
    if (screen->EnrollInfo->count() != 0
        || scalarInt(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                     {course, mine})
               != 1)
        std::fprintf(stderr, "tbbench_fastenrol: the enrolment was not stored\n");
    forgetEnrolments(course, {mine, plain});
    delete screen;
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    DiscardDBConnection();
    return 0;
}
