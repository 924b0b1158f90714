// "Calendar", driven through its tools and lists as a person uses it.
#include "courses/CourseScreenSupport.h"

#include "core/FormSupport.h"
#include "courses/data/EventEditorView.h"
#include "events/frmSchedule.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/Grid.h"
#include "program/ProgramScreens.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace coursetest;

namespace {

// The two year colours differ from kGrey by one step in a single channel: green for next year, red
// for last year. They look the same on screen, but an exact comparison still tells which year a
// cell belongs to.
const QColor kWhite(0xFF, 0xFF, 0xFF), kGrey(0xDD, 0xDD, 0xDD), kNextYear(0xDD, 0xDE, 0xDD),
    kLastYear(0xDE, 0xDD, 0xDD);

// Fixture for tests that work the real calendar window against a prepared database. Cell positions
// are given as the calendar counts them: rows from 1 to 6, columns from 0 (Sunday) to 6.
class CalendarScreenTest : public CourseScreenTest {
protected:
    // Runs after every test, including those that replaced nothing. The substitute editor is
    // registered by name outside the fixture, so without this step a later test could be given it
    // instead of the program's own.
    void TearDown() override
    {
        // The event editor stand-in goes; the program's own wiring comes back.
        UnregisterScreen(QStringLiteral("frmEvent"));
        RegisterProgramScreens();
        CourseScreenTest::TearDown();
    }
    frmSchedule* open()
    {
        frmSchedule* cal = ShowSchedule();
        EXPECT_EQ(cal->windowTitle(), QStringLiteral("Calendar"));
        return cal;
    }
    // Both lists are searched by the data of their entries, not by position, so callers pass plain
    // numbers such as 1 and 2024.
    static void show(frmSchedule* cal, int month, int year)
    {
        cal->IDYear->setListIndex(cal->IDYear->findEntryData(year));
        cal->IDMonth->setListIndex(cal->IDMonth->findEntryData(month));
    }
    // Triggers the action directly, without a mouse. A failed ASSERT here leaves only this helper;
    // the calling test goes on with its next line.
    static void tool(frmSchedule* cal, const char* id)
    {
        QAction* action = cal->findChild<QAction*>(QLatin1String(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // The grid itself counts rows from 0, hence the row - 1 here and in colour; columns count from
    // 0 on both sides. Calendar cell (3, 3) is therefore grid cell (2, 3).
    static QString cellText(frmSchedule* cal, int row, int column) { return cal->Grid1->cellText(row - 1, column); }
    static QColor colour(frmSchedule* cal, int row, int column) { return cal->Grid1->cellBackColour(row - 1, column); }
    static QStringList rowKeys(const ctl::ListView& list)
    {
        QStringList out;
        for (ctl::ListItem* item : list.items())
            out << item->key();
        return out;
    }

    // Art's one event, on 17 Jan 2024 from 9:00 to 10:00: Smith its tutor, Jones its helper.
    struct ArtEvent {
        // Database ids: the course, its event, the two role types and the two contacts.
        qint32 art, ev, tutor, helper, smith, jones;
    };
    // Dates are whole numbers in year, month, day order and times are hours times 100 plus
    // minutes, so 900 is 9:00. Each staff row carries its own copy of the event's day and times,
    // which is why moving the event has to change these rows as well.
    ArtEvent artWithTutorAndHelper()
    {
        ArtEvent a;
        a.art = course(QStringLiteral("Art"));
        a.ev = eventAt(a.art, 20240117, 900, 1000, 1);
        a.tutor = roleType(QStringLiteral("Tutor"));
        a.helper = roleType(QStringLiteral("Helper"));
        a.smith = contact(QStringLiteral("Smith"), QStringLiteral("Jo"));
        a.jones = contact(QStringLiteral("Jones"), QStringLiteral("Al"));
        staffRow(a.art, a.ev, a.smith, a.tutor, 20240117, 900, 1000);
        staffRow(a.art, a.ev, a.jones, a.helper, 20240117, 900, 1000);
        return a;
    }
    // The one event of 17 Jan 2024, chosen in the calendar and moved in the event editor to
    // 24 Jan from 14:00 to 15:30; saved is what the editor's save gave.
    void moveFrom17To24Jan(frmSchedule*& cal, int& saved)
    {
        // The handler has to be in place before ID_View is triggered, because it works the editor
        // while that is open. It holds saved by reference, so the caller's variable must outlive
        // the handler's use.
        m_responder.onModal(QStringLiteral("frmEvent"), [&saved](QDialog* d) {
            child<ctl::DatePicker>(d, "EDate")->setValue(QDate(2024, 1, 24));
            child<QTimeEdit>(d, "TimeFrom")->setTime(QTime(14, 0));
            child<QTimeEdit>(d, "TimeTo")->setTime(QTime(15, 30));
            click(d, "UpBtn");
            // Read straight after UpBtn, before ExitBtn is clicked, so that it is the save's
            // answer and not something left by closing the editor.
            saved = DialogResult;
            click(d, "ExitBtn");
        });
        cal = open();
        show(cal, 1, 2024);
        // The grid for January 2024 starts on Sunday 31 December, and row 3, column 3 lies 2 * 7 +
        // 3 = 17 days later. One row down, (4, 3) is 24 January.
        cal->SetCurrentCell(3, 3); // 17 Jan
        // Stops only this helper when the day does not list exactly one event. Callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE so that the test stops too.
        ASSERT_EQ(cal->EventInfo->count(), 1);
        tool(cal, "ID_View");
    }
};

TEST_P(CalendarScreenTest, AMonthIsSixWeeksFromTheSundayOnOrBeforeItsFirst)
{
    frmSchedule* cal = open();
    // Today's month opens, today bold and current.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(cal->IDMonth->currentData32(), today.month());
    EXPECT_EQ(cal->IDYear->currentData32(), today.year());
    EXPECT_EQ(cal->CellDate(cal->CurrentRow(), cal->CurrentColumn()), today);
    EXPECT_TRUE(cal->Grid1->cellBold(cal->CurrentRow() - 1, cal->CurrentColumn()));
    EXPECT_EQ(cal->ShowType(), 1);

    // 1 February 2015 is a Sunday and the month has 28 days, so it fills exactly the first four
    // rows. This checks that no leading week is added, and that the other two rows are still
    // filled, with 1 to 14 March.
    show(cal, 2, 2015);
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("Febuary 2015"));
    for (int k = 0; k < 42; ++k) {
        // k counts days from the first cell. For example, k = 41 gives row 6, column 6 and 1
        // February plus 41 days, which is 14 March.
        const int row = 1 + k / 7, column = k % 7;
        const QDate day = QDate(2015, 2, 1).addDays(k);
        EXPECT_EQ(cal->CellDate(row, column), day);
        EXPECT_EQ(cellText(cal, row, column), QString::number(day.day()) + (k < 28 ? " Feb" : " Mar"));
        EXPECT_EQ(colour(cal, row, column), k < 28 ? kWhite : kGrey) << k;
    }
    EXPECT_EQ(cellText(cal, 6, 6), QStringLiteral("14 Mar"));
    // A month without today: the first cell is current.
    EXPECT_EQ(cal->CurrentRow(), 1);
    EXPECT_EQ(cal->CurrentColumn(), 0);

    // 1 January 2024 is a Monday, so the Sunday before it, 31 December 2023, takes the first cell
    // and last year's colour. The last cell is 41 days on, 10 February, in the same year and so
    // plain grey.
    show(cal, 1, 2024);
    EXPECT_EQ(cellText(cal, 1, 0), QStringLiteral("31 Dec"));
    EXPECT_EQ(colour(cal, 1, 0), kLastYear);
    EXPECT_EQ(cal->CellDate(1, 0), QDate(2023, 12, 31));
    EXPECT_EQ(cellText(cal, 6, 6), QStringLiteral("10 Feb"));
    EXPECT_EQ(colour(cal, 6, 6), kGrey);

    // 1 December 2024 is itself a Sunday, so the last cell, 41 days on, falls on 11 January 2025
    // and takes next year's colour.
    show(cal, 12, 2024);
    EXPECT_EQ(cellText(cal, 6, 6), QStringLiteral("11 Jan"));
    EXPECT_EQ(colour(cal, 6, 6), kNextYear);
    EXPECT_EQ(cal->CellDate(6, 6), QDate(2025, 1, 11));

    show(cal, 2, 2024);
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("Febuary 2024"));
}

TEST_P(CalendarScreenTest, MonthAndYearToolsWrapAndTheYearStays)
{
    frmSchedule* cal = open();
    show(cal, 1, 2024);
    // Going back from January gives December of the same year, not of 2023: the month tools go
    // round within twelve months and leave the year alone.
    tool(cal, "ID_PrevMonth");
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("December 2024"));
    tool(cal, "ID_NextMonth");
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("January 2024"));
    // The year tools go round too, between 1999 and 2050, and keep the month. Stepping back from
    // 1999 gives 2050, and stepping forward from there gives 1999 again.
    show(cal, 3, 1999);
    tool(cal, "ID_PrevYear");
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("March 2050"));
    tool(cal, "ID_NextYear");
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("March 1999"));
    tool(cal, "ID_NextYear");
    EXPECT_EQ(cal->Frame1->title(), QStringLiteral("March 2000"));
}

