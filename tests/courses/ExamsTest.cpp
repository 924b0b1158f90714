/*
 * Tests the assessment functions of the course code against a database: grading by score bands,
 * adding and updating assessments, filling the editor, keeping a course's assessments and
 * candidates in step with a list, and deleting. Each test inserts its starting rows with plain SQL
 * through the fixture's helpers, calls the Course_ functions, then checks their return values, the
 * controls they filled and the rows they left behind. The editor is replaced by an in-memory fake
 * whose controls can be read back directly. Error messages are collected by a responder, which is
 * also passed along when a test makes chosen SQL statements fail.
 */
#include "CourseTestSupport.h"

#include "courses/data/ExamEditorView.h"

#include <QDate>

using namespace coursetest;

namespace {

// The assessment editor's controls as ADO_Course_ShowExam fills them.
class FakeExamEditor : public ExamEditorView {
public:
    // The body runs after all members are built, so the model exists by the time the view is
    // attached to it. Because results is declared before resultInfo, it is also destroyed after
    // it, and the view never holds a pointer to a dead model.
    FakeExamEditor() { resultInfo.setRows(&results); }
    void setCaption(const QString& c) override { caption = c; }
    QLineEdit& ExamName() override { return examName; }
    QLineEdit& RefName() override { return refName; }
    QLineEdit& ResultFormat() override { return resultFormat; }
    QLineEdit& Notes() override { return notes; }
    ctl::ComboBox& ExamNameList() override { return examNameList; }
    ctl::ComboBox& ExamTypeList() override { return examTypeList; }
    ctl::ComboBox& AwardList() override { return awardList; }
    ctl::ComboBox& VenueList() override { return venueList; }
    ctl::DatePicker& DateFrom() override { return dateFrom; }
    ctl::DatePicker& DateTo() override { return dateTo; }
    // The band indexes the ten-element arrays directly with no range check, so callers must keep
    // it within 0 to 9, the same range Course_AddExamGrade accepts.
    QLineEdit& ScoreText(int band) override { return scores[band]; }
    QLineEdit& GradeText(int band) override { return grades[band]; }
    // Only records the call. The flag starts false and nothing here resets it, so a test that
    // wants to see the tab left alone needs a fresh editor.
    void showResultsTab() override { resultsShown = true; }
    ctl::FastListView& ResultInfo() override { return resultInfo; }
    QGroupBox& Frame5() override { return frame5; }
    QLineEdit& ExamResult() override { return examResult; }
    QLineEdit& EstResult() override { return estResult; }
    QLineEdit& Grade() override { return grade; }

    QString caption;
    QLineEdit examName, refName, resultFormat, notes, examResult, estResult, grade;
    QLineEdit scores[10], grades[10];
    ctl::ComboBox examNameList, examTypeList, awardList, venueList;
    ctl::DatePicker dateFrom, dateTo;
    // Course sits before Notes in this six-column layout, as in the list the candidates test uses
    // when it asks for all courses at once.
    ctl::FastListModel results{{QStringLiteral("Name"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                                QStringLiteral("Grade"), QStringLiteral("Course"), QStringLiteral("Notes")}};
    ctl::FastListView resultInfo;
    QGroupBox frame5;
    bool resultsShown = false;
};

// The helpers write rows directly, so a test can set up states without relying on the functions it
// is checking.
class ExamsTest : public CourseDbTest {
protected:
    // The default forename is what puts "Ann" into expected texts such as "Smith, Ann".
    qint32 contact(const QString& surname, const QString& forename = QStringLiteral("Ann"))
    {
        return insert(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename) VALUES (?, ?) "
                                     "RETURNING ContactRef"),
                      {surname, forename});
    }
    // Dates are whole numbers in yyyymmdd form, and tests pass 0 where no end date matters. A null
    // unit is turned into an empty string before it is passed on. DateFrom is not written at all,
    // which the editor test relies on.
    qint32 exam(const QString& name, qint32 dateTo = 20240101, const QString& unit = QString(), qint32 organRef = 1,
                qint32 venueRef = 1)
    {
        return insert(QStringLiteral("INSERT INTO Exam (ExamName, DateTo, ResultFormat, OrganRef, VenueRef) "
                                     "VALUES (?, ?, ?, ?, ?) RETURNING ExamRef"),
                      {name, dateTo, unit.isNull() ? QStringLiteral("") : unit, organRef, venueRef});
    }
    // Adds only the candidate row. The link between course and assessment in CourseExams is
    // separate, and tests that need it insert it themselves.
    void candidate(qint32 courseRef, qint32 examRef, qint32 contactRef, double result = 0,
                   const QString& grade = QStringLiteral(""))
    {
        exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult, AwardGrade) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {courseRef, examRef, contactRef, result, grade});
    }
    qint64 candidates(qint32 courseRef, qint32 examRef)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM StudentExams WHERE CourseRef = ? AND ExamRef = ?"),
                     {courseRef, examRef});
    }
    // Hands back a pointer to the model that choose returns, which callers dereference straight
    // away to pass as the picker.
    static ctl::FastListModel* keyed(ctl::FastListModel& list, const QList<qint32>& keys)
    {
        return &tbtest::choose(list, keys);
    }
};

