#pragma once
// The CSV export and import wizards on the main window's tools.
void RegisterTransfer();
