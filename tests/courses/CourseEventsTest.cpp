/*
 * Checks that the functions which number, add and update course events leave the right rows
 * behind. Each test makes its courses and events through helpers, calls one function or two, then
 * reads the table back with SQL instead of relying on return values alone. Failures are staged
 * with a fault injector that is handed the SQL and can make a statement fail. The injector is set
 * on ado::Connection itself, so a test has to replace it with an empty one when done.
 */
#include "CourseTestSupport.h"

using namespace coursetest;

namespace {

class CourseEventsTest : public CourseDbTest {
protected:
    qint32 ordinalOf(qint32 eventRef)
    {
        return value(QStringLiteral("SELECT EventNo FROM CourseEvents WHERE EventRef = ?"), {eventRef}).toInt();
    }
};

TEST_P(CourseEventsTest, RenumberingFollowsDateTimeAndKey)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 other = course(QStringLiteral("Brazing"));
    // The starting numbers contradict the dates: in date order they run 9, 2, 5, and must become
    // 1, 2, 3.
    const qint32 latest = event(welding, 5, 20250310);
    const qint32 earliest = event(welding, 9, 20250101);
    const qint32 middle = event(welding, 2, 20250201);
    // Dated before the rest but in another course: if the renumbering looked past its own course,
    // this event would take number 1 and shift the others.
    const qint32 foreign = event(other, 7, 20240101);

    EXPECT_TRUE(Course_RenumberEvents(welding));
    EXPECT_EQ(ordinalOf(latest), 3);
    EXPECT_EQ(ordinalOf(earliest), 1);
    EXPECT_EQ(ordinalOf(middle), 2);
    EXPECT_EQ(ordinalOf(foreign), 7);

    // The same day: the start time decides, then the key.
    const qint32 afternoon = event(welding, 99999, 20250201, 1400);
    // Both ties start at 10:00 and their old numbers run backwards, so ordering by old number
    // would put tieB first. The key puts tieA at 3 and tieB at 4.
    const qint32 tieA = event(welding, 99998, 20250201, 1000);
    const qint32 tieB = event(welding, 99997, 20250201, 1000);
    EXPECT_TRUE(Course_RenumberEvents(welding));
    EXPECT_EQ(ordinalOf(earliest), 1);
    EXPECT_EQ(ordinalOf(middle), 2);
    EXPECT_EQ(ordinalOf(tieA), 3);
    EXPECT_EQ(ordinalOf(tieB), 4);
    EXPECT_EQ(ordinalOf(afternoon), 5);
    EXPECT_EQ(ordinalOf(latest), 6);

    // A course without events.
    dlg::Responder responder;
    EXPECT_TRUE(Course_RenumberEvents(course(QStringLiteral("Empty"))));
    EXPECT_TRUE(responder.messages().isEmpty());
}

// Events numbered in their order are only read: no transaction is begun, nothing written;
// one event out of order has the numbers rewritten.
TEST_P(CourseEventsTest, EventsNumberedInOrderAreOnlyRead)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 first = event(welding, 1, 20250101);
    const qint32 second = event(welding, 2, 20250201);
    QStringList sent;
    // Returning false lets the statement run, so this injector only records what is sent.
    ado::Connection::setFaultInjector([&sent](const QString& sql) {
        sent.append(sql);
        return false;
    });
    EXPECT_TRUE(Course_RenumberEvents(welding));
    // The one read of the order.
    ASSERT_EQ(sent.size(), 1) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sent.constFirst().startsWith(QLatin1String("SELECT"))) << sent.constFirst().toStdString();

    // Numbered 3 but dated first, so all three numbers shift (3 to 1, 1 to 2, 2 to 3), which
    // accounts for the three updates expected below.
    const qint32 earliest = event(welding, 3, 20241201);
    EXPECT_TRUE(Course_RenumberEvents(welding));
    // The lambda refers to the local list, so it has to be removed before the test returns.
    ado::Connection::setFaultInjector({});
    EXPECT_TRUE(sent.contains(QLatin1String("BEGIN")));
    EXPECT_EQ(sent.filter(QStringLiteral("UPDATE CourseEvents")).size(), 3);
    EXPECT_EQ(ordinalOf(earliest), 1);
    EXPECT_EQ(ordinalOf(first), 2);
    EXPECT_EQ(ordinalOf(second), 3);
}

TEST_P(CourseEventsTest, AFailedRenumberingIsReportedAndChangesNothing)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 a = event(welding, 5, 20250310);
    const qint32 b = event(welding, 9, 20250101);
    const qint32 c = event(welding, 2, 20250201);

    dlg::Responder responder;
    int statements = 0;
    // The second ordinal written fails: the first must not stay written.
    ado::Connection::setFaultInjector([&statements](const QString& sql) {
        // The counter advances only on matching statements, because && stops at the first false,
        // so other statements pass and just the second update fails.
        return sql.startsWith(QLatin1String("UPDATE CourseEvents")) && ++statements == 2;
    });
    responder.answerMessage(dlg::Cancel);
    EXPECT_FALSE(Course_RenumberEvents(welding));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    // A completed run would give 3, 1 and 2; the old numbers show that the first update was undone
    // too.
    EXPECT_EQ(ordinalOf(a), 5);
    EXPECT_EQ(ordinalOf(b), 9);
    EXPECT_EQ(ordinalOf(c), 2);
}

TEST_P(CourseEventsTest, EachAddedEventGetsItsOwnKey)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 first = Course_AddEvent(welding, 100000, 20250101, 900, 1700);
    const qint32 second = Course_AddEvent(welding, 100000, 20250102, 930, 1230);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(value(QStringLiteral("SELECT EDate FROM CourseEvents WHERE EventRef = ?"), {second}).toInt(), 20250102);
    EXPECT_EQ(value(QStringLiteral("SELECT TimeFrom FROM CourseEvents WHERE EventRef = ?"), {second}).toInt(), 930);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"), {second}).toString(),
              QString());

    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO CourseEvents"), responder);
    // A failed insert gives -1 instead of a key, and the count stays at the two events added
    // above.
    EXPECT_EQ(Course_AddEvent(welding, 3, 20250103, 900, 1000), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents")), 2);
}

TEST_P(CourseEventsTest, UpdateWritesTheEventFoundByItsKey)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 e = event(welding, 1, 20250101);
    // The booking's EventNo column is given the event's key, not its ordinal, and the lookup at
    // the end relies on that.
    exec(QStringLiteral("INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef, EDate, TimeFrom, TimeTo) "
                        "VALUES (?, ?, 1, 20250101, 900, 1000)"),
         {welding, e});
    // The course given is not used to find the event.
    Course_UpdateEvent(e, welding + 50, QStringLiteral("Bring O'Brien's `gloves`"), 4, 20250202, 1015, 1145);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"), {e}).toString(),
              QStringLiteral("Bring O'Brien's `gloves`"));
    EXPECT_EQ(ordinalOf(e), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT TimeTo FROM CourseEvents WHERE EventRef = ?"), {e}).toInt(), 1145);
    EXPECT_EQ(value(QStringLiteral("SELECT CourseRef FROM CourseEvents WHERE EventRef = ?"), {e}).toInt(), welding);
    // Bookings keep the times they were booked at.
    EXPECT_EQ(value(QStringLiteral("SELECT EDate FROM VenuesEmployed WHERE EventNo = ?"), {e}).toInt(), 20250101);
}

TB_ENGINE_TESTS(CourseEventsTest);

} // namespace
