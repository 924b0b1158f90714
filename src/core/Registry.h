#pragma once
// The system's ODBC data sources (unixODBC's odbc.ini and odbcinst.ini).
// Kinds: 1 a SQLite database, 2 a PostgreSQL database, 0 any other driver or none.
#include <QString>
#include <QStringList>

// Registers a SQLite database file as a system data source; shows
// "ODBC32 registration error" and returns false on failure. No password is ever written.
bool RegisterAccessDSN(const QString& dsn, const QString& databaseFile, const QString& description,
                       const QString& uid, const QString& pwd);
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
// The system information tool; Linux has none.
QString GetMsInfoPath();
