// "Adding Event(s)", opened as the course editor opens it and driven as a person uses it.
#include "courses/CourseScreenSupport.h"

#include "core/DecodeDateFunc.h"
#include "core/RightsAreas.h"
#include "courses/frmAddCourse.h"
#include "events/frmAddEvents.h"
#include "platform/controls/DatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <optional>

using namespace coursetest;

namespace {

// One test checks this wording, and another accepts no message but this one.
const QString kQuestion = QStringLiteral("Delete all current events?");

// Drives the event generator while it is shown modally. A test passes open() a step; open() loads
// the screen, sets the tags an opener would set, and shows it, at which point the handler from
// SetUp runs the step. What the test can look at afterwards is DialogResult, m_stayedOpen, the
// messages kept by m_responder and the rows in the database.
class EventRunScreenTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // The handler is tied to the screen's name and not to open(), so it also serves when the
        // course editor opens the generator itself. m_step must be set by then, since calling an
        // empty std::function throws.
        m_responder.onModal(QStringLiteral("frmAddEvents"), [this](QDialog* d) {
            m_step(static_cast<frmAddEvents*>(d));
            // A dialog still visible after the step was not closed by its own buttons, which is
            // how a refused or failed run shows itself. It is noted and then closed, so that the
            // modal call can return.
            if (d->isVisible()) {
                m_stayedOpen = true;
                click(d, "ExitBtn");
            }
        });
    }
    // Opens the generator for the course as the course editor does; DialogResult afterwards.
    int open(qint32 courseRef, const std::function<void(frmAddEvents*)>& step)
    {
        // A failed load is reported with EXPECT, because ASSERT cannot be used in a function that
        // returns a value. The -99 returned then differs from both results the tests look for, 0
        // for nothing created and 1 for a run written.
        QDialog* d = LoadRegisteredScreen(QStringLiteral("frmAddEvents"));
        EXPECT_NE(d, nullptr);
        if (!d)
            return -99;
        // The dialog learns its course from the Tag of its Exit button, so this must be set before
        // it is shown.
        d->findChild<QWidget*>(QStringLiteral("ExitBtn"))->setProperty("Tag", QString::number(courseRef));
        // The Tag of EventNo carries how many events the course already has. The test of the
        // course editor below checks that the editor passes both tags in this same form.
        d->findChild<QWidget*>(QStringLiteral("EventNo"))
            ->setProperty("Tag",
                          QString::number(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"),
                                                {courseRef})));
        m_step = step;
        m_stayedOpen = false;
        // DialogResult is a global, so a value left by an earlier dialog must not pass for the
        // result of this one.
        DialogResult = 0;
        dlg::showModal(d);
        return DialogResult;
    }
    // Pairs 0 to 6 belong to the weekdays from Monday on; pair 7 holds the times for a run of
    // consecutive days, which is what the screen makes while RegEventChk is unticked.
    static void times(frmAddEvents* d, int pair, QTime from, QTime to)
    {
        d->TimeFrom[size_t(pair)]->setTime(from);
        d->TimeTo[size_t(pair)]->setTime(to);
    }
    // A resource as its picker writes it into the hidden tree.
    static void resource(frmAddEvents* d, const QString& parent, const QString& key, const QString& text)
    {
        // The node goes into the master tree, and the visible list is then refreshed from it. The
        // parent key has to be there already, so a role is added before its staff.
        d->MasterResourceList->addNode(parent, key, text);
        d->RefreshResourceList();
    }
    QList<qint32> datesOf(qint32 courseRef)
    {
        QList<qint32> out;
        // Dates are stored as numbers of the form yyyymmdd, 20260105 for 5 January 2026, so
        // ordering by the number is ordering by date. EventRef settles the order of events on one
        // day.
        auto rs = db().openRecordset(
            QStringLiteral("SELECT EDate FROM CourseEvents WHERE CourseRef = ? ORDER BY EDate, EventRef"), {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << rs->integer(QStringLiteral("EDate"));
        return out;
    }
    // Gives the order in which nodes were added, not the order on screen: the three group nodes
    // F0, S0 and V0 come before a facility F4;0 that hangs under the first of them.
    static QStringList keys(const ctl::TreeView& tree)
    {
        QStringList out;
        for (const ctl::TreeNode* n : tree.nodesInAddOrder())
            out << n->key();
        return out;
    }

    // Replaced by each open(), or set directly by a test in which another screen opens the dialog.
    std::function<void(frmAddEvents*)> m_step;
    // Cleared by open() and set by the modal handler, so it describes the latest opening.
    bool m_stayedOpen = false;
};

TEST_P(EventRunScreenTest, OldEventsAreKeptOrReplacedAndRefusedBookingsAreListedPerEvent)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 other = course(QStringLiteral("Other"));
    eventAt(art, 20251201, 900, 1000);
    const qint32 projector = facility(QStringLiteral("Projector"));
    const qint32 screen = facility(QStringLiteral("Screen"));
    // Another course holds Screen from 9:30 to 10:30 on 5 January. The run below wants it from
    // 9:00 to 10:00 on 5 and 6 January, so its first event clashes and its second does not, while
    // Projector is free on both days. Of four bookings, three can be stored.
    const qint32 held = eventAt(other, 20260105, 930, 1030);
    bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), other, held, screen, 20260105, 930,
            1030);

    // The same run is made twice, with the answer to the question about old events as the one
    // difference.
    const auto run = [&](int answer) {
        return open(art, [&](frmAddEvents* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Adding Event(s)"));
            // There is nothing to create until a number of events is typed.
            EXPECT_FALSE(d->DoBtn->isEnabled());
            d->EDate->setValue(QDate(2026, 1, 5));
            type(d, "EventNo", QStringLiteral("2"));
            EXPECT_TRUE(d->DoBtn->isEnabled());
            times(d, 7, QTime(9, 0), QTime(10, 0));
            // A facility's key is F, its reference, then ;0, and it hangs under the group node F0.
            resource(d, QStringLiteral("F0"), QStringLiteral("F%1;0").arg(projector), QStringLiteral("Projector"));
            resource(d, QStringLiteral("F0"), QStringLiteral("F%1;0").arg(screen), QStringLiteral("Screen"));
            // Queued before the click, because the question is asked and answered inside it.
            m_responder.answerMessage(answer);
            click(d, "DoBtn");
        });
    };
    // No keeps the old event.
    EXPECT_EQ(run(dlg::No), 1);
    EXPECT_FALSE(m_stayedOpen);
    EXPECT_EQ(datesOf(art), (QList<qint32>{20251201, 20260105, 20260106}));
    // Stops here on a mismatch, as both messages are indexed below. The question comes first and
    // the report of refused bookings after it.
    ASSERT_EQ(m_responder.messages().size(), 2);
    const dlg::Asked question = m_responder.messages()[0];
    EXPECT_EQ(question.text, kQuestion);
    EXPECT_EQ(question.title, QStringLiteral("Question"));
    // The second button is the default, so pressing Enter at once answers No and keeps the events.
    EXPECT_EQ(question.style, dlg::YesNo | dlg::Question | dlg::DefaultButton2);
    const dlg::Asked refused = m_responder.messages()[1];
    EXPECT_EQ(refused.title, QStringLiteral("Event bookings"));
    // Event 1 is the first event of this run, 5 January, although the course also keeps an earlier
    // one on 1 December. The second event had no clash and is not listed.
    EXPECT_EQ(refused.text, QStringLiteral("Unable to book one or more items on Event 1\nFacility:Screen\n"));
    // The event and the other bookings are stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed WHERE CourseRef = ?"), {art}), 3);

    // Yes replaces them.
    m_responder.clear();
    EXPECT_EQ(run(dlg::Yes), 1);
    EXPECT_EQ(datesOf(art), (QList<qint32>{20260105, 20260106}));
    // Three again and not six: the bookings of the first run went with the events that were
    // replaced.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed WHERE CourseRef = ?"), {art}), 3);

    // A course without events is not asked.
    const qint32 fresh = course(QStringLiteral("Fresh"));
    m_responder.clear();
    EXPECT_EQ(open(fresh,
                   [&](frmAddEvents* d) {
                       d->EDate->setValue(QDate(2026, 2, 2));
                       type(d, "EventNo", QStringLiteral("1"));
                       times(d, 7, QTime(14, 0), QTime(15, 0));
                       click(d, "DoBtn");
                   }),
              1);
    EXPECT_TRUE(m_responder.messages().isEmpty());
    EXPECT_EQ(datesOf(fresh), QList<qint32>{20260202});
}

