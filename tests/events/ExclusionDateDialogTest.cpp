// "Exclusion Dates", opened through the screen registry as the other screens open it.
#include "core/DecodeDateFunc.h"
#include "courses/CourseScreenSupport.h"

#include "events/frmAddExcludeDates.h"
#include "platform/controls/DatePicker.h"

#include <QPushButton>

using namespace coursetest;

namespace {

const QString kSameDatesMessage = QStringLiteral("Same exclude dates already exist in database.");

// Drives the shared dialog for one exclusion range. open() plays the part of the screen that opens
// it: it sets the key, lets prepare fill the fields, shows the dialog and returns DialogResult,
// which is the key of the saved range or 0 when nothing was saved.
class ExclusionDateDialogTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // The handler runs the step and does no more, so closing the dialog is left to the step.
        m_responder.onModal(QStringLiteral("frmAddExcludeDates"), [this](QDialog* d) { m_step(d); });
    }
    // Loads the shared dialog as an opener does (rangeKey 0: a new range) and shows it with
    // step driving it; DialogResult afterwards.
    int open(qint32 rangeKey, const std::function<void(QDialog*)>& step,
             const std::function<void(QDialog*)>& prepare = {})
    {
        QDialog* d = LoadRegisteredScreen(QStringLiteral("frmAddExcludeDates"));
        EXPECT_NE(d, nullptr);
        if (!d)
            return -99;
        // The Tag of the Add button tells the dialog what to save to: empty for a new range, or
        // the key of the range to change.
        d->findChild<QPushButton*>(QStringLiteral("AddBtn"))
            ->setProperty("Tag", rangeKey > 0 ? QString::number(rangeKey) : QString());
        if (prepare)
            prepare(d);
        // Cleared after prepare has filled the fields, so the step starts with it false whatever
        // the filling did.
        d->setProperty("Warn", false);
        m_step = step;
        DialogResult = 0;
        dlg::showModal(d);
        return DialogResult;
    }
    static void dates(QDialog* d, const QDate& from, const QDate& to)
    {
        child<ctl::DatePicker>(d, "FromDate")->setValue(from);
        child<ctl::DatePicker>(d, "ToDate")->setValue(to);
    }
    // Fills and saves a new range; a refusal is left open for the caller to look at.
    int add(const QString& reference, const QDate& from, const QDate& to, bool* stayedOpen = nullptr)
    {
        // A saved range closes the dialog and its key comes back. A refused one leaves it visible,
        // which is recorded before it is closed here; the result is then 0.
        return open(0, [&](QDialog* d) {
            type(d, "RefName", reference);
            dates(d, from, to);
            click(d, "AddBtn");
            if (stayedOpen)
                *stayedOpen = d->isVisible();
            if (d->isVisible()) {
                EXPECT_EQ(DialogResult, 0);
                // The fields still hold unsaved text, so closing asks whether to save; No gives up
                // the range.
                m_responder.answerMessage(dlg::No);
                click(d, "CanBtn");
            }
        });
    }
    qint64 ranges() { return count(QStringLiteral("SELECT COUNT(*) FROM ExclusionDates")); }

    std::function<void(QDialog*)> m_step;
};

