/*
 * Keeps named settings in a file of separately encrypted lines and packs a user name and password
 * into one string. Reading loads the key from a companion file, then deciphers and splits line
 * after line until the name matches, ignoring case. Writing carries the other lines over
 * untouched, appends the new entry and swaps the whole file in by rename. The key file is made
 * when the first non-empty value is stored, and a key file that exists but does not load stops
 * both reading and writing.
 */
#include "core/Security.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sodium.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool sodiumReady()
{
    // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The
    // static runs it once and remembers the answer.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The installation's key, wiped from memory when it goes out of scope.
struct SecretKey {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    SecretKey() { sodium_memzero(bytes, sizeof bytes); }
    ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
    // Not copyable, so the key is passed by reference and stays in the one object that wipes it.
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
};

// Missing lets a write make a new key; Broken covers a key file that cannot be opened as well as
// one with the wrong content, and must not lead to a new key.
enum class KeyState { Missing, Loaded, Broken };

QString keyFilePath(const QString& path)
{
    return path + QStringLiteral(".key");
}

KeyState loadKey(const QString& path, SecretKey& key)
{
    const QString keyPath = keyFilePath(path);
    if (!QFileInfo::exists(keyPath))
        return KeyState::Missing;
    QFile file(keyPath);
    if (!file.open(QIODevice::ReadOnly))
        return KeyState::Broken;
    // A 32-byte key is 44 base64 characters plus the line end, so 256 bytes is ample and bounds
    // the read. Trimming matters because the strict decoding below rejects the line end.
    QByteArray text = file.read(256).trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    sodium_memzero(text.data(), size_t(text.size()));
    QByteArray raw = decoded.decoded;
    // The length must match exactly, as the copy below takes a full key's worth of bytes from raw.
    const bool ok = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok
                    && raw.size() == int(sizeof key.bytes);
    if (ok)
        memcpy(key.bytes, raw.constData(), sizeof key.bytes);
    sodium_memzero(raw.data(), size_t(raw.size()));
    return ok ? KeyState::Loaded : KeyState::Broken;
}

bool syncAndClose(QFile& file)
{
    // flush hands Qt's buffer to the system and fsync pushes it to the disk; both need the file
    // still open. The error is read after close, so a failure while closing counts too.
    const bool ok = file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

// Made once per installation; created owner-only before the key is written into it.
bool createKey(const QString& path, SecretKey& key)
{
    const QString keyPath = keyFilePath(path);
    QFile file(keyPath);
    // NewOnly makes the open fail when the file exists, so a key already in use is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        // Another copy of the program may have just made it.
        return loadKey(path, key) == KeyState::Loaded;
    }
    randombytes_buf(key.bytes, sizeof key.bytes);
    QByteArray text = QByteArray(reinterpret_cast<const char*>(key.bytes), sizeof key.bytes).toBase64() + "\r\n";
    // A half-written key file would load as Broken and block every later write, so on failure it
    // is removed and the next attempt finds it Missing again.
    const bool ok = file.write(text) == text.size() && syncAndClose(file);
    sodium_memzero(text.data(), size_t(text.size()));
    if (!ok)
        QFile::remove(keyPath);
    return ok;
}

// Stored line: base64 of nonce and sealed plain line, so it never holds a line break.
QByteArray encipher(const QString& plainLine, const SecretKey& key)
{
    QByteArray plain = plainLine.toUtf8();
    // Layout: 24 bytes of nonce, 16 of authentication tag, then the ciphertext, as long as the
    // plain text. A 10-byte line gives 50 bytes, stored as 68 base64 characters.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under the same key, so each line draws a fresh one; it is no secret
    // and travels in front of the sealed text.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()), nonce,
                          key.bytes);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return sealed.toBase64();
}

// Nothing for a line that was altered or sealed under another key.
std::optional<QString> decipher(const QByteArray& stored, const SecretKey& key)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    const QByteArray& sealed = decoded.decoded;
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Anything shorter than nonce and tag would give a negative size below. Exactly 40 bytes is an
    // empty plain line.
    if (sealed.size() < overhead)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce, key.bytes)
        != 0)
        return std::nullopt;
    QString text = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return text;
}

// Key and value of a plain line. The value is kept whole: a password may begin or end with blanks.
bool splitEntry(const QString& plain, QString& key, QString& value)
{
    // The first "]=" divides the line, so a value may contain that pair but a key may not:
    // "[DB]=a]=b" gives key "DB" and value "a]=b".
    const int eq = plain.indexOf(QLatin1String("]="));
    if (eq < 0)
        return false;
    const int open = plain.indexOf(QLatin1Char('['));
    const int start = (open >= 0 && open < eq) ? open + 1 : 0;
    key = plain.mid(start, eq - start);
    value = plain.mid(eq + 2);
    return true;
}

// The stored lines; false when the file exists but cannot be read.
bool readStoredLines(const QString& path, QList<QByteArray>& lines)
{
    lines.clear();
    // No file yet means an empty store, not a failure, so the first write can go ahead.
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return file.error() == QFileDevice::NoError;
}

} // namespace

