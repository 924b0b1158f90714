/*
 * Reads and writes ODBC data sources through OdbcIni and shows them in a list. A data source is
 * recorded twice: as a key under kDataSources naming its driver, and as a section of its own with
 * Driver, Database and other values. Registration checks its input and the driver first, then
 * writes both; GetDSNType looks in both, the kDataSources key first. The value getters go through
 * dsnValue, and FillDSNList builds its rows from SystemDataSourceNames and those getters.
 */
#include "core/Registry.h"

#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/OdbcIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// unixODBC's own answer to where the system files are; it honours ODBCSYSINI.
extern "C" char* odbcinst_system_file_path(char* buffer);

using reg::OdbcIni;

namespace {

const QString kDataSources = QStringLiteral("ODBC Data Sources");
const QString kSqliteDriver = QStringLiteral("SQLite3");

// The odbc.ini sections that are no data sources.
bool isReservedSection(const QString& name)
{
    // Compared without letter case, so "odbc" is reserved as well as "ODBC".
    return name.compare(kDataSources, Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0;
}

// The kind of a driver library, by its file name ("libsqlite3odbc.so", "psqlodbcw.so").
qint16 kindOfLibrary(const QString& path)
{
    // Only the last path part counts, in lower case: "/usr/lib/psqlODBCw.so" becomes
    // "psqlodbcw.so" and gives 2. The ".so" may stand anywhere in it, so a version suffix passes.
    const QString file = QFileInfo(path.trimmed()).fileName().toLower();
    if (!file.contains(QLatin1String(".so")))
        return 0;
    if (file.startsWith(QLatin1String("libsqlite3odbc")))
        return 1;
    if (file.startsWith(QLatin1String("psqlodbc")))
        return 2;
    return 0;
}

// The kind of a data source's driver, named or given as its library.
qint16 kindOfDriver(const QString& driver)
{
    // Tries the fixed driver names, then the text as a library path, then the driver's own
    // section. That last lookup goes to kindOfLibrary, not back here, so a name pointing to itself
    // cannot loop.
    const QString name = driver.trimmed();
    if (name.isEmpty())
        return 0;
    if (name.compare(kSqliteDriver, Qt::CaseInsensitive) == 0)
        return 1;
    if (name.compare(QLatin1String("PostgreSQL Unicode"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("PostgreSQL ANSI"), Qt::CaseInsensitive) == 0)
        return 2;
    if (const qint16 kind = kindOfLibrary(name))
        return kind;
    // A driver installed under a name of its own.
    if (OdbcIni::hasSection(OdbcIni::Drivers, name))
        return kindOfLibrary(OdbcIni::value(OdbcIni::Drivers, name, QStringLiteral("Driver")));
    return 0;
}

bool sqliteDriverInstalled()
{
    // Needs both a listing and a library: a driver whose Driver value is blank counts as not
    // installed.
    if (!OdbcIni::installedDrivers().contains(kSqliteDriver, Qt::CaseInsensitive))
        return false;
    return !OdbcIni::value(OdbcIni::Drivers, kSqliteDriver, QStringLiteral("Driver")).trimmed().isEmpty();
}

QString dsnValue(const QString& dsn, const QString& key)
{
    const QString v = OdbcIni::value(OdbcIni::DataSources, dsn, key);
    // A null result becomes an empty, non-null string, so callers get one form of nothing.
    return v.isNull() ? QStringLiteral("") : v;
}

} // namespace

bool RegisterAccessDSN(const QString& dsn, const QString& databaseFile, const QString& description, const QString& uid,
                       const QString& pwd)
{
    Q_UNUSED(pwd); // a password is never written to odbc.ini
    auto failed = [] {
        dlg::messageBox(QStringLiteral("ODBC32 registration error"), dlg::OkOnly | dlg::Critical,
                        QStringLiteral("ODBC32 Connect"));
        return false;
    };
    // Refused before anything is written, so a bad text leaves no half-made entry.
    for (const QString* text : {&dsn, &databaseFile, &description, &uid})
        if (!OdbcIni::isStorable(*text))
            return failed();
    // dsn becomes a key under kDataSources, where '=' would end the key early, and also a section
    // name, which must not be a reserved one.
    if (dsn.trimmed().isEmpty() || dsn.contains(QLatin1Char('=')) || isReservedSection(dsn.trimmed()))
        return failed();
    if (!sqliteDriverInstalled())
        return failed();

    using F = OdbcIni;
    if (!F::setValue(F::DataSources, kDataSources, dsn, kSqliteDriver))
        return failed();
    if (!F::setValue(F::DataSources, dsn, QStringLiteral("Driver"), kSqliteDriver))
        return failed();
    if (!F::setValue(F::DataSources, dsn, QStringLiteral("Database"), databaseFile))
        return failed();
    // Optional values are skipped when empty, so a Description already stored under dsn stays; UID
    // below works alike.
    if (!description.isEmpty() && !F::setValue(F::DataSources, dsn, QStringLiteral("Description"), description))
        return failed();
    if (!uid.isEmpty() && !F::setValue(F::DataSources, dsn, QStringLiteral("UID"), uid))
        return failed();
    return true;
}

qint32 CheckDSNKey(const QString& dsn)
{
    // As the registry's "file not found" when there is no such data source.
    constexpr qint32 notFound = 2;
    if (dsn.isEmpty())
        return notFound;
    return OdbcIni::hasSection(OdbcIni::DataSources, dsn) ? 0 : notFound;
}

qint16 GetDSNType(const QString& dsn)
{
    if (dsn.isEmpty())
        return 0;
    // The driver under kDataSources decides first. The data source's own section is read only when
    // that gives 0, and not for a reserved name, whose section describes no data source.
    if (const qint16 kind = kindOfDriver(OdbcIni::value(OdbcIni::DataSources, kDataSources, dsn)))
        return kind;
    if (isReservedSection(dsn))
        return 0;
    return kindOfDriver(OdbcIni::value(OdbcIni::DataSources, dsn, QStringLiteral("Driver")));
}

QString GetDSNDatabaseFile(const QString& dsn)
{
    return dsnValue(dsn, QStringLiteral("Database"));
}

QString GetDSNDatabaseName(const QString& dsn)
{
    // Both kinds keep it under Database: a file for SQLite, a database name for PostgreSQL.
    return dsnValue(dsn, QStringLiteral("Database"));
}

QString GetDSNDescription(const QString& dsn)
{
    return dsnValue(dsn, QStringLiteral("Description"));
}

bool SetDSNDatabaseFile(const QString& dsn, const QString& databaseFile)
{
    // A reserved name would put Database into a section that is no data source.
    if (dsn.trimmed().isEmpty() || isReservedSection(dsn.trimmed()))
        return false;
    return OdbcIni::setValue(OdbcIni::DataSources, dsn, QStringLiteral("Database"), databaseFile);
}

QString GetDSNValue(const QString& dsn, const QString& valueName)
{
    return dsnValue(dsn, valueName);
}

QStringList SystemDataSourceNames()
{
    QStringList names = OdbcIni::sections(OdbcIni::DataSources);
    names.removeIf(isReservedSection);
    return names;
}

void FillDSNList(ctl::ListView* list)
{
    if (!list)
        return;
    const QStringList names = SystemDataSourceNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // Positions count from 0 after the reserved sections are dropped, so the first row's key
        // is "?0".
        const QString key = QLatin1Char('?') + QString::number(i);
        ctl::ListItem* row = list->addItem(key, name);
        row->setSubItem(1, GetDSNDescription(name));
        row->setSubItem(2, GetDSNDatabaseFile(name));
        const bool current = name == DBQName;
        row->setChecked(current);
        if (current)
            list->setTag(key);
        // Rows start unselected; after the loop the first one is selected, whichever is ticked.
        row->setSelected(false);
    }
    if (list->count() > 0)
        list->setSelectedItem(list->itemAt(1));
}

QString SystemDataSourceFile()
{
    char buffer[4096] = {};
    QString folder;
    if (const char* path = odbcinst_system_file_path(buffer))
        folder = QFile::decodeName(path);
    // Covers a null path as well as an empty one; the result is then /etc/odbc.ini.
    if (folder.isEmpty())
        folder = QStringLiteral("/etc");
    return QDir(folder).filePath(QStringLiteral("odbc.ini"));
}

QString GetMsInfoPath()
{
    return QStringLiteral("");
}