TEST_P(CalendarScreenTest, MarksAndTheDayListFollowTheKindChosen)
{
    const qint32 art = course(QStringLiteral("Art"));
    // The day lies outside January 2024 but is the first cell of its grid, so marks and lists are
    // also tested for a neighbouring month in another year. The time 905 checks that the hour and
    // minutes are padded, as "09:05".
    const qint32 ev = eventAt(art, 20231231, 905, 1230);
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 smith = contact(QStringLiteral("Smith"), QStringLiteral("Jo"));
    // A negative staff number is a post not yet filled: -3 has no contact behind it and is listed
    // as "[ To Be Appointed 3 ]".
    staffRow(art, ev, -3, tutor, 20231231, 905, 1230);
    staffRow(art, ev, smith, tutor, 20231231, 905, 1230);
    eventAt(art, 20240117, 900, 1000, 2);

    frmSchedule* cal = open();
    show(cal, 1, 2024);
    EXPECT_TRUE(cal->CellMarked(1, 0));  // 31 Dec 2023
    EXPECT_TRUE(cal->CellMarked(3, 3));  // 17 Jan
    EXPECT_FALSE(cal->CellMarked(3, 2)); // 16 Jan
    EXPECT_EQ(cal->Frame2->title(), QStringLiteral("Running Events:"));
    EXPECT_EQ(cal->EventInfo->headerItem()->text(0), QStringLiteral("Course Name"));

    cal->SetCurrentCell(1, 0);
    EXPECT_EQ(rowKeys(*cal->EventInfo), QStringList{QStringLiteral("?%1,1").arg(art)});
    EXPECT_EQ(cal->EventInfo->itemAt(1)->subItem(1), QStringLiteral("09:05 - 12:30"));
    // Entering an unmarked day empties the list and keeps its columns.
    cal->SetCurrentCell(3, 2);
    EXPECT_EQ(cal->EventInfo->count(), 0);
    EXPECT_EQ(cal->EventInfo->columnCount(), 4);

    cal->SetCurrentCell(1, 0);
    // Only the kind changes here; the current cell stays on 31 December. Title, columns, marks and
    // the day's rows must all follow without the cell being entered again.
    cal->IDType->setListIndex(cal->IDType->findEntryData(3));
    EXPECT_EQ(cal->Frame2->title(), QStringLiteral("Running Staff:"));
    EXPECT_EQ(cal->EventInfo->columnCount(), 6);
    EXPECT_TRUE(cal->CellMarked(1, 0));
    EXPECT_FALSE(cal->CellMarked(3, 3)); // no staff on 17 Jan
    ASSERT_EQ(cal->EventInfo->count(), 2);
    // List items count from 1. Smith comes first although the unfilled post was added to the table
    // before him.
    EXPECT_EQ(cal->EventInfo->itemAt(1)->text(), QStringLiteral("Jo Smith"));
    EXPECT_EQ(cal->EventInfo->itemAt(2)->text(), QStringLiteral("[ To Be Appointed 3 ]"));
    // A staff row's key extends the event row's key with the staff number and the role, so that
    // two people on one event keep separate keys.
    EXPECT_EQ(cal->EventInfo->itemAt(2)->key(), QStringLiteral("?%1,1,-3,%2").arg(art).arg(tutor));
    EXPECT_EQ(cal->EventInfo->itemAt(2)->subItem(2), QStringLiteral("09:05 - 12:30"));
    EXPECT_EQ(cal->EventInfo->selectedItem(), cal->EventInfo->itemAt(1));

    // Another database's data, or this one's changed elsewhere, shows when the main window
    // refreshes its screens after a switch.
    exec(QStringLiteral("DELETE FROM StaffEmployed"));
    eventAt(art, 20240116, 900, 1000, 3);
    cal->IDType->setListIndex(0);
    // The slot is called by name, and the direct connection makes it finish before the next line
    // reads the marks. The refresh must show the new event of 16 January and still keep 31
    // December as the current cell.
    QMetaObject::invokeMethod(cal, "Form_Refresh", Qt::DirectConnection);
    EXPECT_TRUE(cal->CellMarked(3, 2));
    EXPECT_EQ(cal->CurrentRow(), 1);
    EXPECT_EQ(cal->CurrentColumn(), 0);
    EXPECT_EQ(cal->EventInfo->count(), 1);
}

