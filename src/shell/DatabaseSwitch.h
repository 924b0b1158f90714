#pragma once
// Moving the running program to another database, and the main window's other database
// tools (password, properties).

// The tool ID_SwitchDatabase: asks for the new database, connects, signs the current user
// in again and refreshes the main window and its open screens. Without a usable database,
// or when the user is unknown there, the main window closes and start-up runs again.
void SwitchDatabase();

// Calls Form_Refresh of every open child window of the main window, the most recently
// opened first. A screen takes part by declaring it a public slot or Q_INVOKABLE; one
// without it is passed by.
void RefreshOpenScreens();

// Hooks the switch, the database password and the database properties into the main
// window's tools. Called once at program start.
void RegisterDatabaseTools();