QString ReadSecureSetting(const QString& path, const QString& key)
{
    // An empty result stands for a failed load, an absent entry and an empty value alike; callers
    // cannot tell them apart here.
    if (!sodiumReady())
        return {};
    SecretKey secret;
    if (loadKey(path, secret) != KeyState::Loaded)
        return {};
    QList<QByteArray> lines;
    if (!readStoredLines(path, lines))
        return {};
    const QString wanted = key.toUpper();
    for (const QByteArray& line : lines) {
        const auto plain = decipher(line, secret);
        QString entryKey;
        QString value;
        if (plain && splitEntry(*plain, entryKey, value) && entryKey.toUpper() == wanted)
            return value;
    }
    return {};
}

bool WriteSecureSetting(const QString& path, const QString& key, const QString& value)
{
    if (!sodiumReady())
        return false;
    QList<QByteArray> lines;
    // Going on with an unreadable store would replace it with a file holding just the new entry.
    if (!readStoredLines(path, lines))
        return false;
    SecretKey secret;
    KeyState state = loadKey(path, secret);
    // A damaged key file is left alone: replacing it would lose every stored entry for good.
    if (state == KeyState::Broken)
        return false;
    if (state == KeyState::Loaded)
        QFile::setPermissions(keyFilePath(path), kOwnerOnly);

    const QString wanted = key.toUpper();
    QByteArray out;
    // Every entry with the wanted name is dropped, duplicates included, and the new one goes at
    // the end; the rest keep their order and stored bytes.
    for (const QByteArray& line : lines) {
        // Lines that cannot be deciphered are kept as they are rather than lost.
        if (state == KeyState::Loaded) {
            const auto plain = decipher(line, secret);
            QString entryKey;
            QString entryValue;
            if (plain && splitEntry(*plain, entryKey, entryValue) && entryKey.toUpper() == wanted)
                continue;
        }
        out += line + "\r\n";
    }
    // An empty value therefore deletes the entry, and does not cause a key to be made.
    if (!value.isEmpty()) {
        if (state == KeyState::Missing) {
            if (!createKey(path, secret))
                return false;
            state = KeyState::Loaded;
        }
        out += encipher(QLatin1Char('[') + key + QStringLiteral("]=") + value, secret) + "\r\n";
    }

    // Written beside key.dat and renamed over it, so an interrupted write keeps the old file.
    const QString tempPath = QFileInfo(path).absolutePath() + QStringLiteral("/temp.dat");
    // A temporary file left by an interrupted write would make the NewOnly open below fail.
    QFile::remove(tempPath);
    QFile temp(tempPath);
    if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        return false;
    // The data reaches the disk before the rename, so the final name does not come to point at
    // unwritten content. Both names share a folder, which lets the rename replace the old file in
    // one step.
    const bool written = temp.write(out) == out.size() && syncAndClose(temp);
    if (!written || std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

QStringList SecureSettingKeys(const QString& path)
{
    QStringList keys;
    if (!sodiumReady())
        return keys;
    SecretKey secret;
    QList<QByteArray> lines;
    if (loadKey(path, secret) != KeyState::Loaded || !readStoredLines(path, lines))
        return keys;
    // Names come back in file order and in the case they were stored with; lines that do not
    // decipher or split are left out.
    for (const QByteArray& line : lines) {
        const auto plain = decipher(line, secret);
        QString entryKey;
        QString value;
        if (plain && splitEntry(*plain, entryKey, value))
            keys.append(entryKey);
    }
    return keys;
}

namespace {

QString escapeLoginPart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The percent sign is escaped as well, so text that already contains "%40" becomes "%2540"
        // and is not mistaken for an escaped "@".
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('@'))
            out += QLatin1String("%40");
        else
            out += c;
    }
    return out;
}

QString unescapeLoginPart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass from left to right, stepping over each escape it has decoded: "%2540" yields "%"
    // and then plain "40". Replacing in two passes could turn it into "@". A percent sign that
    // starts neither escape is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 2 < text.size() && text.at(i + 1) == QLatin1Char('4')
            && text.at(i + 2) == QLatin1Char('0')) {
            out += QLatin1Char('@');
            i += 2;
        } else if (text.at(i) == QLatin1Char('%') && i + 2 < text.size() && text.at(i + 1) == QLatin1Char('2')
                   && text.at(i + 2) == QLatin1Char('5')) {
            out += QLatin1Char('%');
            i += 2;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

} // namespace

QString EncodeStoredLogin(const QString& user, const QString& password)
{
    // Escaping leaves the separator as the one bare "@": user "a@b" with password "p%" becomes
    // "a%40b@p%25".
    return escapeLoginPart(user) + QLatin1Char('@') + escapeLoginPart(password);
}

bool DecodeStoredLogin(const QString& value, QString& user, QString& password)
{
    // Splits at the first "@", so any later one stays in the password. Without a separator the
    // outputs are left unchanged.
    const qsizetype at = value.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    user = unescapeLoginPart(value.left(at));
    password = unescapeLoginPart(value.mid(at + 1));
    return true;
}
