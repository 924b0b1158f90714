// What a user of the contact report wizard waits for: "Contact Details" of every contact with
// every item ticked, one item per line and tabular, until the page is written and handed to
// the desktop, beside the plain SQL reading the same rows on the same engine (the contacts
// with their looked-up names, and their characteristics, enrolments with their event dates
// and courses staffed). Each figure is the median of --runs runs (default 5) after one
// warm-up run.
//
//   tbbench_contact_report --sqlite FILE [--runs N]
//   tbbench_contact_report --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "core/System.h"
#include "reports/ContactReports.h"
#include "reports/HTMLscript.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    setup.runs = 5;
    if (const int failed = bench::startScreenBench("tbbench_contact_report", setup))
        return failed;
    const ado::ConnectionSettings& db = setup.db;
    // The page is written and handed over, but no browser is started.
    bench::openPagesQuietly();
    LoadSystemValues();

    ContactReportFields.fill(1);
    ContactReportChoices choices;
    choices.nameFormat = 0;
    choices.currencySymbol = GetSystemValue(2);
    for (int k = 0; k < 4; ++k)
        choices.altRefLabels[size_t(k)] = GetSystemValue(3 + k);
    const QString selection = BuildWhereString(false);
    const QStringList queries = ContactReportQueries(choices, selection);
    const qint64 contacts
        = DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ContactRef <> 1")).toLongLong();
    std::printf("Contact report on %s (%s): %lld contacts, every item ticked; median of %d runs\n",
                bench::engineName(db), qPrintable(db.database), contacts, setup.runs);
    bench::reportHeading();
    for (bool tabular : {false, true}) {
        const bench::Pair t = bench::measure(
            setup.runs, [] {},
            [&] {
                if (!Contact_Rep_HTML(tabular, selection, BuildTitleString(0, false), choices, ReportRun()))
                    qFatal("the report was not written");
            },
            [&] {
                for (const QString& sql : queries)
                    bench::plainQuery(sql, {});
            });
        bench::report(tabular ? QStringLiteral("contact report, tabular") : QStringLiteral("contact report, by line"),
                      t);
        std::printf("  %-30s %10.1f MB\n", "page", QFileInfo(HtmlReportPath()).size() / 1048576.0);
        bench::keepPage(tabular ? QStringLiteral("contact_report_tabular.htm")
                                : QStringLiteral("contact_report_by_line.htm"));
    }
    std::printf("  %-30s %10ld MB\n", "peak memory", bench::peakMegabytes());
    DiscardDBConnection();
    return 0;
}
