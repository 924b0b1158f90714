/*
 * Books venues, facilities and staff for course events through the Course_ calls, then checks both
 * the result handed back and the rows left in the database. The usual path is to build courses,
 * events and resources with the fixture's helpers, make the booking or save, and then count rows
 * or read the lists. Refusals travel in the BookingResult, while failures show as messages caught
 * by a dlg::Responder, so many cases check both. EventMoveTest extends the first fixture with a
 * staffed event and covers what happens to its staff when the event is saved at another time.
 * Cases within one test often share a database, so their order and the clearing between them
 * matter.
 */
#include "CourseTestSupport.h"
#include "platform/ado/Dialect.h"

using namespace coursetest;

namespace {

// Adds a whole-table row count to the course database fixture; EventMoveTest derives from this
// class and builds on the same set-up.
class EventBookingsTest : public CourseDbTest {
protected:
    // The table name is joined straight into the SQL, so pass literal names. The count covers the
    // whole table, not one event or resource.
    qint64 rows(const QString& table) { return count(QStringLiteral("SELECT COUNT(*) FROM ") + table); }
};

// A venue booked 900 to 1100 on 10/03/2025 by "Welding"; each case books it for another event.
struct ClashCase {
    // Shown by SCOPED_TRACE when a case fails, since the loop would otherwise not tell which row
    // it was on.
    const char* name;
    // Dates are yyyymmdd and times hhmm held as plain integers: 830 is half past eight, and
    // comparing the numbers compares the times.
    qint32 date, from, to;
    // Also settles the expected row count: Booked adds one row, the other outcomes add none.
    BookingResult::Outcome outcome;
};

// Two bookings clash when each starts before the other ends. 1000 to 1200 meets 900 to 1100
// because 1000 < 1100 and 900 < 1200; 1100 to 1200 does not, because 1100 < 1100 is false. Times
// that merely touch are therefore free.
TEST_P(EventBookingsTest, VenueClashTable)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 first = eventAt(welding, 20250310, 900, 1100);
    const qint32 hall = venue(QStringLiteral("Main Hall"));
    // The booking call takes these by reference and writes to them, so they must be variables and
    // start at 0 here.
    qint32 d = 0, f = 0, t = 0;
    ASSERT_TRUE(Course_EventBooking(4, welding, first, hall, d, f, t).booked());
    EXPECT_EQ(d, 20250310); // date 0 reads the event's date and times into the arguments
    EXPECT_EQ(f, 900);
    EXPECT_EQ(t, 1100);

    const qint32 brazing = course(QStringLiteral("Brazing"));
    // The order of the cases matters, as a booking made by one stays for the next. The two clashes
    // come first, while Welding's is the only booking, so the title they report can only be
    // Welding. The booking of no time on 20250312 must also precede the case that surrounds it.
    const ClashCase cases[] = {
        {"overlaps the end", 20250310, 1000, 1200, BookingResult::Clash},
        {"overlaps the start", 20250310, 830, 1000, BookingResult::Clash},
        {"starts as it ends", 20250310, 1100, 1200, BookingResult::Booked},
        {"ends as it starts", 20250310, 830, 900, BookingResult::Booked},
        {"another day", 20250311, 900, 1100, BookingResult::Booked},
        // An event that ends as it starts holds the venue for no time: no clash either way.
        {"no time, inside the booking", 20250310, 1000, 1000, BookingResult::Booked},
        {"no time at all", 20250312, 900, 900, BookingResult::Booked},
        {"around a booking of no time", 20250312, 800, 1000, BookingResult::Booked},
        {"ends before it starts", 20250313, 1000, 900, BookingResult::BadTimes},
    };
    for (const ClashCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new event for each case: booking the hall twice for one event is accepted as a repeat
        // and would hide the clash test.
        const qint32 other = eventAt(brazing, c.date, c.from, c.to);
        // Copies, because the call needs arguments it can write to and the case is const.
        qint32 date = c.date, from = c.from, to = c.to;
        // Taken afresh each time, since earlier cases leave rows. The table starts at 1 row, stays
        // at 1 through both clashes, and ends at 7 after the six accepted cases.
        const qint64 before = rows(QStringLiteral("VenuesEmployed"));
        const BookingResult r = Course_EventBooking(4, brazing, other, hall, date, from, to);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(rows(QStringLiteral("VenuesEmployed")), before + (c.outcome == BookingResult::Booked ? 1 : 0));
        // The refusal text is built from the result alone, so this also checks that the result
        // carries the title of the course in the way.
        if (c.outcome == BookingResult::Clash) {
            EXPECT_EQ(BookingRefusalText(BookedResource::Venue, QStringLiteral("Main Hall"), r),
                      QStringLiteral("Unable to book venue 'Main Hall' already booked in 'Welding'."));
        }
        // Times in the wrong order are refused with their own wording, which names no other course
        // because none is involved.
        if (c.outcome == BookingResult::BadTimes) {
            EXPECT_EQ(BookingRefusalText(BookedResource::Venue, QStringLiteral("Main Hall"), r),
                      QStringLiteral("Unable to book venue 'Main Hall': its end time is before its start time."));
        }
    }

