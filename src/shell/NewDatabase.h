#pragma once
// A new, empty SQLite database made from the program's blank template.
#include <QString>

class QWidget;

// Copies "system/blank" through the work file "new.tmp" to the file the user chooses,
// then offers the registration dialog filled in for it. The new database is not connected.
void CreateNewDatabase(QWidget* window = nullptr);

// The template's password, a setting (TOLVENBROOK_TEMPLATE_PASSWORD, by default the value
// the templates have always carried). A SQLite template holds none, so the engine passes it over.
QString TemplatePassword();