// The opener gets two things back: the key in DialogResult and the text for its own list in
// DialogResultText.
TEST_P(ExclusionDateDialogTest, ARangeIsAddedAndHandedBackAsTheListShowsIt)
{
    ShowIDs = 1;
    const int key = add(QStringLiteral("XMAS"), QDate(2026, 12, 24), QDate(2027, 1, 2));
    ASSERT_GT(key, 0);
    // Days and months have no leading zero in this text, so 2 January 2027 reads 2/1/2027, while
    // the column checked below holds 20270102.
    EXPECT_EQ(DialogResultText, QStringLiteral("[XMAS] 24/12/2026 - 2/1/2027"));
    EXPECT_EQ(value(QStringLiteral("SELECT DateFrom FROM ExclusionDates WHERE ExcludeRef = ?"), {key}).toInt(),
              20261224);
    EXPECT_EQ(value(QStringLiteral("SELECT DateTo FROM ExclusionDates WHERE ExcludeRef = ?"), {key}).toInt(), 20270102);

    // Without a reference, or with reference texts hidden, the dates alone.
    ShowIDs = 0;
    EXPECT_GT(add(QStringLiteral("Spring"), QDate(2027, 4, 1), QDate(2027, 4, 9)), 0);
    EXPECT_EQ(DialogResultText, QStringLiteral("1/4/2027 - 9/4/2027"));

    // Quote characters are stored as typed.
    ShowIDs = 1;
    const int quoted = add(QStringLiteral("Jo's `day`"), QDate(2027, 5, 3), QDate(2027, 5, 3));
    ASSERT_GT(quoted, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT ReferenceID FROM ExclusionDates WHERE ExcludeRef = ?"), {quoted}).toString(),
              QStringLiteral("Jo's `day`"));
    // A range of one day still names both its dates.
    EXPECT_EQ(DialogResultText, QStringLiteral("[Jo's `day`] 3/5/2027 - 3/5/2027"));
}

// Dates and reference together make a range a duplicate; the same dates under another reference
// are accepted as a second range.
TEST_P(ExclusionDateDialogTest, TheSameDatesAndReferenceAgainAreRefusedAndTheDialogStaysOpen)
{
    ASSERT_GT(add(QStringLiteral("XMAS"), QDate(2026, 12, 24), QDate(2027, 1, 2)), 0);
    m_responder.clear();
    bool stayedOpen = false;
    EXPECT_EQ(add(QStringLiteral("XMAS"), QDate(2026, 12, 24), QDate(2027, 1, 2), &stayedOpen), 0);
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(shown(m_responder).isEmpty());
    EXPECT_EQ(shown(m_responder)[0], QStringLiteral("Add Exclusion Dates|") + kSameDatesMessage);
    // Tests the one flag within the style, so other flags such as buttons do not matter.
    EXPECT_EQ(m_responder.messages()[0].style & dlg::Information, dlg::Information);
    // Another reference on the same dates is a range of its own.
    EXPECT_GT(add(QStringLiteral("Closure"), QDate(2026, 12, 24), QDate(2027, 1, 2)), 0);
    EXPECT_EQ(ranges(), 2);
}

TEST_P(ExclusionDateDialogTest, AChangedRangeKeepsItsKeyAndAnUnchangedSaveSucceeds)
{
    const qint32 key = Course_AddExclusionDate(20261224, 20270102, QStringLiteral("XMAS"));
    // The opener and not the dialog fills in the range to be changed, so prepare must match the
    // stored row.
    const auto prepare = [](QDialog* d) {
        child<QPushButton>(d, "AddBtn")->setText(QStringLiteral("&Update"));
        child<QLineEdit>(d, "RefName")->setText(QStringLiteral("XMAS"));
        dates(d, QDate(2026, 12, 24), QDate(2027, 1, 2));
    };
    ShowIDs = 0;
    // Saving without a change must not be refused as a duplicate of the range itself, and still
    // hands back its key.
    EXPECT_EQ(open(
                  key, [&](QDialog* d) { click(d, "AddBtn"); }, prepare),
              key);
    EXPECT_EQ(DialogResultText, QStringLiteral("24/12/2026 - 2/1/2027"));

    EXPECT_EQ(open(
                  key,
                  [&](QDialog* d) {
                      dates(d, QDate(2026, 12, 23), QDate(2027, 1, 3));
                      click(d, "AddBtn");
                  },
                  prepare),
              key);
    EXPECT_EQ(value(QStringLiteral("SELECT DateFrom FROM ExclusionDates WHERE ExcludeRef = ?"), {key}).toInt(),
              20261223);
    // The change was made to the row itself and did not add a second one.
    EXPECT_EQ(ranges(), 1);
}