    // Booking it again for the same event is accepted, and no second row is written.
    qint32 again = 0, af = 0, at = 0;
    // The event and venue are the same as in the first booking, so its own row must not count as a
    // clash against it.
    EXPECT_TRUE(Course_EventBooking(4, welding, first, hall, again, af, at).booked());
    // Counted by event, as the cases above have left rows of their own in the table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE EventNo = ?"), {first}), 1);
}

// Bookings left by an older version under an event or a course that is gone block neither
// the room nor the tutor they name: a new booking of either at those times goes through.
TEST_P(EventBookingsTest, ABookingWhoseEventOrCourseIsGoneBlocksNothing)
{
    // The same room and tutor are used throughout, so each leftover row would stand in the way if
    // it were counted.
    const qint32 kiln = venue(QStringLiteral("Kiln Room"));
    const qint32 smith = contact(QStringLiteral("Smith"));
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    // One under an event that is gone, one under an event whose course is gone.
    const qint32 dropped = course(QStringLiteral("Dropped"));
    // The reference stays in lostEvent after the row is deleted, which gives the bookings below an
    // event number that no longer leads anywhere.
    const qint32 lostEvent = eventAt(dropped, 20250310, 900, 1100);
    exec(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {lostEvent});
    // This event does exist, but no course has the reference 9999. It covers the other broken
    // link: booking to event holds, event to course does not.
    const qint32 orphanEvent = eventAt(9999, 20250310, 900, 1100);
    for (qint32 e : {lostEvent, orphanEvent}) {
        // Each leftover row names the course its event was made under, so that only the one link
        // being tested is broken.
        const qint32 c = e == lostEvent ? dropped : 9999;
        // The rows are planted with fixture helpers instead of the booking calls, as the calls
        // refuse an event that is missing.
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), c, e, kiln, 20250310, 900, 1100);
        staffRow(c, e, smith, tutor, 20250310, 900, 1100);
    }
    const qint32 glass = course(QStringLiteral("Glass"));
    // 1000 to 1200 overlaps the leftover 900 to 1100 by an hour, so these bookings pass only if
    // the leftover rows are ignored.
    const qint32 morning = eventAt(glass, 20250310, 1000, 1200);
    dlg::Responder responder;
    qint32 d = 0, f = 0, t = 0;
    EXPECT_TRUE(Course_EventBooking(4, glass, morning, kiln, d, f, t).booked());
    // The call before wrote the event's date into d. Setting it back to 0 makes the next call read
    // the times of its own event; f and t need no reset, as they are then overwritten.
    d = 0;
    EXPECT_TRUE(Course_StaffBooking(glass, morning, smith, tutor, d, f, t).booked());
    // Leftover rows are passed over quietly: they are not reported as missing records either.
    EXPECT_TRUE(responder.messages().isEmpty());
    // A booking of a course that is there still blocks them.
    const qint32 lathe = course(QStringLiteral("Lathe"));
    // 1100 to 1300 overlaps Glass, which runs to 1200, but only touches the leftover rows, which
    // end at 1100. The clash can therefore come from Glass alone.
    const qint32 clash = eventAt(lathe, 20250310, 1100, 1300);
    d = 0;
    const BookingResult r = Course_EventBooking(4, lathe, clash, kiln, d, f, t);
    EXPECT_EQ(r.outcome, BookingResult::Clash);
    EXPECT_EQ(r.title, QStringLiteral("Glass"));
    d = 0;
    EXPECT_EQ(Course_StaffBooking(lathe, clash, smith, tutor, d, f, t).outcome, BookingResult::Clash);
}

// An event moved without its bookings being booked again (Course_UpdateEvent, or a database an
// older version or another tool wrote) leaves them their copies of its old date and times:
// the hall and the tutor are held at the event's own new times, and free at the old ones.
TEST_P(EventBookingsTest, ABookingHoldsItsEventsOwnTimesNotItsCopyOfThem)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    // Both bookings below copy 20270101, 900 to 1000, from this event, and keep that copy after
    // the event moves.
    const qint32 moved = eventAt(welding, 20270101, 900, 1000);
    const qint32 hall = venue(QStringLiteral("Hall"));
    const qint32 smith = contact(QStringLiteral("Smith"));
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    qint32 d = 0, f = 0, t = 0;
    ASSERT_TRUE(Course_EventBooking(4, welding, moved, hall, d, f, t).booked());
    d = 0;
    ASSERT_TRUE(Course_StaffBooking(welding, moved, smith, tutor, d, f, t).booked());
    // Changes the event's row alone. The next check proves the booking still has the old date,
    // without which the rest of the test would show nothing.
    Course_UpdateEvent(moved, welding, QStringLiteral("Moved"), 1, 20270105, 1400, 1500);
    EXPECT_EQ(value(QStringLiteral("SELECT EDate FROM VenuesEmployed WHERE EventNo = ?"), {moved}).toInt(), 20270101);

    const qint32 brazing = course(QStringLiteral("Brazing"));
    // 1430 to 1530 on 20270105 overlaps the moved event's 1400 to 1500 but is days away from the
    // copied times. A clash test that read the copies would let it through.
    const qint32 atTheNewTime = eventAt(brazing, 20270105, 1430, 1530);
    d = 0;
    BookingResult r = Course_EventBooking(4, brazing, atTheNewTime, hall, d, f, t);
    EXPECT_EQ(r.outcome, BookingResult::Clash);
    EXPECT_EQ(r.title, QStringLiteral("Welding"));
    d = 0;
    EXPECT_EQ(Course_StaffBooking(brazing, atTheNewTime, smith, tutor, d, f, t).outcome, BookingResult::Clash);
    // A refused booking must leave no row behind for the event that asked.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE EventNo = ?"), {atTheNewTime}), 0);

    // Exactly the date and times still held in the copies. Reading them would refuse this booking,
    // although the hall and tutor are free by then.
    const qint32 atTheOldTime = eventAt(brazing, 20270101, 900, 1000);
    d = 0;
    EXPECT_TRUE(Course_EventBooking(4, brazing, atTheOldTime, hall, d, f, t).booked());
    d = 0;
    EXPECT_TRUE(Course_StaffBooking(brazing, atTheOldTime, smith, tutor, d, f, t).booked());
}

