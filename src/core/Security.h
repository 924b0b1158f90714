#pragma once
// The stored credentials file key.dat: one enciphered line per database.
#include <QString>
#include <QStringList>

// The value stored for key (letter case ignored), or "".
QString ReadSecureSetting(const QString& path, const QString& key);
// Stores value for key, or removes the key when value is empty. Returns false when the
// file could not be written (callers at shutdown pass that over).
bool WriteSecureSetting(const QString& path, const QString& key, const QString& value);
// The keys of the entries that can be deciphered, in file order, as they were written.
QStringList SecureSettingKeys(const QString& path);

// The value key.dat holds for a direct connection's login: the user name and the password
// joined by "@", each with "%" written "%25" and "@" written "%40", so every text comes back.
QString EncodeStoredLogin(const QString& user, const QString& password);
// Reads such a value back into user and password; false, with both unchanged, for a value
// without "@". "%40" and "%25" are read back; any other "%" stands for itself, as entries
// written before "%" was escaped hold it.
bool DecodeStoredLogin(const QString& value, QString& user, QString& password);