// Two ways to fail, one found while planning and one in the middle of writing. Both must leave the
// course with its old event alone and the dialog open, so that the person can correct the run or
// try again.
TEST_P(EventRunScreenTest, ARunThatCannotBeWrittenWholeWritesNothing)
{
    const qint32 art = course(QStringLiteral("Art"));
    eventAt(art, 20251201, 900, 1000);
    // Its two checks hold for a refused run whatever the cause; the result is handed back for the
    // caller to compare.
    const auto attempt = [&](const QString& number, QTime from, QTime to,
                             const std::function<void(frmAddEvents*)>& more) {
        m_responder.clear();
        const int result = open(art, [&](frmAddEvents* d) {
            d->EDate->setValue(QDate(2026, 1, 5));
            type(d, "EventNo", number);
            times(d, 7, from, to);
            more(d);
            // Yes is ready even here, so the old event would be lost if the run went on to replace
            // it.
            m_responder.answerMessage(dlg::Yes);
            click(d, "DoBtn");
        });
        EXPECT_TRUE(m_stayedOpen) << number.toStdString();
        EXPECT_EQ(datesOf(art), QList<qint32>{20251201}) << number.toStdString();
        return result;
    };
    // Exclusions that leave no day for the run: refused with the dialog left open.
    const qint32 always = Course_AddExclusionDate(20260101, 99991231, QStringLiteral("All"));
    EXPECT_EQ(attempt(QStringLiteral("2"), QTime(9, 0), QTime(10, 0),
                      [&](frmAddEvents* d) {
                          d->TabStrip1->setCurrentIndex(1);
                          // The entry is found by the reference of the stored range, so the test
                          // does not depend on how the list is sorted.
                          d->ExcludeList->setListIndex(d->ExcludeList->findEntryData(always));
                          click(d, "AddDate");
                          d->TabStrip1->setCurrentIndex(0);
                          // Needed for the refusal: a run of consecutive days ignores exclusions,
                          // and with the box unticked both events would be created.
                          d->RegEventChk->setChecked(true);
                      }),
              0);
    // The refusal is the first message, so the dates are worked out before the person is asked
    // about deleting anything.
    EXPECT_EQ(shown(m_responder).value(0),
              QStringLiteral("Adding Event(s)|The exclusion dates leave too few days for this run."));

    // A failure at the third event: the events as before, the dialog still open.
    int inserts = 0;
    // The injector sees each statement and returns true for the one that is to fail. The prefix
    // test comes first, so other statements do not move the counter. At the third of five events
    // two are already inserted, and the person has agreed to delete the old one; all of that has
    // to be undone.
    ado::Connection::setFaultInjector([&](const QString& sql) {
        return sql.startsWith(QLatin1String("INSERT INTO CourseEvents")) && ++inserts == 3;
    });
    m_responder.clear();
    const int result = open(art, [&](frmAddEvents* d) {
        d->EDate->setValue(QDate(2026, 1, 5));
        type(d, "EventNo", QStringLiteral("5"));
        times(d, 7, QTime(9, 0), QTime(10, 0));
        // This first answer is for the question about the old event; the second is there for what
        // follows the failure.
        m_responder.answerMessage(dlg::Yes);
        m_responder.answerMessage(dlg::Cancel);
        click(d, "DoBtn");
    });
    // The injector is set on the class and not on one connection, and it refers to the local
    // counter, so it must be taken away before this test ends.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(m_stayedOpen);
    EXPECT_EQ(datesOf(art), QList<qint32>{20251201});
}