// A person can be in one place at a time, so the clash test goes by contact and time and takes no
// account of role or course. The one exception is repeating the same event, contact and role,
// which is accepted without a second row.
TEST_P(EventBookingsTest, StaffClashInAnyRoleOnAnyCourse)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 brazing = course(QStringLiteral("Brazing"));
    const qint32 morning = eventAt(welding, 20250310, 900, 1100);
    // Overlaps the Welding morning from 1000 to 1100, on another course.
    const qint32 overlap = eventAt(brazing, 20250310, 1000, 1200);
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 assessor = roleType(QStringLiteral("Assessor"));
    const qint32 smith = contact(QStringLiteral("Smith"));
    qint32 d = 0, f = 0, t = 0;
    ASSERT_TRUE(Course_StaffBooking(welding, morning, smith, tutor, d, f, t).booked());

    // Another role on another course.
    d = 0;
    BookingResult r = Course_StaffBooking(brazing, overlap, smith, assessor, d, f, t);
    EXPECT_EQ(r.outcome, BookingResult::Clash);
    EXPECT_EQ(BookingRefusalText(BookedResource::Staff, QStringLiteral("Smith, Ann"), r),
              QStringLiteral("Unable to book staff member 'Smith, Ann' already booked in 'Welding'."));
    // Another role on the same event.
    d = 0;
    // The event's own booking of Smith blocks him here. Being the same event is not enough to make
    // it a repeat; the role must match too.
    EXPECT_EQ(Course_StaffBooking(welding, morning, smith, assessor, d, f, t).outcome, BookingResult::Clash);
    // The same role on the same event again: accepted, one row.
    d = 0;
    EXPECT_TRUE(Course_StaffBooking(welding, morning, smith, tutor, d, f, t).booked());
    // Four calls have been made for Smith: one booked, two refused and one taken as a repeat.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE ContactRef = ?"), {smith}), 1);

    // A place to be appointed is always booked, whatever else holds the times; once per role.
    for (qint32 role : {tutor, assessor, tutor}) {
        d = 0;
        // Negative contact references stand for places to be appointed, not people, so the same
        // one may be held at overlapping times.
        EXPECT_TRUE(Course_StaffBooking(brazing, overlap, -2, role, d, f, t).booked());
    }
    // A date that is not 0 is handed in this time, with a start and end that are equal: a booking
    // of no time is accepted for staff as it is for venues.
    qint32 zero = 20250310, same = 900, sameEnd = 900;
    EXPECT_TRUE(Course_StaffBooking(welding, morning, -2, tutor, zero, same, sameEnd).booked());
    // The three rows are tutor and assessor on the Brazing event and tutor on the Welding one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE ContactRef = -2")), 3);
}

