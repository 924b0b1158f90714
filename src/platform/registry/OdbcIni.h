#pragma once
// The system ODBC configuration (odbc.ini for data sources, odbcinst.ini for drivers),
// read and written through unixODBC's installer calls, so that ODBCSYSINI is honoured.
// Only system data sources are seen; the user's own odbc.ini never is.
//
// unixODBC fixes the folder from ODBCSYSINI at its first call in the process, and keeps
// single values it has read for about 20 seconds. Any write through it drops what it
// kept, so what the program writes reads back at once; an edit made to the files by
// other means may show only after that time.
#include <QString>
#include <QStringList>

namespace reg {

class OdbcIni {
public:
    enum File { DataSources, Drivers }; // odbc.ini, odbcinst.ini

    // Section names in the order of the file.
    static QStringList sections(File file);
    // Letter case is ignored, as in every lookup here.
    static bool hasSection(File file, const QString& section);
    static QStringList keys(File file, const QString& section);
    // A null string when the section or the key is missing.
    static QString value(File file, const QString& section, const QString& key);

    // Writing creates the section as needed. Texts that are not storable are refused.
    static bool setValue(File file, const QString& section, const QString& key, const QString& value);
    static bool removeKey(File file, const QString& section, const QString& key);
    static bool removeSection(File file, const QString& section);

    // Names of the installed drivers.
    static QStringList installedDrivers();

    // False for a text the files would read back as something else: a line break starts
    // a new entry, a bracket a new section.
    static bool isStorable(const QString& text);
    // The reason of the last refused or failed write.
    static QString lastError();
};

} // namespace reg
