#pragma once
// The executable's start: the program folder, then Main and the event loop.
#include <QString>

class QApplication;

// Creates the program folder's parts and copies the shipped files into its "system"
// folder. On the very first start (no prog.ini yet) names the default SQLite database,
// made from the template in "database/tolvenbrook.db".
// shippedDir holds the "system" folder and help document; by default the executable's folder.
void PrepareProgramFolder(const QString& shippedDir = QString());
// Names the application, which names its data folder. It is given an empty display name:
// the desktop platforms append a set display name to every window title that does not end
// with it already, and the screens' titles are shown as they stand.
void NameProgram();
int RunProgram(QApplication& app);
// Ends the event loop once the last screen has gone.
void QuitProgram();