// The pickers' own 00:00 - 00:00, or any start equal to its end, makes events that hold
// their resources for no time: generated and booked even inside another course's booking.
// A run of any length is one transaction, with its progress shown as it goes.
TEST_P(EventRunScreenTest, EqualTimesAndLongRunsAreGeneratedWithTheirProgress)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 other = course(QStringLiteral("Other"));
    const qint32 hall = venue(QStringLiteral("Hall"));
    const qint32 held = eventAt(other, 20260105, 900, 1000);
    // The hall is taken from 9:00 to 10:00 on the first day of the run. An event from 9:30 to 9:30
    // lies wholly inside that booking and would be refused if it held the hall for any time at
    // all.
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), other, held, hall, 20260105, 900, 1000);
    const struct {
        const char* name;
        std::optional<QTime> at; // none: the pickers as they open
        // The same time as the tables store it, hours times 100 plus minutes: 9:30 is 930.
        qint32 hhmm;
    } cases[] = {{"as the pickers open", std::nullopt, 0}, {"inside another booking", QTime(9, 30), 930}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_responder.clear();
        // The first run's events are replaced by the second's.
        if (!datesOf(art).isEmpty())
            m_responder.answerMessage(dlg::Yes);
        EXPECT_EQ(open(art,
                       [&](frmAddEvents* d) {
                           d->EDate->setValue(QDate(2026, 1, 5));
                           type(d, "EventNo", QStringLiteral("2"));
                           if (c.at)
                               times(d, 7, *c.at, *c.at);
                           resource(d, QStringLiteral("V0"), QStringLiteral("V%1;0").arg(hall), QStringLiteral("Hall"));
                           click(d, "DoBtn");
                       }),
                  1);
        EXPECT_FALSE(m_stayedOpen);
        EXPECT_EQ(datesOf(art), (QList<qint32>{20260105, 20260106}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ? AND TimeFrom = ? "
                                       "AND TimeTo = ?"),
                        {art, c.hhmm, c.hhmm}),
                  2);
        // A venue row for each of the two events, with the event's own times: the booking is
        // written even though it lasts no time.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ? AND VenueRef = ? "
                                       "AND TimeFrom = ? AND TimeTo = ?"),
                        {art, hall, c.hhmm, c.hhmm}),
                  2);
        // A refused booking would add its own report here, so finding nothing but the question
        // means that both venues were booked. The first pass has no old events and sees no
        // message.
        for (const dlg::Asked& asked : m_responder.messages())
            EXPECT_EQ(asked.text, kQuestion);
    }

    // Past a thousand events: the bar shows the run as it is written.
    const qint32 longRun = course(QStringLiteral("Long"));
    // Filled from the bar's own signal while the run is being written, because the finished dialog
    // no longer shows the steps in between.
    QList<int> progress;
    int maximum = 0;
    bool barShown = true;
    const auto run = [&] {
        // Emptied for each attempt, so the last value checked below belongs to the run that
        // succeeded and not to the one that failed.
        progress.clear();
        return open(longRun, [&](frmAddEvents* d) {
            // The slot outlives the step that connects it, so the dialog pointer is captured by
            // copy: it is a parameter of that step, and a reference to it would dangle. The other
            // captures belong to the test and outlast the dialog's use.
            QObject::connect(d->ProgressBar1, &QProgressBar::valueChanged, d, [&, d](int v) {
                progress << v;
                maximum = d->ProgressBar1->maximum();
                // Set to 0 before it is shown; every step of the run is shown.
                if (v > 0)
                    barShown = barShown && !d->ProgressBar1->isHidden();
            });
            d->EDate->setValue(QDate(2026, 1, 5));
            type(d, "EventNo", QStringLiteral("1200"));
            times(d, 7, QTime(9, 0), QTime(10, 0));
            click(d, "DoBtn");
        });
    };
    // A failure near the end leaves nothing of the run.
    int inserts = 0;
    // Fails with 1149 events already inserted, so a run saved in batches would leave rows behind.
    ado::Connection::setFaultInjector([&](const QString& sql) {
        return sql.startsWith(QLatin1String("INSERT INTO CourseEvents")) && ++inserts == 1150;
    });
    m_responder.clear();
    // This course has no events and no question is asked, so the Yes queued in the Art test is not
    // needed here.
    m_responder.answerMessage(dlg::Cancel);
    EXPECT_EQ(run(), 0);
    ado::Connection::setFaultInjector({});
    EXPECT_TRUE(m_stayedOpen);
    EXPECT_TRUE(datesOf(longRun).isEmpty());

    m_responder.clear();
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(m_responder.messages().isEmpty());
    const QList<qint32> dates = datesOf(longRun);
    // Stops on a mismatch, since last() below needs a list that is not empty.
    ASSERT_EQ(dates.size(), 1200);
    // The first event is at offset 0, so event 1200 falls 1199 days after 5 January.
    EXPECT_EQ(dates.last(), DateToLong(QDate(2026, 1, 5).addDays(1199)));
    EXPECT_EQ(maximum, 1200);
    EXPECT_TRUE(barShown);
    ASSERT_FALSE(progress.isEmpty());
    // The values reported during the run end one short of the maximum of 1200.
    EXPECT_EQ(progress.last(), 1199);
}

