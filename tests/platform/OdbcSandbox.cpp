/*
 * Gives the test process an ODBC configuration in a temporary folder and finds out whether
 * unixODBC really uses it. The first call that needs the folder makes it and sets the environment;
 * later sandboxes rewrite the same files, so two alive at once would overwrite each other. After
 * the files are written, a write through unixODBC drops its kept values, so the next read sees the
 * new text.
 */
#include "platform/OdbcSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <odbcinst.h>

namespace tbtest {

namespace {

const QString kLibDir = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/");

QTemporaryDir& sandboxDir()
{
    static QTemporaryDir dir;
    // Runs once, after dir exists, whichever caller comes first; the variables must be set before
    // unixODBC first looks for its folder.
    static const bool bound = [] {
        qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
        qputenv("ODBCINI", QFile::encodeName(dir.path() + QStringLiteral("/user-odbc.ini")));
        return true;
    }();
    Q_UNUSED(bound);
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// unixODBC keeps values it read for a while; any write through it drops them.
void forgetCachedValues(const QString& folder)
{
    // A file apart takes this write, so the configuration under test keeps its text.
    const QByteArray scratch = QFile::encodeName(folder + QStringLiteral("/scratch.ini"));
    SQLWritePrivateProfileString("scratch", nullptr, nullptr, scratch.constData());
}

} // namespace

OdbcSandbox::OdbcSandbox(int drivers)
{
    const QString dir = sandboxDir().path();
    const QString marker = QStringLiteral("tb-sandbox-%1").arg(quintptr(this), 0, 16);
    QByteArray inst;
    if (drivers & SqliteDriver)
        inst += "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + QFile::encodeName(kLibDir)
                + "libsqlite3odbc.so\n\n";
    if (drivers & PostgresDriver) {
        inst += "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver="
                + QFile::encodeName(kLibDir) + "psqlodbcw.so\n\n";
        inst += "[PostgreSQL ANSI]\nDescription=PostgreSQL ODBC driver (ANSI version)\nDriver="
                + QFile::encodeName(kLibDir) + "psqlodbca.so\n\n";
    }
    // A section only this sandbox wrote tells whether unixODBC reads this folder.
    writeFile(dir + QStringLiteral("/odbcinst.ini"), inst + "[" + marker.toUtf8() + "]\nDriver=none\n");
    writeFile(dir + QStringLiteral("/odbc.ini"), QByteArray());
    writeFile(dir + QStringLiteral("/user-odbc.ini"), QByteArray());
    forgetCachedValues(dir);

    char buf[65536] = {};
    // Only the system's configuration may answer the question; the mode holds for the whole
    // process, so it is put back at once.
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    const int n = SQLGetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "odbcinst.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    // The names come separated by zero bytes. A negative count becomes 0, which yields one empty
    // piece, matches no marker and leaves m_ready false.
    for (const QByteArray& s : QByteArray(buf, qMax(n, 0)).split('\0'))
        if (s == marker.toUtf8())
            m_ready = true;
    // Takes the marker out again, or it would be listed as a driver; the names just read may be
    // kept, hence the second drop.
    writeFile(dir + QStringLiteral("/odbcinst.ini"), inst);
    forgetCachedValues(dir);
}

OdbcSandbox::~OdbcSandbox()
{
    writeFile(folder() + QStringLiteral("/odbc.ini"), QByteArray());
    forgetCachedValues(folder());
}

QString OdbcSandbox::bind()
{
    return sandboxDir().path();
}

QString OdbcSandbox::folder() const
{
    return sandboxDir().path();
}

QString OdbcSandbox::odbcIni() const
{
    QFile f(folder() + QStringLiteral("/odbc.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void OdbcSandbox::writeOdbcIni(const QString& text) const
{
    writeFile(folder() + QStringLiteral("/odbc.ini"), text.toUtf8());
    forgetCachedValues(folder());
}

} // namespace tbtest