// Another copy of the program books the same resource at the same time: it holds the resource
// while it tests and writes, and commits a moment later. This copy waits its turn and is refused.
TEST_P(EventBookingsTest, TwoCopiesBookingOneResourceAtOnceNeverBothPass)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 brazing = course(QStringLiteral("Brazing"));
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    // The table and column names are joined into the SQL below, and kind picks which booking call
    // is made.
    const struct {
        const char* name;
        const char* bookings;
        const char* column;
        const char* resources;
        qint32 kind; // 4 venue, 5 facility, 0 staff
    } kinds[] = {
        {"venue", "VenuesEmployed", "VenueRef", "Venues", 4},
        {"facility", "FacilitiesEmployed", "FacilityRef", "Facilities", 5},
        {"staff member", "StaffEmployed", "ContactRef", "Contacts", 0},
    };
    int day = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // The increment comes after the date is taken, so venue, facility and staff get 20250310,
        // 20250311 and 20250312, while the names that follow use 1, 2 and 3.
        const qint32 date = 20250310 + day++;
        const qint32 resource = k.kind == 4   ? venue(QStringLiteral("Hall %1").arg(day))
                                : k.kind == 5 ? facility(QStringLiteral("Kiln %1").arg(day))
                                              : contact(QStringLiteral("Tutor %1").arg(day));
        const qint32 theirs = eventAt(welding, date, 900, 1100);
        // Overlaps the other copy's event from 1000 to 1100, so if both bookings went through the
        // resource would be held twice.
        const qint32 mine = eventAt(brazing, date, 1000, 1200);
        // Staff rows have a role column that the other two tables lack, hence seven placeholders
        // against six.
        const QString insert = k.kind == 0
                                   ? QStringLiteral(
                                       "INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, "
                                       "RoleTypeRef, EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                   : QStringLiteral("INSERT INTO ") + QLatin1String(k.bookings)
                                         + QStringLiteral(" (CourseRef, EventNo, ") + QLatin1String(k.column)
                                         + QStringLiteral(", EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?)");
        // Values are matched to placeholders by position. The role must be added between the
        // resource and the date, as in the staff statement's column list.
        QVariantList values{welding, theirs, resource};
        if (k.kind == 0)
            values << tutor;
        values << date << 900 << 1100;

        // The lambda captures by reference and uses insert, values and resource. They are declared
        // before this object so that they outlive it; keep that order.
        tbtest::HeldByAnotherCopy other(m_settings, [&](ado::Connection& c) {
            // The lock is on the resource's own row, in Venues, Facilities or Contacts. The
            // booking row cannot serve, because at this point neither copy has written one.
            ado::lockRowForUpdate(c, QLatin1String(k.resources), QLatin1String(k.column), resource);
            c.execute(insert, values);
        });
        dlg::Responder responder;
        qint32 d = 0, f = 0, t = 0;
        const BookingResult r = k.kind == 0 ? Course_StaffBooking(brazing, mine, resource, tutor, d, f, t)
                                            : Course_EventBooking(k.kind, brazing, mine, resource, d, f, t);
        // If the other copy had not committed, a refusal here would have some other cause, so the
        // remaining checks would mean nothing.
        ASSERT_TRUE(other.committed());
        EXPECT_EQ(r.outcome, BookingResult::Clash);
        EXPECT_EQ(r.title, QStringLiteral("Welding"));
        // Waiting for the other copy and then losing to it is an ordinary refusal: it comes back
        // in the result and raises no message.
        EXPECT_TRUE(responder.messages().isEmpty());
        // The one row is the other copy's; this copy's refused booking has added nothing.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(k.bookings) + QStringLiteral(" WHERE ")
                            + QLatin1String(k.column) + QStringLiteral(" = ?"),
                        {resource}),
                  1);
    }
}

// Failed covers several causes, and the messages tell them apart: a missing event is reported, an
// unknown kind is not, and a database failure is reported once.
TEST_P(EventBookingsTest, AMissingEventOrKindWritesNothing)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 hall = venue(QStringLiteral("Main Hall"));
    dlg::Responder responder;
    qint32 d = 0, f = 0, t = 0;
    // With date 0 the event has to be read for its times, and there is none to read.
    EXPECT_EQ(Course_EventBooking(4, welding, 9999, hall, d, f, t).outcome, BookingResult::Failed);
    qint32 given = 20250310, from = 900, to = 1000;
    // Here the date and times are given, yet the event must still exist. The hall's reference
    // under kind 5 does not matter, as the event is missing.
    EXPECT_EQ(Course_EventBooking(5, welding, 9999, hall, given, from, to).outcome, BookingResult::Failed);
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    // A place to be appointed skips the clash test but not the check that its event is there.
    EXPECT_EQ(Course_StaffBooking(welding, 9999, -1, tutor, given, from, to).outcome, BookingResult::Failed);
    // An event deleted meanwhile is told as a record gone; another kind books nothing, unsaid.
    EXPECT_EQ(responder.messageTexts(), QStringList(3, RecordMissingText()));
    // Clears the three messages above, so that the emptiness check further down speaks for the
    // unknown kind alone.
    responder.clear();
    const qint32 e = eventAt(welding, 20250310, 900, 1000);
    // Kind 1 is known to Course_EventWipe, where it means attendance, but it is not something that
    // can be booked.
    EXPECT_EQ(Course_EventBooking(1, welding, e, hall, given, from, to).outcome, BookingResult::Failed);
    EXPECT_EQ(rows(QStringLiteral("VenuesEmployed")) + rows(QStringLiteral("FacilitiesEmployed"))
                  + rows(QStringLiteral("StaffEmployed")),
              0);
    EXPECT_TRUE(responder.messages().isEmpty());
    // A result with no title still gives a complete sentence, with '<ERROR>' in the place of the
    // course.
    EXPECT_EQ(BookingRefusalText(BookedResource::Facility, QStringLiteral("Projector"), BookingResult{}),
              QStringLiteral("Unable to book facility 'Projector' already booked in '<ERROR>'."));

    // A database failure: reported once, nothing written, the arguments untouched.
    failStatementsStartingWith(QStringLiteral("INSERT INTO VenuesEmployed"), responder);
    qint32 zero = 0, zf = 0, zt = 0;
    EXPECT_EQ(Course_EventBooking(4, welding, e, hall, zero, zf, zt).outcome, BookingResult::Failed);
    // Date 0 normally has the event's date written back. After a failure the caller must still see
    // its own 0, not times for a booking that was never made.
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(responder.messages().size(), 1);
    // The injector is set on the Connection class, not on one object, so it has to be removed or
    // later statements would fail too. The checks before this are EXPECT, which lets the test
    // reach this line even when one fails.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(rows(QStringLiteral("VenuesEmployed")), 0);
}

