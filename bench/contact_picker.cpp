// What a user of the contact picker waits for when it opens: the picker made and shown
// until its list of every contact is filled and painted, beside the plain SQL that reads
// the same rows and columns on the same engine. The figure is the median of --runs runs
// (default 7) after one warm-up run, the picker's and the plain query's runs taken in turn.
//
//   tbbench_picker --sqlite FILE [--runs N]
//   tbbench_picker --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmSelectContacts.h"
#include "platform/controls/Controls.h"

#include <QApplication>

namespace {

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_picker", setup))
        return failed;
    const ado::ConnectionSettings& db = setup.db;

    const int listed = bench::plainQuery(ContactListQuery(), {});
    std::printf("Contact picker on %s (%s): %d contacts listed, median of %d runs\n", bench::engineName(db),
                qPrintable(db.database), listed, setup.runs);
    bench::reportHeading("picker");

    // The opener's list the picker is set up on, as the contact editor's Groups tab does.
    ctl::ListView target;
    frmSelectContacts* picker = nullptr;
    bench::report(QStringLiteral("open"), bench::measure(
                                              setup.runs,
                                              [&] {
                                                  delete picker;
                                                  picker = nullptr;
                                                  bench::untilIdle();
                                              },
                                              [&] {
                                                  picker = new frmSelectContacts();
                                                  picker->Form_Setup(SelectAddToList, target, 0, 0, 0);
                                                  picker->resize(900, 600);
                                                  picker->show();
                                                  bench::untilIdle();
                                              },
                                              [] { bench::plainQuery(ContactListQuery(), {}); }));
    if (picker->ContactList->count() != listed)
        std::printf("  (the picker lists %d of %d contacts)\n", picker->ContactList->count(), listed);
    std::printf("  peak memory of the whole run: %ld MB\n", bench::peakMegabytes());

    delete picker;
    bench::untilIdle();
    DiscardDBConnection();
    return 0;
}
