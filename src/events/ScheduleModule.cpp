/*
 * Passes the calendar's three day queries straight to their ADO_ counterparts in ScheduleODBC,
 * adding no checks and handing back their results unchanged.
 */
#include "events/ScheduleModule.h"

void Schedule_DisplayEvents(qint32 eventDate, ctl::ListView& eventList, qint32 showType)
{
    ADO_Schedule_DisplayEvents(eventDate, eventList, showType);
}

qint32 Schedule_EventToday(qint32 eventDate, qint32 showType)
{
    return ADO_Schedule_EventToday(eventDate, showType);
}

QSet<qint32> Schedule_EventDays(qint32 firstDate, qint32 lastDate, qint32 showType)
{
    return ADO_Schedule_EventDays(firstDate, lastDate, showType);
}
