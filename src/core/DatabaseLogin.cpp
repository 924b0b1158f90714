/*
 * Changes the password of the PostgreSQL role a connection signs in with, working out the
 * SCRAM-SHA-256 verifier locally. ScramSha256Verifier normalises the password with saslPrep,
 * stretches it with a fresh salt in saltedPassword, and derives from that result the two keys the
 * verifier carries. ChangeDatabaseLoginPassword first checks that the login opens and has a
 * password, then sends the verifier in one ALTER ROLE statement. libsodium must have started
 * before the salt is drawn.
 */
#include "core/DatabaseLogin.h"

#include <QList>
#include <sodium.h>

namespace {

// The count is written into each verifier, so changing it affects only passwords set afterwards.
constexpr int kScramIterations = 4096;
constexpr int kScramSaltBytes = 16;

struct Range {
    char32_t first;
    char32_t last;
};

// Both bounds are inclusive, so a single code point is given as a range from itself to itself.
bool inRanges(char32_t c, std::initializer_list<Range> ranges)
{
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

// RFC 3454 C.1.2: mapped to a plain space.
bool isNonAsciiSpace(char32_t c)
{
    return inRanges(
        c,
        {{0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}});
}

// RFC 3454 B.1: mapped to nothing.
bool isMappedToNothing(char32_t c)
{
    return inRanges(c, {{0x00AD, 0x00AD},
                        {0x034F, 0x034F},
                        {0x1806, 0x1806},
                        {0x180B, 0x180D},
                        {0x200B, 0x200D},
                        {0x2060, 0x2060},
                        {0xFE00, 0xFE0F},
                        {0xFEFF, 0xFEFF}});
}

// RFC 4013 prohibited output (C.1.2, C.2.1 to C.9) and unassigned code points.
bool isProhibited(char32_t c)
{
    if (isNonAsciiSpace(c))
        return true;
    // The mask drops the plane and the lowest bit: 0x1FFFE and 0x1FFFF both leave 0xFFFE.
    if ((c & 0xFFFE) == 0xFFFE) // the last two code points of every plane
        return true;
    if (inRanges(c, {{0x0000, 0x001F},
                     {0x007F, 0x009F},
                     {0x0340, 0x0341},
                     {0x06DD, 0x06DD},
                     {0x070F, 0x070F},
                     {0x180E, 0x180E},
                     {0x200C, 0x200F},
                     {0x2028, 0x202E},
                     {0x2060, 0x2063},
                     {0x206A, 0x206F},
                     {0x2FF0, 0x2FFB},
                     {0xD800, 0xF8FF},
                     {0xFDD0, 0xFDEF},
                     {0xFEFF, 0xFEFF},
                     {0xFFF9, 0xFFFD},
                     {0x1D173, 0x1D17A},
                     {0xE0001, 0xE0001},
                     {0xE0020, 0xE007F},
                     {0xF0000, 0x10FFFF}}))
        return true;
    return QChar::category(c) == QChar::Other_NotAssigned;
}

// The bytes PostgreSQL and libpq derive the SCRAM keys from (SASLprep); a password
// SASLprep refuses is used as it is, as they do.
QByteArray saslPrep(const QString& password)
{
    const QByteArray raw = password.toUtf8();
    bool ascii = true;
    for (const char b : raw)
        ascii = ascii && static_cast<unsigned char>(b) < 0x80;
    // The steps below would give the same bytes for ASCII: nothing in it is mapped or normalised,
    // and a control character would return raw anyway.
    if (ascii)
        return raw;

    QList<char32_t> mapped;
    for (const char32_t c : password.toUcs4()) {
        // The order matters for U+200B, which is in both tables: asked first here, it becomes a
        // space instead of vanishing.
        if (isNonAsciiSpace(c))
            mapped.append(U' ');
        else if (!isMappedToNothing(c))
            mapped.append(c);
    }
    // A password made only of dropped characters, such as a lone soft hyphen, would otherwise turn
    // into an empty one.
    if (mapped.isEmpty())
        return raw;
    const QString normal
        = QString::fromUcs4(mapped.constData(), mapped.size()).normalized(QString::NormalizationForm_KC);
    const QList<uint> chars = normal.toUcs4();
    bool rightToLeft = false;
    bool leftToRight = false;
    for (const uint c : chars) {
        if (isProhibited(c))
            return raw;
        const QChar::Direction d = QChar::direction(c);
        rightToLeft = rightToLeft || d == QChar::DirR || d == QChar::DirAL;
        leftToRight = leftToRight || d == QChar::DirL;
    }
    // Text with any right-to-left character may hold no left-to-right one and must begin and end
    // right-to-left. Hebrew alef followed by "1" fails on its last character, so the raw bytes are
    // used. A set rightToLeft also means chars is not empty, as first() and last() require.
    if (rightToLeft) {
        auto isRtl = [](uint c) {
            const QChar::Direction d = QChar::direction(c);
            return d == QChar::DirR || d == QChar::DirAL;
        };
        if (leftToRight || !isRtl(chars.first()) || !isRtl(chars.last()))
            return raw;
    }
    return normal.toUtf8();
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message)
{
    QByteArray out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.constData()),
                                  quint64(message.size()));
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    sodium_memzero(&state, sizeof state);
    return out;
}

