#pragma once
// Users' passwords are kept only as Argon2id hashes (libsodium's string form).
#include <QString>

// The hash of password, self-describing (algorithm, limits and salt inside). Raises
// AppError when libsodium cannot make it (out of memory).
QString HashPassword(const QString& password);
// True when password matches the stored hash; anything that is not such a hash matches
// nothing.
bool VerifyPassword(const QString& storedHash, const QString& password);
