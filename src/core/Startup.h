#pragma once
// The executable's start: the program folder, then Main and the event loop.
class QApplication;

// Creates the program folder's parts and copies the shipped files into its "system"
// folder. On the very first start (no prog.ini yet) names the default SQLite database,
// made from the template in "database/tolvenbrook.db".
void PrepareProgramFolder();
int RunProgram(QApplication& app);
// Ends the event loop once the last screen has gone.
void QuitProgram();
