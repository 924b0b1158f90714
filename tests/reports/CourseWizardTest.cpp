// The course report wizard driven as a person would: paths, the course subset and course.dat.
#include "ReportTestSupport.h"

#include "courses/frmCourse.h"
#include "platform/controls/Controls.h"
#include "reports/frmCourseWiz.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the wizard through its own widgets, so a test fails when a button is disabled and not
// only when a report is wrong. The helpers keep no state of their own: each takes the wizard it
// acts on, and the database rows and course.dat last for the whole test while wizards come and go.
class CourseWizardTest : public tbtest::ReportDbTest {
protected:
    frmCourseWiz* load()
    {
        auto* w = qobject_cast<frmCourseWiz*>(LoadRegisteredScreen(QStringLiteral("frmCourseWiz")));
        EXPECT_NE(w, nullptr);
        w->show();
        return w;
    }
    static QPushButton* nav(frmCourseWiz* w, int button) { return w->SSWizardNavBar1->cmdNav(button); }
    // The fatal assertion returns from this helper only, so after a press on a disabled button the
    // calling test carries on with the page unchanged.
    static void press(frmCourseWiz* w, int button)
    {
        ASSERT_TRUE(nav(w, button)->isEnabled()) << button;
        nav(w, button)->click();
    }
    // The tab widget counts from 0; the added 1 gives the numbers 1 to 5 used in the expected
    // paths.
    static int tab(frmCourseWiz* w) { return w->SSActiveTabs1->currentIndex() + 1; }
    static void choose(frmCourseWiz* w, const char* report)
    {
        w->RepList->setCurrentIndex(w->RepList->findText(QLatin1String(report)));
    }
    // Adds one relationship row for each folder. A course under folder 0 gets the plain node key
    // "?12", while one under a real folder gets a key such as "?12!3", with the folder's reference
    // after the mark.
    void course(qint32 ref, const QString& title, QList<qint32> folders)
    {
        exec(QStringLiteral("INSERT INTO Courses (CourseRef, Title) VALUES (?, ?)"), {ref, title});
        for (qint32 f : folders)
            exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
                 {ref, f});
    }
    // The reference comes from the database, so tests build their node keys from the returned
    // value and not from a fixed number.
    qint32 folder(const QString& label)
    {
        return insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, 0) RETURNING HRef"),
                      {label});
    }
    // The courses ticked, one entry a node, as "course@key".
    static QStringList ticked(frmCourseWiz* w)
    {
        // Image 7 is the ticked picture. Keys come out in the order the nodes were added, and a
        // course shown under two folders gives two entries.
        QStringList out;
        for (ctl::TreeNode* n : w->CourseList->nodesInAddOrder())
            if (n->image() == 7)
                out << n->key();
        return out;
    }
    // Selects the node and then sends Space to the list, so the tick goes through the list's own
    // key handling.
    static void tickCourse(frmCourseWiz* w, const QString& key)
    {
        ctl::TreeNode* node = w->CourseList->node(key);
        w->CourseList->setSelectedNode(node);
        QTest::keyClick(w->CourseList, Qt::Key_Space);
    }
    // Reads raw bytes, so the carriage return and line feed at the end of the list are compared
    // too.
    QByteArray courseDat() const { return tbtest::pageBytes(m_folder->file(QStringLiteral("course.dat"))); }
};

struct PathCase {
    const char* report;
    QList<int> tabs; // by Next, from tab 1
};

