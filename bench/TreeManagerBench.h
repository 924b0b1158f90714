/*
 * Times a manager window from construction until its events run out, then the click that turns its
 * tree into the simple list. Both figures go through measure, which pairs each timed run with the
 * plain SQL for the same view. The window left open by the last round of the first figure is the
 * one the second figure works on, so their order matters.
 */
#pragma once
// The course and document managers are timed alike: opened until their tree is painted, then
// switched to the simple list, each beside the plain SQL that reads the same rows.
#include "BenchSupport.h"

#include "platform/controls/Controls.h"

#include <QApplication>
#include <QCheckBox>

namespace bench {

struct TreeManagerBench {
    const char* program; // "tbbench_courses"
    const char* title;   // "Course manager"
    const char* items;   // "courses"
    // Gives the SQL for the simple list (true) or the tree (false). The statements are run without
    // values, so they must hold no placeholders.
    QStringList (*queries)(bool simpleList);
};

// Window must be default constructible and own a QCheckBox named CheckView; tree is the member
// function that returns its tree view.
template <class Window>
int runTreeManagerBench(int argc, char** argv, const TreeManagerBench& b, ctl::TreeView& (Window::*tree)())
{
    prepareScreenBench();
    QApplication app(argc, argv);
    ScreenBench setup;
    if (const int failed = startScreenBench(b.program, setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;
    // Sent together, as the manager reads them.
    const auto plainTree = [&b](bool simple) {
        QList<std::pair<QString, QVariantList>> queries;
        for (const QString& sql : b.queries(simple))
            queries.append({sql, {}});
        plainQueries(queries);
    };

    // The rows of the first simple-list query serve as the item count in the heading.
    const int count = plainQuery(b.queries(true).value(0), {});
    if (count == 0) {
        std::fprintf(stderr, "%s: the database holds no %s; run tbgenerate first\n", b.program, b.items);
        return 1;
    }
    Window* window = nullptr;
    std::printf("%s on %s (%s): %d %s, median of %d runs\n", b.title, engineName(db), qPrintable(db.database), count,
                b.items, runs);
    bench::reportHeading("manager");
    report(QStringLiteral("open"), measure(
                                       runs,
                                       [&] {
                                           // Untimed: the previous round's window is closed here,
                                           // so with 7 runs the warm-up makes 8 windows and the
                                           // last stays open.
                                           delete window;
                                           window = nullptr;
                                           bench::untilIdle();
                                       },
                                       [&] {
                                           window = new Window();
                                           window->resize(700, 700);
                                           window->show();
                                           bench::untilIdle();
                                       },
                                       [&] { plainTree(false); }));
    std::printf("  %-30s %d nodes\n", "tree", (window->*tree)().nodeCount());

    auto* simple = window->template findChild<QCheckBox*>(QStringLiteral("CheckView"));
    report(QStringLiteral("simple list"), measure(
                                              runs,
                                              [&] {
                                                  // Puts the tree back untimed, so that each timed
                                                  // click goes from tree to simple list and never the
                                                  // other way.
                                                  if (simple->isChecked()) {
                                                      simple->click();
                                                      bench::untilIdle();
                                                  }
                                              },
                                              [&] {
                                                  simple->click();
                                                  bench::untilIdle();
                                              },
                                              [&] { plainTree(true); }));
    // The window goes before the connection is discarded below.
    delete window;
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    DiscardDBConnection();
    return 0;
}

} // namespace bench