// One grade boundary: the slot from 0 to 9 it is stored in, the lowest score that reaches it, and
// the grade it gives.
struct Band {
    int band;
    double score;
    const char* grade;
};
// The recorded text is stored on the candidate's row, while the expected text must come out of
// both the look-up and the candidate list.
struct GradeCase {
    const char* what;
    std::vector<Band> bands;
    double result;
    const char* recorded;
    const char* expected;
};

TEST_P(ExamsTest, TheBandsGiveTheSameGradeToTheLookUpAndTheCandidateList)
{
    // The highest threshold reached wins, whatever its slot: 90 passes both 85 in slot 0 and 50 in
    // slot 1 and gets A. With equal thresholds of 60 in slots 0 and 3, slot 0 wins. The last case
    // guards against rounding: 49.6 and 49.8 would both become 50, and 49.9 would then reach
    // neither instead of getting M.
    const GradeCase cases[] = {
        {"a result on a threshold reaches it", {{0, 50, "C"}, {1, 70, "B"}, {2, 85, "A"}}, 70, "", "B"},
        {"just below stays in the lower band", {{0, 50, "C"}, {1, 70, "B"}, {2, 85, "A"}}, 69.9, "", "C"},
        {"no band reached gives the recorded grade", {{0, 50, "C"}, {1, 70, "B"}, {2, 85, "A"}}, 40, "E", "E"},
        {"bands out of order", {{0, 85, "A"}, {1, 50, "C"}}, 90, "", "A"},
        {"equal thresholds: the lower band", {{0, 60, "A"}, {3, 60, "B"}}, 75, "", "A"},
        {"thresholds held exactly", {{0, 49.6, "P"}, {1, 49.8, "M"}}, 49.9, "", "M"},
    };
    // All cases share one course but each gets its own assessment, so bands and candidates from
    // one case cannot leak into the next.
    const qint32 courseRef = course(QStringLiteral("Welding"));
    int n = 0;
    for (const GradeCase& c : cases) {
        // Adds the case's description to any failure message, since all cases run through the same
        // lines.
        SCOPED_TRACE(c.what);
        const qint32 examRef = exam(QStringLiteral("Exam %1").arg(++n));
        for (const Band& b : c.bands)
            ASSERT_TRUE(Course_AddExamGrade(examRef, b.score, QLatin1String(b.grade), b.band));
        const qint32 contactRef = contact(QStringLiteral("Smith"));
        candidate(courseRef, examRef, contactRef, c.result, QLatin1String(c.recorded));
        EXPECT_EQ(Course_GetGrade(examRef, courseRef, contactRef, c.result), QLatin1String(c.expected));
        ctl::ListView list;
        list.setColumns({QStringLiteral("Name"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                         QStringLiteral("Grade"), QStringLiteral("Notes")});
        Course_ExamStudents(courseRef, examRef, list);
        // Must stop the test on failure, because the next line dereferences the first row. Rows
        // count from 1, and subitem 3 is the Grade column, with Name as column 0.
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.itemAt(1)->subItem(3), QLatin1String(c.expected));
    }
    // A recorded grade comes first in the list, while the look-up uses the bands first.
    const qint32 examRef = exam(QStringLiteral("Recorded"));
    // The candidate's 60 reaches this band, so the two sources disagree: the look-up must say C
    // and the list must say Distinction.
    Course_AddExamGrade(examRef, 50, QStringLiteral("C"), 0);
    const qint32 contactRef = contact(QStringLiteral("Jones"));
    candidate(courseRef, examRef, contactRef, 60, QStringLiteral("Distinction"));
    EXPECT_EQ(Course_GetGrade(examRef, courseRef, contactRef, 60), QStringLiteral("C"));
    ctl::ListView list;
    list.setColumns({QStringLiteral("Name"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                     QStringLiteral("Grade"), QStringLiteral("Notes")});
    Course_ExamStudents(courseRef, examRef, list);
    EXPECT_EQ(list.itemAt(1)->subItem(3), QStringLiteral("Distinction"));
}

TEST_P(ExamsTest, BandsOutsideZeroToNineAreRefused)
{
    const qint32 examRef = exam(QStringLiteral("Final"));
    EXPECT_FALSE(Course_AddExamGrade(examRef, 50, QStringLiteral("C"), 10));
    EXPECT_FALSE(Course_AddExamGrade(examRef, 50, QStringLiteral("C"), -1));
    // Slot 9 is the last valid one, and its number is part of the column names read back below.
    // The quote and backtick must be stored unchanged, and 99.5 must keep its fraction.
    EXPECT_TRUE(Course_AddExamGrade(examRef, 99.5, QStringLiteral("O'A`"), 9));
    EXPECT_EQ(value(QStringLiteral("SELECT AwardGrade9 FROM Exam WHERE ExamRef = ?"), {examRef}).toString(),
              QStringLiteral("O'A`"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ScoreAbove9 FROM Exam WHERE ExamRef = ?"), {examRef}).toDouble(),
                     99.5);
}

TEST_P(ExamsTest, AssessmentsAreAddedUpdatedAndCheckedByNameAndReference)
{
    dlg::Responder responder;
    // The end date is passed before the start date, as the two reads further down confirm.
    const qint32 a = Course_AddExam(QStringLiteral("O'Brien `Maths`"), 1, 1, 0, 1, 20240630, 20240601,
                                    QStringLiteral("%"), QString(), QStringLiteral("A"));
    ASSERT_GT(a, 0);
    // The name and reference differ from the first assessment only in letter case and still count
    // as the same, so the result is 0 instead of a new key.
    EXPECT_EQ(
        Course_AddExam(QStringLiteral("o'brien `maths`"), 1, 1, 0, 1, 0, 0, QString(), QString(), QStringLiteral("a")),
        0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Exam|Exam already exists in database.")});
    // The same name with a different reference is a different assessment, so this one is accepted.
    const qint32 b = Course_AddExam(QStringLiteral("O'Brien `Maths`"), 1, 1, 0, 1, 0, 0, QString(), QString(),
                                    QStringLiteral("B"));
    EXPECT_GT(b, a);
    EXPECT_EQ(value(QStringLiteral("SELECT DateTo FROM Exam WHERE ExamRef = ?"), {a}).toInt(), 20240630);
    EXPECT_EQ(value(QStringLiteral("SELECT DateFrom FROM Exam WHERE ExamRef = ?"), {a}).toInt(), 20240601);

    // Both same-named assessments save again; taking the other's reference is refused.
    responder.clear();
    EXPECT_EQ(Course_UpdateExam(a, QStringLiteral("O'Brien `Maths`"), 1, 1, 0, 1, 20240630, 20240601,
                                QStringLiteral("%"), QStringLiteral("n'1"), QStringLiteral("A")),
              a);
    EXPECT_EQ(Course_UpdateExam(b, QStringLiteral("O'Brien `Maths`"), 1, 1, 0, 1, 0, 0, QString(), QString(),
                                QStringLiteral("B")),
              b);
    EXPECT_TRUE(responder.messages().isEmpty());
    // A refused update returns 0, where a successful one returns the assessment's key.
    EXPECT_EQ(Course_UpdateExam(b, QStringLiteral("O'Brien `Maths`"), 1, 1, 0, 1, 0, 0, QString(), QString(),
                                QStringLiteral("A")),
              0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Exam|Exam already exists in database.")});
    // The note saved on the first assessment is still there, so the refused update did not write
    // over it.
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM Exam WHERE ExamRef = ?"), {a}).toString(), QStringLiteral("n'1"));

    EXPECT_TRUE(Course_CheckExam(a));
    EXPECT_FALSE(Course_CheckExam(9999));
    // A cancelled error is not an assessment that exists.
    failStatementsStartingWith(QStringLiteral("SELECT ExamRef FROM Exam"), responder);
    EXPECT_FALSE(Course_CheckExam(a));
}

TEST_P(ExamsTest, TheEditorIsFilledAndShowsResultsOnlyAfterTheLastDay)
{
    // Worked out from the current date, so the test does not depend on the day it runs. Dates
    // become integers in the stored yyyymmdd form.
    const qint32 yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd")).toInt();
    const qint32 today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
    const qint32 award = insert(
        QStringLiteral("INSERT INTO AwardNames (AwardName) VALUES ('Pass') RETURNING AwardRef"));
    const qint32 ended = exam(QStringLiteral("Ended"), yesterday, QStringLiteral("%"));
    Course_AddExamGrade(ended, 50, QStringLiteral("C"), 0);
    ASSERT_TRUE(Course_AddExamCert(ended, award));
    ASSERT_TRUE(Course_AddExamCert(ended, award)); // once only
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Awards WHERE ExamRef = ?"), {ended}), 1);
    const qint32 courseRef = course(QStringLiteral("Welding"));
    candidate(courseRef, ended, contact(QStringLiteral("Smith")), 55);
    exec(QStringLiteral("UPDATE StudentExams SET Notes = 'resit'"));

    FakeExamEditor editor;
    // With a blank entry ahead of it, the award cannot end up current merely by being first in the
    // list.
    editor.awardList.addEntry(QString(), 0);
    editor.awardList.addEntry(QStringLiteral("Pass"), award);
    Course_ShowExam(ended, editor);
    EXPECT_EQ(editor.caption, QStringLiteral("Ended"));
    EXPECT_EQ(editor.resultFormat.text(), QStringLiteral("%"));
    EXPECT_EQ(editor.awardList.currentData32(), award);
    EXPECT_EQ(editor.scores[0].text(), QStringLiteral("50"));
    EXPECT_EQ(editor.grades[0].text(), QStringLiteral("C"));
    EXPECT_EQ(editor.dateTo.value(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(editor.dateFrom.value(), QDate::currentDate()); // none stored
    EXPECT_TRUE(editor.resultsShown);
    // Filling the editor also loads a candidate into the result frame, titled with the name and
    // the course in brackets.
    EXPECT_EQ(editor.frame5.title(), QStringLiteral("Smith, Ann (Welding)"));
    EXPECT_EQ(editor.examResult.text(), QStringLiteral("55"));
    // No grade was recorded for this candidate, so C comes from the band: 55 reaches the threshold
    // of 50.
    EXPECT_EQ(editor.grade.text(), QStringLiteral("C"));

    // An assessment whose last day is today has not ended yet, so the results tab must stay
    // hidden.
    FakeExamEditor current;
    Course_ShowExam(exam(QStringLiteral("Today"), today), current);
    EXPECT_FALSE(current.resultsShown);

    // For an unknown key only the caption reports the problem; text already in the name field must
    // survive.
    FakeExamEditor missing;
    missing.examName.setText(QStringLiteral("kept"));
    Course_ShowExam(9999, missing);
    EXPECT_EQ(missing.caption, QStringLiteral("Exam not found"));
    EXPECT_EQ(missing.examName.text(), QStringLiteral("kept"));
    EXPECT_FALSE(missing.resultsShown);
}

TEST_P(ExamsTest, TheCourseListHoldsEveryAssessmentAndSynchronisingItKeepsTheOthers)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 brazing = course(QStringLiteral("Brazing"));
    // Alpha has organisation 0 and Beta points to venue 987, which this test never creates. Both
    // must still be listed, so a query that drops rows without a matching organisation or venue
    // would fail here.
    const qint32 noOrgan = exam(QStringLiteral("Alpha"), 0, QString(), 0);
    const qint32 goneVenue = exam(QStringLiteral("Beta"), 0, QString(), 1, 987);
    const qint32 plain = exam(QStringLiteral("Gamma"));
    // Three assessments on two courses give six links and six candidates, so changes meant for
    // Welding can be seen to leave Brazing alone.
    for (qint32 e : {noOrgan, goneVenue, plain}) {
        exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {welding, e});
        exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {brazing, e});
        candidate(welding, e, contact(QStringLiteral("Smith")));
        candidate(brazing, e, contact(QStringLiteral("Jones")));
    }
    ctl::ListView list;
    list.setColumns({QStringLiteral("Name"), QStringLiteral("Subject"), QStringLiteral("Type"),
                     QStringLiteral("Organisation"), QStringLiteral("Venue")});
    Course_FillExamInfoAll(welding, list);
    // Row keys are a question mark followed by the assessment's key, which is also the form
    // removeItem needs below.
    EXPECT_EQ(listItems(list),
              (QStringList{QStringLiteral("?%1=Alpha").arg(noOrgan), QStringLiteral("?%1=Beta").arg(goneVenue),
                           QStringLiteral("?%1=Gamma").arg(plain)}));
    // A venue that cannot be found shows as an empty cell.
    EXPECT_EQ(list.itemAt(2)->subItem(4), QString());
    // The single fill adds the same columns and skips a key already listed.
    Course_FillExamInfo(plain, list);
    EXPECT_EQ(list.count(), 3);

    // The list still matches what is stored, so synchronising must neither remove nor duplicate
    // links or candidates.
    ASSERT_TRUE(Course_AddCourseExam(welding, list));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseExams")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams")), 6);

    // Taking a row out and synchronising removes that assessment's link and its candidates, but
    // for this course only: Welding loses its Beta candidate while Brazing keeps its own.
    list.removeItem(QStringLiteral("?%1").arg(goneVenue));
    ASSERT_TRUE(Course_AddCourseExam(welding, list));
    EXPECT_EQ(candidates(welding, goneVenue), 0);
    EXPECT_EQ(candidates(welding, noOrgan), 1);
    EXPECT_EQ(candidates(welding, plain), 1);
    EXPECT_EQ(candidates(brazing, goneVenue), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseExams WHERE CourseRef = ?"), {welding}), 2);

    // The combo is filled from the stored links, so Beta is gone from it too. Its keys carry no
    // question mark.
    ctl::ComboBox combo;
    Course_ShowExamList(welding, combo);
    EXPECT_EQ(comboEntries(combo),
              (QStringList{QStringLiteral("%1=Alpha").arg(noOrgan), QStringLiteral("%1=Gamma").arg(plain)}));

    // A new assessment in the list is linked; an empty list takes everything of the course.
    Course_FillExamInfo(goneVenue, list);
    ASSERT_TRUE(Course_AddCourseExam(welding, list));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseExams WHERE CourseRef = ?"), {welding}), 3);
    list.clearItems();
    ASSERT_TRUE(Course_AddCourseExam(welding, list));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseExams WHERE CourseRef = ?"), {welding}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams WHERE CourseRef = ?"), {welding}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams WHERE CourseRef = ?"), {brazing}), 3);
}

