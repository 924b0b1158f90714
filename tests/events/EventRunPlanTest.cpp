// The dates and times of a run of events, worked out before anything is written.
#include "events/EventRunPlan.h"

#include <gtest/gtest.h>

namespace {

// Weekdays count from Monday as 0 to Sunday as 6, one less than QDate::dayOfWeek(). The same
// numbers index the days and the times of a spec; the times have a further slot, 7, which a run of
// consecutive days reads.
constexpr int Mon = 0, Tue = 1, Wed = 2, Thu = 3;

// A row states its answer either as whole dates or as offsets, and the test joins the two lists,
// so a row fills one and leaves the other empty. Offsets 0, 5, 7, 12 from Thursday 1 January 2026
// stand for 1, 6, 8 and 13 January.
struct PlanCase {
    const char* name;
    QDate start;
    int count;
    bool regular;
    QList<int> days; // a list, not an initializer_list: its array would not outlive the table
    // Counts for regular runs; the consecutive rows carry 7 as well and still expect one day after
    // another.
    int period;
    QList<ExclusionRange> exclusions;
    QList<QDate> expected; // empty: see offsets
    QList<int> offsets;    // days after start
};

EventRunSpec specOf(const PlanCase& c)
{
    EventRunSpec spec;
    spec.start = c.start;
    spec.count = c.count;
    spec.regular = c.regular;
    for (int d : c.days)
        spec.days[size_t(d)] = true;
    spec.periodDays = c.period;
    spec.exclusions = c.exclusions;
    // All slots get the same times, so nothing but the dates can differ between rows.
    spec.times.fill({900, 1030});
    return spec;
}

TEST(EventRunPlanTest, DatesOfEachKindOfRun)
{
    const QDate thursday(2026, 1, 1), monday(2026, 1, 5), friday(2026, 1, 2);
    // An excluded day is passed over without using up the count: with Wednesday 7 January out,
    // three events fall on 5, 12 and 14 January, offsets 0, 7 and 9. The 28-day row ticks no
    // weekday, yet its run follows the weekday of its start: 31 January, 28 February and 27 March
    // 2024.
    const QList<PlanCase> cases{
        {"weekly Thursday and Tuesday from a Thursday", thursday, 4, true, {Thu, Tue}, 7, {}, {}, {0, 5, 7, 12}},
        {"fortnightly Monday and Wednesday", monday, 5, true, {Mon, Wed}, 14, {}, {}, {0, 2, 14, 16, 28}},
        {"weekly Monday and Wednesday, first Wednesday excluded",
         monday,
         3,
         true,
         {Mon, Wed},
         7,
         {{QDate(2026, 1, 7), QDate(2026, 1, 7)}},
         {},
         {0, 7, 9}},
        {"a one-day range excludes that day only",
         monday,
         3,
         true,
         {Mon},
         7,
         {{QDate(2026, 1, 12), QDate(2026, 1, 12)}},
         {},
         {0, 14, 21}},
        {"a start inside a range", monday, 2, true, {Mon}, 7, {{QDate(2025, 12, 20), QDate(2026, 1, 6)}}, {}, {7, 14}},
        {"consecutive days ignore exclusions",
         friday,
         3,
         false,
         {},
         7,
         {{QDate(2026, 1, 3), QDate(2026, 1, 3)}},
         {},
         {0, 1, 2}},
        {"consecutive over February 2023",
         QDate(2023, 2, 28),
         3,
         false,
         {},
         7,
         {},
         {QDate(2023, 2, 28), QDate(2023, 3, 1), QDate(2023, 3, 2)},
         {}},
        {"consecutive over 29 February 2024",
         QDate(2024, 2, 28),
         3,
         false,
         {},
         7,
         {},
         {QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2024, 3, 1)},
         {}},
        {"\"Monthly\" is 28 days",
         QDate(2024, 1, 31),
         3,
         true,
         {},
         28,
         {},
         {QDate(2024, 1, 31), QDate(2024, 2, 28), QDate(2024, 3, 27)},
         {}},
        {"over a year end",
         QDate(2025, 12, 29),
         3,
         true,
         {Mon, Thu},
         7,
         {},
         {QDate(2025, 12, 29), QDate(2026, 1, 1), QDate(2026, 1, 5)},
         {}},
    };
    for (const PlanCase& c : cases) {
        const EventRunPlan plan = PlanEventRun(specOf(c));
        QList<QDate> expected = c.expected;
        for (int offset : c.offsets)
            expected.append(c.start.addDays(offset));
        QList<QDate> got;
        for (const PlannedEvent& e : plan.events)
            got.append(e.date);
        // Expectations rather than assertions, so one failing row is named and the remaining rows
        // still run.
        EXPECT_EQ(plan.outcome, EventRunPlan::Planned) << c.name;
        EXPECT_EQ(got, expected) << c.name;
    }
}

