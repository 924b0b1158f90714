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
