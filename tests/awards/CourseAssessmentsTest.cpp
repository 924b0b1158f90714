// The award bodies dialog, a course's assessment picker and a candidate's result dialog, each
// opened as its opener opens it.
#include "AwardScreenSupport.h"

#include "awards/frmSelectExams.h"
#include "core/RightsAreas.h"
#include "courses/frmAddCourse.h"

#include <QLabel>

using namespace coursetest;

namespace {

// Adds course links, the picker and a course editor to the award fixture. The helpers either read
// the tables directly, to check what was stored, or open a screen in the order of calls its opener
// uses.
class CourseAssessmentsTest : public AwardScreenTest {
protected:
    void TearDown() override
    {
        // The course editor goes first, while what the base fixture set up for it is still there.
        m_course.reset();
        AwardScreenTest::TearDown();
    }
    qint32 board(qint32 organRef)
    {
        // A NULL Board converts to 0, so the tests can treat it as not an award body.
        return value(QStringLiteral("SELECT Board FROM Organisations WHERE OrganRef = ?"), {organRef}).toInt();
    }
    void linkExam(qint32 courseRef, qint32 examRef)
    {
        exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {courseRef, examRef});
    }
    QList<qint32> linked(qint32 courseRef)
    {
        QList<qint32> out;
        // Ordered by key, so the lists can be compared whatever order the links were added in.
        auto rs = db().openRecordset(
            QStringLiteral("SELECT ExamRef FROM CourseExams WHERE CourseRef = ? ORDER BY ExamRef"), {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(QStringLiteral("ExamRef")));
        return out;
    }
    // The picker as the course editor opens it, driven by step.
    void openPicker(qint32 courseRef, const QString& title, std::function<void(frmSelectExams*)> step)
    {
        QDialog* d = LoadRegisteredScreen(QStringLiteral("frmSelectExams"));
        // Leaves only this helper when it fails; the calling test carries on.
        ASSERT_NE(d, nullptr);
        // The opener completes the caption: the screen's own title, a space and the course name
        // give 'Add Assessments to Course Maths'.
        d->setWindowTitle(d->windowTitle() + QLatin1Char(' ') + title);
        // Called by name with the course's key, as the screen is held as a plain QDialog here. The
        // chosen list is then filled from the course's stored links, which is the state an
        // unchanged Exit is measured against.
        QMetaObject::invokeMethod(d, "Form_Setup", Q_ARG(qint32, courseRef));
        Course_FillExamInfoAll(courseRef, *d->findChild<ctl::ListView*>(QStringLiteral("SelectedList")));
        bool ran = false;
        onScreen("frmSelectExams", [&](QDialog* shown) {
            ran = true;
            // Holds because the registered name 'frmSelectExams' builds this class.
            step(static_cast<frmSelectExams*>(shown));
        });
        dlg::showModal(d);
        EXPECT_TRUE(ran);
    }
    // Smith, a candidate of Algebra on Maths (62.5, 40, Pass, "resit"), selected on the course
    // editor's assessments tab.
    struct Candidate {
        qint32 contactRef;
        // Owned by the fixture's m_course: this pointer and the list stay valid until courseEditor
        // is called again or the test ends.
        frmAddCourse* editor;
        ctl::FastListView* list;
    };
    // With graded the assessment has bands, Pass from 50 and Merit from 70, so a typed result can
    // be turned into a grade; without it there are none. The candidate's stored 'Pass' is the same
    // either way.
    Candidate oneCandidate(bool graded)
    {
        const qint32 maths = course(QStringLiteral("Maths"));
        const qint32 algebra = exam(QStringLiteral("Algebra"), QDate(2024, 1, 1), QDate(2024, 1, 2),
                                    QStringLiteral("%"));
        if (graded)
            bands(algebra,
                  {{QStringLiteral("50"), QStringLiteral("Pass")}, {QStringLiteral("70"), QStringLiteral("Merit")}});
        const qint32 smith = contact(QStringLiteral("Smith"));
        enrol(maths, smith);
        linkExam(maths, algebra);
        candidate(maths, algebra, smith, 62.5, 40, QStringLiteral("Pass"), QStringLiteral("resit"));
        frmAddCourse& e = courseEditor(maths);
        e.TabStrip1().setCurrentIndex(3);
        // Run by hand so that the candidates of the current assessment are read into the
        // StudentExam list.
        e.ExamList_Click();
        auto* list = child<ctl::FastListView>(&e, "StudentExam");
        // An ASSERT cannot be used in a function that returns a value, so an empty list is passed
        // on and the callers assert that the count is 1.
        if (list->count() > 0)
            list->setCurrentRowSelected(0);
        return {smith, &e, list};
    }
    static void choose(ctl::ListView* list, const QStringList& texts)
    {
        // Sets the state of each row, chosen or not, so an earlier selection never lingers and an
        // empty list of texts clears it.
        for (ctl::ListItem* row : list->items())
            row->setSelected(texts.contains(row->text()));
    }
    // Fails every write to a course's assessments, so a test can see that none is tried.
    void refuseWrites()
    {
        // Matches statements that name CourseExams and do not begin with SELECT, so the picker can
        // still read its lists. It stays in force until the test sets an empty injector.
        ado::Connection::setFaultInjector([](const QString& sql) {
            return sql.contains(QStringLiteral("CourseExams")) && !sql.startsWith(QStringLiteral("SELECT"));
        });
        // A refused write would raise a message; this answer keeps the test from hanging on it,
        // and the message left in the responder is what gives the write away.
        m_responder.answerMessage(dlg::Cancel);
    }
    frmAddCourse& courseEditor(qint32 courseRef)
    {
        // Replaces the editor of an earlier call, whose pointers are then no longer valid.
        m_course = std::make_unique<frmAddCourse>();
        // The course is loaded before Form_Setup runs, and the window is shown last.
        Course_ShowCourse(*m_course, courseRef);
        m_course->Form_Setup();
        m_course->show();
        // Waits until the window is really on screen, since the tests click in it and check what
        // is visible.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_course.get()));
        return *m_course;
    }
    std::unique_ptr<frmAddCourse> m_course;
};

TEST_P(CourseAssessmentsTest, AwardBodiesAreTickedAndWrittenOnlyByUpdateAtLevelThree)
{
    const qint32 a = organisation(QStringLiteral("Alpha"), 1);
    const qint32 b = organisation(QStringLiteral("Beta"), 0);
    const qint32 c = organisation(QStringLiteral("Gamma"), 0);
    // Gamma has NULL instead of 0, to show that such an organisation is listed and left unticked
    // like Beta.
    exec(QStringLiteral("UPDATE Organisations SET Board = NULL WHERE OrganRef = ?"), {c});
    // The round without Update comes first. It must leave the table as it was, 1, 0, 0, so the
    // second round starts from the same ticks and can make the same changes.
    for (bool update : {false, true}) {
        onScreen("frmAwardBoard", [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Check organisations which are also award boards"));
            auto* list = child<ctl::ListView>(d, "MainList");
            EXPECT_EQ(listItems(*list),
                      (QStringList{QStringLiteral("?%1=Alpha").arg(a), QStringLiteral("?%1=Beta").arg(b),
                                   QStringLiteral("?%1=Gamma").arg(c)}));
            // Rows count from 1 here: itemAt(1) is Alpha, the one award body, and itemAt(3) is
            // Gamma.
            EXPECT_TRUE(list->itemAt(1)->isChecked());
            EXPECT_FALSE(list->itemAt(3)->isChecked());
            list->itemAt(1)->setChecked(false);
            list->itemAt(2)->setChecked(true);
            if (update)
                click(d, "UpdateBtn");
            else
                d->reject();
        });
        // The tool shows the dialog modal, so the step above has run to its end by the time this
        // returns.
        ASSERT_TRUE(RunRegisteredTool(QStringLiteral("ID_AwardBoard")));
        // Alpha was unticked and Beta ticked, so Update turns 1, 0, 0 into 0, 1, 0; closing
        // without it changes nothing.
        EXPECT_EQ(QList<qint32>({board(a), board(b), board(c)}),
                  update ? QList<qint32>({0, 1, 0}) : QList<qint32>({1, 0, 0}));
    }
    EXPECT_EQ(board(1), 0);

    // Below level 3 in organisations the button writes nothing; nor does a list read in part.
    for (bool partial : {false, true}) {
        if (partial) {
            // Fails the read that fills the list. A list that is incomplete must not be written
            // back, so the button has to be disabled even though the rights are full in this
            // round.
            ado::Connection::setFaultInjector(
                [](const QString& sql) { return sql.startsWith(QStringLiteral("SELECT OrganRef, OrganName")); });
            m_responder.answerMessage(dlg::Cancel);
        } else {
            levels({{RightsArea::Organisations, '2'}});
        }
        onScreen("frmAwardBoard", [&](QDialog* d) {
            EXPECT_FALSE(child<QPushButton>(d, "UpdateBtn")->isEnabled());
            // After the failed read the list may be empty, so a row is ticked only if there is
            // one.
            if (auto* list = child<ctl::ListView>(d, "MainList"); list->count() > 0)
                list->itemAt(1)->setChecked(true);
            // Clicking the disabled button must do nothing; the dialog then has to be closed by
            // hand to end the modal loop.
            click(d, "UpdateBtn");
            d->reject();
        });
        RunRegisteredTool(QStringLiteral("ID_AwardBoard"));
        ado::Connection::setFaultInjector({});
        // Full rights again before the second round, so that there the failed read alone accounts
        // for the disabled button.
        levels({});
        // The update round left Alpha at 0 and the step ticked it, so a 1 here would mean the
        // click had written.
        EXPECT_EQ(board(a), 0);
    }
}

TEST_P(CourseAssessmentsTest, ThePickerChangesTheCourseOnlyOnExitAndAsFarAsTheLevelAllows)
{
    const qint32 maths = course(QStringLiteral("Maths"));
    const qint32 algebra = exam(QStringLiteral("Algebra"), QDate(2024, 1, 1), QDate(2024, 1, 2));
    const qint32 geometry = exam(QStringLiteral("Geometry"), QDate(2024, 1, 1), QDate(2024, 1, 2));
    const qint32 logic = exam(QStringLiteral("Logic"), QDate(2024, 1, 1), QDate(2024, 1, 2));
    linkExam(maths, algebra);
    linkExam(maths, geometry);
    const qint32 smith = contact(QStringLiteral("Smith"));
    // A candidate on each linked assessment, so that taking an assessment off the course can be
    // seen to take its candidates too.
    candidate(maths, algebra, smith, 60);
    candidate(maths, geometry, smith, 70);

    // Adding one already chosen adds nothing; Remove and Clear touch the list alone; the close
    // box and an unchanged Exit write nothing.
    refuseWrites();
    openPicker(maths, QStringLiteral("Maths"), [&](frmSelectExams* p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Add Assessments to Course Maths"));
        choose(p->ExamList, {QStringLiteral("Algebra")});
        click(p, "AddCBtn");
        // Still the two that the course started with: Algebra was selected and added, but is in
        // the list already.
        EXPECT_EQ(p->SelectedList->count(), 2);
        choose(p->SelectedList, {QStringLiteral("Geometry")});
        click(p, "RemCBtn");
        EXPECT_EQ(listItems(*p->SelectedList), QStringList{QStringLiteral("?%1=Algebra").arg(algebra)});
        click(p, "ClearCBtn");
        EXPECT_EQ(p->SelectedList->count(), 0);
        // The list on screen is empty at this point while both links are still stored.
        EXPECT_EQ(linked(maths), (QList<qint32>{algebra, geometry}));
        p->reject();
    });
    // openPicker loads the screen and its lists afresh, so the clearing done in the rejected one
    // is forgotten and Exit finds nothing to change.
    openPicker(maths, QStringLiteral("Maths"), [&](frmSelectExams* p) { click(p, "ExitBtn"); });
    // With writes set to fail, an empty message list shows that none was attempted, which the
    // unchanged links alone would not prove.
    EXPECT_TRUE(m_responder.messages().isEmpty());
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(linked(maths), (QList<qint32>{algebra, geometry}));

    // Clear then Exit takes every assessment and candidate off the course.
    openPicker(maths, QStringLiteral("Maths"), [&](frmSelectExams* p) {
        click(p, "ClearCBtn");
        click(p, "ExitBtn");
    });
    EXPECT_EQ(linked(maths), QList<qint32>{});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams WHERE CourseRef = ?"), {maths}), 0);

    // An assessment deleted elsewhere leaves both lists when added.
    openPicker(maths, QStringLiteral("Maths"), [&](frmSelectExams* p) {
        // Deleted while the picker is open, so its list of assessments still offers Logic. Adding
        // must notice that the record has gone.
        exec(QStringLiteral("DELETE FROM Exam WHERE ExamRef = ?"), {logic});
        choose(p->ExamList, {QStringLiteral("Logic"), QStringLiteral("Geometry")});
        click(p, "AddCBtn");
        // Of the two selected, Geometry alone is added; the missing one does not hold it back.
        EXPECT_EQ(listItems(*p->SelectedList), QStringList{QStringLiteral("?%1=Geometry").arg(geometry)});
        // Looked up by key. Keys in this list begin with '!', those in the chosen list with '?'.
        EXPECT_EQ(p->ExamList->findItem(QStringLiteral("!%1").arg(logic)), nullptr);
        // Nothing chosen to view: nothing opens.
        choose(p->ExamList, {});
        click(p, "ViewBtn");
        click(p, "ExitBtn");
    });
    EXPECT_EQ(linked(maths), QList<qint32>{geometry});

    // The buttons by level; Exit writes what the level allows.
    const struct {
        // The rights level in the Assessments area: at '1' neither adding nor removing is
        // possible, at '3' adding is, and at '9' both are.
        char level;
        bool add, remove;
    } cases[] = {{'1', false, false}, {'3', true, false}, {'9', true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        levels({{RightsArea::Assessments, c.level}});
        openPicker(maths, QStringLiteral("Maths"), [&](frmSelectExams* p) {
            EXPECT_EQ(p->AddBtn->isEnabled(), c.add);
            EXPECT_EQ(p->AddCBtn->isEnabled(), c.add);
            EXPECT_EQ(p->RemCBtn->isEnabled(), c.remove);
            EXPECT_EQ(p->ClearCBtn->isEnabled(), c.remove);
            p->reject();
        });
    }
}

TEST_P(CourseAssessmentsTest, TheCourseEditorOpensThePickerAndTheResultDialog)
{
    const qint32 maths = course(QStringLiteral("Maths"));
    const qint32 algebra = exam(QStringLiteral("Algebra"), QDate(2024, 1, 1), QDate(2024, 1, 2), QStringLiteral("%"));
    bands(algebra, {{QStringLiteral("50"), QStringLiteral("Pass")}, {QStringLiteral("70"), QStringLiteral("Merit")}});
    const qint32 smith = contact(QStringLiteral("Smith"));
    enrol(maths, smith);
    // Registered before the editor's button is clicked, because that click opens the picker modal
    // and returns once it has closed.
    onScreen("frmSelectExams", [&](QDialog* d) {
        auto* p = static_cast<frmSelectExams*>(d);
        choose(p->ExamList, {QStringLiteral("Algebra")});
        click(p, "AddCBtn");
        click(p, "ExitBtn");
    });
    frmAddCourse& e = courseEditor(maths);
    e.TabStrip1().setCurrentIndex(3);
    click(&e, "AddExamBtn");
    // The rest of the test needs this link, so it stops here if the picker did not store it.
    ASSERT_EQ(linked(maths), QList<qint32>{algebra});
    // Stored behind the editor's back and with no grade, so the list has to be read again. The
    // grade then shown comes from the bands: 62.5 is above 50 and below 70, which makes it 'Pass'.
    candidate(maths, algebra, smith, 62.5, 40, QStringLiteral(""), QStringLiteral("resit"));
    e.ExamList_Click();
    auto* list = child<ctl::FastListView>(&e, "StudentExam");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRowSelected(0);
    // As an earlier save leaves it, typed.
    ctl::FastListModel& rows = list->rows();
    // The dialog shows this value as '62.5'. If an unchanged or refused save wrote its boxes back,
    // the cell would turn into '62.5', so the text '62.50' at the end proves that the cell was
    // left alone.
    rows.setText(0, 2, QStringLiteral("62.50"));

    // Unchanged: nothing written; at level 3 nothing can change; a failed save keeps it open.
    const struct {
        const char* what;
        // The last case is the one that saves. It has to stay last, since the others expect the
        // starting values in the dialog, the list and the table.
        char level;
        bool change, fail;
    } cases[] = {{"unchanged", '9', false, false},
                 {"view only", '3', false, false},
                 {"failed", '9', true, true},
                 {"saved", '9', true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        levels({{RightsArea::AssessmentResults, c.level}});
        if (c.fail) {
            // Fails the save's UPDATE and nothing else, so the dialog can still be opened and
            // filled.
            ado::Connection::setFaultInjector(
                [](const QString& sql) { return sql.startsWith(QStringLiteral("UPDATE StudentExams")); });
            m_responder.answerMessage(dlg::Cancel);
        }
        bool stayedOpen = false;
        onScreen("frmExamInfo", [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("For Smith, Ann"));
            EXPECT_EQ(child<QLineEdit>(d, "ExamResult")->text(), QStringLiteral("62.5"));
            // The '%' in both captions is the unit stored with the assessment.
            EXPECT_EQ(child<QLabel>(d, "Label2")->text(), QStringLiteral("Result %"));
            EXPECT_EQ(child<QLabel>(d, "Label3")->text(), QStringLiteral("Result %"));
            // Below level 9 the result can be looked at but not saved: the OK button is hidden and
            // the box is read-only.
            EXPECT_EQ(child<QPushButton>(d, "OkBtn")->isHidden(), c.level != '9');
            EXPECT_EQ(child<QLineEdit>(d, "ExamResult")->isReadOnly(), c.level != '9');
            if (c.change) {
                type(d, "ExamResult", QStringLiteral("71"));
                // The grade follows the typed result at once, before any save: 71 is over the 70
                // of the second band.
                EXPECT_EQ(child<QLineEdit>(d, "Grade")->text(), QStringLiteral("Merit"));
                type(d, "Notes", QStringLiteral("passed"));
            }
            // At level 3 there is no OK button to press, so the dialog is left by Exit.
            click(d, c.level == '9' ? "OkBtn" : "ExitBtn");
            // Tells a failed save from the rest: a dialog that is still visible after its button
            // was clicked has kept the person's entries.
            stayedOpen = d->isVisible();
            if (stayedOpen) {
                // Answers the question Exit asks about the unsaved changes, so that the dialog
                // closes and the modal loop ends.
                m_responder.answerMessage(dlg::No);
                click(d, "ExitBtn");
            }
        });
        click(&e, "ExamInfoBtn");
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(stayedOpen, c.fail);
        // The list and the table must agree: both take the new values after a successful save, and
        // both keep the old ones in the other three cases.
        const bool saved = c.change && !c.fail;
        EXPECT_EQ(rows.textAt(0, 2), saved ? QStringLiteral("71") : QStringLiteral("62.50"));
        EXPECT_EQ(rows.textAt(0, 3), saved ? QStringLiteral("Merit") : QStringLiteral("Pass"));
        EXPECT_EQ(rows.textAt(0, 4), saved ? QStringLiteral("passed") : QStringLiteral("resit"));
        EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentExams WHERE ContactRef = ?"), {smith}).toString(),
                  saved ? QStringLiteral("passed") : QStringLiteral("resit"));
    }
}

// Another copy changes one cell of the candidate's row while the result dialog is open; the
// person changes another and saves: both stand.
TEST_P(CourseAssessmentsTest, TheResultDialogWritesOnlyTheCellsThePersonChanged)
{
    const Candidate one = oneCandidate(true);
    const qint32 smith = one.contactRef;
    frmAddCourse& e = *one.editor;
    auto* list = one.list;
    ASSERT_EQ(list->count(), 1);

    const struct {
        const char* what;
        // The column the other copy writes, beside the box the person types in and the column that
        // box is stored in. Box and column names differ for the estimate: EstResult is stored in
        // EstimatedResult.
        const char* otherColumn;
        QVariant otherValue;
        const char* box;
        QString typed;
        const char* personColumn;
        QVariant personValue;
    } cases[] = {
        {"another copy changes the notes, the person the estimate", "Notes", QStringLiteral("moderated"), "EstResult",
         QStringLiteral("55"), "EstimatedResult", 55.0},
        {"another copy changes the result, the person the notes", "ExamResult", 80.0, "Notes", QStringLiteral("late"),
         "Notes", QStringLiteral("late")},
        {"another copy changes the grade, the person the estimate", "AwardGrade", QStringLiteral("Distinction"),
         "EstResult", QStringLiteral("60"), "EstimatedResult", 60.0},
        {"another copy changes the estimate, the person the result", "EstimatedResult", 45.0, "ExamResult",
         QStringLiteral("71"), "ExamResult", 71.0},
    };
    const auto stored = [&](const char* column) {
        // A column name cannot be bound as a value, so it is put into the text; it comes from the
        // table of cases above.
        return value(QStringLiteral("SELECT %1 FROM StudentExams WHERE ContactRef = ?").arg(QLatin1String(column)),
                     {smith});
    };
    const auto same = [](const QVariant& a, const QVariant& b) {
        // The expected value decides the comparison: a double is compared as a number, so 55 and
        // 55.0 are equal, and the rest as text.
        return b.typeId() == QMetaType::Double ? a.toDouble() == b.toDouble() : a.toString() == b.toString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the four cells the cases change. No WHERE is needed, as the test stores a
        // single candidate row.
        exec(QStringLiteral("UPDATE StudentExams SET ExamResult = 62.5, EstimatedResult = 40, AwardGrade = 'Pass', "
                            "Notes = 'resit'"));
        // Reads the list again after the reset and selects the row anew, so that the dialog opens
        // on the starting values and not on those of the case before.
        e.ExamList_Click();
        list->setCurrentRowSelected(0);
        onScreen("frmExamInfo", [&](QDialog* d) {
            // A second connection to the same database plays the other copy. It writes after the
            // dialog has taken its values, so the dialog still shows the old cell when the person
            // saves; in the second case it shows 62.5 while the table holds 80.
            ado::Connection other;
            other.open(m_settings);
            other.execute(
                QStringLiteral("UPDATE StudentExams SET %1 = ? WHERE ContactRef = ?").arg(QLatin1String(c.otherColumn)),
                {c.otherValue, smith});
            other.close();
            type(d, c.box, c.typed);
            click(d, "OkBtn");
            // A save that went through closes the dialog.
            EXPECT_FALSE(d->isVisible());
        });
        click(&e, "ExamInfoBtn");
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        // In the third case this shows that saving the estimate did not write the dialog's 'Pass'
        // over 'Distinction'.
        EXPECT_TRUE(same(stored(c.otherColumn), c.otherValue)) << stored(c.otherColumn).toString().toStdString();
        EXPECT_TRUE(same(stored(c.personColumn), c.personValue)) << stored(c.personColumn).toString().toStdString();
        m_responder.clear();
    }
}

// Another copy removes the candidate while the result dialog is open: the save says so, adds
// no row back and takes the candidate off the list.
TEST_P(CourseAssessmentsTest, TheResultDialogNamesACandidateAnotherCopyRemoved)
{
    // No bands are needed, since this test is about the missing row and not about the grade.
    const Candidate one = oneCandidate(false);
    const qint32 smith = one.contactRef;
    frmAddCourse& e = *one.editor;
    auto* list = one.list;
    ASSERT_EQ(list->count(), 1);
    // Given in advance, because the message comes up inside the click on OK.
    m_responder.answerMessage(dlg::Ok);
    onScreen("frmExamInfo", [&](QDialog* d) {
        ado::Connection other;
        other.open(m_settings);
        // The row goes while the dialog is open, so the save's update finds nothing to change.
        other.execute(QStringLiteral("DELETE FROM StudentExams WHERE ContactRef = ?"), {smith});
        other.close();
        type(d, "ExamResult", QStringLiteral("71"));
        click(d, "OkBtn");
        // Unlike a failed save, a missing candidate closes the dialog, as there is no row left to
        // try again on.
        EXPECT_FALSE(d->isVisible());
    });
    click(&e, "ExamInfoBtn");
    EXPECT_EQ(shown(m_responder).join(u'\n').toStdString(),
              "Update Exam|'Smith, Ann' was removed by another user: their results were not saved.");
    EXPECT_EQ(list->count(), 0);
    // Null because no row is found; a row added back would give the 71 that was typed.
    EXPECT_TRUE(value(QStringLiteral("SELECT ExamResult FROM StudentExams WHERE ContactRef = ?"), {smith}).isNull());
}

TB_ENGINE_TESTS(CourseAssessmentsTest);

} // namespace