// PBKDF2-HMAC-SHA-256 of one block, the length SCRAM-SHA-256 needs.
QByteArray saltedPassword(const QByteArray& password, const QByteArray& salt, int iterations)
{
    // The four bytes are the big-endian block number 1. Their length is given because the
    // constructor would otherwise stop at the first zero byte.
    QByteArray u = hmacSha256(password, salt + QByteArray("\0\0\0\1", 4));
    QByteArray result = u;
    // Starts at 1 because the HMAC above is already the first round: 4096 iterations run this loop
    // 4095 times, each round's output being folded into result by XOR.
    for (int i = 1; i < iterations; ++i) {
        u = hmacSha256(password, u);
        for (int j = 0; j < result.size(); ++j)
            result[j] = char(result[j] ^ u[j]);
    }
    return result;
}

// Call it on the only owner of the buffer: data() detaches a shared QByteArray, and then just the
// new copy would be zeroed.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

} // namespace

QString ScramSha256Verifier(const QString& password)
{
    // Runs once per process; sodium_init gives 1 when the library was already started, which
    // counts as success too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        return QString();
    QByteArray salt(kScramSaltBytes, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));

    QByteArray prepared = saslPrep(password);
    QByteArray salted = saltedPassword(prepared, salt, kScramIterations);
    const QByteArray clientKey = hmacSha256(salted, QByteArrayLiteral("Client Key"));
    // Only the hash of the client key is kept, so the server can check a sign-in without holding
    // the key that makes one.
    QByteArray storedKey(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(storedKey.data()),
                       reinterpret_cast<const unsigned char*>(clientKey.constData()), quint64(clientKey.size()));
    const QByteArray serverKey = hmacSha256(salted, QByteArrayLiteral("Server Key"));
    wipe(prepared);
    wipe(salted);

    // The salt's 16 bytes take 24 base64 characters and each 32-byte key takes 44, so the whole
    // text is 133 characters long.
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kScramIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

LoginPasswordChange ChangeDatabaseLoginPassword(const ado::ConnectionSettings& target, const QString& newPassword)
{
    // A login without a password could never sign in again.
    if (newPassword.isEmpty())
        return LoginPasswordChange::Refused;
    ado::Connection login;
    try {
        login.open(target);
    } catch (const ado::DbError&) {
        return LoginPasswordChange::NotOpened;
    }
    if (!login.hasLoginPassword())
        return LoginPasswordChange::NotOpened;
    // Only the verifier reaches the server, never the password: no statement, server log or
    // error text can show it. A verifier holds only base64 letters, "$" and ":", so it
    // stands in the literal as it is (the statement takes no bound values).
    const QString verifier = ScramSha256Verifier(newPassword);
    // Empty means libsodium did not start; going on would put an empty password into the
    // statement.
    if (verifier.isEmpty())
        return LoginPasswordChange::Refused;
    try {
        // CURRENT_USER names the role of this very session, so no role name has to be quoted into
        // the text.
        login.execute(QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD '") + verifier + QLatin1Char('\''));
    } catch (const ado::DbError&) {
        return LoginPasswordChange::Refused;
    }
    return LoginPasswordChange::Changed;
}
