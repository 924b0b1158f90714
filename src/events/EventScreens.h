#pragma once
// The event run generator, the exclusion date dialog and the calendar, for the other screens
// and the main window's tool.
void RegisterEventScreens();
