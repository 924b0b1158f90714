#pragma once
// The composition root: hooks every subsystem's screens into start-up, the main window's tools and each other.
void RegisterProgramScreens();
