/*
 * Reads and writes the two ODBC configuration files through the installer library, with a
 * SystemMode held for the length of each call so that the system files are meant. Reads go through
 * readValue and readList, which try again with a larger buffer until the answer clearly fits. The
 * methods that change something go through write, which checks the texts before the library sees
 * them. The outcome of the last write is kept in g_lastError, one string for the whole process, so
 * it has to be fetched before the next write.
 */
#include "platform/registry/OdbcIni.h"

#include <odbcinst.h>

namespace reg {

namespace {

QString g_lastError;

// Every call here works on the system files; the process default is restored after.
class SystemMode {
public:
    SystemMode() { SQLSetConfigMode(ODBC_SYSTEM_DSN); }
    // The mode goes back to a fixed value and not to the one found, so when two of these objects
    // nest, the end of the inner one ends system mode for the outer one too.
    ~SystemMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
    SystemMode(const SystemMode&) = delete;
    SystemMode& operator=(const SystemMode&) = delete;
};

const char* fileName(OdbcIni::File file)
{
    return file == OdbcIni::Drivers ? "odbcinst.ini" : "odbc.ini";
}

// Returned for a missing value; a value read from the files never holds it.
const char kMissing[] = "\x01";

// One value, or null when missing.
QString readValue(OdbcIni::File file, const QByteArray& section, const QByteArray& key)
{
    SystemMode mode;
    // The size doubles from 4096 bytes to 4 MB; a value that still fills the largest buffer comes
    // back as null, just as a missing one does.
    for (int size = 4096; size <= (1 << 22); size *= 2) {
        QByteArray buf(size, '\0');
        const int n = SQLGetPrivateProfileString(section.constData(), key.constData(), kMissing, buf.data(), size,
                                                 fileName(file));
        if (n < 0)
            return QString();
        // A cut value fills the buffer, so a length of size - 1 may mean lost text: with 4096
        // bytes, 4094 is taken as whole and 4095 tries again with 8192.
        if (n < size - 1) {
            buf.truncate(n);
            if (buf == kMissing)
                return QString();
            return QString::fromUtf8(buf);
        }
    }
    return QString();
}

// A list of names (sections when section is null, else the section's keys). A list that
// does not fit leaves out whole names, so the buffer grows until it is far from full.
QStringList readList(OdbcIni::File file, const char* section)
{
    SystemMode mode;
    for (int size = 1 << 16; size <= (1 << 24); size *= 2) {
        QByteArray buf(size, '\0');
        const int n = SQLGetPrivateProfileString(section, nullptr, "", buf.data(), size, fileName(file));
        if (n < 0)
            return {};
        // At 65536 bytes a list is accepted below 63488; a longer one is read again, because a
        // name left out would not show in the length.
        if (n < size - 2048) {
            QStringList out;
            for (const QByteArray& part : buf.left(n).split('\0'))
                if (!part.isEmpty())
                    out.append(QString::fromUtf8(part));
            return out;
        }
    }
    return {};
}

QString installerError()
{
    DWORD code = 0;
    char msg[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD len = 0;
    const SQLRETURN rc = SQLInstallerError(1, &code, msg, sizeof msg, &len);
    if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && msg[0] != '\0')
        return QString::fromUtf8(msg);
    return QStringLiteral("The ODBC configuration could not be written.");
}

// A null key removes the whole section and a null value removes the key, as the installer call
// defines it.
bool write(OdbcIni::File file, const QString& section, const QString* key, const QString* value)
{
    g_lastError.clear();
    if (section.trimmed().isEmpty() || !OdbcIni::isStorable(section)
        || (key && (key->trimmed().isEmpty() || !OdbcIni::isStorable(*key) || key->contains(QLatin1Char('='))))
        || (value && !OdbcIni::isStorable(*value))) {
        g_lastError
            = QStringLiteral("A name or value cannot be stored in %1.").arg(QString::fromLatin1(fileName(file)));
        return false;
    }
    const QByteArray s = section.toUtf8();
    const QByteArray k = key ? key->toUtf8() : QByteArray();
    const QByteArray v = value ? value->toUtf8() : QByteArray();
    SystemMode mode;
    const BOOL ok = SQLWritePrivateProfileString(s.constData(), key ? k.constData() : nullptr,
                                                 value ? v.constData() : nullptr, fileName(file));
    if (!ok)
        g_lastError = installerError();
    return ok;
}

} // namespace

QStringList OdbcIni::sections(File file)
{
    return readList(file, nullptr);
}

bool OdbcIni::hasSection(File file, const QString& section)
{
    return sections(file).contains(section, Qt::CaseInsensitive);
}

QStringList OdbcIni::keys(File file, const QString& section)
{
    if (section.isEmpty())
        return {};
    const QByteArray s = section.toUtf8();
    return readList(file, s.constData());
}

QString OdbcIni::value(File file, const QString& section, const QString& key)
{
    if (section.isEmpty() || key.isEmpty())
        return QString();
    return readValue(file, section.toUtf8(), key.toUtf8());
}

bool OdbcIni::setValue(File file, const QString& section, const QString& key, const QString& value)
{
    // A null string is stored as an empty value; taking a key away is left to removeKey, which
    // passes no value at all.
    const QString v = value.isNull() ? QStringLiteral("") : value;
    return write(file, section, &key, &v);
}

bool OdbcIni::removeKey(File file, const QString& section, const QString& key)
{
    return write(file, section, &key, nullptr);
}

bool OdbcIni::removeSection(File file, const QString& section)
{
    return write(file, section, nullptr, nullptr);
}

QStringList OdbcIni::installedDrivers()
{
    SystemMode mode;
    // The call's buffer size is 16 bits wide; a list that nearly fills it may have lost
    // names, and the drivers' sections say the same.
    QByteArray buf(0xFFFF, '\0');
    WORD used = 0;
    if (!SQLGetInstalledDrivers(buf.data(), WORD(buf.size()), &used))
        return {};
    if (used >= buf.size() - 2048) {
        QStringList out = readList(Drivers, nullptr);
        // The ODBC section holds the driver manager's own settings and names no driver. readList
        // has ended system mode by now, which matters to any call added after it.
        out.removeIf([](const QString& s) { return s.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0; });
        return out;
    }
    QStringList out;
    for (const QByteArray& part : buf.left(used).split('\0'))
        if (!part.isEmpty())
            out.append(QString::fromUtf8(part));
    return out;
}

bool OdbcIni::isStorable(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('[') || c == QLatin1Char(']')
            || c == QChar(0) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

QString OdbcIni::lastError()
{
    return g_lastError;
}

} // namespace reg
