#pragma once
// Changing the password of the database login the program connects with.
#include "platform/ado/Connection.h"

#include <QString>

enum class LoginPasswordChange { Changed, NotOpened, Refused };

// Sets the password of target's login, through a connection of its own to that database.
// NotOpened when the database cannot be opened or its login has no password to change;
// Refused when the server refuses the change, or for an empty password.
LoginPasswordChange ChangeDatabaseLoginPassword(const ado::ConnectionSettings& target, const QString& newPassword);

// The SCRAM-SHA-256 verifier PostgreSQL stores for password, made here so that the
// password itself never travels to the server or into any statement.
QString ScramSha256Verifier(const QString& password);
