// The calendar's day queries: the day's rows of each kind and the marked days.
#include "courses/CourseTestSupport.h"

#include "events/ScheduleModule.h"

using namespace coursetest;

namespace {

// Builds courses, events and bookings in the test database and compares what the day queries put
// into a list control. The list's columns must be set before a query's result is read, because
// rows() takes its cell count from them.
class ScheduleDayTest : public CourseDbTest {
protected:
    // Rows as "key|text|sub-items...".
    static QStringList rows(const ctl::ListView& list)
    {
        QStringList out;
        for (ctl::ListItem* item : list.items()) {
            QStringList cells{item->key(), item->text()};
            // Column 0 is the item's text, already taken above, so the sub-items start at 1.
            for (int i = 1; i < list.columnCount(); ++i)
                cells << item->subItem(i);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Only the number of columns matters to the tests, so the headers are plain numbers. Events
    // use 4, venues and facilities 5, staff 6.
    static void columns(ctl::ListView& list, int n)
    {
        QStringList headers;
        for (int i = 0; i < n; ++i)
            headers << QString::number(i);
        list.setColumns(headers);
    }
};

TEST_P(ScheduleDayTest, EachKindListsTheDaysRowsInTitleTimeAndKeyOrder)
{
    const qint32 zoology = course(QStringLiteral("Zoology"));
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 day = 20260210;
    // Rows are created out of order on purpose: 14:00 before 09:05, and Zoology at 08:00 last.
    // Times are whole numbers of hours and minutes, so 905 reads as 09:05.
    eventAt(art, day, 1400, 1600, 2);
    const qint32 early = eventAt(art, day, 905, 1230, 1);
    eventAt(zoology, day, 800, 900, 1);
    exec(QStringLiteral("UPDATE CourseEvents SET Description = ? WHERE EventRef = ?"),
         {QStringLiteral("Intro"), early});
    const qint32 hall = venue(QStringLiteral("Hall"));
    const qint32 annex = venue(QStringLiteral("Annex"));
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), art, early, annex, day, 905, 1230);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), art, early, hall, day, 905, 1230);
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 smith = contact(QStringLiteral("Smith"), QStringLiteral("Jo"));
    // A negative contact number stands for a post not yet filled: -3 is shown as "[ To Be
    // Appointed 3 ]" and needs no contact row.
    staffRow(art, early, -3, tutor, day, 905, 1230);
    staffRow(art, early, smith, tutor, day, 905, 1230);
    const qint32 gone = contact(QStringLiteral("Gone"));
    staffRow(art, early, gone, tutor, day, 905, 1230);
    // The booking stays behind without its contact, and the staff list below expects no row for
    // it.
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {gone});
    // An event whose course is gone is not listed.
    const qint32 lost = course(QStringLiteral("Lost"));
    eventAt(lost, day, 1000, 1100, 1);
    exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {lost});

    ctl::ListView list;
    columns(list, 4);
    Schedule_DisplayEvents(day, list, 1);
    // Title comes before time: both Art events precede Zoology, though Zoology starts earliest.
    // The key is the course number and the event's ordinal.
    EXPECT_EQ(rows(list), (QStringList{QStringLiteral("?%1,1|Art|09:05 - 12:30|1|Intro").arg(art),
                                       QStringLiteral("?%1,2|Art|14:00 - 16:00|2|").arg(art),
                                       QStringLiteral("?%1,1|Zoology|08:00 - 09:00|1|").arg(zoology)}));
    ASSERT_NE(list.selectedItem(), nullptr);
    // Filling the list selects its first row; positions count from 1.
    EXPECT_EQ(list.selectedItem()->index(), 1);

    columns(list, 5);
    Schedule_DisplayEvents(day, list, 2);
    // Both venues share title and time, so the number in the key decides the order, not the name.
    // Taking the smaller number first keeps the expectation independent of the numbers the
    // database hands out.
    const qint32 first = qMin(hall, annex), second = qMax(hall, annex);
    const auto venueName = [&](qint32 v) { return v == hall ? QStringLiteral("Hall") : QStringLiteral("Annex"); };
    EXPECT_EQ(
        rows(list),
        (QStringList{
            QStringLiteral("?%1,1,%2|%3|09:05 - 12:30|Art|1|Intro").arg(art).arg(first).arg(venueName(first)),
            QStringLiteral("?%1,1,%2|%3|09:05 - 12:30|Art|1|Intro").arg(art).arg(second).arg(venueName(second))}));

    columns(list, 6);
    Schedule_DisplayEvents(day, list, 3);
    EXPECT_EQ(
        rows(list),
        (QStringList{
            QStringLiteral("?%1,1,%2,%3|Jo Smith|Tutor|09:05 - 12:30|Art|1|Intro").arg(art).arg(smith).arg(tutor),
            QStringLiteral("?%1,1,-3,%2|[ To Be Appointed 3 ]|Tutor|09:05 - 12:30|Art|1|Intro").arg(art).arg(tutor)}));
    EXPECT_EQ(list.columnCount(), 6);

    // No facilities booked that day, and no such kind.
    columns(list, 5);
    Schedule_DisplayEvents(day, list, 4);
    EXPECT_EQ(list.count(), 0);
    // The list is filled with events first, so the empty result after kind 5 shows that an unknown
    // kind clears old rows and leaves the columns as they are.
    Schedule_DisplayEvents(day, list, 1);
    Schedule_DisplayEvents(day, list, 5);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.columnCount(), 5);
}

