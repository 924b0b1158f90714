// What a user of the course report wizard waits for: "Course Details" of every course, every
// section, dates ignored, from Finish (the ticked courses collected and kept) until the page is
// written and handed to the desktop and the wizard idle again, beside the
// plain SQL reading the same rows on the same engine (the courses, and each section's rows
// for all of them). Each figure is the median of --runs runs (default 5) after one warm-up.
//
//   tbbench_course_report --sqlite FILE [--runs N]
//   tbbench_course_report --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "core/RefTable.h"
#include "core/System.h"
#include "reports/CourseReports.h"
#include "reports/HTMLscript.h"

#include "platform/controls/Controls.h"
#include "reports/ReportScreens.h"
#include "reports/frmCourseWiz.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    setup.runs = 5;
    if (const int failed = bench::startScreenBench("tbbench_course_report", setup))
        return failed;
    const ado::ConnectionSettings& db = setup.db;
    bench::openPagesQuietly();
    LoadSystemValues();
    RegisterReportScreens();

    QList<qint32> courses;
    DBConnection().readRows(QStringLiteral("SELECT CourseRef FROM Courses ORDER BY CourseRef"), {},
                            [&](const ado::RowView& q) { courses.append(q.value(0).toInt()); });
    // The plain SQL's sections read for the same courses.
    if (!FillCourseSubset(courses))
        return 1;
    CourseReportFields = {1, 1, 1, 1, 1, 1, 0};
    CourseReportChoices choices;
    choices.noDates = true;
    choices.currencySymbol = GetSystemValue(2);
    const auto queries = CourseDetailsQueries(choices);
    std::printf("Course report on %s (%s): %lld courses, every section, dates ignored; median of %d runs\n",
                bench::engineName(db), qPrintable(db.database), qint64(courses.size()), setup.runs);
    bench::reportHeading();
    frmCourseWiz* wizard = nullptr;
    bench::report(QStringLiteral("course report"),
                  bench::measure(
                      setup.runs,
                      [&] {
                          // The wizard brought to its last page untimed, every course ticked (once each) and
                          // every section chosen, as the person leaves it before Finish.
                          if (wizard)
                              wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Cancel)->click();
                          bench::untilIdle();
                          wizard = qobject_cast<frmCourseWiz*>(LoadRegisteredScreen(QStringLiteral("frmCourseWiz")));
                          if (!wizard)
                              qFatal("the wizard did not open");
                          wizard->show();
                          wizard->RepList->setCurrentIndex(wizard->RepList->findText(QStringLiteral("Course Details")));
                          QSet<QString> ticked;
                          while (wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->isEnabled()) {
                              wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->click();
                              for (ctl::TreeNode* node : wizard->CourseList->nodesInAddOrder()) {
                                  const QString course = node->key().section(QLatin1Char('!'), 0, 0);
                                  if (node->key().startsWith(QLatin1Char('?')) && !ticked.contains(course)) {
                                      ticked.insert(course);
                                      node->setImage(7);
                                  }
                              }
                          }
                          for (int i = 0; i < wizard->RevList->count(); ++i)
                              wizard->RevList->item(i)->setSelected(true);
                          wizard->NoDates->setChecked(true);
                          bench::untilIdle();
                          bench::lastOpenedPage().clear();
                      },
                      [&] {
                          QTest::mouseClick(wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish), Qt::LeftButton);
                          bench::untilIdle();
                      },
                      [&] {
                          for (const auto& q : queries)
                              bench::plainQuery(q.first, q.second);
                      }));
    if (bench::lastOpenedPage().isEmpty())
        qFatal("the report was not written");
    // Every course once: a course filed in two folders is ticked under both, as the wizard
    // remembers it, and reported once.
    QStringList reported = wizard->TickedCourseRefs.split(QLatin1Char(','), Qt::SkipEmptyParts);
    reported.removeDuplicates();
    if (reported.size() != courses.size())
        std::printf("  (the wizard reported %lld of %lld courses)\n", qint64(reported.size()), qint64(courses.size()));
    std::printf("  %-30s %10.1f MB\n", "page", QFileInfo(HtmlReportPath()).size() / 1048576.0);
    bench::keepPage(QStringLiteral("course_report.htm"));
    if (wizard)
        wizard->SSWizardNavBar1->cmdNav(SSWizardNavBar::Cancel)->click();
    bench::untilIdle();
    std::printf("  %-30s %10ld MB\n", "peak memory", bench::peakMegabytes());
    DiscardDBConnection();
    return 0;
}
