// "Define an Assessment Event": its definition, grade bands, grade copying and results, opened
// as the course maintenance list and the assessment picker open it.
#include "AwardScreenSupport.h"

#include "awards/frmCopyGrade.h"
#include "core/EditorDialog.h"
#include "core/RightsAreas.h"
#include "courses/frmCourseMain.h"
#include "platform/controls/DatePicker.h"

#include <QGroupBox>
#include <QLabel>

using namespace coursetest;

namespace {

// Drives the assessment editor through its named widgets and then reads the database to see what
// was kept. A test stores its assessments, bands and candidates first, then calls openEditor,
// whose callback works the dialog while it is open; a handler for a screen opened from there is
// registered with onScreen before the step that opens it. m_responder holds the answers to message
// boxes and a log of those shown, so it is cleared between checks that compare the whole log.
// Callbacks that drop typed input reset DataChanged before reject, so closing has no change to ask
// about.
class AssessmentEditorTest : public AwardScreenTest {
protected:
    // Both columns are matched, because a subject is told apart by its name and reference
    // together; a row holding the right name under another reference must not pass.
    qint32 examNameRow(const QString& name, const QString& reference)
    {
        return value(QStringLiteral("SELECT ExamNameRef FROM ExamName WHERE Name = ? AND ReferenceID = ?"),
                     {name, reference})
            .toInt();
    }
    // The column name is spliced into the statement because a bound parameter can stand for a
    // value but not for an identifier. Pass literals from the tests only.
    QVariant examColumn(qint32 examRef, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM Exam WHERE ExamRef = ?").arg(QLatin1String(column)), {examRef});
    }
    // Joins a candidate's row as "result/estimate/grade/notes", so one comparison covers the four
    // columns. An empty grade leaves two slashes together: result 10, estimate 20 and the note
    // "note a" give "10/20//note a". A candidate without a row gives "none", which no stored row
    // can produce since it would contain slashes.
    QString resultOf(qint32 examRef, qint32 contactRef)
    {
        auto rs = db().openRecordset(QStringLiteral("SELECT ExamResult, EstimatedResult, AwardGrade, Notes FROM "
                                                    "StudentExams WHERE ExamRef = ? AND ContactRef = ?"),
                                     {examRef, contactRef});
        if (rs->eof())
            return QStringLiteral("none");
        return Currency::fromVariant(rs->value(QStringLiteral("ExamResult"))).toShortText() + QLatin1Char('/')
               + Currency::fromVariant(rs->value(QStringLiteral("EstimatedResult"))).toShortText() + QLatin1Char('/')
               + rs->text(QStringLiteral("AwardGrade")) + QLatin1Char('/') + rs->text(QStringLiteral("Notes"));
    }
    // The latest last day that counts as ended: the editor shows the results tab for an assessment
    // ending yesterday, and not for one ending today.
    static QDate yesterday() { return QDate::currentDate().addDays(-1); }
};

// Walks one new assessment through its refusals to a successful save in the same dialog. The
// duplicate check takes name and reference together: "Final" with R1 is refused because it is
// stored already, while "Final" with R2 is saved.
TEST_P(AssessmentEditorTest, ANewAssessmentIsCheckedAddsTypedEntriesAndSavesAsOneChange)
{
    exam(QStringLiteral("Final"), yesterday(), yesterday(), QString(), QStringLiteral("R1"));
    bool awardEditorOpened = false;
    qint32 goldRef = 0;
    // Registered before the editor opens, since the award screen comes up inside the typeLookup
    // call further down. By then the typed award already has its row in AwardNames, which is why
    // the screen offers "&Update" and carries that row's key in its Tag.
    onScreen("frmAward", [&](QDialog* a) {
        awardEditorOpened = true;
        goldRef = value(QStringLiteral("SELECT AwardRef FROM AwardNames WHERE AwardName = 'Gold'")).toInt();
        EXPECT_EQ(child<QPushButton>(a, "AddBtn")->property("Tag").toString(), QString::number(goldRef));
        EXPECT_EQ(child<QPushButton>(a, "AddBtn")->text(), QStringLiteral("&Update"));
        EXPECT_EQ(child<QLineEdit>(a, "AwardName")->text(), QStringLiteral("Gold"));
        // Leaving the award screen without saving does not take the typed award back: the checks
        // below still find it chosen in the list and linked to the saved assessment.
        a->reject();
    });
    const int result = openEditor("frmExam", 0, [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Define an Assessment Event"));
        // Tab 2 holds the candidates' results, which a new assessment cannot have yet.
        EXPECT_FALSE(child<QTabWidget>(d, "SSActiveTabs1")->isTabVisible(2));
        click(d, "AddBtn");
        EXPECT_EQ(shown(m_responder),
                  QStringList{
                      QStringLiteral("Form not complete|The followings fields must be completed:\r    Description\r")});
        // The log is compared as a whole, so the previous message has to go before the next
        // refusal is checked.
        m_responder.clear();
        type(d, "ExamName", QStringLiteral("Final"));
        type(d, "RefName", QStringLiteral("R1"));
        click(d, "AddBtn");
        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Add Exam|Exam already exists in database.")});
        EXPECT_TRUE(d->isVisible());
        m_responder.clear();
        type(d, "RefName", QStringLiteral("R2"));

        // Text in the form "[reference] name" is split on entry: "[R7] Oral" becomes a subject
        // named Oral with reference R7. The row is there before the assessment is saved. Its key
        // must be above 1, the value that the type and venue lists save when left alone.
        typeLookup(d, "ExamNameList", QStringLiteral("[R7] Oral"));
        EXPECT_EQ(child<QComboBox>(d, "ExamNameList")->currentText(), QStringLiteral("[R7] Oral"));
        EXPECT_GT(examNameRow(QStringLiteral("Oral"), QStringLiteral("R7")), 1);
        // The answer has to be ready before the text is typed, because the question is asked while
        // typeLookup is still running.
        m_responder.answerMessage(dlg::Yes);
        typeLookup(d, "AwardList", QStringLiteral("Gold"));
        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Award Information|Would you like to fill in the "
                                                                 "information for this new Award 'Gold'?")});
        EXPECT_TRUE(awardEditorOpened);
        EXPECT_EQ(static_cast<ctl::ComboBox*>(child<QComboBox>(d, "AwardList"))->currentData32(), goldRef);
        click(d, "AddBtn");
        EXPECT_FALSE(d->isVisible());
    });
    // The editor returns the key of the saved assessment. The test stops here without one, as the
    // queries below look the row up by it.
    ASSERT_GT(result, 0);
    EXPECT_EQ(DialogResultText, QStringLiteral("Final"));
    EXPECT_EQ(examColumn(result, "ReferenceID").toString(), QStringLiteral("R2"));
    EXPECT_EQ(examColumn(result, "ExamNameRef").toInt(), examNameRow(QStringLiteral("Oral"), QStringLiteral("R7")));
    // Lists left alone save their placeholders; the editor has no organisation.
    EXPECT_EQ(examColumn(result, "ExamTypeRef").toInt(), 1);
    EXPECT_EQ(examColumn(result, "VenueRef").toInt(), 1);
    EXPECT_EQ(examColumn(result, "OrganRef").toInt(), 0);
    // The last day was never touched, so this is the picker's starting value, today, in its stored
    // form.
    EXPECT_EQ(examColumn(result, "DateTo").toInt(), dateLong(QDate::currentDate()));
    // The award chosen in the list is written as a link row by the same save.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM Awards WHERE ExamRef = ? AND AwardRef = ?"), {result, goldRef}), 1);
}

