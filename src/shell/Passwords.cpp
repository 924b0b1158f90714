/*
 * Turns passwords into libsodium's hash strings and checks passwords against them. Both functions
 * first make sure the library has started, then work on a UTF-8 copy that is wiped when they
 * leave. Hashing raises AppError when it fails, while checking simply answers false.
 */
#include "shell/Passwords.h"
#include "core/ErrorHandler.h"

#include <QByteArray>
#include <sodium.h>

namespace {

bool sodiumReady()
{
    // Runs sodium_init once per process. It returns 1 when the library was already initialised, so
    // only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Clears the UTF-8 copy of a password when it goes out of scope.
struct SecretBytes {
    explicit SecretBytes(const QString& text) : bytes(text.toUtf8()) {}
    ~SecretBytes()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
    QByteArray bytes;
};

} // namespace

QString HashPassword(const QString& password)
{
    if (!sodiumReady())
        throw AppError(0, QStringLiteral("Passwords"), QStringLiteral("The password library cannot start."));
    SecretBytes plain(password);
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a sign-in waits for one verification.
    if (crypto_pwhash_str(out, plain.bytes.constData(), quint64(plain.bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw AppError(7, QStringLiteral("Passwords"), QStringLiteral("Out of memory while hashing a password."));
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& storedHash, const QString& password)
{
    if (!sodiumReady())
        return false;
    const QByteArray hash = storedHash.toLatin1();
    // crypto_pwhash_STRBYTES counts the terminating zero, so a text of that length or longer
    // cannot be a hash string.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    SecretBytes plain(password);
    return crypto_pwhash_str_verify(hash.constData(), plain.bytes.constData(), quint64(plain.bytes.size())) == 0;
}