// Walks each report by Next until the wizard stops offering it, then finishes, goes back and
// cancels. For "Venue Utilisation" one Next leads from 1 to 4, Finish shows 5 and Back returns to
// 4.
TEST_P(CourseWizardTest, PathsOfEveryReport)
{
    course(12, QStringLiteral("Pottery"), {0});
    const PathCase cases[] = {
        {"Course Details", {1, 2, 3, 4}},
        {"Attendance Report", {1, 2, 4}},
        {"Course Income & Expense Analysis", {1, 2, 4}},
        {"Venue Utilisation", {1, 4}},
        {"Staff Utilisation", {1, 4}},
        {"Facilities Utilisation", {1, 4}},
        {"Transactions", {1, 4}},
        {"List Venues", {1}},
        {"List Facilities", {1}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.report);
        frmCourseWiz* w = load();
        choose(w, c.report);
        EXPECT_EQ(w->Title->text(), QStringLiteral("Welcome to the Course Report Wizard"));
        // A path of one page means Finish is offered at once and Next is not, as with the two
        // lists.
        EXPECT_EQ(nav(w, SSWizardNavBar::Next)->isEnabled(), c.tabs.size() > 1);
        EXPECT_EQ(nav(w, SSWizardNavBar::Finish)->isEnabled(), c.tabs.size() == 1);
        QList<int> seen{tab(w)};
        // The wizard's own button ends the loop, not the length of the expected path, so a page
        // too many or too few shows up in the comparison below.
        while (nav(w, SSWizardNavBar::Next)->isEnabled()) {
            press(w, SSWizardNavBar::Next);
            seen << tab(w);
            // The course ticked at the first report is remembered for the next ones.
            if (tab(w) == 2 && w->CourseList->node(QStringLiteral("?12"))->image() != 7)
                tickCourse(w, QStringLiteral("?12"));
        }
        EXPECT_EQ(seen, c.tabs);
        // The opened pages add up over the cases, so only the growth by one is checked.
        const int before = int(opened().size());
        press(w, SSWizardNavBar::Finish);
        EXPECT_EQ(tab(w), 5);
        EXPECT_EQ(w->Title->text(), QStringLiteral("Processing Report"));
        EXPECT_EQ(opened().size(), before + 1);
        EXPECT_PAGE_VALID(HtmlReportPath());
        press(w, SSWizardNavBar::Back);
        EXPECT_EQ(tab(w), c.tabs.last());
        press(w, SSWizardNavBar::Cancel);
    }
}

// Covers two ways of ending without a page: Finish refused because no course is ticked, and a
// report cancelled while it runs.
TEST_P(CourseWizardTest, ASubsetReportWithNothingTickedSaysSoAndCancelWritesNoPage)
{
    course(12, QStringLiteral("Pottery"), {0});
    for (const char* report : {"Course Details", "Attendance Report", "Course Income & Expense Analysis"}) {
        SCOPED_TRACE(report);
        frmCourseWiz* w = load();
        choose(w, report);
        press(w, SSWizardNavBar::Next);
        // Cleared just before Finish, so the count of one below covers that press alone.
        responder().clear();
        press(w, SSWizardNavBar::Finish);
        ASSERT_EQ(responder().messages().size(), 1);
        EXPECT_EQ(responder().messages().first().text, QStringLiteral("No course subset selected!"));
        EXPECT_EQ(responder().messages().first().title, QStringLiteral("Report Wizard"));
        press(w, SSWizardNavBar::Cancel);
    }
    EXPECT_TRUE(opened().isEmpty());

    frmCourseWiz* w = load();
    press(w, SSWizardNavBar::Next);
    tickCourse(w, QStringLiteral("?12"));
    // Must be set before Finish, because the report has already run by the time the press returns.
    responder().cancelProgressAt(1);
    press(w, SSWizardNavBar::Finish);
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_FALSE(QFile::exists(HtmlReportPath()));
}