// Another copy changes one column of the range while the dialog is open; the person changes
// another and saves: both stand.
TEST_P(ExclusionDateDialogTest, ASaveWritesOnlyWhatThePersonChanged)
{
    // Each case pairs a change made elsewhere with a different column edited in the dialog.
    // Writing back all the fields would undo the first change with the old values the dialog was
    // filled with.
    struct Case {
        const char* name;
        ColumnChange other;
        std::function<void(QDialog*)> edit;
        ColumnChange person;
    };
    const Case cases[] = {
        {"another copy renames the range, the person moves its end",
         {"ReferenceID", QStringLiteral("Winter")},
         [](QDialog* d) { child<ctl::DatePicker>(d, "ToDate")->setValue(QDate(2027, 1, 5)); },
         {"DateTo", 20270105}},
        {"another copy moves the end, the person renames the range",
         {"DateTo", 20270104},
         [](QDialog* d) { type(d, "RefName", QStringLiteral("Yule")); },
         {"ReferenceID", QStringLiteral("Yule")}},
        {"another copy moves the start, the person moves the end",
         {"DateFrom", 20261220},
         [](QDialog* d) { child<ctl::DatePicker>(d, "ToDate")->setValue(QDate(2027, 1, 6)); },
         {"DateTo", 20270106}},
    };
    const qint32 key = Course_AddExclusionDate(20261224, 20270102, QStringLiteral("XMAS"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the row back to its first state, since the previous case changed two of its
        // columns.
        exec(QStringLiteral("UPDATE ExclusionDates SET ReferenceID = 'XMAS', DateFrom = 20261224, DateTo = 20270102 "
                            "WHERE ExcludeRef = ?"),
             {key});
        const int result = open(
            key,
            [&](QDialog* d) {
                // Done inside the step, when the dialog already holds the old values and cannot
                // have been filled with the new one.
                otherCopySets("ExclusionDates", "ExcludeRef", key, c.other);
                c.edit(d);
                click(d, "AddBtn");
            },
            [](QDialog* d) {
                child<QLineEdit>(d, "RefName")->setText(QStringLiteral("XMAS"));
                dates(d, QDate(2026, 12, 24), QDate(2027, 1, 2));
            });
        EXPECT_EQ(result, key);
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        // Compared as text, so a number and a string holding the same digits count as equal.
        EXPECT_EQ(stored("ExclusionDates", "ExcludeRef", key, c.other.column).toString(), c.other.value.toString());
        EXPECT_EQ(stored("ExclusionDates", "ExcludeRef", key, c.person.column).toString(), c.person.value.toString());
        m_responder.clear();
    }
}

// Takes the three answers in turn, then a dialog that may only be read. The key comes back after
// Yes alone.
TEST_P(ExclusionDateDialogTest, ClosingWithChangesAsksAndOnlyASaveHandsBackAKey)
{
    // Cancel keeps it open; No closes without a save.
    EXPECT_EQ(open(0,
                   [&](QDialog* d) {
                       type(d, "RefName", QStringLiteral("Half term"));
                       m_responder.answerMessage(dlg::Cancel);
                       click(d, "CanBtn");
                       EXPECT_TRUE(d->isVisible());
                       m_responder.answerMessage(dlg::No);
                       click(d, "CanBtn");
                       EXPECT_FALSE(d->isVisible());
                   }),
              0);
    const dlg::Asked asked = m_responder.messages().value(0);
    EXPECT_EQ(asked.title, QStringLiteral("Warning"));
    EXPECT_EQ(asked.text, QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"));
    EXPECT_EQ(ranges(), 0);

    // Yes saves on the way out.
    const int key = open(0, [&](QDialog* d) {
        type(d, "RefName", QStringLiteral("Half term"));
        m_responder.answerMessage(dlg::Yes);
        // Closes without the Cancel button, so the question has to come from the closing itself.
        d->reject();
    });
    EXPECT_GT(key, 0);
    EXPECT_EQ(ranges(), 1);

    // A view-only opening saves nothing and asks nothing.
    m_responder.clear();
    // Read-only text, disabled dates and a hidden Add button are what make an opening view-only.
    // The result is 0 although the key of an existing range was passed in.
    EXPECT_EQ(open(
                  key,
                  [&](QDialog* d) {
                      type(d, "RefName", QStringLiteral("Changed"));
                      d->reject();
                  },
                  [](QDialog* d) {
                      child<QLineEdit>(d, "RefName")->setReadOnly(true);
                      child<QWidget>(d, "FromDate")->setEnabled(false);
                      child<QWidget>(d, "ToDate")->setEnabled(false);
                      child<QWidget>(d, "AddBtn")->hide();
                  }),
              0);
    EXPECT_TRUE(m_responder.messages().isEmpty());
}

TEST_P(ExclusionDateDialogTest, TheEndCannotBeChosenBeforeTheStart)
{
    open(0, [&](QDialog* d) {
        auto* from = child<ctl::DatePicker>(d, "FromDate");
        auto* to = child<ctl::DatePicker>(d, "ToDate");
        // Focus moves as intended only in an active window, and it is leaving From that raises the
        // earliest date of To.
        d->activateWindow();
        from->setFocus();
        from->setValue(QDate::currentDate().addDays(10));
        to->setFocus();
        // Lets the change of focus take effect before To is set.
        QApplication::processEvents();
        // Today is ten days before the earliest date, so To must stay at the start date.
        to->setValue(QDate::currentDate());
        EXPECT_EQ(to->value(), QDate::currentDate().addDays(10));
        // Every control is named for a screen reader.
        for (QWidget* w : {static_cast<QWidget*>(from), static_cast<QWidget*>(to),
                           static_cast<QWidget*>(child<QLineEdit>(d, "RefName"))})
            EXPECT_FALSE(ctl::accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
        m_responder.answerMessage(dlg::No);
        click(d, "CanBtn");
    });
}

// An end before the start (the start moved on after the end was chosen) is refused with a
// message, whether saved by the button or on closing; the dialog stays open to mend it.
TEST_P(ExclusionDateDialogTest, ARangeEndingBeforeItStartsIsRefused)
{
    // In the form shown() gives, title, bar, then text; the same wording is expected both times
    // the range is refused.
    const QString refused = QStringLiteral(
        "Exclusion Dates|An exclusion cannot end before it starts: choose a \"To:\" date on or after the "
        "\"Exclude From:\" date.");
    // Leaving From raises To's earliest date, so only Enter pressed in From leaves the end
    // before the start.
    const QDate start = QDate::currentDate().addDays(10);
    const int key = open(0, [&](QDialog* d) {
        type(d, "RefName", QStringLiteral("Kiln"));
        auto* from = child<ctl::DatePicker>(d, "FromDate");
        auto* to = child<ctl::DatePicker>(d, "ToDate");
        d->activateWindow();
        from->setFocus();
        from->setValue(start);
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(shown(m_responder), QStringList{refused});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(DialogResult, 0);

        m_responder.clear();
        // Answers the question asked on closing, so the save is tried by that route too.
        m_responder.answerMessage(dlg::Yes);
        d->reject();
        // Message 0 is the question about saving and message 1 the refusal. Failing to save also
        // stops the dialog from closing.
        EXPECT_EQ(shown(m_responder).value(1), refused);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ranges(), 0);

        // A range of one day: the end, held at the start by its earliest date, shows it.
        to->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(to->minimumDate(), start);
        EXPECT_EQ(to->value(), start);
        EXPECT_FALSE(to->text().trimmed().isEmpty());
        // The same dialog is mended and saved: start and end are now the same day, which is
        // allowed.
        click(d, "AddBtn");
    });
    EXPECT_GT(key, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExclusionDates WHERE DateFrom = ? AND DateTo = ?"),
                    {DateToLong(start), DateToLong(start)}),
              1);
}

TB_ENGINE_TESTS(ExclusionDateDialogTest);

} // namespace
