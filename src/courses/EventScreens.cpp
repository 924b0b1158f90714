#include "courses/EventScreens.h"

#include "courses/frmAddExcludeDates.h"
#include "courses/frmSchedule.h"

void RegisterEventScreens()
{
    RegisterExclusionDates();
    RegisterSchedule();
}
