#pragma once
// Opening the one database connection from the connection settings.
#include <QString>

// Opens DBConnection as the settings say: a SQLite file or a PostgreSQL server directly,
// or a data source. retry is false on a first attempt; a refused login then tries the
// stored credentials once, and after that the logon prompt.
bool ConnectDatabase(bool retry = false);
// Whether the last ConnectDatabase opened a database but refused it: another program's
// tables, an empty database the user chose not to set up, or one it could not upgrade.
// Nothing was written to it.
bool DatabaseRefused();
// Stores the credentials of the current connection in key.dat: a data source's password
// under its name, a direct connection's login (EncodeStoredLogin) under its database.
void SaveConnectionCredentials();
// The value of key in the open connection's connection string, or "".
QString GetConnectionStringValue(const QString& key);
// Brings the connected database to the layout the program expects (version 3), one copy of
// the program at a time, in one transaction. False when that could not be done (a login that
// does not own the tables, a file that cannot be written), after telling the user what to do:
// nothing of it was stored, and the database must not be used.
bool UpgradeDatabaseSchema();
// The default login of a PostgreSQL data source when none is known.
QString DataSourceDefaultUser();
