// What a user of the contact report wizard waits for: "Contact Details" of every contact with
// every item ticked, one item per line and tabular, from Finish until the page is written and
// handed to the desktop and the wizard idle again, beside the plain SQL reading the same rows on the same engine (the
// contacts with their looked-up names, and their characteristics, enrolments with their event dates and courses
// staffed). Each figure is the median of --runs runs (default 5) after one warm-up run.
//
//   tbbench_contact_report --sqlite FILE [--runs N]
//   tbbench_contact_report --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "core/System.h"
#include "reports/ContactReports.h"
#include "reports/HTMLscript.h"

#include "reports/ReportScreens.h"
#include "reports/frmContactWiz.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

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
    RegisterReportScreens();

    // Every item ticked, as the wizard shows the ticks last stored.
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
    frmContactWiz* wizard = nullptr;
    for (bool tabular : {false, true}) {
        const bench::Pair t = bench::measure(
            setup.runs,
            [&] {
                // The wizard brought to its last page untimed, as the person leaves it before Finish.
                if (wizard)
                    wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Cancel)->click();
                bench::untilIdle();
                wizard = qobject_cast<frmContactWiz*>(LoadRegisteredScreen(QStringLiteral("frmContactWiz")));
                if (!wizard)
                    qFatal("the wizard did not open");
                wizard->show();
                wizard->RepList->setCurrentIndex(wizard->RepList->findText(QStringLiteral("Contact Details")));
                wizard->ConOpt[0]->setChecked(true);
                wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->click();
                wizard->LayOpt[tabular ? 1 : 0]->setChecked(true);
                wizard->nameOpt[0]->setChecked(true);
                while (wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->isEnabled())
                    wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->click();
                bench::untilIdle();
                bench::lastOpenedPage().clear();
            },
            [&] {
                QTest::mouseClick(wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish), Qt::LeftButton);
                bench::untilIdle();
            },
            [&] {
                for (const QString& sql : queries)
                    bench::plainQuery(sql, {});
            });
        if (bench::lastOpenedPage().isEmpty())
            qFatal("the report was not written");
        bench::report(tabular ? QStringLiteral("contact report, tabular") : QStringLiteral("contact report, by line"),
                      t);
        std::printf("  %-30s %10.1f MB\n", "page", QFileInfo(HtmlReportPath()).size() / 1048576.0);
        bench::keepPage(tabular ? QStringLiteral("contact_report_tabular.htm")
                                : QStringLiteral("contact_report_by_line.htm"));
    }
    if (wizard)
        wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Cancel)->click();
    bench::untilIdle();
    std::printf("  %-30s %10ld MB\n", "peak memory", bench::peakMegabytes());
    DiscardDBConnection();
    return 0;
}
