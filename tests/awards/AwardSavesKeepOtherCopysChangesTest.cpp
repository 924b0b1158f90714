// The award and assessment editors open in one copy of the program while another copy changes
// the same record: a save writes only what the person changed there, so the other copy's change
// to any other column stands.
#include "AwardScreenSupport.h"

using namespace coursetest;

namespace {

// One round of the award editor test. The edit works on a box by its widget name while person
// names the column that box is stored in, and the two can differ: the box RefName is stored in
// ReferenceID. The expected value must therefore be given twice, once typed and once as the stored
// pair.
struct SavedBesideCase {
    const char* name;
    ColumnChange other;                 // written by the other copy
    std::function<void(QDialog*)> edit; // made by the person
    ColumnChange person;                // what the person's edit stores
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AwardSavesKeepOtherCopysChangesTest : public AwardScreenTest {};

TEST_P(AwardSavesKeepOtherCopysChangesTest, TheAwardEditorWritesOnlyWhatThePersonChanged)
{
    // An organisation flagged as an award body. Its key is the value the third case writes into
    // the award's Board column.
    const qint32 examiners = organisation(QStringLiteral("Examiners Board"), 1);
    const SavedBesideCase cases[] = {
        {"another copy renames the award, the person changes the notes",
         {"AwardName", QStringLiteral("Gold Star")},
         [](QDialog* d) { type(d, "Notes", QStringLiteral("Top band")); },
         {"Notes", QStringLiteral("Top band")}},
        {"another copy changes the notes, the person the reference",
         {"Notes", QStringLiteral("Renewed yearly")},
         [](QDialog* d) { type(d, "RefName", QStringLiteral("G2")); },
         {"ReferenceID", QStringLiteral("G2")}},
        {"another copy sets the award body, the person renames the award",
         {"Board", examiners},
         [](QDialog* d) { type(d, "AwardName", QStringLiteral("Golden")); },
         {"AwardName", QStringLiteral("Golden")}},
    };
    // One award row serves all the cases, which is why the loop puts its columns back before each
    // round.
    const qint32 gold = award(QStringLiteral("Gold"), QStringLiteral("G1"));
    for (const SavedBesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the columns the cases write. Without it the first round's Notes, 'Top band',
        // would still be there in the next rounds, and a value left by an earlier case could pass
        // for one just saved.
        exec(QStringLiteral("UPDATE AwardNames SET AwardName = 'Gold', ReferenceID = 'G1', Notes = '', ReportRef = 1, "
                            "Board = 0 WHERE AwardRef = ?"),
             {gold});
        const int result = openEditor("frmAward", gold, [&](QDialog* d) {
            // The order matters. openEditor has already filled the boxes when this step runs, so
            // the other copy's write lands after the editor's read and before its save. In the
            // first case the name box still holds 'Gold' while the table says 'Gold Star'; a save
            // that wrote every box would put 'Gold' back.
            otherCopySets("AwardNames", "AwardRef", gold, c.other);
            c.edit(d);
            click(d, "AddBtn");
        });
        // A save that went through leaves the record's key in DialogResult, which openEditor
        // returns.
        EXPECT_EQ(result, gold);
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        // Both sides are compared as text, so the Board case passes whichever numeric type the
        // engine returns for the key.
        EXPECT_EQ(stored("AwardNames", "AwardRef", gold, c.other.column).toString(), c.other.value.toString());
        EXPECT_EQ(stored("AwardNames", "AwardRef", gold, c.person.column).toString(), c.person.value.toString());
        // Each round checks that no message was shown, so messages must not carry over into the
        // next one.
        m_responder.clear();
    }
}

// The assessment editor, its definition and its candidates' results: the other copy's change
// to another column, band, award link or candidate stands beside the person's.
TEST_P(AwardSavesKeepOtherCopysChangesTest, TheAssessmentEditorWritesOnlyWhatThePersonChanged)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 adams = contact(QStringLiteral("Adams"));
    const qint32 brown = contact(QStringLiteral("Brown"));
    const qint32 gold = award(QStringLiteral("Gold"));
    const qint32 silver = award(QStringLiteral("Silver"));
    // Both dates are counted from today, so an assessment stays ahead or over whenever the test is
    // run.
    const QDate ahead = QDate::currentDate().addDays(30);
    const QDate past = QDate::currentDate().addDays(-1);
    // A case for the assessment editor. Both SQL texts take the assessment's key as their single
    // bound value; other keys are put into the text with arg beforehand. storedSql must return one
    // row, whose columns are joined with '|' in the order selected and compared with expected.
    struct Case {
        const char* name;
        bool over; // its last day has passed: the results tab shows
        QString otherSql;
        std::function<void(QDialog*)> edit;
        QString storedSql; // what both changes store, as one text
        QString expected;
    };
    const Case cases[] = {
        {"another copy renames it, the person changes the notes", false,
         QStringLiteral("UPDATE Exam SET ExamName = 'Final written' WHERE ExamRef = ?"),
         [](QDialog* d) { type(d, "Notes", QStringLiteral("Bring pens")); },
         QStringLiteral("SELECT ExamName, Notes FROM Exam WHERE ExamRef = ?"),
         QStringLiteral("Final written|Bring pens")},
        {"another copy changes the unit, the person a band's grade", false,
         QStringLiteral("UPDATE Exam SET ResultFormat = 'points' WHERE ExamRef = ?"),
         [](QDialog* d) { type(d, "GradeText_0", QStringLiteral("Merit")); },
         QStringLiteral("SELECT ResultFormat, AwardGrade0 FROM Exam WHERE ExamRef = ?"),
         QStringLiteral("points|Merit")},
        {"another copy changes a band, the person the reference", false,
         QStringLiteral("UPDATE Exam SET ScoreAbove1 = 80, AwardGrade1 = 'Distinction' WHERE ExamRef = ?"),
         [](QDialog* d) { type(d, "RefName", QStringLiteral("F2")); },
         QStringLiteral("SELECT AwardGrade1, ReferenceID FROM Exam WHERE ExamRef = ?"),
         QStringLiteral("Distinction|F2")},
        {"another copy links another award, the person changes the notes", false,
         QStringLiteral("UPDATE Awards SET AwardRef = %1 WHERE ExamRef = ?").arg(silver),
         [](QDialog* d) { type(d, "Notes", QStringLiteral("Resit in May")); },
         QStringLiteral("SELECT Awards.AwardRef, Exam.Notes FROM Exam JOIN Awards ON Awards.ExamRef = Exam.ExamRef "
                        "WHERE Exam.ExamRef = ?"),
         QStringLiteral("%1|Resit in May").arg(silver)},
        {"another copy enters one candidate's notes and the other's result, the person a result", true,
         QStringLiteral("UPDATE StudentExams SET Notes = CASE WHEN ContactRef = %1 THEN 'late' ELSE Notes END, "
                        "ExamResult = CASE WHEN ContactRef = %2 THEN 71 ELSE ExamResult END WHERE ExamRef = ?")
             .arg(adams)
             .arg(brown),
         [](QDialog* d) {
             // The result boxes are on this tab, so it is shown before anything is typed. No row
             // is picked here: the expected text puts 55 on Adams, so the case relies on Adams
             // being the candidate the tab starts with.
             showTab(d, 2);
             type(d, "ExamResult", QStringLiteral("55"));
             auto* grade = child<QLineEdit>(d, "Grade");
             grade->setFocus();
             // Enter in the grade box finishes the entry for this candidate before the step goes
             // on to the save.
             QTest::keyClick(grade, Qt::Key_Return);
         },
         QStringLiteral("SELECT a.ExamResult, a.Notes, b.ExamResult FROM StudentExams a JOIN StudentExams b ON "
                        "b.ExamRef = a.ExamRef AND b.ContactRef = %1 WHERE a.ExamRef = ? AND a.ContactRef = %2")
             .arg(brown)
             .arg(adams),
         QStringLiteral("55|late|71")},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets an assessment of its own, 'Final 1', 'Final 2' and so on, so nothing has
        // to be reset between rounds and the bands, award link and candidates below start out the
        // same.
        const qint32 examRef = exam(QStringLiteral("Final %1").arg(++made), c.over ? past : ahead,
                                    c.over ? past : ahead, QStringLiteral("%"), QStringLiteral("F1"));
        // Band 0 is 40 for Pass and band 1 is 70 for Credit. The second case has the person change
        // band 0's grade to Merit, the third has the other copy turn band 1 into 80 for
        // Distinction.
        bands(examRef,
              {{QStringLiteral("40"), QStringLiteral("Pass")}, {QStringLiteral("70"), QStringLiteral("Credit")}});
        // The starting link is to gold; the fourth case has the other copy change it to silver,
        // which must survive the save.
        linkAward(examRef, gold);
        // The starting results, 10 and 30, and the notes differ from what the last case stores, 55
        // with 'late' for Adams and 71 for Brown, so a lost change shows up in the joined text.
        candidate(welding, examRef, adams, 10, 20, QStringLiteral(""), QStringLiteral("note a"));
        candidate(welding, examRef, brown, 30, 40, QStringLiteral(""), QStringLiteral("note b"));
        const int result = openEditor("frmExam", examRef, [&](QDialog* d) {
            // Runs once the editor holds the old values and before the person's edit, so the save
            // works from a record that is already out of date.
            otherCopyRuns(c.otherSql, {examRef});
            c.edit(d);
            click(d, "AddBtn");
        });
        EXPECT_EQ(result, examRef);
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        auto rs = db().openRecordset(c.storedSql, {examRef});
        // Stops the test here if the row is missing, since the loop below reads its fields.
        ASSERT_FALSE(rs->eof());
        QStringList stored;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            // Numbers compared as numbers, whatever form the engine gives them in.
            bool number = false;
            // A stored 71.0 becomes '71' and matches the expected text; 'Merit' does not convert
            // and is kept as it is.
            const double n = rs->value(i).toDouble(&number);
            stored << (number ? QString::number(n) : rs->value(i).toString());
        }
        EXPECT_EQ(stored.join(u'|').toStdString(), c.expected.toStdString());
        m_responder.clear();
    }
}