// Covers the list of exclusions in the dialog and its effect on the dates. Two stored ranges begin
// on 7 January, and the list may hold one of them at a time.
TEST_P(EventRunScreenTest, ExclusionRowsAreKeptOncePerStartAndSkippedByThePattern)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 wednesday = Course_AddExclusionDate(20260107, 20260107, QStringLiteral("Wed"));
    Course_AddExclusionDate(20260107, 20260108, QStringLiteral("Longer"));
    // Makes the rows end with their reference, which is how the checks below tell the two ranges
    // apart.
    ShowIDs = 1;
    EXPECT_EQ(open(art,
                   [&](frmAddEvents* d) {
                       d->EDate->setValue(QDate(2026, 1, 5)); // a Monday
                       // The start falls on a Monday, so that day is ticked and locked: it cannot
                       // be taken out of a run that begins on it.
                       EXPECT_TRUE(d->DayCheck[0]->isChecked());
                       EXPECT_FALSE(d->DayCheck[0]->isEnabled());
                       d->TabStrip1->setCurrentIndex(1);
                       // The step further down reaches the other range by 1 minus the current
                       // index, which works with exactly two entries.
                       ASSERT_EQ(d->ExcludeList->count(), 2);
                       d->ExcludeList->setListIndex(d->ExcludeList->findEntryData(wednesday));
                       click(d, "AddDate");
                       // Adding the same range a second time must leave a single row.
                       click(d, "AddDate");
                       EXPECT_EQ(listItems(*d->Exclusions), QStringList{QStringLiteral("07/01/2026 07/01/2026=Wed")});
                       // The other range with the same first day replaces it, and back again.
                       d->ExcludeList->setListIndex(1 - d->ExcludeList->listIndex());
                       // Rows are told apart by their first day: 7 to 8 January takes the place of
                       // 7 January alone and does not join it.
                       click(d, "AddDate");
                       EXPECT_EQ(listItems(*d->Exclusions),
                                 QStringList{QStringLiteral("07/01/2026 08/01/2026=Longer")});
                       d->ExcludeList->setListIndex(d->ExcludeList->findEntryData(wednesday));
                       click(d, "AddDate");
                       EXPECT_TRUE(d->DelEBtn->isEnabled());

                       d->TabStrip1->setCurrentIndex(0);
                       d->RegEventChk->setChecked(true);
                       // Index 2 is Wednesday; Monday is ticked already by the start date.
                       d->DayCheck[2]->setChecked(true);
                       times(d, 0, QTime(9, 0), QTime(10, 0));
                       times(d, 2, QTime(18, 0), QTime(17, 0)); // backwards: taken the right way round
                       type(d, "EventNo", QStringLiteral("3"));
                       click(d, "DoBtn");
                   }),
              1);
    // Mondays and Wednesdays from 5 January, with Wednesday 7 January excluded: 5, 12 and 14
    // January make up the three.
    EXPECT_EQ(datesOf(art), (QList<qint32>{20260105, 20260112, 20260114}));
    // Wednesday was entered as 18:00 to 17:00, so its event must start at 1700, and the Monday
    // times must not have been used for it.
    EXPECT_EQ(value(QStringLiteral("SELECT TimeFrom FROM CourseEvents WHERE CourseRef = ? AND EDate = 20260114"), {art})
                  .toInt(),
              1700);
}

