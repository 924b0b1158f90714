// What a user of the Document Manager waits for, beside the plain SQL that reads the same
// folders, documents and links on the same engine:
//   open         the manager made and shown until its tree of folders and documents is
//                filled and painted;
//   simple list  the switch to the flat list of every document and back to the tree.
// Each figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_documents --sqlite FILE [--runs N]
//   tbbench_documents --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "documents/DocumentODBC.h"
#include "documents/frmDoc.h"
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

void plainTree(bool simple)
{
    for (const QString& sql : DocumentTreeQueries(simple))
        plainQuery(sql, {});
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_documents", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;

    const int documents = plainQuery(DocumentTreeQueries(true).value(0), {});
    if (documents == 0) {
        std::fprintf(stderr, "tbbench_documents: the database holds no documents; run tbgenerate first\n");
        return 1;
    }
    frmDoc* window = nullptr;
    std::printf("Document manager on %s (%s): %d documents, median of %d runs\n", bench::engineName(db),
                qPrintable(db.database), documents, runs);
    std::printf("  %-30s %13s %13s %7s\n", "", "manager", "plain SQL", "ratio");
    report(QStringLiteral("open"), measure(
                                       runs,
                                       [&] {
                                           delete window;
                                           window = nullptr;
                                           settle();
                                       },
                                       [&] {
                                           window = new frmDoc();
                                           window->resize(700, 700);
                                           window->show();
                                           QApplication::processEvents();
                                       },
                                       [] { plainTree(false); }));
    std::printf("  %-30s %d nodes\n", "tree", window->DocList().nodeCount());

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
