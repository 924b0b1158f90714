#pragma once
// A new, empty SQLite database made from the program's blank template.
class QWidget;

// Copies "system/blank" through the work file "new.tmp" to the file the user chooses,
// then offers the registration dialog filled in for it. The new database is not connected.
void CreateNewDatabase(QWidget* window = nullptr);
