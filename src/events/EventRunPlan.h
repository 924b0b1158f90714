#pragma once
// The dates and times of a run of events, worked out before anything is written: one event
// a day on consecutive days, or the ticked weekdays repeated every 7, 14 or 28 days with the
// exclusion ranges skipped.
#include <QDate>
#include <QList>
#include <array>

// A stretch of days the weekday pattern skips, both ends included.
struct ExclusionRange {
    QDate from;
    QDate to;
};

// A start and an end time, HHMM.
struct TimePair {
    qint32 from = 0;
    qint32 to = 0;
};

struct EventRunSpec {
    QDate start;
    int count = 0;
    // false: one event a day from start, with times[7]; exclusions play no part.
    bool regular = false;
    // Monday (0) to Sunday (6). The start's own weekday always belongs to the pattern.
    std::array<bool, 7> days{};
    // 7, 14 or 28: the days from one period's first date to the next's.
    int periodDays = 7;
    QList<ExclusionRange> exclusions;
    // Monday to Sunday, then the consecutive days' pair at 7.
    std::array<TimePair, 8> times{};
};

struct PlannedEvent {
    QDate date;
    qint32 timeFrom = 0;
    qint32 timeTo = 0;
};

struct EventRunPlan {
    enum Outcome {
        Planned,
        TooFewDays, // the run would go past the last date a date can hold
    };
    Outcome outcome = Planned;
    QList<PlannedEvent> events;
};

// The last day a stored date (YYYYMMDD) can hold.
inline QDate LastStorableDate()
{
    return QDate(9999, 12, 31);
}

// A pair entered backwards is taken the right way round; equal times stay as they are: such
// an event holds its resources for no time.
TimePair NormalisedTimes(TimePair pair);

// Plans the run; nothing at all is planned unless every event fits.
EventRunPlan PlanEventRun(const EventRunSpec& spec);

// What the generator tells the user when a plan is refused; empty for a plan made.
QString EventRunRefusalText(EventRunPlan::Outcome outcome);
