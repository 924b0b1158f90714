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

    // A course filed in a folder with two places left, and two named contacts not on it.
    const qint32 course = scalarInt(
        QStringLiteral("SELECT Courses.CourseRef FROM Courses INNER JOIN CoursesRelationships ON Courses.CourseRef = "
                       "CoursesRelationships.CourseRef WHERE CoursesRelationships.CourseHierarchyRef > 0 AND "
                       "(Courses.\"Limit\" IS NULL OR Courses.\"Limit\" = 0 OR Courses.\"Limit\" > 1 + (SELECT "
                       "COUNT(*) FROM StudentsEnrolled WHERE StudentsEnrolled.CourseRef = Courses.CourseRef)) "
                       "ORDER BY Courses.CourseRef LIMIT 1"));
    if (course == 0) {
        std::fprintf(stderr, "tbbench_fastenrol: the database holds no courses in folders; run tbgenerate first\n");
        return 1;
    }
    const QString notOn = QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Surname <> '' AND Cust_Forename "
                                         "<> '' AND ContactRef NOT IN (SELECT ContactRef FROM StudentsEnrolled WHERE "
                                         "CourseRef = ?) ORDER BY ContactRef DESC LIMIT 1 OFFSET ?");
    const qint32 mine = scalarInt(notOn, {course, 0}), plain = scalarInt(notOn, {course, 1});

    frmFastEnroll* screen = nullptr;
    std::printf("Fast enrolment on %s (%s): course %d, contacts %d and %d; median of %d runs\n", engineName(db),
                qPrintable(db.database), course, mine, plain, runs);
    bench::reportHeading("screen");
    report(QStringLiteral("open"), measure(
                                       runs,
                                       [&] {
                                           delete screen;
                                           screen = nullptr;
                                           settle();
                                       },
                                       [&] {
                                           screen = new frmFastEnroll();
                                           screen->show();
                                           QApplication::processEvents();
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

    // The course's node under one of its folders, found by its key as the user finds it by its title.
    const qint32 href = scalarInt(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef "
                                                 "= ? AND CourseHierarchyRef > 0 ORDER BY CourseHierarchyRef LIMIT 1"),
                                  {course});
    const QString nodeKey = QStringLiteral("?%1!%2").arg(course).arg(href);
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
