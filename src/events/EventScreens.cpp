/*
 * Calls the register functions of the four event screens in turn, from one place.
 */
#include "events/EventScreens.h"

#include "events/frmAddEvents.h"
#include "events/frmAddExcludeDates.h"
#include "events/frmEvent.h"
#include "events/frmSchedule.h"

void RegisterEventScreens()
{
    RegisterExclusionDates();
    RegisterEventRuns();
    RegisterSchedule();
    RegisterEventEditor();
}