TEST_P(EventRunScreenTest, AnExclusionRowShowsItsReferenceOnlyWhereReferencesAreShown)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 wednesday = Course_AddExclusionDate(20260107, 20260107, QStringLiteral("Wed"));
    for (const auto& [showIds, row] : {std::pair{0, QStringLiteral("07/01/2026 07/01/2026=")},
                                       std::pair{1, QStringLiteral("07/01/2026 07/01/2026=Wed")}}) {
        SCOPED_TRACE(showIds);
        // Set before the dialog is opened, so the row is built under the setting being tested.
        ShowIDs = showIds;
        open(art, [&](frmAddEvents* d) {
            d->EDate->setValue(QDate(2026, 1, 5));
            d->TabStrip1->setCurrentIndex(1);
            d->ExcludeList->setListIndex(d->ExcludeList->findEntryData(wednesday));
            click(d, "AddDate");
            EXPECT_EQ(listItems(*d->Exclusions), QStringList{row});
            // The date columns are the same under both settings. The list counts its rows from 1,
            // so this is the one row added.
            EXPECT_EQ(d->Exclusions->itemAt(1)->subItem(1), QStringLiteral("07/01/2026"));
        });
    }
}

// Follows the weekday boxes, their time pickers and their labels as the person ticks days and
// moves the start date. No run is created here, so the checks read the controls themselves.
TEST_P(EventRunScreenTest, ANewlyTickedWeekdayTakesTheLastTimesLeft)
{
    const qint32 art = course(QStringLiteral("Art"));
    open(art, [&](frmAddEvents* d) {
        d->EDate->setValue(QDate(2026, 1, 5)); // a Monday: its pickers show, at 00:00
        EXPECT_FALSE(d->TimeFrom[0]->isHidden());
        EXPECT_EQ(d->TimeTo[0]->time(), QTime(0, 0));
        EXPECT_TRUE(d->TimeFrom[3]->isHidden());
        d->RegEventChk->setChecked(true);
        // An end left before its start is put the right way round when its picker is left.
        times(d, 0, QTime(11, 30), QTime(9, 15));
        // Called by hand because setting a time from code moves no focus, and the swap happens
        // when the picker is left.
        d->TimeTo_LostFocus(0);
        EXPECT_EQ(d->TimeFrom[0]->time(), QTime(9, 15));
        EXPECT_EQ(d->TimeTo[0]->time(), QTime(11, 30));
        // Thursday, whose own pickers have not been touched: it takes 9:15 to 11:30 from Monday
        // instead of starting at 00:00.
        d->DayCheck[3]->setChecked(true);
        // isVisibleTo asks whether the widget would show whenever the dialog does, so the answer
        // depends on the widget and the parents between them, not on the window being on screen.
        EXPECT_TRUE(d->TimeFrom[3]->isVisibleTo(d));
        EXPECT_TRUE(d->Label[8]->isVisibleTo(d));
        EXPECT_EQ(d->TimeFrom[3]->time(), QTime(9, 15));
        EXPECT_EQ(d->TimeTo[3]->time(), QTime(11, 30));
        // A start date on another weekday ticks that day alone.
        d->EDate->setValue(QDate(2026, 1, 8));
        EXPECT_FALSE(d->DayCheck[0]->isChecked());
        EXPECT_TRUE(d->DayCheck[3]->isChecked());
        // 8 January is a Thursday, so the lock moves to that day together with the start date.
        EXPECT_FALSE(d->DayCheck[3]->isEnabled());
        EXPECT_FALSE(d->TimeFrom[0]->isVisibleTo(d));
        // Label[1] comes and goes with Monday's pickers, as Label[8] does with Thursday's.
        EXPECT_FALSE(d->Label[1]->isVisibleTo(d));
        // Leaving the number of events empty makes it 0, which creates nothing.
        type(d, "EventNo", QString());
        EXPECT_EQ(d->EventNo->text(), QStringLiteral("0"));
        EXPECT_FALSE(d->DoBtn->isEnabled());
    });
}

