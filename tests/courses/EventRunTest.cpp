// A run of new events written as one change, with every resource booked on each event.
#include "CourseTestSupport.h"

using namespace coursetest;

namespace {

// Writes runs of events through Course_AddEventRun and reads the tables back to check what was
// stored. The first test books several resources on two events, one of them already taken, and
// checks the refusals, the progress calls and the rows. The second follows one course through a
// run that keeps its events, one that fails midway and one that replaces them, so each step relies
// on the rows left by the step before. Both compare events through eventsOf, which turns rows into
// short strings.
class EventRunTest : public CourseDbTest {
protected:
    // The course's events as "EventNo date from-to".
    QStringList eventsOf(qint32 courseRef)
    {
        QStringList out;
        // EventRef comes last in the order so that events with the same date and start still come
        // out in a fixed sequence; a course without events gives an empty list.
        auto rs = db().openRecordset(QStringLiteral("SELECT EventNo, EDate, TimeFrom, TimeTo FROM CourseEvents "
                                                    "WHERE CourseRef = ? ORDER BY EDate, TimeFrom, EventRef"),
                                     {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1 %2 %3-%4")
                       .arg(rs->integer(QStringLiteral("EventNo")))
                       .arg(rs->integer(QStringLiteral("EDate")))
                       .arg(rs->integer(QStringLiteral("TimeFrom")))
                       .arg(rs->integer(QStringLiteral("TimeTo")));
        return out;
    }
};

TEST_P(EventRunTest, EveryEventGetsEveryResourceAndARefusalIsNoFailure)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 other = course(QStringLiteral("Other"));
    const qint32 projector = facility(QStringLiteral("Projector"));
    const qint32 screen = facility(QStringLiteral("Screen"));
    const qint32 room = venue(QStringLiteral("Room 1"));
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 jo = contact(QStringLiteral("Smith"), QStringLiteral("Jo"));
    // The screen is held elsewhere over the first event's start.
    const qint32 held = eventAt(other, 20260105, 830, 930);
    // 830-930 overlaps the run's 900-1000 on 20260105 only, so the screen is taken for the first
    // event and free for the second on 20260107.
    bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), other, held, screen, 20260105, 830,
            930);

    // The order matters: refusals are reported as positions in this list, and the screen is at 1.
    const QList<RunResource> resources{{BookedResource::Facility, projector, 0},
                                       {BookedResource::Facility, screen, 0},
                                       {BookedResource::Staff, jo, tutor},
                                       {BookedResource::Staff, -2, tutor},
                                       {BookedResource::Venue, room, 0}};
    QList<qsizetype> progress;
    const EventRunResult result = Course_AddEventRun(art, true, {{20260105, 900, 1000}, {20260107, 900, 1000}},
                                                     resources, [&](qsizetype i) { progress << i; });
    ASSERT_TRUE(result.written);
    // One inner list per event, in run order: the first event was refused resource 1, the second
    // nothing.
    EXPECT_EQ(result.refused, (QList<QList<qsizetype>>{{1}, {}}));
    EXPECT_EQ(progress, (QList<qsizetype>{0, 1}));
    EXPECT_EQ(eventsOf(art),
              (QStringList{QStringLiteral("99999 20260105 900-1000"), QStringLiteral("100000 20260107 900-1000")}));
    // The projector on both events and the screen on the second alone: 2 + 1 = 3.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed WHERE CourseRef = ?"), {art}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ?"), {art}), 2);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE CourseRef = ? AND ContactRef = -2"), {art}), 2);
    // Two staff entries on each of two events make 4, so the -2 entry takes no booking away from
    // the named contact.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE CourseRef = ?"), {art}), 4);
    // Each booking carries its own event's date and times.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed v JOIN CourseEvents e "
                                   "ON e.EventRef = v.EventNo AND e.EDate = v.EDate AND e.TimeFrom = v.TimeFrom "
                                   "AND e.TimeTo = v.TimeTo WHERE v.CourseRef = ?"),
                    {art}),
              2);
}

TEST_P(EventRunTest, KeptOrReplacedEventsAndAFailureLeavesThemAsTheyWere)
{
    const qint32 art = course(QStringLiteral("Art"));
    const qint32 old = eventAt(art, 20251201, 900, 1000);
    const qint32 room = venue(QStringLiteral("Room 1"));
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), art, old, room, 20251201, 900, 1000);
    const QStringList before = eventsOf(art);

    // Kept: the new ones join the old.
    ASSERT_TRUE(Course_AddEventRun(art, false, {{20260105, 900, 1000}}, {}).written);
    EXPECT_EQ(eventsOf(art).size(), 2);

    // A failure at the third event: nothing of the run, the old events and bookings stay.
    dlg::Responder responder;
    int inserts = 0;
    // The count goes up only for inserts into CourseEvents, because && skips it for other
    // statements. Two events are thus already inserted when the third fails, and the run has
    // something to undo.
    ado::Connection::setFaultInjector([&](const QString& sql) {
        return sql.startsWith(QLatin1String("INSERT INTO CourseEvents")) && ++inserts == 3;
    });
    responder.answerMessage(dlg::Cancel);
    const EventRunResult failed = Course_AddEventRun(
        art, true, {{20260201, 900, 1000}, {20260202, 900, 1000}, {20260203, 900, 1000}, {20260204, 900, 1000}},
        {{BookedResource::Venue, room, 0}});
    // The injector holds a reference to the local counter, so it must be cleared before this test
    // returns.
    ado::Connection::setFaultInjector({});
    EXPECT_FALSE(failed.written);
    EXPECT_TRUE(failed.refused.isEmpty());
    EXPECT_FALSE(responder.messages().isEmpty());
    // The failed run was a replacing one, so this also shows that its removal of the old events
    // was undone.
    EXPECT_EQ(eventsOf(art), (QStringList{before.value(0), QStringLiteral("99999 20260105 900-1000")}));
    // The one booking is the old event's: the kept run was given no resources, and the failed
    // run's venue bookings are gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ?"), {art}), 1);

    // Replaced: the old events go with their bookings.
    ASSERT_TRUE(Course_AddEventRun(art, true, {{20260301, 1400, 1500}}, {}).written);
    EXPECT_EQ(eventsOf(art), QStringList{QStringLiteral("99999 20260301 1400-1500")});
    // This run books nothing itself, so a row left here could only be one from a replaced event.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ?"), {art}), 0);
}

TB_ENGINE_TESTS(EventRunTest);

} // namespace