// Both events get identical rows. Wiping e1 must empty it while e2, of the same course, keeps its
// own, which shows the wipe goes by event as well as course.
TEST_P(EventBookingsTest, WipesTouchOnlyTheirEventAndRole)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 e1 = eventAt(welding, 20250310, 900, 1000);
    const qint32 e2 = eventAt(welding, 20250311, 900, 1000);
    for (qint32 e : {e1, e2}) {
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, e, 1, 20250310, 900, 1000);
        bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), welding, e, 4, 20250310, 900,
                1000);
        attended(welding, 7, e);
        // Role 1 has a contact and a place to be appointed, and role 2 has the same contact, so a
        // wipe that went by contact would show up in the counts.
        staffRow(welding, e, 8, 1, 20250310, 900, 1000);
        staffRow(welding, e, -1, 1, 20250310, 900, 1000);
        staffRow(welding, e, 8, 2, 20250310, 900, 1000);
    }
    const struct {
        qint32 kind;
        const char* table;
    } kinds[] = {{1, "AttendanceRecord"}, {4, "VenuesEmployed"}, {5, "FacilitiesEmployed"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.table);
        EXPECT_TRUE(Course_EventWipe(k.kind, welding, e1));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(k.table)
                            + QStringLiteral(" WHERE EventNo = ?"),
                        {e1}),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(k.table)
                            + QStringLiteral(" WHERE EventNo = ?"),
                        {e2}),
                  1);
    }
    // A kind with no table to wipe returns false instead of passing as done.
    EXPECT_FALSE(Course_EventWipe(3, welding, e2));
    // The event comes before the course here, the reverse of Course_EventWipe. Both are qint32, so
    // the compiler will not notice a swap.
    EXPECT_TRUE(Course_WipeStaff(e1, welding, 1));
    // Three staff rows less the two of role 1 leave one, and the next check shows that it is the
    // role 2 row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ?"), {e1}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ? AND RoleTypeRef = 2"), {e1}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ?"), {e2}), 3);
}

// A booked resource must be listed as used even when the available list does not have it. If it
// were dropped, an editor that saves what its lists show could lose the booking.
TEST_P(EventBookingsTest, UsedListsKeepEveryBookedResource)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 e = eventAt(welding, 20250310, 900, 1000);
    const qint32 hall = venue(QStringLiteral("Main Hall"));
    const qint32 annex = venue(QStringLiteral("Annex"));
    ctl::ListView avail, used;

    // No bookings: the used list is empty, the first available one selected.
    Course_FillListViewByKind(4, avail);
    // Taken before the used list is filled, so that the check below proves nothing was moved.
    const int all = avail.count();
    ADO_Course_ShowUsedVenues(avail, used, welding, e);
    EXPECT_EQ(used.count(), 0);
    EXPECT_EQ(avail.count(), all);
    ASSERT_NE(avail.selectedItem(), nullptr);
    // Items are numbered from 1, so itemAt(1) is the first.
    EXPECT_EQ(avail.selectedItem(), avail.itemAt(1));

    // A booked venue moves; one with an empty name (not in the available list) still shows.
    const qint32 nameless = insert(
        QStringLiteral("INSERT INTO Venues (Description, ReferenceID) VALUES ('', 'N1') RETURNING VenueRef"));
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, e, hall, 20250310, 900, 1000);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, e, nameless, 20250310, 900, 1000);
    // The available list is filled whole again first, because showing the used venues takes items
    // out of it.
    Course_FillListViewByKind(4, avail);
    ADO_Course_ShowUsedVenues(avail, used, welding, e);
    // Items read as key=text, the key being '!' and the reference. The empty name sorts ahead of
    // Main Hall.
    EXPECT_EQ(listItems(used),
              (QStringList{QStringLiteral("!%1=").arg(nameless), QStringLiteral("!%1=Main Hall").arg(hall)}));
    EXPECT_EQ(avail.findItem(QStringLiteral("!%1").arg(hall)), nullptr);
    EXPECT_NE(avail.findItem(QStringLiteral("!%1").arg(annex)), nullptr);

    // Staff: holders of the role, one no longer holding it, and places to be appointed.
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 smith = contact(QStringLiteral("Smith"));
    const qint32 jones = contact(QStringLiteral("Jones"), QStringLiteral("Bob"));
    // Given no ContactRoles row, so this contact is missing from the available staff but is still
    // booked as a tutor below.
    const qint32 former = contact(QStringLiteral("Former"), QStringLiteral("Flo"));
    exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, ?)"), {smith, tutor});
    exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, ?)"), {jones, tutor});
    ctl::ListView staff, chosen;
    Course_FillStaffList(staff, tutor);
    EXPECT_EQ(listItems(staff),
              (QStringList{QStringLiteral("!%1=Jones, Bob").arg(jones), QStringLiteral("!%1=Smith, Ann").arg(smith)}));
    // A role without holders must also clear the two names left from the fill before.
    Course_FillStaffList(staff, roleType(QStringLiteral("Nobody")));
    EXPECT_EQ(staff.count(), 0);

    staffRow(welding, e, smith, tutor, 20250310, 900, 1000);
    staffRow(welding, e, former, tutor, 20250310, 900, 1000);
    staffRow(welding, e, -3, tutor, 20250310, 900, 1000);
    Course_FillStaffList(staff, tutor);
    Course_ShowUsedStaff(staff, chosen, welding, tutor, e);
    // Places to be appointed have '-' before the reference where contacts have '!', so -3 gives
    // the key '--3'. They come first, followed by the contacts by name.
    EXPECT_EQ(listItems(chosen),
              (QStringList{QStringLiteral("--3=[ To Be Appointed 3 ]"), QStringLiteral("!%1=Former, Flo").arg(former),
                           QStringLiteral("!%1=Smith, Ann").arg(smith)}));
    EXPECT_EQ(listItems(staff), (QStringList{QStringLiteral("!%1=Jones, Bob").arg(jones)}));

    // The course-level list.
    exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, -2, ?)"),
         {welding, tutor});
    Course_FillStaffList(staff, tutor);
    // Event 0 asks for the staff of the course itself, which are read from CourseStaff and not
    // from the event's bookings.
    Course_ShowUsedStaff(staff, chosen, welding, tutor, 0);
    EXPECT_EQ(listItems(chosen), (QStringList{QStringLiteral("--2=[ To Be Appointed 2 ]")}));
    // Smith is available again: his booking belongs to the event, and the course's only entry is a
    // place to be appointed, which takes nobody out of the list.
    EXPECT_EQ(staff.count(), 2);
}