TEST_P(ScheduleDayTest, ANullOrBadTimeShowsEmptyAndTheListGoesOn)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 day = 20260211;
    // Zero is a real time, midnight, and has to show as 00:00, unlike NULL.
    eventAt(art, day, 0, 30, 1);
    // 2575 would be hour 25 and minute 75, so the whole time text is dropped, even though the
    // start is valid.
    eventAt(art, day, 100, 2575, 2);
    const qint32 none = eventAt(art, day, 1730, 1800, 3);
    exec(QStringLiteral("UPDATE CourseEvents SET TimeFrom = NULL WHERE EventRef = ?"), {none});

    ctl::ListView list;
    list.setColumns({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    Schedule_DisplayEvents(day, list, 1);
    QStringList times;
    for (ctl::ListItem* item : list.items())
        times << item->subItem(1);
    // The rows come in order of start time: NULL first, then 0, then 100. All three are listed, so
    // an unreadable time costs only its own text.
    EXPECT_EQ(times, (QStringList{QString(), QStringLiteral("00:00 - 00:30"), QString()}));
    // Equal start and end still give a full range.
    EXPECT_EQ(ScheduleTimeText(1730, 1730), QStringLiteral("17:30 - 17:30"));
}

TEST_P(ScheduleDayTest, TwoEventsSharingAnOrdinalAreBothListed)
{
    // Before the course is renumbered, two events of a day can carry the same ordinal.
    const qint32 art = course(QStringLiteral("Art"));
    eventAt(art, 20260212, 900, 1000, 1);
    eventAt(art, 20260212, 1400, 1500, 1);
    ctl::ListView list;
    list.setColumns({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    Schedule_DisplayEvents(20260212, list, 1);
    // Both rows would get the key "?course,1", and a list that refused the second for its key
    // would lose the afternoon event. Only the first row's key is checked.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemAt(1)->key(), QStringLiteral("?%1,1").arg(art));
    EXPECT_EQ(list.itemAt(2)->subItem(1), QStringLiteral("14:00 - 15:00"));
}

TEST_P(ScheduleDayTest, DaysAreMarkedByTheirOwnDateInOneReading)
{
    const qint32 art = course(QStringLiteral("Art"));
    // This event falls on the first day of the range asked for below, which shows that the start
    // is included. The range also crosses a year's end.
    const qint32 ev = eventAt(art, 20231231, 900, 1000);
    eventAt(art, 20240115, 900, 1000);
    // A booking whose date copy differs from its event marks its own day.
    bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), art, ev,
            facility(QStringLiteral("Projector")), 20240102, 900, 1000);

    EXPECT_EQ(Schedule_EventDays(20231231, 20240210, 1), (QSet<qint32>{20231231, 20240115}));
    // The booking belongs to the event of 20231231 but is marked on 20240102, the date in its own
    // row.
    EXPECT_EQ(Schedule_EventDays(20231231, 20240210, 4), (QSet<qint32>{20240102}));
    // No venue is booked at all, and 5 is not a known kind; both give an empty set.
    EXPECT_TRUE(Schedule_EventDays(20231231, 20240210, 2).isEmpty());
    EXPECT_TRUE(Schedule_EventDays(20231231, 20240210, 5).isEmpty());
    // The single-day check follows the same dates as the range, answering 1 or 0, and gives 0 for
    // kind 0.
    EXPECT_EQ(Schedule_EventToday(20231231, 1), 1);
    EXPECT_EQ(Schedule_EventToday(20231231, 4), 0);
    EXPECT_EQ(Schedule_EventToday(20240102, 4), 1);
    EXPECT_EQ(Schedule_EventToday(20240102, 0), 0);

    // The facility is listed under its event's day.
    ctl::ListView list;
    list.setColumns(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    // Listing goes by the event's date while marking goes by the booking's, so the same booking
    // appears here under 20231231.
    Schedule_DisplayEvents(20231231, list, 4);
    EXPECT_EQ(list.count(), 1);
}

TB_ENGINE_TESTS(ScheduleDayTest);

} // namespace
