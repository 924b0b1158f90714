#pragma once
// The calendar's service procedures: the day queries of ScheduleODBC, arguments unchanged.
#include "events/ScheduleODBC.h"

void Schedule_DisplayEvents(qint32 eventDate, ctl::ListView& eventList, qint32 showType);
qint32 Schedule_EventToday(qint32 eventDate, qint32 showType);
QSet<qint32> Schedule_EventDays(qint32 firstDate, qint32 lastDate, qint32 showType);