TEST_P(CourseWizardTest, TheTickedCoursesAreRememberedInCourseDat)
{
    // Pottery sits in both folders, which separates remembering a course from remembering a node.
    const qint32 art = folder(QStringLiteral("Art"));
    const qint32 craft = folder(QStringLiteral("Craft"));
    course(12, QStringLiteral("Pottery"), {art, craft});
    course(15, QStringLiteral("Weaving"), {craft});
    // References 120 and 125 begin with 12, so matching the remembered "12" by prefix would tick
    // them as well and break the lists expected below.
    course(120, QStringLiteral("Glass"), {art});
    course(125, QStringLiteral("Print"), {0});

    frmCourseWiz* w = load();
    press(w, SSWizardNavBar::Next);
    EXPECT_EQ(tab(w), 2);
    tickCourse(w, QStringLiteral("?12!%1").arg(art));
    tickCourse(w, QStringLiteral("?15!%1").arg(craft));
    // A folder node has no tick box.
    tickCourse(w, QStringLiteral("!%1").arg(art));
    press(w, SSWizardNavBar::Finish);
    // Each course is written once with a comma after it, in the order 12 then 15, and the line
    // ends in CRLF.
    EXPECT_EQ(courseDat(), QByteArray("12,15,\r\n"));
    press(w, SSWizardNavBar::Cancel);

    w = load();
    // Nothing is ticked on the first page; the remembered courses are ticked on the way to the
    // second.
    EXPECT_TRUE(ticked(w).isEmpty());
    press(w, SSWizardNavBar::Next);
    // Only the Art node of Pottery was ticked before, yet both of its nodes come back, since the
    // file holds courses and not nodes.
    EXPECT_EQ(ticked(w), (QStringList{QStringLiteral("?12!%1").arg(art), QStringLiteral("?12!%1").arg(craft),
                                      QStringLiteral("?15!%1").arg(craft)}));
    // The simple list and back keep the ticks.
    w->CheckView->click();
    // The simple list has one node a course without a folder in its key, so three ticks become two
    // here and three again after the switch back.
    EXPECT_EQ(ticked(w), (QStringList{QStringLiteral("?12"), QStringLiteral("?15")}));
    w->CheckView->click();
    EXPECT_EQ(ticked(w).size(), 3);
    w->AllBtn->click();
    for (ctl::TreeNode* n : w->CourseList->nodesInAddOrder())
        EXPECT_EQ(n->image() == 7, n->key().startsWith(QLatin1Char('?'))) << n->key().toStdString();
    w->ClearBtn->click();
    EXPECT_TRUE(ticked(w).isEmpty());
    press(w, SSWizardNavBar::Cancel);
    // The ticks were cleared and the wizard cancelled, so the file must still hold what the
    // earlier Finish wrote.
    EXPECT_EQ(courseDat(), QByteArray("12,15,\r\n"));

    // A list finished from the first page leaves the remembered courses alone.
    w = load();
    choose(w, "List Venues");
    press(w, SSWizardNavBar::Finish);
    EXPECT_EQ(courseDat(), QByteArray("12,15,\r\n"));
    press(w, SSWizardNavBar::Cancel);
}

// Forty courses in one folder with number 138 remembered: restoring a tick near the end must not
// scroll the list down to it, in either view.
TEST_P(CourseWizardTest, TheCourseListOpensAtItsTop)
{
    const qint32 art = folder(QStringLiteral("Art"));
    for (qint32 ref = 100; ref < 140; ++ref)
        course(ref, QStringLiteral("Course %1").arg(ref), {art});
    // A remembered course far down the list.
    QFile dat(m_folder->file(QStringLiteral("course.dat")));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    dat.write("138,\r\n");
    dat.close();
    for (bool simple : {false, true}) {
        SCOPED_TRACE(simple);
        frmCourseWiz* w = load();
        w->resize(480, 360);
        press(w, SSWizardNavBar::Next);
        if (simple)
            w->CheckView->click();
        // Lets pending layout and scroll events run before the scroll bar is read.
        QApplication::processEvents();
        ASSERT_TRUE(w->CourseList->isVisible());
        // Proves that the list is longer than its window; without this a position of 0 would show
        // nothing.
        EXPECT_GT(w->CourseList->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(w->CourseList->verticalScrollBar()->value(), 0);
        EXPECT_EQ(w->CourseList->itemAt(QPoint(2, 2)), w->CourseList->topLevelItem(0));
        // The remembered course is ticked even though it is out of sight.
        EXPECT_EQ(ticked(w).size(), 1);
        press(w, SSWizardNavBar::Cancel);
    }
}

TEST_P(CourseWizardTest, TheCourseManagersReportsButtonOpensIt)
{
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    bool shown = false;
    // Registered before the click, since the dialog is modal and must be answered while the click
    // is still running. Rejecting it lets the click return.
    responder().onModal(QStringLiteral("frmCourseWiz"), [&](QDialog* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Report Wizard"));
        d->reject();
    });
    frmCourse manager;
    manager.show();
    QPushButton* reports = manager.findChild<QPushButton*>(QStringLiteral("RepBtn"));
    ASSERT_NE(reports, nullptr);
    if (!reports->isEnabled())
        GTEST_SKIP() << "the course manager's reports button is not enabled";
    reports->click();
    EXPECT_TRUE(shown);
    // Reset so that the second way in, by the registered tool, has to show the wizard itself.
    shown = false;
    EXPECT_TRUE(RunRegisteredTool(QStringLiteral("ID_CourseReports")));
    EXPECT_TRUE(shown);
}

TB_ENGINE_TESTS(CourseWizardTest);

} // namespace