// The run is Thursday 1 January and then Tuesday 6 January, two weekdays with different times, so
// a plan that used one pair for both events would fail.
TEST(EventRunPlanTest, EachWeekdayKeepsItsOwnTimesAndBackwardPairsAreSwapped)
{
    EventRunSpec spec;
    spec.start = QDate(2026, 1, 1); // a Thursday
    spec.count = 2;
    spec.regular = true;
    // Thursday is left unticked on purpose: the weekday of the start belongs to the run all the
    // same.
    spec.days[Tue] = true;
    // Entered end first; the plan must give 900 to 1030.
    spec.times[Thu] = {1030, 900};
    spec.times[Tue] = {1400, 1530};
    spec.times[Mon] = {0, 0}; // not ticked: plays no part
    const EventRunPlan plan = PlanEventRun(spec);
    ASSERT_EQ(plan.outcome, EventRunPlan::Planned);
    // Must stop the test on a mismatch, because the lines below index both events.
    ASSERT_EQ(plan.events.size(), 2);
    EXPECT_EQ(plan.events[0].timeFrom, 900);
    EXPECT_EQ(plan.events[0].timeTo, 1030);
    EXPECT_EQ(plan.events[1].date, QDate(2026, 1, 6));
    EXPECT_EQ(plan.events[1].timeFrom, 1400);
    EXPECT_EQ(plan.events[1].timeTo, 1530);
}

// A run is planned whole or not at all: a refused plan carries no events, so a caller has no
// partial run to write.
TEST(EventRunPlanTest, RunsThatCannotBeWrittenWholePlanNothing)
{
    struct Refused {
        const char* name;
        EventRunSpec spec;
        EventRunPlan::Outcome outcome;
        const char* text;
    };
    EventRunSpec base;
    base.start = QDate(2026, 1, 5);
    base.count = 3;
    base.times.fill({900, 1000});

    // Mondays from 5 January: the first is free, but the range takes 12 January and all later
    // ones, so one of the three events could be placed.
    EventRunSpec blocked = base;
    blocked.regular = true;
    blocked.exclusions = {{QDate(2026, 1, 12), LastStorableDate()}};
    // Three consecutive days from 30 December 9999 would need 1 January 10000.
    EventRunSpec pastTheEnd = base;
    pastTheEnd.start = QDate(9999, 12, 30);

    const QList<Refused> cases{
        {"exclusions to the last date", blocked, EventRunPlan::TooFewDays,
         "The exclusion dates leave too few days for this run."},
        {"days past the last date", pastTheEnd, EventRunPlan::TooFewDays,
         "The exclusion dates leave too few days for this run."},
    };
    for (const Refused& c : cases) {
        const EventRunPlan plan = PlanEventRun(c.spec);
        EXPECT_EQ(plan.outcome, c.outcome) << c.name;
        EXPECT_TRUE(plan.events.isEmpty()) << c.name;
        EXPECT_EQ(EventRunRefusalText(plan.outcome), QString::fromUtf8(c.text)) << c.name;
    }
}

// An event whose end equals its start holds its resources for no time: it is planned like
// any other, the pickers' 00:00 - 00:00 included; and a run may be as long as the user asks.
TEST(EventRunPlanTest, EqualTimesAndLongRunsArePlanned)
{
    EventRunSpec base;
    base.start = QDate(2026, 1, 5); // a Monday
    base.count = 3;
    base.times.fill({900, 1000});

    // Slot 7 alone is changed, so the expected 0 to 0 shows that a consecutive run takes its times
    // from there and not from Monday's slot.
    EventRunSpec midnight = base;
    midnight.times[7] = {0, 0};
    EventRunSpec equal = base;
    equal.regular = true;
    equal.times[Mon] = {1300, 1300};
    EventRunSpec consecutive = base;
    consecutive.count = 2500;
    EventRunSpec weekly = base;
    weekly.regular = true;
    weekly.days[Wed] = true;
    weekly.count = 1001;

    // The last date stands in for the whole list: with the right number of events and the right
    // first day, a skipped or repeated day would move it. For 2500 days it is offset 2499, as the
    // start is offset 0.
    const struct {
        const char* name;
        EventRunSpec spec;
        TimePair times;
        QDate last;
    } cases[] = {
        {"00:00 - 00:00", midnight, {0, 0}, QDate(2026, 1, 7)},
        {"equal times on a weekday", equal, {1300, 1300}, QDate(2026, 1, 19)},
        {"2500 consecutive days", consecutive, {900, 1000}, QDate(2026, 1, 5).addDays(2499)},
        // 500 weeks of Monday and Wednesday, then the 501st Monday.
        {"1001 weekly events", weekly, {900, 1000}, QDate(2026, 1, 5).addDays(7 * 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EventRunPlan plan = PlanEventRun(c.spec);
        EXPECT_EQ(plan.outcome, EventRunPlan::Planned);
        EXPECT_TRUE(EventRunRefusalText(plan.outcome).isEmpty());
        // Comes before first() and last(), which need a list that is not empty.
        ASSERT_EQ(plan.events.size(), c.spec.count);
        EXPECT_EQ(plan.events.first().date, c.spec.start);
        EXPECT_EQ(plan.events.last().date, c.last);
        EXPECT_EQ(plan.events.first().timeFrom, c.times.from);
        EXPECT_EQ(plan.events.first().timeTo, c.times.to);
    }
}

} // namespace