// A save refused on rights says so under the editor's title, and closing then asks nothing:
// the award opened from the assessment on a typed award (adding but not updating awards), and
// a new assessment below the right to add one.
TEST_P(AssessmentEditorTest, AnEditorThatMayNotSaveSaysSoAndClosesWithoutAQuestion)
{
    // Filled in while the dialog is open and checked after it has closed. The flags start as
    // false, so a screen that never opened fails the checks instead of passing unnoticed.
    struct Outcome {
        bool stayedAfterSave = false, closedByEsc = false;
        QString title;
        QStringList shown;
    };
    // Types a name, tries to save, then presses Esc, noting after each step whether the dialog is
    // still there. It serves both editors, which share the AddBtn name and the DataChanged
    // property.
    const auto tryToSave = [this](QDialog* d, const char* nameBox, const QString& name, Outcome& out) {
        out.title = d->windowTitle();
        m_responder.clear();
        type(d, nameBox, name);
        click(d, "AddBtn");
        out.stayedAfterSave = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
        out.closedByEsc = !d->isVisible();
        // Read after Esc, not after the save: a question asked on closing would then stand as a
        // second entry and break the one-message comparison.
        out.shown = shown(m_responder);
        if (d->isVisible()) { // trapped: let the test go on
            d->setProperty("DataChanged", false);
            d->reject();
        }
    };
    const QString refused = EditorDialog::SaveRefusedText();

    // The typed award "Gold" can be added at this level, but renaming it to "Gold Star" in the
    // award screen is an update and is refused.
    levels({{RightsArea::Awards, '2'}});
    Outcome award;
    onScreen("frmAward", [&](QDialog* a) { tryToSave(a, "AwardName", QStringLiteral("Gold Star"), award); });
    openEditor("frmExam", 0, [&](QDialog* d) {
        // Yes is what opens the award screen; any check of the refusal there depends on it.
        m_responder.answerMessage(dlg::Yes);
        typeLookup(d, "AwardList", QStringLiteral("Gold"));
        d->setProperty("DataChanged", false);
        d->reject();
    });
    EXPECT_TRUE(award.stayedAfterSave);
    EXPECT_TRUE(award.closedByEsc);
    EXPECT_EQ(award.shown, QStringList{award.title + QLatin1Char('|') + refused});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AwardNames WHERE AwardName = 'Gold Star'")), 0);

    levels({{RightsArea::Assessments, '1'}});
    Outcome assessment;
    openEditor("frmExam", 0, [&](QDialog* d) { tryToSave(d, "ExamName", QStringLiteral("Oral"), assessment); });
    EXPECT_TRUE(assessment.stayedAfterSave);
    EXPECT_TRUE(assessment.closedByEsc);
    EXPECT_EQ(assessment.shown, QStringList{QStringLiteral("Define an Assessment Event|") + refused});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Exam WHERE ExamName = 'Oral'")), 0);
}