// Two opens: the first removes a row from the list of exclusions, the second looks at the buttons
// with a restricted right.
TEST_P(EventRunScreenTest, RemovingAnExclusionAsksFirstAndNewNeedsTheRight)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 range = Course_AddExclusionDate(20260107, 20260109, QString());
    open(art, [&](frmAddEvents* d) {
        d->EDate->setValue(QDate(2026, 1, 5));
        d->TabStrip1->setCurrentIndex(1);
        EXPECT_TRUE(d->NewDateBtn->isEnabled());
        d->ExcludeList->setListIndex(d->ExcludeList->findEntryData(range));
        click(d, "AddDate");
        // No must leave the row where it is, so the same row can be removed with Yes afterwards.
        m_responder.answerMessage(dlg::No);
        click(d, "DelEBtn");
        EXPECT_EQ(d->Exclusions->count(), 1);
        d->Exclusions->setSelectedItem(d->Exclusions->itemAt(1));
        m_responder.answerMessage(dlg::Yes);
        click(d, "DelEBtn");
        EXPECT_EQ(d->Exclusions->count(), 0);
        // With the last row gone there is nothing left to delete.
        EXPECT_FALSE(d->DelEBtn->isEnabled());
    });
    ASSERT_EQ(m_responder.messages().size(), 2);
    EXPECT_EQ(shown(m_responder)[0],
              QStringLiteral("Confirm Deletion|Okay to delete exclusion 07/01/2026 - 09/01/2026"));
    // No second default button here, unlike the question before events are deleted.
    EXPECT_EQ(m_responder.messages()[0].style, dlg::YesNo | dlg::Question);

    // At level '1' the button for a new range is disabled, but choosing among the stored ranges
    // still works.
    rights({{RightsArea::ExclusionDates, '1'}});
    open(art, [&](frmAddEvents* d) {
        EXPECT_FALSE(d->NewDateBtn->isEnabled());
        d->EDate->setValue(QDate(2026, 1, 5));
        // The stored ranges are still there to use.
        d->TabStrip1->setCurrentIndex(1);
        EXPECT_TRUE(d->AddDate->isEnabled());
    });
}