// Another copy removes a candidate whose result the person changed: the save stores the other
// candidate's result, adds no row back, and names the one that went.
TEST_P(AwardSavesKeepOtherCopysChangesTest, TheAssessmentEditorNamesACandidateAnotherCopyRemoved)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 adams = contact(QStringLiteral("Adams"));
    const qint32 brown = contact(QStringLiteral("Brown"));
    const QDate past = QDate::currentDate().addDays(-1);
    const qint32 examRef = exam(QStringLiteral("Final"), past, past, QStringLiteral("%"), QStringLiteral("F1"));
    candidate(welding, examRef, adams, 10, 20, QStringLiteral(""), QStringLiteral("note a"));
    candidate(welding, examRef, brown, 30, 40, QStringLiteral(""), QStringLiteral("note b"));
    // The answer has to be waiting before the editor opens, because the message appears while the
    // click on the save button is still running.
    m_responder.answerMessage(dlg::Ok);
    const int result = openEditor("frmExam", examRef, [&](QDialog* d) {
        showTab(d, 2);
        auto* list = child<ctl::FastListView>(d, "ResultInfo");
        // Row 0 gets 55 and row 1 gets 56, so both candidates have an unsaved result when one of
        // them is removed.
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            list->scrollTo(index);
            // A real click at the middle of the row changes the candidate the way a person would.
            // The row is scrolled into view first, as a click outside the visible part would miss
            // it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            type(d, "ExamResult", QStringLiteral("%1").arg(55 + row));
            auto* grade = child<QLineEdit>(d, "Grade");
            grade->setFocus();
            QTest::keyClick(grade, Qt::Key_Return);
        }
        // Removed after both results were entered and before the save, so the editor still holds a
        // changed result for a row that no longer exists.
        otherCopyRuns(QStringLiteral("DELETE FROM StudentExams WHERE ExamRef = ? AND ContactRef = %1").arg(brown),
                      {examRef});
        click(d, "AddBtn");
    });
    EXPECT_EQ(result, examRef);
    // The message's caption and text joined by '|'. The candidate is named together with the
    // course, as one assessment can be taken on several courses.
    EXPECT_EQ(shown(m_responder).join(u'\n').toStdString(),
              "Update Exam|'Brown, Ann' (Welding) was removed by another user: their results were not saved.");
    const auto storedResult = [&](qint32 contactRef) {
        return value(QStringLiteral("SELECT ExamResult FROM StudentExams WHERE ExamRef = ? AND ContactRef = ?"),
                     {examRef, contactRef});
    };
    // Adams was row 0 and keeps the 55 typed there: one missing candidate does not stop the
    // other's result from being stored.
    EXPECT_EQ(storedResult(adams).toDouble(), 55.0);
    // A null here means no row was found; had the save added Brown back, it would read 56.
    EXPECT_TRUE(storedResult(brown).isNull());
}

} // namespace

TB_ENGINE_TESTS(AwardSavesKeepOtherCopysChangesTest);