// The editor's six lists read together show what the fills one after another show: each list
// whole, the booked ones moved, the first item of each selected, whatever the lists held before.
TEST_P(EventBookingsTest, ListsReadTogetherShowWhatTheFillsInTurnShow)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 e = eventAt(welding, 20250310, 900, 1000);
    const qint32 other = eventAt(welding, 20250311, 900, 1000);
    const qint32 hall = venue(QStringLiteral("Main Hall"));
    venue(QStringLiteral("Annex"));
    const qint32 nameless = insert(
        QStringLiteral("INSERT INTO Venues (Description, ReferenceID) VALUES ('', 'N1') RETURNING VenueRef"));
    const qint32 lathe = insert(QStringLiteral("INSERT INTO Facilities (Name, ReferenceID) VALUES ('Lathe', 'F1') "
                                               "RETURNING FacilityRef"));
    insert(QStringLiteral("INSERT INTO Facilities (Name, ReferenceID) VALUES ('Drill', '') RETURNING FacilityRef"));
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 smith = contact(QStringLiteral("Smith"));
    const qint32 jones = contact(QStringLiteral("Jones"), QStringLiteral("Bob"));
    const qint32 former = contact(QStringLiteral("Former"), QStringLiteral("Flo"));
    for (const qint32 c : {smith, jones})
        exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, ?)"), {c, tutor});
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, e, hall, 20250310, 900, 1000);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, e, nameless, 20250310, 900, 1000);
    bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), welding, e, lathe, 20250310, 900,
            1000);
    staffRow(welding, e, smith, tutor, 20250310, 900, 1000);
    staffRow(welding, e, former, tutor, 20250310, 900, 1000);
    staffRow(welding, e, -3, tutor, 20250310, 900, 1000);
    // Jones is booked on the other event only, so he is the one name to look for if its lists were
    // not fully replaced.
    staffRow(welding, other, jones, tutor, 20250311, 900, 1000);

    // One editor's set of lists. lists() hands out pointers to the members, so the object must
    // outlive any use of them.
    struct Six {
        ctl::ListView venueAvail, venueUsed, facAvail, facUsed, staffAvail, staffUsed;
        EventLists lists() { return {&venueAvail, &venueUsed, &facAvail, &facUsed, &staffAvail, &staffUsed}; }
    };
    Six inTurn;
    Course_FillListViewByKind(4, inTurn.venueAvail);
    ADO_Course_ShowUsedVenues(inTurn.venueAvail, inTurn.venueUsed, welding, e);
    Course_FillListViewByKind(5, inTurn.facAvail);
    ADO_Course_ShowUsedFacilities(inTurn.facAvail, inTurn.facUsed, welding, e);
    Course_FillStaffList(inTurn.staffAvail, tutor);
    Course_ShowUsedStaff(inTurn.staffAvail, inTurn.staffUsed, welding, tutor, e);
    // Guards against comparing empty lists, which would agree whatever the code did.
    ASSERT_EQ(inTurn.venueUsed.count(), 2);
    ASSERT_EQ(inTurn.staffUsed.count(), 3);

    // Filled first with the other event's lists, as the editor steps from one event to the next.
    Six together;
    // Leaves Jones in the used list and a selection in the lists, both of which the next call has
    // to replace.
    Course_ShowEventLists(together.lists(), welding, other, tutor);
    EXPECT_EQ(listItems(together.staffUsed), QStringList{QStringLiteral("!%1=Jones, Bob").arg(jones)});
    Course_ShowEventLists(together.lists(), welding, e, tutor);
    const std::pair<ctl::ListView*, ctl::ListView*> pairs[] = {
        {&inTurn.venueAvail, &together.venueAvail}, {&inTurn.venueUsed, &together.venueUsed},
        {&inTurn.facAvail, &together.facAvail},     {&inTurn.facUsed, &together.facUsed},
        {&inTurn.staffAvail, &together.staffAvail}, {&inTurn.staffUsed, &together.staffUsed}};
    for (const auto& [one, all] : pairs) {
        EXPECT_EQ(listItems(*all), listItems(*one));
        // An ASSERT, because the next line reads the key through this pointer.
        ASSERT_NE(all->selectedItem(), nullptr);
        EXPECT_EQ(all->selectedItem()->key(), one->selectedItem()->key());
        // More than one would mean that a selection from the earlier fill had survived.
        EXPECT_EQ(all->selectedItems().size(), 1);
    }

    // A pair left out is not touched; a read refused is reported once, the lists read before it
    // shown.
    Six some;
    EventLists places = some.lists();
    // Both lists of the pair are set to null, which is how a caller leaves facilities out.
    places.facAvail = places.facUsed = nullptr;
    dlg::Responder responder;
    // The text matches the start of a staff query, so the venues can still be read before the
    // failure.
    failStatementsStartingWith(QStringLiteral("SELECT DISTINCT Contacts.ContactRef"), responder);
    Course_ShowEventLists(places, welding, e, tutor);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(listItems(some.venueAvail), listItems(inTurn.venueAvail));
    EXPECT_EQ(listItems(some.venueUsed), listItems(inTurn.venueUsed));
    EXPECT_EQ(some.facAvail.count(), 0);
    // The lists were new and empty, and a failed read leaves both staff lists that way instead of
    // half filled.
    EXPECT_EQ(some.staffAvail.count(), 0);
    EXPECT_EQ(some.staffUsed.count(), 0);
}

