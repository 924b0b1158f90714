/*
 * Registers the exclusion date, event run and schedule screens in turn.
 */
#include "courses/EventScreens.h"

#include "courses/frmAddEvents.h"
#include "courses/frmAddExcludeDates.h"
#include "courses/frmSchedule.h"

void RegisterEventScreens()
{
    RegisterExclusionDates();
    RegisterEventRuns();
    RegisterSchedule();
}