// Works on the resource list alone. The visible tree is a filtered view of the master tree, so a
// removal made in the view has to reach the master as well, and a role whose last member is gone
// has to go too.
TEST_P(EventRunScreenTest, StaffOnlyAndRemovingEveryStaffMemberLeavesNoEmptyRole)
{
    const qint32 art = course(QStringLiteral("Art"));
    open(art, [&](frmAddEvents* d) {
        d->TabStrip1->setCurrentIndex(2);
        resource(d, QStringLiteral("F0"), QStringLiteral("F4;0"), QStringLiteral("Projector"));
        resource(d, QStringLiteral("V0"), QStringLiteral("V2;0"), QStringLiteral("Room 1"));
        // Roles hang under S0 and staff under their role. A staff key repeats the role's number:
        // S10;3;0 sits under R3;0.
        resource(d, QStringLiteral("S0"), QStringLiteral("R3;0"), QStringLiteral("Tutor"));
        resource(d, QStringLiteral("R3;0"), QStringLiteral("S10;3;0"), QStringLiteral("Jo Smith"));
        // A place not yet filled has -1 where a staff reference would stand, and must be shown and
        // removed like a named person.
        resource(d, QStringLiteral("R3;0"), QStringLiteral("S-1;3;0"), QStringLiteral("[ To Be Appointed 1 ]"));
        resource(d, QStringLiteral("S0"), QStringLiteral("R5;0"), QStringLiteral("Assessor"));
        resource(d, QStringLiteral("R5;0"), QStringLiteral("S11;5;0"), QStringLiteral("Al Jones"));

        // The entries of the filter carry the letter that begins the group's key, here S. What
        // remains is the root and the staff branch, with no trace of F or V.
        d->ShowEventList->setListIndex(d->ShowEventList->findEntryData('S'));
        EXPECT_EQ(
            keys(*d->ResourceList),
            (QStringList{QStringLiteral("?0"), QStringLiteral("S0"), QStringLiteral("R3;0"), QStringLiteral("S10;3;0"),
                         QStringLiteral("S-1;3;0"), QStringLiteral("R5;0"), QStringLiteral("S11;5;0")}));
        // Focusing the root hides adding, choosing all and removing.
        d->ResourceList->setSelectedNode(d->ResourceList->node(QStringLiteral("?0")));
        EXPECT_TRUE(d->AddResourceBtn->isHidden());
        EXPECT_TRUE(d->SelectAllResourceBtn->isHidden());
        EXPECT_TRUE(d->DeleteResourceBtn->isHidden());

        // The captions follow the kind of node selected, so choosing one person turns the buttons
        // into the staff versions.
        d->ResourceList->setSelectedNode(d->ResourceList->node(QStringLiteral("S10;3;0")));
        EXPECT_EQ(d->SelectAllResourceBtn->text(), QStringLiteral("Select All Staff"));
        EXPECT_EQ(d->AddResourceBtn->text(), QStringLiteral("Add Staff"));
        click(d, "SelectAllResourceBtn");
        EXPECT_EQ(d->DeleteResourceBtn->text(), QStringLiteral("Remove Staff"));
        click(d, "DeleteResourceBtn");
        // The roles R3 and R5 have gone along with their members; the group node S0 stays.
        EXPECT_EQ(keys(*d->ResourceList), (QStringList{QStringLiteral("?0"), QStringLiteral("S0")}));
        EXPECT_EQ(keys(*d->MasterResourceList),
                  (QStringList{QStringLiteral("?0"), QStringLiteral("F0"), QStringLiteral("S0"), QStringLiteral("V0"),
                               QStringLiteral("F4;0"), QStringLiteral("V2;0")}));
        // The first entry shows everything again: the root, three groups, one facility and one
        // venue make six nodes.
        d->ShowEventList->setListIndex(0);
        EXPECT_EQ(d->ResourceList->nodeCount(), 6);
        // The facility and the venue; group nodes are not resources of the run.
        EXPECT_EQ(d->RunResources().size(), 2);

        // Every input control is named for a screen reader.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                               || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w);
            // Parts inside a control have no name of their own; the hidden tree is never shown.
            if (!input || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))
                || w == d->MasterResourceList)
                continue;
            EXPECT_FALSE(ctl::accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
        }
    });
}

