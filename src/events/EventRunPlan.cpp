/*
 * Works out the dates and times of a run of events from its specification. A regular run repeats a
 * weekday pattern every period and passes over excluded dates; any other run takes consecutive
 * days. Either way the plan receives its events only when the full count fits before the last
 * storable date, otherwise just a refusal outcome, which can be turned into a message.
 */
#include "events/EventRunPlan.h"

#include <QString>

namespace {

// Both ends count: a range from the 10th to the 12th excludes three days.
bool excluded(const QList<ExclusionRange>& ranges, const QDate& day)
{
    for (const ExclusionRange& r : ranges)
        if (r.from <= day && day <= r.to)
            return true;
    return false;
}

// Monday 0 .. Sunday 6.
int weekdayIndex(const QDate& day)
{
    return day.dayOfWeek() - 1;
}

} // namespace

TimePair NormalisedTimes(TimePair pair)
{
    // Times entered backwards are swapped: 17:00 to 09:00 becomes 09:00 to 17:00.
    if (pair.from > pair.to)
        std::swap(pair.from, pair.to);
    return pair;
}

EventRunPlan PlanEventRun(const EventRunSpec& spec)
{
    EventRunPlan plan;
    if (spec.count <= 0 || !spec.start.isValid())
        return plan;

    // The weekdays in use, from the start's own weekday on, wrapping from Sunday to Monday.
    QList<int> pattern;
    if (spec.regular) {
        const int first = weekdayIndex(spec.start);
        for (int k = 0; k < 7; ++k) {
            const int d = (first + k) % 7;
            // The start's weekday is used even when it is not ticked. A Wednesday start with only
            // Monday ticked gives the pattern 2, 0.
            if (d == first || spec.days[size_t(d)])
                pattern.append(d);
        }
    } else {
        // Index 7, past the weekdays, holds the times of a run that is not regular.
        pattern.append(7);
    }
    std::array<TimePair, 8> times{};
    for (int d : pattern)
        times[size_t(d)] = NormalisedTimes(spec.times[size_t(d)]);

    const QDate last = LastStorableDate();
    QList<PlannedEvent> events;
    // No more than the days left could hold: a count past them is refused below.
    events.reserve(qBound(qint64(0), spec.start.daysTo(last) + 1, qint64(spec.count)));
    if (!spec.regular) {
        for (int i = 0; i < spec.count; ++i) {
            const QDate day = spec.start.addDays(i);
            if (day > last) {
                plan.outcome = EventRunPlan::TooFewDays;
                return plan;
            }
            events.append({day, times[7].from, times[7].to});
        }
        plan.events = events;
        return plan;
    }

    QDate anchor = spec.start;
    QDate cur = spec.start;
    qsizetype slot = 0;
    const int period = spec.periodDays > 0 ? spec.periodDays : 7;
    while (events.size() < spec.count) {
        while (weekdayIndex(cur) != pattern[slot])
            cur = cur.addDays(1);
        if (cur > last) {
            plan.outcome = EventRunPlan::TooFewDays;
            return plan;
        }
        // An excluded day uses up its slot but adds no event, so the run grows longer instead of
        // shorter.
        if (!excluded(spec.exclusions, cur)) {
            const TimePair& t = times[size_t(pattern[slot])];
            events.append({cur, t.from, t.to});
        }
        if (++slot == pattern.size()) {
            // Counted from the previous anchor, not from the last event: pattern Wednesday, Monday
            // from Wednesday the 1st with a period of 14 gives the 1st, the 6th, then the 15th.
            anchor = anchor.addDays(period);
            cur = anchor;
            slot = 0;
        } else {
            cur = cur.addDays(1);
        }
    }
    plan.events = events;
    return plan;
}

QString EventRunRefusalText(EventRunPlan::Outcome outcome)
{
    switch (outcome) {
    case EventRunPlan::Planned: break;
    case EventRunPlan::TooFewDays: return QStringLiteral("The exclusion dates leave too few days for this run.");
    }
    return QString();
}
