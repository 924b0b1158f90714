#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/Schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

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

PgServer testPgServer()
{
    PgServer s;
    const QString spec = qEnvironmentVariable("TB_TEST_PG");
    if (spec.isEmpty())
        return s;
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = part.left(eq);
        const QString v = part.mid(eq + 1);
        if (k == QLatin1String("host"))
            s.host = v;
        else if (k == QLatin1String("port"))
            s.port = v.toInt();
        else if (k == QLatin1String("user"))
            s.user = v;
        else if (k == QLatin1String("password"))
            s.password = v;
    }
    s.valid = !s.host.isEmpty() && !s.user.isEmpty();
    return s;
}

namespace {

ado::ConnectionSettings pgSettings(const PgServer& s, const QString& database)
{
    ado::ConnectionSettings c;
    c.engine = ado::Engine::Postgres;
    c.dialect = ado::Dialect::Postgres;
    c.host = s.host;
    c.port = s.port;
    c.user = s.user;
    c.password = s.password;
    c.database = database;
    return c;
}

} // namespace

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

bool makeEmptyDatabase(ado::Engine engine, const QString& folder, ado::ConnectionSettings& out)
{
    if (engine == ado::Engine::Sqlite) {
        out = ado::ConnectionSettings::sqliteFile(folder + QStringLiteral("/database/test.db"), true);
        return true;
    }
    const PgServer s = testPgServer();
    if (!s.valid)
        return false;
    const QString name = QStringLiteral("tb_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    try {
        ado::Connection admin;
        admin.open(pgSettings(s, QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE ") + name);
    } catch (const std::exception& e) {
        qWarning("cannot create a PostgreSQL test database: %s", e.what());
        return false;
    }
    out = pgSettings(s, name);
    return true;
}

void dropDatabase(const ado::ConnectionSettings& settings)
{
    if (settings.engine != ado::Engine::Postgres || settings.database.isEmpty())
        return;
    try {
        ado::Connection admin;
        admin.open(pgSettings(testPgServer(), QStringLiteral("postgres")));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + settings.database + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

void DbTest::SetUp()
{
    m_folder = std::make_unique<ProgramFolder>();
    if (!makeEmptyDatabase(GetParam(), m_folder->path(), m_settings)) {
        // CI never passes by leaving an engine out.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "TB_TEST_PG names no reachable PostgreSQL server";
        GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";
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
    DiscardDBConnection();
    DBConnected = false;
    dropDatabase(m_settings);
    m_folder.reset();
}

ado::Connection& DbTest::db()
{
    return DBConnection();
}

std::string engineTestName(const ::testing::TestParamInfo<ado::Engine>& info)
{
    return info.param == ado::Engine::Postgres ? "Postgres" : "Sqlite";
}

} // namespace tbtest