// Runs the whole path from the course editor: it opens the generator, passes the course in the
// tags, and shows the new events when the generator closes.
TEST_P(EventRunScreenTest, TheCourseEditorsAddEventsHandsTheCourseOverAndShowsTheRun)
{
    const qint32 art = course(QStringLiteral("Art"));
    eventAt(art, 20251201, 900, 1000);
    frmAddCourse editor;
    Course_ShowCourse(editor, art);
    editor.Form_Setup();
    editor.show();
    editor.setDataChanged(false);
    // Set directly, because the editor and not open() loads the dialog here. The handler
    // registered in SetUp runs the step in the same way.
    m_step = [&](frmAddEvents* d) {
        EXPECT_EQ(d->ExitBtn->property("Tag").toString(), QString::number(art));
        // The course has one event, the one on 1 December.
        EXPECT_EQ(d->EventNo->property("Tag").toString(), QStringLiteral("1"));
        d->EDate->setValue(QDate(2026, 1, 5));
        type(d, "EventNo", QStringLiteral("2"));
        times(d, 7, QTime(9, 0), QTime(10, 0));
        m_responder.answerMessage(dlg::No);
        click(d, "DoBtn");
    };
    // With nothing selected in the resource list, the editor's add button is the one that adds
    // events.
    editor.ResourceList().clearSelection();
    editor.ResourceList_Click();
    editor.AddResourceBtn_Click();
    EXPECT_EQ(datesOf(art), (QList<qint32>{20251201, 20260105, 20260106}));
    // Rebuilt from the database, the events numbered together by date.
    EXPECT_EQ(editor.MasterResourceList().topLevelItemCount(), 3);
    // The old event and the two new ones share one numbering from 1 to 3, so the run's events do
    // not start again at 1.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ? AND EventNo IN (1, 2, 3)"), {art}),
        3);
}

TB_ENGINE_TESTS(EventRunScreenTest);

} // namespace
