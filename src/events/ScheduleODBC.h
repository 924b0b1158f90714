#pragma once
// The calendar's day queries: what runs on a day (events, or the bookings of venues, staff or
// facilities on the day's events) and which days carry anything of a kind.
#include <QSet>
#include <QString>

namespace ctl {
class ListView;
}

// ShowType: 1 events, 2 venues, 3 staff, 4 facilities.

// Empties list and fills it with the day's rows of the kind, by course title, start time and
// event key (a booking's rows after by their own key; named staff before places to be
// appointed), then selects row 1. Keys: "?" CourseRef "," EventNo, then the booking's keys;
// each row's tag is its event's EventRef. The caller's columns stay.
void ADO_Schedule_DisplayEvents(qint32 eventDate, ctl::ListView& eventList, qint32 showType);
// 1 when the day has an entry of the kind (a booking by its own date), else 0.
qint32 ADO_Schedule_EventToday(qint32 eventDate, qint32 showType);
// The days from firstDate to lastDate (YYYYMMDD, both included) that have an entry of the
// kind, read in one query; a day of a booking is the booking's own date.
QSet<qint32> ADO_Schedule_EventDays(qint32 firstDate, qint32 lastDate, qint32 showType);

// "09:05 - 12:30"; empty when either time is missing or no time of day.
QString ScheduleTimeText(const QVariant& timeFrom, const QVariant& timeTo);