TEST_P(ExamsTest, CandidatesFollowThePickerAndAreListedWithTheUnit)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 examRef = exam(QStringLiteral("Final"), 0, QStringLiteral("%"));
    const qint32 smith = contact(QStringLiteral("Smith"));
    const qint32 jones = contact(QStringLiteral("O'Jones"), QStringLiteral("Bo"));
    candidate(welding, examRef, smith, 72);
    // The note marks this exact row. If it were deleted and inserted again when the picker is
    // applied, the note would be lost.
    exec(QStringLiteral("UPDATE StudentExams SET Notes = 'kept' WHERE ContactRef = ?"), {smith});

    ctl::FastListModel picked;
    ASSERT_TRUE(Course_AddStudentsExam(welding, examRef, *keyed(picked, {smith})));
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentExams WHERE ContactRef = ?"), {smith}).toString(),
              QStringLiteral("kept"));
    EXPECT_EQ(candidates(welding, examRef), 1);

    // Smith is already a candidate and must not be added twice; only Jones gets a new row, with
    // the unit copied from the assessment, a result of 0 and no notes.
    ASSERT_TRUE(Course_AddStudentsExam(welding, examRef, *keyed(picked, {smith, jones})));
    EXPECT_EQ(candidates(welding, examRef), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT ResultFormat FROM StudentExams WHERE ContactRef = ?"), {jones}).toString(),
              QStringLiteral("%"));
    EXPECT_EQ(value(QStringLiteral("SELECT ExamResult FROM StudentExams WHERE ContactRef = ?"), {jones}).toDouble(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentExams WHERE ContactRef = ?"), {jones}).toString(),
              QString());

    // The contact comes first here, while Course_RemoveStudentExam takes it last. The actual
    // result, 81.5, comes before the estimated one, 70, the reverse of the column order in the
    // list.
    ASSERT_TRUE(
        Course_UpdateStudentExam(jones, welding, examRef, 81.5, 70, QStringLiteral("O'K `x`"), QStringLiteral("A")));
    ctl::ListView list;
    list.setColumns({QStringLiteral("Name"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                     QStringLiteral("Grade"), QStringLiteral("Notes")});
    Course_ExamStudents(welding, examRef, list);
    // Filling the same list a second time must not double its rows or add the unit to the headers
    // again, which would give "Result % %".
    Course_ExamStudents(welding, examRef, list);
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Est Result %"));
    EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("Result %"));
    // Each key joins contact and course with an exclamation mark. O'Jones comes first although
    // Smith was added earlier, so the rows are not in order of insertion.
    EXPECT_EQ(listItems(list), (QStringList{QStringLiteral("?%1!%2=O'Jones, Bo").arg(jones).arg(welding),
                                            QStringLiteral("?%1!%2=Smith, Ann").arg(smith).arg(welding)}));
    ctl::ListItem* row = list.itemAt(1);
    EXPECT_EQ(row->subItem(1), QStringLiteral("70"));
    EXPECT_EQ(row->subItem(2), QStringLiteral("81.5"));
    EXPECT_EQ(row->subItem(3), QStringLiteral("A"));
    EXPECT_EQ(row->subItem(4), QStringLiteral("O'K `x`"));
    // A list for one course has no Course column, so notes end at subitem 4 and nothing may be
    // written beyond it.
    EXPECT_EQ(row->subItem(5), QString());

    ctl::ListView all;
    all.setColumns({QStringLiteral("Name"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                    QStringLiteral("Grade"), QStringLiteral("Course"), QStringLiteral("Notes")});
    // Course 0 means every course. The course name then takes subitem 4 and pushes the notes to 5.
    Course_ExamStudents(0, examRef, all);
    EXPECT_EQ(all.itemAt(1)->subItem(4), QStringLiteral("Welding"));
    EXPECT_EQ(all.itemAt(1)->subItem(5), QStringLiteral("O'K `x`"));

    ASSERT_TRUE(Course_RemoveStudentExam(welding, examRef, smith));
    EXPECT_EQ(candidates(welding, examRef), 1);
    // An empty picker is a valid choice and removes every remaining candidate of this course and
    // assessment.
    picked.clear();
    ASSERT_TRUE(Course_AddStudentsExam(welding, examRef, picked));
    EXPECT_EQ(candidates(welding, examRef), 0);
}

TEST_P(ExamsTest, DeletesPointAssessmentsBackAndAFailedDeleteLeavesEverything)
{
    dlg::Responder responder;
    exec(QStringLiteral("INSERT INTO ExamName (ExamNameRef, Name) VALUES (5, 'Maths')"));
    const qint32 examRef = exam(QStringLiteral("Final"));
    exec(QStringLiteral("UPDATE Exam SET ExamNameRef = 5 WHERE ExamRef = ?"), {examRef});
    // Kind 8 deletes an assessment name. The assessment that used name 5 is moved to entry 1, so
    // it is not left pointing at a deleted row.
    EXPECT_TRUE(Course_DeleteByKind(8, 5));
    EXPECT_EQ(value(QStringLiteral("SELECT ExamNameRef FROM Exam WHERE ExamRef = ?"), {examRef}).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamName WHERE ExamNameRef = 5")), 0);
    // Entry 1 is what assessments fall back to, so deleting it is refused, both for names and for
    // types, which are kind 7.
    EXPECT_FALSE(Course_DeleteByKind(8, 1));
    EXPECT_FALSE(Course_DeleteByKind(7, 1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamName WHERE ExamNameRef = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamType WHERE ExamTypeRef = 1")), 1);

    const qint32 courseRef = course(QStringLiteral("Welding"));
    exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {courseRef, examRef});
    candidate(courseRef, examRef, contact(QStringLiteral("Smith")));
    // The prefix includes WHERE, so it matches deletes from Exam itself and not those from tables
    // such as ExamName whose names begin the same way.
    failStatementsStartingWith(QStringLiteral("DELETE FROM Exam WHERE"), responder);
    EXPECT_FALSE(Course_DeleteByKind(10, examRef));
    // Although the delete failed, the candidate and the course link must both still be present;
    // losing them would leave an assessment stripped of its data.
    EXPECT_EQ(candidates(courseRef, examRef), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseExams WHERE ExamRef = ?"), {examRef}), 1);
    // Removes the injected failure, without which the second delete below would fail like the
    // first.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Exam WHERE ExamRef = ?"), {examRef}), 1);
    // The same call now succeeds and takes the candidate rows with it.
    EXPECT_TRUE(Course_DeleteByKind(10, examRef));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams")), 0);
}

TB_ENGINE_TESTS(ExamsTest);

} // namespace