TB_ENGINE_TESTS(EventBookingsTest);

// An event of "Pottery" on 10/03/2025, 900 to 1000, with Ann as tutor and Bob and a place to
// be appointed as helpers; "Weaving" holds one member elsewhere. Each case saves the event
// from the event editor with a role shown (or none) and perhaps moves it.
class EventMoveTest : public EventBookingsTest {
protected:
    // The same weekday one week on, far enough from kDay that the two dates never overlap.
    static constexpr qint32 kDay = 20250310, kLater = 20250317;
    void SetUp() override
    {
        EventBookingsTest::SetUp();
        // The rows below need a working database. Without one the references stay 0.
        if (!m_ready)
            return;
        m_pottery = course(QStringLiteral("Pottery"));
        m_weaving = course(QStringLiteral("Weaving"));
        m_tutor = roleType(QStringLiteral("Tutor"));
        m_helper = roleType(QStringLiteral("Helper"));
        m_ann = contact(QStringLiteral("Adams"));
        m_bob = contact(QStringLiteral("Brown"), QStringLiteral("Bob"));
    }
    // Adds a new event with its three staff rows at each call, so call it once per case and keep
    // the reference it returns.
    qint32 pottery()
    {
        const qint32 e = eventAt(m_pottery, kDay, 900, 1000);
        staffRow(m_pottery, e, m_ann, m_tutor, kDay, 900, 1000);
        staffRow(m_pottery, e, m_bob, m_helper, kDay, 900, 1000);
        staffRow(m_pottery, e, -1, m_helper, kDay, 900, 1000);
        return e;
    }
    // Builds what the editor would send. The staff list holds the shown role only, and is empty
    // when no role is shown, so members of other roles are known to the save only through their
    // rows in the database.
    EventSave move(qint32 eventRef, qint32 shownRole, qint32 date, qint32 from, qint32 to)
    {
        EventSave save;
        save.courseRef = m_pottery;
        save.eventRef = eventRef;
        save.date = date;
        save.timeFrom = from;
        save.timeTo = to;
        save.roleTypeRef = shownRole;
        if (shownRole == m_tutor)
            save.staff = {{m_ann, QStringLiteral("Adams, Ann")}};
        else if (shownRole == m_helper)
            save.staff = {{m_bob, QStringLiteral("Brown, Bob")}, {-1, QStringLiteral("[ To Be Appointed 1 ]")}};
        return save;
    }
    // The event's staff, each with the date and times of its booking.
    QStringList staffOf(qint32 eventRef)
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT ContactRef, EDate, TimeFrom, TimeTo FROM StaffEmployed "
                                                    "WHERE EventNo = ? ORDER BY ContactRef"),
                                     {eventRef});
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1 %2 %3-%4")
                       .arg(rs->integer(QStringLiteral("ContactRef")))
                       .arg(rs->integer(QStringLiteral("EDate")))
                       .arg(rs->integer(QStringLiteral("TimeFrom")))
                       .arg(rs->integer(QStringLiteral("TimeTo")));
        return out;
    }

    qint32 m_pottery = 0, m_weaving = 0, m_tutor = 0, m_helper = 0, m_ann = 0, m_bob = 0;
};

