// The assessment editor while the database server stops and comes back: a click whose press
// asks first (the grade looked up as the result box is left) still does what it was for.
#include "AwardScreenSupport.h"
#include "PrivateServer.h"

#include <QLineEdit>
#include <QWindow>

using namespace coursetest;

namespace {

class AssessmentOutageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TB_NEEDS_PG_SERVER();
        ASSERT_TRUE(server.start()) << "a private PostgreSQL server could not be started";
        ASSERT_TRUE(server.openProgramDatabase(QStringLiteral("outage")));
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        UnloadScreens();
        CurrentSecurityRights.clear();
        DiscardDBConnection();
    }
    static qint32 insert(const QString& sql, const QVariantList& values)
    {
        return DBConnection().scalar(sql, values).toInt();
    }
    static QVariant stored(const QString& sql, const QVariantList& values)
    {
        return DBConnection().scalar(sql, values);
    }
    // A press and its release as the window system hands them over, so the program sees which
    // mouse buttons are down.
    static void mouse(QTest::MouseAction action, QWidget* target)
    {
        QWindow* window = target->window()->windowHandle();
        QTest::mouseEvent(action, window, Qt::LeftButton, {},
                          window->mapFromGlobal(target->mapToGlobal(target->rect().center())));
    }

    tbtest::PrivateServer server;
    tbtest::ProgramFolder folder;
};

// The server stops while the editor sits with a changed result. The person clicks Update; the
// press leaves the result box, whose grade look-up finds the server gone and asks. The release
// goes to that question; the server is back, Retry: the look-up and then the save run.
TEST_F(AssessmentOutageTest, UpdatePressedAsTheResultIsLeftSavesAfterRetry)
{
    const qint32 course = insert(QStringLiteral("INSERT INTO Courses (Title, ReferenceID, Description) "
                                                "VALUES ('Welding', '', '') RETURNING CourseRef"),
                                 {});
    const qint32 contact = insert(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename) "
                                                 "VALUES ('Adams', 'Ann') RETURNING ContactRef"),
                                  {});
    const qint32 past = dateLong(QDate::currentDate().addDays(-1));
    const qint32 examRef = insert(QStringLiteral("INSERT INTO Exam (ExamName, ReferenceID, DateFrom, DateTo, "
                                                 "ResultFormat, OrganRef) VALUES ('Final', 'F1', ?, ?, '%', 0) "
                                                 "RETURNING ExamRef"),
                                  {past, past});
    DBConnection().execute(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult, "
                                          "EstimatedResult, AwardGrade, Notes) VALUES (?, ?, ?, 10, 20, '', '')"),
                           {course, examRef, contact});

    QDialog* d = LoadRegisteredScreen(QStringLiteral("frmExam"));
    ASSERT_NE(d, nullptr);
    auto* save = child<QPushButton>(d, "AddBtn");
    save->setProperty("Tag", QString::number(examRef));
    save->setText(QStringLiteral("&Update"));
    Course_ShowExam(examRef, *dynamic_cast<ExamEditorView*>(d));
    QMetaObject::invokeMethod(d, "Form_Security");
    d->setProperty("DataChanged", false);

    dlg::Responder r;
    bool ran = false;
    bool back = false;
    bool closedByTheClick = false;
    r.onModal(QStringLiteral("frmExam"), [&](QDialog* shown) {
        ran = true;
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        child<QTabWidget>(shown, "SSActiveTabs1")->setCurrentIndex(2);
        auto* list = child<ctl::FastListView>(shown, "ResultInfo");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        auto* result = child<QLineEdit>(shown, "ExamResult");
        result->setFocus();
        result->selectAll();
        QTest::keyClicks(result, QStringLiteral("57"));
        click(shown, "UpdateBtn"); // the row's; the focus goes back to the result
        ASSERT_TRUE(result->hasFocus());

        ASSERT_TRUE(server.stop());
        r.answerMessageWith([&](const dlg::Asked&) {
            mouse(QTest::MouseRelease, save);
            back = server.resume();
            return dlg::Retry;
        });
        mouse(QTest::MousePress, save);
        QTest::qWait(50);
        closedByTheClick = !shown->isVisible();
    });
    dlg::showModal(d);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(back);
    EXPECT_TRUE(closedByTheClick);
    EXPECT_EQ(r.messageTexts().size(), 1) << r.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(DialogResult, examRef);
    EXPECT_EQ(stored(QStringLiteral("SELECT ExamResult FROM StudentExams WHERE ExamRef = ?"), {examRef}).toDouble(),
              57.0);
}

} // namespace