TEST_P(CalendarScreenTest, ARowOpensItsEventInTheEventEditor)
{
    const qint32 art = course(QStringLiteral("Art"));
    eventAt(art, 20240117, 900, 1000, 4);
    // A stand-in for the event editor, as the registry would load it.
    QString courseName;
    bool buttonsHidden = false;
    int opened = 0;
    // The substitute has just the label and the two buttons that this test reads, under the names
    // by which they are looked up. That lets the test see what the calendar itself sets on the
    // editor before it is shown.
    RegisterScreen(QStringLiteral("frmEvent"), [&]() -> QDialog* {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("frmEvent"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(d);
        layout->addWidget(Named(new QLabel(d), QStringLiteral("CourseLbl")));
        layout->addWidget(Named(new QPushButton(d), QStringLiteral("NextBtn")));
        layout->addWidget(Named(new QPushButton(d), QStringLiteral("PrevBtn")));
        return d;
    });
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog* d) {
        ++opened;
        // Copied out while the dialog is open, because it is deleted on closing and its label
        // cannot be read afterwards.
        courseName = d->findChild<QLabel*>(QStringLiteral("CourseLbl"))->text();
        buttonsHidden = d->findChild<QPushButton*>(QStringLiteral("NextBtn"))->isHidden()
                        && d->findChild<QPushButton*>(QStringLiteral("PrevBtn"))->isHidden();
        d->reject();
    });

    frmSchedule* cal = open();
    show(cal, 1, 2024);
    // 16 January has no event, so neither way of opening a row, the tool or the double click, may
    // bring up the editor.
    cal->SetCurrentCell(3, 2); // nothing that day
    tool(cal, "ID_View");
    cal->EventInfo_DblClick();
    EXPECT_EQ(opened, 0);

    cal->SetCurrentCell(3, 3);
    ASSERT_EQ(cal->EventInfo->count(), 1);
    tool(cal, "ID_View");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(courseName, QStringLiteral("Art"));
    EXPECT_TRUE(buttonsHidden);
    // Back from the editor, the day is listed again.
    EXPECT_EQ(cal->EventInfo->count(), 1);

    // The event has no bookings of kind 2, so the list is empty although the event still falls on
    // this day. The tool then has no row to open, and opened stays at 1.
    cal->IDType->setListIndex(cal->IDType->findEntryData(2));
    EXPECT_EQ(cal->EventInfo->count(), 0);
    tool(cal, "ID_View");
    EXPECT_EQ(opened, 1);
}

