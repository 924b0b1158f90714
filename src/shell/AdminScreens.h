#pragma once
// The administration tools of the main window: the user list and the database options.

// Registers what the tools ID_Users and ID_DatabaseOptions open. Called once at program
// start, beside RegisterMainWindow.
void RegisterAdminScreens();
