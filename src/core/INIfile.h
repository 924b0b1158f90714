#pragma once
// The local settings file prog.ini.
#include <QString>

// Loads the defaults, then the file when it exists.
void ReadIniFile(const QString& path);
// Rewrites the file whole from the global state; a failure to write is passed over.
void WriteIniFile(const QString& path);