TEST_P(CalendarScreenTest, TheEventEditorShowsTheListedEvent)
{
    const qint32 art = course(QStringLiteral("Art"));
    eventAt(art, 20240117, 930, 1100, 1);
    QString caption, courseName;
    // Starts as true, the failing value, so that the test cannot pass if the editor never opens
    // and the handler never runs.
    bool browsing = true;
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog* d) {
        caption = d->windowTitle();
        courseName = d->findChild<QLabel*>(QStringLiteral("CourseLbl"))->text();
        browsing = d->findChild<QPushButton*>(QStringLiteral("NextBtn"))->isVisibleTo(d)
                   || d->findChild<QPushButton*>(QStringLiteral("PrevBtn"))->isVisibleTo(d);
        d->reject();
    });
    frmSchedule* cal = open();
    show(cal, 1, 2024);
    cal->SetCurrentCell(3, 3);
    ASSERT_EQ(cal->EventInfo->count(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cal));
    // The row's first column: the columns together are wider than the list.
    const QPoint row(10, cal->EventInfo->visualItemRect(cal->EventInfo->itemAt(1)).center().y());
    // The clicks go to the viewport because visualItemRect gives its position in viewport
    // coordinates.
    QTest::mouseClick(cal->EventInfo->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(cal->EventInfo->viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(caption, QStringLiteral("Event 1"));
    EXPECT_EQ(courseName, QStringLiteral("Art"));
    EXPECT_FALSE(browsing);
}

// The day's list was read before another copy renumbered the course's events: the row still
// opens its own event, and one another copy deleted is named and the day read again.
TEST_P(CalendarScreenTest, ARowOpensItsOwnEventAfterAnotherCopyRenumberedOrSaysItIsGone)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 first = eventAt(art, 20240110, 900, 1000, 1);
    const qint32 second = eventAt(art, 20240117, 930, 1100, 2);
    qint32 shownRef = 0;
    int opened = 0;
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog* d) {
        ++opened;
        // The event is recognised by its reference, which stays the same when its number changes.
        shownRef = dynamic_cast<EventEditorView*>(d)->EventNoTag();
        d->reject();
    });
    frmSchedule* cal = open();
    show(cal, 1, 2024);
    cal->SetCurrentCell(3, 3);
    ASSERT_EQ(cal->EventInfo->count(), 1);
    // A second connection to the same database plays the other copy of the program. The open
    // calendar is not told of its changes and keeps the rows it has already read.
    ado::Connection other;
    other.open(m_settings);
    other.execute(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {first});
    // The listed row was read as event 2, but that number now belongs to no event and 1 belongs to
    // this one. Finding the event by its listed number would fail.
    other.execute(QStringLiteral("UPDATE CourseEvents SET EventNo = 1 WHERE EventRef = ?"), {second});
    tool(cal, "ID_View");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownRef, second);

    // The list was read again as the editor closed: the row now shows the event's new number.
    other.execute(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {second});
    // Messages so far are dropped, so the list compared below holds only what this second attempt
    // produces.
    m_responder.clear();
    tool(cal, "ID_View");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Edit Event|The event 'Event 1 of Art' was deleted by another user.")});
    EXPECT_EQ(cal->EventInfo->count(), 0);
}

