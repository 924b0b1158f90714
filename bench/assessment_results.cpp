// What a user of the assessment editor waits for: the ended assessment with the most
// candidates opened until its "Results" tab is shown with every candidate listed, beside the
// plain SQL reading the same assessment, lists and candidates on the same engine. Each figure is the median of
// --runs runs (default 7) after one warm-up run.
//
//   tbbench_results --sqlite FILE [--runs N]
//   tbbench_results --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "awards/frmExam.h"
#include "courses/data/CourseModule.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_results", setup))
        return failed;
    const ado::ConnectionSettings& db = setup.db;

    const qint32 today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
    const qint32 examRef = DBConnection()
                               .scalar(
                                   QStringLiteral("SELECT StudentExams.ExamRef FROM StudentExams INNER JOIN Exam ON "
                                                  "StudentExams.ExamRef = Exam.ExamRef WHERE Exam.DateTo < ? "
                                                  "GROUP BY StudentExams.ExamRef ORDER BY COUNT(*) DESC, "
                                                  "StudentExams.ExamRef LIMIT 1"),
                                   {today})
                               .toInt();
    if (examRef == 0) {
        std::fprintf(stderr, "tbbench_results: the database holds no ended assessment; run tbgenerate first\n");
        return 1;
    }
    const qint64 rows = DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM StudentExams")).toLongLong();

    // The editor as its openers open it on a stored assessment, until "Results" is shown.
    std::unique_ptr<frmExam> editor;
    const auto open = [&] {
        editor = std::make_unique<frmExam>();
        editor->findChild<QPushButton*>(QStringLiteral("AddBtn"))->setProperty("Tag", QString::number(examRef));
        Course_ShowExam(examRef, *editor);
        editor->Form_Security();
        editor->setDataChanged(false);
        editor->show();
        editor->findChild<QTabWidget*>(QStringLiteral("SSActiveTabs1"))->setCurrentIndex(2);
        editor->ResultInfo().repaint();
        bench::untilIdle();
    };
    open();
    std::printf("Assessment results on %s (%s): assessment %d, %d candidates; %lld candidate rows; median of %d "
                "runs\n",
                bench::engineName(db), qPrintable(db.database), examRef, editor->ResultInfo().count(), rows,
                setup.runs);
    bench::reportHeading();
    bench::report(QStringLiteral("assessment results"),
                  bench::measure(
                      setup.runs, [&] { editor.reset(); }, open,
                      [&] {
                          // The assessment, its lists and its candidates, sent together.
                          QList<std::pair<QString, QVariantList>> queries;
                          const QStringList editorQueries = ExamEditorQueries();
                          for (qsizetype i = 0; i < editorQueries.size(); ++i)
                              queries.append({editorQueries.at(i), i < 2 ? QVariantList{examRef} : QVariantList{}});
                          queries.append({ExamCandidatesQuery(false), {examRef}});
                          bench::plainQueries(queries);
                      }));
    bench::reportPlans({{ExamCandidatesQuery(false), {examRef}}});
    std::printf("  %-30s %10ld MB\n", "peak memory", bench::peakMegabytes());
    editor.reset();
    DiscardDBConnection();
    return 0;
}
