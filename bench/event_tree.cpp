// What a user of the course editor waits for on the events tab, each beside the plain SQL
// that reads the same rows on the same engine:
//   event tree  the event tree of the course with the most events rebuilt in its course
//               editor, shown on the events tab, until painted (as after a save);
//   used lists  one event's venue, facility and staff lists, available and used, shown and
//               painted (the event editor's fill as it shows an event, its reads sent together);
//   editor open the course editor opened on the course with the most students until it is
//               shown, beside the rows it shows (event tree, students, the candidates of its
//               first assessment);
//   editor closed  the same editor closed unchanged until it is gone and the screen idle
//               (no SQL: half a frame is its target).
// Each click is timed until the screen is idle: the events its own events posted (a list's
// columns fitted, the repaint after them) handled too. Each figure is the median of --runs runs
// (default 7) after one warm-up run.
//
//   tbbench_events --sqlite FILE [--runs N]
//   tbbench_events --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"
#include "EventTreeBench.h"

#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "courses/frmAddCourse.h"
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTabWidget>
#include <memory>

namespace {

using namespace bench;

qint32 scalarInt(const QString& sql, const QVariantList& params = {})
{
    return DBConnection().scalar(sql, params).toInt();
}

// The lists' own queries, run bare and all sent together.
void plainLists(qint32 course, qint32 event, qint32 role)
{
    const QStringList queries = EventListQueries();
    const QVariantList params[] = {{}, {course, event}, {}, {course, event}, {role}, {course, role, event}};
    QList<std::pair<QString, QVariantList>> reads;
    for (qsizetype i = 0; i < queries.size(); ++i)
        reads.append({queries.at(i), params[i]});
    plainQueries(reads);
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_events", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;

    const qint32 course = scalarInt(QStringLiteral("SELECT CourseRef FROM CourseEvents GROUP BY CourseRef "
                                                   "ORDER BY COUNT(*) DESC, CourseRef LIMIT 1"));
    const qint32 event = scalarInt(QStringLiteral("SELECT EventNo FROM StaffEmployed WHERE CourseRef = ? "
                                                  "ORDER BY EventNo LIMIT 1"),
                                   {course});
    const qint32 role = scalarInt(QStringLiteral("SELECT RoleTypeRef FROM StaffEmployed WHERE EventNo = ? LIMIT 1"),
                                  {event});
    if (course == 0 || event == 0) {
        std::fprintf(stderr, "tbbench_events: the database holds no booked events; run tbgenerate first\n");
        return 1;
    }

    // The tree as the course editor rebuilds it on the events tab, shown: its whole tree read
    // out of sight, then the copy it shows filtered from it and painted.
    std::unique_ptr<frmAddCourse> events = std::make_unique<frmAddCourse>();
    Course_ShowCourse(*events, course);
    events->Form_Setup();
    events->resize(900, 700);
    events->show();
    events->TabStrip1().setCurrentIndex(events->TabStrip1().count() - 1);
    untilIdle();
    const auto rebuild = [&] {
        Course_ShowStaffEvents(course, events->MasterResourceList());
        {
            const QSignalBlocker quiet(&events->ResourceList());
            events->ResourceList().clearNodes();
        }
        events->ShowEventList_Click();
        untilIdle();
    };
    rebuild();
    std::printf("Course events on %s (%s): course %d, %d events, %d tree nodes (%d shown); median of %d runs\n",
                bench::engineName(db), qPrintable(db.database), course,
                scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {course}),
                events->MasterResourceList().nodeCount(), events->ResourceList().nodeCount(), runs);
    bench::reportHeading();
    report(QStringLiteral("event tree"), measure(
                                             runs, [] {}, rebuild, [&] { plainTree(course); }));
    events.reset();
    untilIdle();

