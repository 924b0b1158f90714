#pragma once
// The report wizards' screens and tools, registered by name.
void RegisterReportScreens();
