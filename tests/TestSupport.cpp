#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/Schema.h"

#include <QDir>
#include <QFile>

namespace tbtest {

ProgramFolder::ProgramFolder() : m_previous(AppPath())
{
    SetAppPath(m_dir.path());
    QDir(m_dir.path()).mkpath(QStringLiteral("system"));
    QDir(m_dir.path()).mkpath(QStringLiteral("database"));
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
}

ProgramFolder::~ProgramFolder()
{
    SetAppPath(m_previous);
}

QString schemaScript()
{
    for (const QString& p : {QStringLiteral(TB_BINARY_DIR "/system/schema.sql"),
                             QStringLiteral(TB_SOURCE_DIR "/data/schema/schema.sql")}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

void DbTest::SetUp()
{
    m_showIds = ShowIDs;
    m_rights = CurrentSecurityRights;
    m_folder = std::make_unique<ProgramFolder>();
    if (!makeEmptyDatabase(GetParam(), m_folder->path(), m_settings)) {
        TB_ENGINE_UNAVAILABLE();
    }
    const bool sqlite = GetParam() == ado::Engine::Sqlite;
    const QString blank = QStringLiteral(TB_BINARY_DIR "/system/blank");
    if (sqlite && QFile::exists(blank))
        QFile::copy(blank, m_settings.database);
    QFile::setPermissions(m_settings.database, QFile::ReadOwner | QFile::WriteOwner);
    DiscardDBConnection();
    DBConnection().open(m_settings);
    if (!sqlite || !QFile::exists(blank)) {
        const QString script = schemaScript();
        if (!script.isEmpty())
            CreateSchema(DBConnection(), script);
    }
    DBQUseODBC = false;
    if (sqlite) {
        DBQType = 1;
        DBQName.clear();
        DBQFileName = m_settings.database;
    } else {
        DBQType = 2;
        DBQName = m_settings.host + QLatin1Char(':') + QString::number(m_settings.port);
        DBQFileName = m_settings.database;
        DBUserID = m_settings.user;
        DBPassword = m_settings.password;
    }
    DBConnected = true;
    m_ready = true;
}

void DbTest::TearDown()
{
    // What a test may leave behind is put back here, not by each fixture.
    ado::Connection::setFaultInjector({});
    ShowIDs = m_showIds;
    CurrentSecurityRights = m_rights;
    DiscardDBConnection();
    DBConnected = false;
    dropDatabase(m_settings);
    m_folder.reset();
}

ado::Connection& DbTest::db()
{
    return DBConnection();
}

} // namespace tbtest
