#pragma once
// The registration of the assessment and award screens and tools.
void RegisterAwardScreens();