// A move takes all the event's staff along, whichever role the editor shows, and each one has to
// pass the clash test at the new time. The one who fails is dropped from the event and named in a
// message, while the event and the others still move.
TEST_P(EventMoveTest, EveryBookingTheMoveCarriesPassesTheClashTest)
{
    const struct {
        const char* name;
        bool bobBusy; // else Ann
        // At most one is set in a case; with neither, the save is made with role 0.
        bool shownTutor, shownHelper;
        qint32 busyDate, busyFrom, busyTo; // Weaving's booking of the busy member
        qint32 date, from, to;             // where the event goes
        const char* refused;               // the member refused, or none
    } cases[] = {
        {"a member of the role not shown", true, true, false, kLater, 1400, 1600, kLater, 1430, 1530, "Brown, Bob"},
        {"a member of the role shown", false, true, false, kLater, 1400, 1600, kLater, 1430, 1530, "Adams, Ann"},
        {"another role shown", false, false, true, kLater, 1400, 1600, kLater, 1430, 1530, "Adams, Ann"},
        {"no role shown", true, false, false, kLater, 1400, 1600, kLater, 1430, 1530, "Brown, Bob"},
        {"a later time the same day", true, true, false, kDay, 1400, 1600, kDay, 1500, 1600, "Brown, Bob"},
        {"a move clear of the other booking", true, true, false, kLater, 1400, 1600, kLater, 1600, 1700, nullptr},
        // Nothing is carried, so nothing is tested: a double booking made before stays.
        {"a save that moves nothing", true, true, false, kDay, 930, 1030, kDay, 900, 1000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bookings from the case before would hold Ann or Bob and cause refusals that this case
        // does not expect.
        exec(QStringLiteral("DELETE FROM StaffEmployed"));
        const qint32 busy = c.bobBusy ? m_bob : m_ann;
        const qint32 elsewhere = eventAt(m_weaving, c.busyDate, c.busyFrom, c.busyTo);
        // Planted directly, since the last case needs a double booking that Course_StaffBooking
        // would refuse: 930 to 1030 against Pottery's 900 to 1000.
        staffRow(m_weaving, elsewhere, busy, m_helper, c.busyDate, c.busyFrom, c.busyTo);
        const qint32 e = pottery();
        const qint32 role = c.shownTutor ? m_tutor : c.shownHelper ? m_helper : 0;

        dlg::Responder responder;
        // A refused member does not fail the save, so this is true in every case.
        EXPECT_TRUE(Course_SaveEvent(move(e, role, c.date, c.from, c.to)));
        QStringList expected;
        if (c.refused)
            expected << QStringLiteral("Staff Event Booking|Unable to book staff member '%1' already booked in "
                                       "'Weaving'.")
                            .arg(QLatin1String(c.refused));
        EXPECT_EQ(shown(responder), expected);
        // Every member but the refused one is at the event's new date and times; none at the old.
        const QString at = QStringLiteral(" %1 %2-%3").arg(c.date).arg(c.from).arg(c.to);
        // Must follow the order staffOf returns: the place first, then Ann and Bob, whose
        // references rise in the order SetUp made them.
        QStringList staff{QStringLiteral("-1") + at};
        for (qint32 member : {m_ann, m_bob})
            if (!c.refused || member != busy)
                staff << QString::number(member) + at;
        EXPECT_EQ(staffOf(e), staff);
        // The move must not settle a clash by taking the member away from the other course.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE ContactRef = ? AND CourseRef = ?"),
                        {busy, m_weaving}),
                  1);
        // Paired with the staff delete at the top of the loop, so that each case starts with no
        // events or bookings.
        exec(QStringLiteral("DELETE FROM CourseEvents"));
    }
}

// Another copy books Bob elsewhere while this one moves the event there: one of the two has him.
TEST_P(EventMoveTest, AMemberBookedElsewhereMeanwhileIsRefusedNotBookedTwice)
{
    const qint32 e = pottery();
    // Made before the other copy starts, so its insert names an event that is already there.
    const qint32 elsewhere = eventAt(m_weaving, kLater, 1400, 1600);
    tbtest::HeldByAnotherCopy other(m_settings, [&](ado::Connection& c) {
        // Locks Bob's own contact row, the point where the two copies meet. The new booking of him
        // is not yet visible to this one.
        ado::lockRowForUpdate(c, QStringLiteral("Contacts"), QStringLiteral("ContactRef"), m_bob);
        c.execute(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, "
                                 "TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {m_weaving, elsewhere, m_bob, m_helper, kLater, 1400, 1600});
    });
    dlg::Responder responder;
    // The tutor role is shown, so Bob, a helper, is not in the data being saved and has to be
    // carried from the database. This call returns refusals in its result, where Course_SaveEvent
    // shows them as messages.
    const EventSaveResult out = ADO_Course_SaveEvent(move(e, m_tutor, kLater, 1430, 1530));
    ASSERT_TRUE(other.committed());
    EXPECT_TRUE(out.saved);
    // Stops here on any other size, as the next line reads the first refusal.
    ASSERT_EQ(out.refusals.size(), 1);
    EXPECT_EQ(out.refusals[0].text,
              QStringLiteral("Unable to book staff member 'Brown, Bob' already booked in 'Weaving'."));
    EXPECT_TRUE(responder.messages().isEmpty());
    // The row left is Weaving's; his old Pottery booking went with the move instead of staying
    // behind at the old time.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE ContactRef = ?"), {m_bob}), 1);
    // Ann and the place to be appointed.
    EXPECT_EQ(staffOf(e).size(), 2);
}

// A derived fixture is a test suite of its own, so it needs this line as well as the one for
// EventBookingsTest.
TB_ENGINE_TESTS(EventMoveTest);

} // namespace