// Moved to another day in the event editor opened from the calendar, the event takes every
// booking with it: the staff of the role not on show too, so the old day is marked no more.
TEST_P(CalendarScreenTest, AnEventMovedInTheEditorTakesEveryBookingToItsNewDay)
{
    const ArtEvent a = artWithTutorAndHelper();
    const qint32 hall = venue(QStringLiteral("Hall"));
    // An unfilled helper post makes three staff rows in all. With the hall booked as well, there
    // are bookings besides the event itself to be moved.
    staffRow(a.art, a.ev, -1, a.helper, 20240117, 900, 1000);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), a.art, a.ev, hall, 20240117, 900, 1000);

    frmSchedule* cal = nullptr;
    int saved = 0;
    ASSERT_NO_FATAL_FAILURE(moveFrom17To24Jan(cal, saved));
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(shown(m_responder).isEmpty());

    // StaffEmployed holds the event's reference in its EventNo column, so a.ev is the value to
    // look for here, unlike CourseEvents, where EventNo is the number that can change. All three
    // rows must have the new day and both new times.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ? AND EDate = 20240124 AND "
                                   "TimeFrom = 1400 AND TimeTo = 1530"),
                    {a.ev}),
              3);
    for (const int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        cal->IDType->setListIndex(cal->IDType->findEntryData(type));
        EXPECT_FALSE(cal->CellMarked(3, 3)); // 17 Jan
        EXPECT_TRUE(cal->CellMarked(4, 3));  // 24 Jan
    }
    // The loop above ended with kind 3, so entering 24 January lists staff and not events.
    cal->SetCurrentCell(4, 3);
    ASSERT_EQ(cal->EventInfo->count(), 3);
    QStringList staff;
    for (ctl::ListItem* item : cal->EventInfo->items())
        staff << item->text() + QLatin1Char(' ') + item->subItem(2);
    // Sorted so that the comparison does not depend on the order of the list; "[" sorts after the
    // capital letters.
    staff.sort();
    EXPECT_EQ(staff, (QStringList{QStringLiteral("Al Jones 14:00 - 15:30"), QStringLiteral("Jo Smith 14:00 - 15:30"),
                                  QStringLiteral("[ To Be Appointed 1 ] 14:00 - 15:30")}));
}

