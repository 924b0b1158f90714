#pragma once
// The system's ODBC data sources (unixODBC's odbc.ini and odbcinst.ini).
// Kinds: 1 a SQLite database, 2 a PostgreSQL database, 0 any other driver or none.
#include <QString>
#include <QStringList>

namespace ctl {
class ListView;
} // namespace ctl

// Registers a SQLite database file as a system data source; shows
// "ODBC32 registration error" and returns false on failure. No password is ever written.
bool RegisterAccessDSN(const QString& dsn, const QString& databaseFile, const QString& description, const QString& uid,
                       const QString& pwd);
// 0 when the system data source exists, non-zero otherwise.
qint32 CheckDSNKey(const QString& dsn);
qint16 GetDSNType(const QString& dsn);
// The database file of a SQLite data source.
QString GetDSNDatabaseFile(const QString& dsn);
// The database of a PostgreSQL data source.
QString GetDSNDatabaseName(const QString& dsn);
QString GetDSNDescription(const QString& dsn);
bool SetDSNDatabaseFile(const QString& dsn, const QString& databaseFile);
// Server, port and user of a PostgreSQL data source ("Servername", "Port", "Username").
QString GetDSNValue(const QString& dsn, const QString& valueName);
// Names of the system data sources, in the order the ini file lists them.
QStringList SystemDataSourceNames();
// Adds a row per system data source (key "?" and its position, the name, sub-items the
// description and the database); ticks the row of DBQName, letter case counting, and keeps
// its key in the list's tag. The list is not cleared first.
void FillDSNList(ctl::ListView* list);
// The system odbc.ini, where the data sources are kept.
QString SystemDataSourceFile();
// The system information tool; Linux has none.
QString GetMsInfoPath();