    // The event editor's lists, made as it makes them (a heading each, so their columns fit
    // what they hold; several rows selectable) and shown, each filled and painted. Made anew
    // before each run, untimed, as the editor's are when it opens: no list has painted these
    // rows before.
    struct Lists {
        QWidget window;
        ctl::ListView *venueAvail, *venueUsed, *facAvail, *facUsed, *staffAvail, *staffUsed;
    };
    std::unique_ptr<Lists> lists;
    const auto makeLists = [&] {
        lists.reset();
        lists = std::make_unique<Lists>();
        auto* layout = new QHBoxLayout(&lists->window);
        const auto shownList = [&](const QString& heading) {
            auto* list = new ctl::ListView(&lists->window);
            list->setColumns({heading});
            list->setRootIsDecorated(false);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            layout->addWidget(list);
            return list;
        };
        lists->venueAvail = shownList(QStringLiteral("Venues"));
        lists->venueUsed = shownList(QStringLiteral("Venues"));
        lists->facAvail = shownList(QStringLiteral("Facilities"));
        lists->facUsed = shownList(QStringLiteral("Facilities"));
        lists->staffAvail = shownList(QStringLiteral("Contact"));
        lists->staffUsed = shownList(QStringLiteral("Contact"));
        lists->window.resize(1200, 500);
        lists->window.show();
        untilIdle();
    };
    // As the editor fills them as it shows an event, with the staff of the role it shows.
    const auto fill = [&] {
        EventLists all;
        all.venueAvail = lists->venueAvail;
        all.venueUsed = lists->venueUsed;
        all.facAvail = lists->facAvail;
        all.facUsed = lists->facUsed;
        all.staffAvail = lists->staffAvail;
        all.staffUsed = lists->staffUsed;
        Course_ShowEventLists(all, course, event, role);
        untilIdle();
    };
    report(QStringLiteral("used lists of one event"),
           measure(runs, makeLists, fill, [&] { plainLists(course, event, role); }));
    lists.reset();
    untilIdle();

    // The course editor opened on the course with the most students, as the Course Manager
    // opens it, until it is shown with its event tree; beside the rows the tree shows.
    const qint32 largest = scalarInt(QStringLiteral("SELECT CourseRef FROM StudentsEnrolled GROUP BY CourseRef "
                                                    "ORDER BY COUNT(*) DESC, CourseRef LIMIT 1"));
    std::unique_ptr<frmAddCourse> editor;
    const auto open = [&] {
        editor = std::make_unique<frmAddCourse>();
        Course_ShowCourse(*editor, largest);
        editor->Form_Setup();
        editor->show();
        untilIdle();
    };
    open();
    const qint32 exam = editor->ExamList().listIndex() >= 0 ? editor->ExamList().currentData32() : 0;
    std::printf("  the largest course by students: course %d, %d students, %d tree nodes, %d candidates shown\n",
                largest, editor->Students().count(), editor->MasterResourceList().nodeCount(),
                editor->findChild<ctl::FastListView*>(QStringLiteral("StudentExam"))->count());
    // The rows the editor shows: its event tree, its students and the candidates of its first
    // assessment.
    report(QStringLiteral("editor open, largest course"),
           measure(
               runs, [&] { editor.reset(); }, open,
               [&] {
                   plainTree(largest);
                   plainQuery(EnrolledStudentsQuery(), {largest});
                   if (exam > 0)
                       plainQuery(ExamCandidatesQuery(true), {exam, largest});
               }));
    // Closing it unchanged, as Exit does, until the editor is gone and the screen idle again. It
    // reads and writes nothing, so it has no plain SQL beside it.
    QList<double> closing;
    for (int i = 0; i <= runs; ++i) {
        open();
        const double ms = milliseconds([&] {
            editor->reject();
            editor.reset();
            untilIdle();
        });
        if (i > 0)
            closing.append(ms);
    }
    const Pair closed{median(closing), 0};
    std::printf("  %-30s %10.2f ms %13s %7s  %s\n", "editor closed, largest course", closed.program, "-", "-",
                verdictText(closed));
    QList<std::pair<QString, QVariantList>> plans = treeQueries(largest);
    plans.append({EnrolledStudentsQuery(), {largest}});
    if (exam > 0)
        plans.append({ExamCandidatesQuery(true), {exam, largest}});
    reportPlans(plans);
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    DiscardDBConnection();
    return 0;
}