TEST_P(AssessmentEditorTest, RightsLockWhatTheUserMayNotChange)
{
    const qint32 ended = exam(QStringLiteral("Ended"), yesterday(), yesterday());
    const qint32 current = exam(QStringLiteral("Current"), QDate::currentDate(), QDate::currentDate());
    // In each case, results means the results tab is shown, locked that the definition's fields
    // cannot be changed, save that AddBtn is visible, and override that EditBtn is. Locked and
    // save can both be true: an ended assessment keeps its definition closed while its results can
    // still be entered and saved.
    const struct {
        const char* what;
        qint32 examRef;
        QList<std::pair<int, char>> levels;
        bool results, locked, save, override;
    } cases[] = {
        {"ended: results, locked even at full rights", ended, {}, true, true, true, true},
        {"ended, no result rights", ended, {{64, '3'}, {65, '3'}}, true, true, false, false},
        {"ending today", current, {}, false, false, true, true},
        {"ending today, view only", current, {{63, '1'}, {65, '3'}, {64, '3'}}, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        levels(c.levels);
        openEditor("frmExam", c.examRef, [&](QDialog* d) {
            EXPECT_EQ(child<QTabWidget>(d, "SSActiveTabs1")->isTabVisible(2), c.results);
            EXPECT_EQ(child<QLineEdit>(d, "ExamName")->isReadOnly(), c.locked);
            EXPECT_EQ(child<QLineEdit>(d, "ScoreText_3")->isReadOnly(), c.locked);
            EXPECT_EQ(!child<QComboBox>(d, "VenueList")->isEnabled(), c.locked);
            EXPECT_EQ(child<QPushButton>(d, "AddBtn")->isVisible(), c.save);
            EXPECT_EQ(child<QPushButton>(d, "EditBtn")->isVisible(), c.override);
            // EditBtn lifts the lock on the definition for this opening of the dialog. The button
            // must bring the name box back to life and leave saving possible.
            if (c.override) {
                click(d, "EditBtn");
                EXPECT_FALSE(child<QLineEdit>(d, "ExamName")->isReadOnly());
                EXPECT_TRUE(child<QPushButton>(d, "AddBtn")->isVisible());
            }
            d->reject();
        });
    }

    // A user who may not add subjects types none into a new assessment either.
    rights({{RightsArea::AssessmentSubjects, '1'}});
    // Counted beforehand so the check inside the dialog shows that the typed text added no row,
    // whatever subjects the fixture starts with.
    const qint64 subjects = count(QStringLiteral("SELECT COUNT(*) FROM ExamName"));
    openEditor("frmExam", 0, [&](QDialog* d) {
        typeLookup(d, "ExamNameList", QStringLiteral("Written"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamName")), subjects);
        // The typed text may count as a change, so No is ready for the question about it on
        // closing.
        m_responder.answerMessage(dlg::No);
        d->reject();
    });
}

// An assessment stored without a date shows today in that picker, never an empty one; its
// results wait for a last day before today.
TEST_P(AssessmentEditorTest, AStoredAssessmentWithoutADateShowsToday)
{
    const QDate today = QDate::currentDate();
    // The first pair of dates is what is stored, the second what the pickers must show. For "no
    // last day", the first day is yesterday less 6, a week ago, and is shown as stored, while the
    // last day shows today; today is not before today, so the results tab stays hidden.
    const struct {
        const char* what;
        QDate from, to;
        QDate shownFrom, shownTo;
        bool results;
    } cases[] = {
        {"no dates", QDate(), QDate(), today, today, false},
        {"no first day, ended", QDate(), yesterday(), today, yesterday(), true},
        {"no last day", yesterday().addDays(-6), QDate(), yesterday().addDays(-6), today, false},
        {"both days", yesterday().addDays(-1), yesterday(), yesterday().addDays(-1), yesterday(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint32 examRef = exam(QLatin1String(c.what), c.from, c.to);
        // Makes sure the row really was stored with the missing date, so that today in the picker
        // comes from the editor and not from the fixture.
        ASSERT_EQ(examColumn(examRef, "DateFrom").toInt(), dateLong(c.from));
        openEditor("frmExam", examRef, [&](QDialog* d) {
            auto* from = child<ctl::DatePicker>(d, "DateFrom");
            auto* to = child<ctl::DatePicker>(d, "DateTo");
            EXPECT_FALSE(from->isEmpty());
            EXPECT_FALSE(to->isEmpty());
            EXPECT_EQ(from->value(), c.shownFrom);
            EXPECT_EQ(to->value(), c.shownTo);
            // The visible text is checked besides the value, since a picker could hold a date and
            // still display nothing.
            EXPECT_EQ(from->text(), QLocale().toString(c.shownFrom, from->displayFormat()));
            EXPECT_EQ(child<QTabWidget>(d, "SSActiveTabs1")->isTabVisible(2), c.results);
            d->reject();
        });
    }
}

// A threshold counts as reached when the result equals it: with bands at 50, 70 and 85, a result
// of 70 gives B and 69.9 gives C. Below the lowest band the stored grade stays, so 40 leaves
// Smith's E.
TEST_P(AssessmentEditorTest, BandsGiveTheGradeOfTheHighestThresholdReachedInEveryLocale)
{
    const qint32 courseRef = course(QStringLiteral("Welding"));
    const qint32 threeBands = exam(QStringLiteral("Three"), yesterday(), yesterday());
    bands(threeBands, {{QStringLiteral("50"), QStringLiteral("C")},
                       {QStringLiteral("70"), QStringLiteral("B")},
                       {QStringLiteral("85"), QStringLiteral("A")}});
    // These thresholds lie so close that rounding to whole numbers would make each of them 50. A
    // result of 49.8 must still pick M, between P at 49.6 and D at 49.9.
    const qint32 close = exam(QStringLiteral("Close"), yesterday(), yesterday());
    bands(close, {{QStringLiteral("49.6"), QStringLiteral("P")},
                  {QStringLiteral("49.8"), QStringLiteral("M")},
                  {QStringLiteral("49.9"), QStringLiteral("D")}});
    const qint32 smith = contact(QStringLiteral("Smith"));
    candidate(courseRef, threeBands, smith, 0, 0, QStringLiteral("E"));
    candidate(courseRef, close, smith);

    const struct {
        qint32 examRef;
        const char* typed;
        const char* grade;
    } cases[] = {
        {threeBands, "70", "B"},
        {threeBands, "69.9", "C"},
        {threeBands, "40", "E"},
        {close, "49.8", "M"},
    };
    // German writes a comma as its decimal mark, yet the thresholds and results here use a point
    // and must be read the same way in both locales.
    for (const char* locale : {"en_GB", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.typed);
            openEditor("frmExam", c.examRef, [&](QDialog* d) {
                showTab(d, 2);
                type(d, "ExamResult", QLatin1String(c.typed));
                EXPECT_EQ(child<QLineEdit>(d, "Grade")->text(), QLatin1String(c.grade));
                // Nothing is saved, so the next case starts from the stored grade again. The case
                // that expects E relies on this, because the cases before it put B and C in the
                // box.
                d->setProperty("DataChanged", false);
                d->reject();
            });
        }
    }

    // A second point or a minus sign is refused; an empty threshold becomes "0".
    openEditor("frmExam", 0, [&](QDialog* d) {
        showTab(d, 1);
        type(d, "ScoreText_0", QStringLiteral("-1.2.5"));
        EXPECT_EQ(child<QLineEdit>(d, "ScoreText_0")->text(), QStringLiteral("1.25"));
        type(d, "ScoreText_1", QString());
        EXPECT_EQ(child<QLineEdit>(d, "ScoreText_1")->text(), QStringLiteral("0"));
        d->setProperty("DataChanged", false);
        d->reject();
    });
}

TEST_P(AssessmentEditorTest, GradesAreCopiedFromAnAssessmentOfTheLastYear)
{
    const qint32 source = exam(QStringLiteral("Source"), QDate::currentDate().addDays(-30), yesterday());
    bands(source, {{QStringLiteral("40.5"), QStringLiteral("Pass")}, {QStringLiteral("75"), QStringLiteral("Merit")}});
    linkAward(source, award(QStringLiteral("Certificate")));
    // Ended yesterday like the source, but began 400 days ago, before the 365 days the picker
    // starts with. Its last day alone falls within the range, and that must not be enough to list
    // it.
    const qint32 old = exam(QStringLiteral("Old"), QDate::currentDate().addDays(-400), yesterday());
    linkAward(old, award(QStringLiteral("Diploma")));

    // Leaving without copying and copying take the same path up to the last button, so the
    // difference in the editor afterwards comes from that button alone.
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "exit");
        onScreen("frmCopyGrade", [&](QDialog* g) {
            EXPECT_EQ(g->windowTitle(), QStringLiteral("Copy previous defined grades to  Target"));
            EXPECT_FALSE(child<QPushButton>(g, "CopyBtn")->isEnabled());
            auto* from = child<ctl::DatePicker>(g, "FromDate");
            auto* to = child<ctl::DatePicker>(g, "ToDate");
            EXPECT_EQ(from->value(), QDate::currentDate().addDays(-365));
            EXPECT_EQ(to->value(), QDate::currentDate());
            auto* list = child<ctl::ListView>(g, "AssessmentView");
            EXPECT_EQ(listItems(*list), QStringList{QStringLiteral("?%1=Source").arg(source)});
            // A start after the end swaps the two as the picker is left.
            g->activateWindow();
            // Focus moves between the pickers only reach them as events in an active window, and
            // the swap hangs on one of them losing the focus.
            EXPECT_TRUE(QTest::qWaitForWindowActive(g));
            from->setFocus();
            // Tomorrow to today is the wrong way round; leaving the picker turns it into today to
            // tomorrow. The source began 30 days ago and ended yesterday, so it drops out of the
            // list.
            from->setValue(QDate::currentDate().addDays(1));
            to->setFocus();
            EXPECT_EQ(from->value(), QDate::currentDate());
            EXPECT_EQ(to->value(), QDate::currentDate().addDays(1));
            EXPECT_EQ(list->count(), 0);
            from->setValue(QDate::currentDate().addDays(-365));
            to->setValue(QDate::currentDate());
            // Called directly to do what leaving a picker does, after both dates were put back
            // from code.
            static_cast<frmCopyGrade*>(g)->Date_LostFocus();
            ASSERT_EQ(list->count(), 1);
            // List items are numbered from 1, so this is the one row. The click goes to the centre
            // of the row's own rectangle, as a user's would, and Copy becomes available.
            list->setSelectedItem(list->itemAt(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->itemAt(1)).center());
            EXPECT_TRUE(child<QPushButton>(g, "CopyBtn")->isEnabled());
            click(g, copy ? "CopyBtn" : "CanBtn");
        });
        openEditor("frmExam", 0, [&](QDialog* d) {
            type(d, "ExamName", QStringLiteral("Target"));
            // Typing the name marked the form as changed. The mark is cleared here so that its
            // state after the grade screen tells whether grades were copied.
            d->setProperty("DataChanged", false);
            showTab(d, 1);
            click(d, "CopyBtn");
            EXPECT_EQ(child<QLineEdit>(d, "ScoreText_0")->text(), copy ? QStringLiteral("40.5") : QStringLiteral("0"));
            EXPECT_EQ(child<QLineEdit>(d, "GradeText_1")->text(), copy ? QStringLiteral("Merit") : QString());
            EXPECT_EQ(d->property("DataChanged").toBool(), copy);
            d->setProperty("DataChanged", false);
            d->reject();
        });
    }
}

// Covers the entry of results and both ends of the save: a failure part of the way undoes the
// definition's change as well, and a success writes the entered row without disturbing the other.
TEST_P(AssessmentEditorTest, ResultsAreEnteredRowByRowAndSavedWithTheAssessmentOrNotAtAll)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    // Ended yesterday so that the results tab is there; the "%" is the unit that the column
    // headers and the label beside the result must show.
    const qint32 examRef = exam(QStringLiteral("Final"), yesterday(), yesterday(), QStringLiteral("%"));
    bands(examRef, {{QStringLiteral("50"), QStringLiteral("Pass")}});
    const qint32 adams = contact(QStringLiteral("Adams"));
    const qint32 brown = contact(QStringLiteral("Brown"));
    candidate(welding, examRef, adams, 10, 20, QStringLiteral(""), QStringLiteral("note a"));
    candidate(welding, examRef, brown, 30, 40, QStringLiteral("Old"), QStringLiteral("note b"));

    // Entry, then a save that fails at the candidate's row, after the assessment's: nothing of it is kept.
    int writes = 0;
    // Shared by the failing and the successful run, which therefore start from the same entry.
    // 55.5 reaches the band at 50 and gives Pass; Return in the grade box puts the result into
    // Adams's row and moves to Brown's, row 1 counted from 0. Return on the last row stays there.
    const auto enter = [&](QDialog* d) {
        showTab(d, 2);
        auto* list = child<ctl::FastListView>(d, "ResultInfo");
        const auto header = [list](int column) { return list->model()->headerData(column, Qt::Horizontal).toString(); };
        EXPECT_EQ(header(1), QStringLiteral("Est Result %"));
        EXPECT_EQ(header(2), QStringLiteral("Result %"));
        EXPECT_EQ(child<QLabel>(d, "Label7")->text(), QStringLiteral("%"));
        EXPECT_EQ(child<QGroupBox>(d, "Frame5")->title(), QStringLiteral("Adams, Ann (Welding)"));
        type(d, "ExamResult", QStringLiteral("55.5"));
        QLineEdit* grade = child<QLineEdit>(d, "Grade");
        EXPECT_EQ(grade->text(), QStringLiteral("Pass"));
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_Return);
        EXPECT_EQ(list->model()->index(0, 2).data().toString(), QStringLiteral("55.5"));
        EXPECT_EQ(list->selectedRowNumbers(), QList<int>{1});
        EXPECT_EQ(child<QGroupBox>(d, "Frame5")->title(), QStringLiteral("Brown, Ann (Welding)"));
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_Return);
        EXPECT_EQ(list->selectedRowNumbers(), QList<int>{1});
        EXPECT_TRUE(d->property("DataChanged").toBool());
    };
    // Returning true makes the statement fail. The counter moves only for updates of StudentExams,
    // because the test on the text comes first, so the first of them fails and the assessment's
    // own update has already gone through.
    ado::Connection::setFaultInjector([&writes](const QString& sql) {
        return sql.startsWith(QStringLiteral("UPDATE StudentExams")) && ++writes == 1;
    });
    // Ready for the message that the failed save brings up.
    m_responder.answerMessage(dlg::Cancel);
    openEditor("frmExam", examRef, [&](QDialog* d) {
        enter(d);
        // The ended assessment's definition is locked, so it is opened for change first. The notes
        // then give the save something to write to Exam before it reaches the candidates.
        click(d, "EditBtn");
        showTab(d, 0);
        type(d, "Notes", QStringLiteral("changed"));
        click(d, "AddBtn");
        EXPECT_TRUE(d->isVisible());
        d->setProperty("DataChanged", false);
        d->reject();
    });
    // Taken off before the second save; the injector also holds a reference to the local counter.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(resultOf(examRef, adams), QStringLiteral("10/20//note a"));
    // The notes were part of the same save as the failed result, so they must be back to empty.
    EXPECT_EQ(examColumn(examRef, "Notes").toString(), QString());

    // Saved: the row entered is written, the untouched one stands as stored.
    const int saved = openEditor("frmExam", examRef, [&](QDialog* d) {
        // EditBtn is not pressed this time: results can be saved while the definition stays
        // locked.
        enter(d);
        click(d, "AddBtn");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(saved, examRef);
    // The estimate and the note were not edited and must come through the update as they were.
    EXPECT_EQ(resultOf(examRef, adams), QStringLiteral("55.5/20/Pass/note a"));
    // Brown's row was selected and Return was pressed on it, but no result was typed, so the grade
    // "Old" must not be worked out again from the bands.
    EXPECT_EQ(resultOf(examRef, brown), QStringLiteral("30/40/Old/note b"));
}

TEST_P(AssessmentEditorTest, TheCourseMaintenanceListAddsAndEditsAssessmentsHere)
{
    // Ends in the future, so the editor opens with its name box unlocked.
    const qint32 stored = exam(QStringLiteral("Stored"), QDate::currentDate(), QDate::currentDate().addDays(7));
    frmCourseMain screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.SecList().setListIndex(screen.SecList().findText(QStringLiteral("Assessments")));
    // Waits for the editor that EditBtn_Click opens further down; the row must be selected before
    // that call.
    onScreen("frmExam", [&](QDialog* d) {
        EXPECT_EQ(child<QLineEdit>(d, "ExamName")->text(), QStringLiteral("Stored"));
        EXPECT_EQ(child<QPushButton>(d, "AddBtn")->text(), QStringLiteral("&Update"));
        type(d, "ExamName", QStringLiteral("Renamed"));
        click(d, "AddBtn");
    });
    ctl::ListItem* row = screen.MainList().findItem(QStringLiteral("!%1").arg(stored));
    ASSERT_NE(row, nullptr);
    screen.MainList().setSelectedItem(row);
    screen.EditBtn_Click();
    EXPECT_EQ(examColumn(stored, "ExamName").toString(), QStringLiteral("Renamed"));
    // The row is looked up again by its key instead of through the earlier pointer, which a
    // refilled list could have left dangling.
    EXPECT_EQ(screen.MainList().findItem(QStringLiteral("!%1").arg(stored))->text(), QStringLiteral("Renamed"));

    onScreen("frmExam", [&](QDialog* d) {
        type(d, "ExamName", QStringLiteral("Added"));
        click(d, "AddBtn");
    });
    screen.AddBtn_Click();
    // The new key is read back by name, and the list must then hold a row under it, "!" followed
    // by the key.
    const qint32 added = value(QStringLiteral("SELECT ExamRef FROM Exam WHERE ExamName = 'Added'")).toInt();
    ASSERT_GT(added, 0);
    EXPECT_NE(screen.MainList().findItem(QStringLiteral("!%1").arg(added)), nullptr);
}

// Gives the TEST_P bodies above their engine parameters; GoogleTest runs such tests only for a
// suite that has been instantiated.
TB_ENGINE_TESTS(AssessmentEditorTest);

} // namespace