TEST_P(CalendarScreenTest, TheToolOpensOneSharedCalendarAndExitClosesIt)
{
    ASSERT_TRUE(RunRegisteredTool(QStringLiteral("ID_ScheduleManager")));
    // QPointer becomes null when the window is destroyed, so the last check can be made without
    // touching a deleted object.
    QPointer<frmSchedule> cal = ShowSchedule();
    EXPECT_TRUE(cal->isVisible());
    EXPECT_EQ(ShowSchedule(), cal.data());
    for (const char* name : {"ID_Month", "ID_Year", "ID_Type"})
        EXPECT_FALSE(ctl::accessibleNameOf(child<QWidget>(cal, name)).isEmpty()) << name;
    tool(cal, "ID_Exit");
    // A deletion put off with deleteLater normally waits for the event loop, which does not run
    // here, so it is carried out by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cal.isNull());
}

// Moved from the calendar to a time when the helper, not on show, is booked on another course:
// the helper is refused with the staff message and stays booked there only.
TEST_P(CalendarScreenTest, AnEventMovedOntoAHelpersOtherBookingLeavesTheHelperOut)
{
    const ArtEvent a = artWithTutorAndHelper();
    const qint32 drama = course(QStringLiteral("Drama"));
    const qint32 rehearsal = eventAt(drama, 20240124, 1330, 1500, 1);
    // Jones is busy from 13:30 to 15:00, and the moved event runs from 14:00 to 15:30, so the two
    // overlap by an hour. He is tutor here but helper on Art, so the clash has to be found by
    // person and not by role.
    staffRow(drama, rehearsal, a.jones, a.tutor, 20240124, 1330, 1500);

    frmSchedule* cal = nullptr;
    int saved = 0;
    ASSERT_NO_FATAL_FAILURE(moveFrom17To24Jan(cal, saved));
    // Exactly one message is expected: Smith is free at the new time and moves without a word.
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral(
                  "Staff Event Booking|Unable to book staff member 'Jones, Al' already booked in 'Drama'.")});
    cal->IDType->setListIndex(cal->IDType->findEntryData(3));
    cal->SetCurrentCell(4, 3); // 24 Jan
    QStringList staff;
    for (ctl::ListItem* item : cal->EventInfo->items())
        staff << item->text() + QLatin1Char(' ') + item->subItem(2) + QLatin1Char(' ') + item->subItem(3);
    staff.sort();
    // Jones appears once, under Drama with its own times, so his Art booking did not follow the
    // event to the new day. The event itself still moved, as Smith's row shows.
    EXPECT_EQ(staff, (QStringList{QStringLiteral("Al Jones 13:30 - 15:00 Drama"),
                                  QStringLiteral("Jo Smith 14:00 - 15:30 Art")}));
}

TB_ENGINE_TESTS(CalendarScreenTest);

} // namespace
