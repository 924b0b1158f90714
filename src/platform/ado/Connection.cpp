#include "platform/ado/Connection.h"
#include "platform/ado/DriverThread.h"
#include "platform/ado/ServerWait.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <charconv>
#include <optional>
#include <sql.h>
#include <sqlext.h>

namespace ado {

namespace {
QAtomicInt g_serial;
Connection::FaultInjector g_fault;
std::atomic<bool> g_writesNeedTransaction{false};
thread_local int t_workUnits = 0;

// A statement that changes rows of a table, by its words: for a data source, whose engine
// cannot tell. Comments and a WITH before the verb are looked through.
bool isWrite(const QString& sql)
{
    static const QRegularExpression write(
        QStringLiteral("^(?:\\s|\\(|--[^\\n]*\\n?|/\\*.*?\\*/)*"
                       "(?:(?:INSERT|UPDATE|DELETE|MERGE)\\b|WITH\\b.*\\b(?:INSERT|UPDATE|DELETE|MERGE)\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return write.match(sql).hasMatch();
}

QString driverFor(Engine e)
{
    switch (e) {
    case Engine::Sqlite: return QStringLiteral("QSQLITE");
    case Engine::Postgres: return QStringLiteral("QPSQL");
    case Engine::Odbc: return QStringLiteral("QODBC");
    default: return {};
    }
}

// A null QString would bind NULL; the program stores empty texts as ''.
QVariant bindable(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())
        return QVariant(QStringLiteral(""));
    return v;
}
} // namespace

QString engineName(Engine e);

namespace {
// PostgreSQL cannot store a NUL character and SQLite would cut the text at it; both
// engines refuse it alike, before anything runs.
void refuseNulTexts(Engine engine, const QVariantList& params)
{
    for (const QVariant& p : params) {
        if (p.typeId() == QMetaType::QString && static_cast<const QString*>(p.constData())->contains(QChar(0))) {
            throw InputRefused(engineName(engine),
                               QStringLiteral("The text holds a NUL character, which cannot be stored. "
                                              "Remove it and try again."));
        }
    }
}
} // namespace

QString engineName(Engine e)
{
    switch (e) {
    case Engine::Sqlite: return QStringLiteral("SQLite");
    case Engine::Postgres: return QStringLiteral("PostgreSQL");
    case Engine::Odbc: return QStringLiteral("ODBC");
    default: return QStringLiteral("Database");
    }
}

bool DbError::isLoginRefused() const
{
    // QPSQL reports no code for a failed connection; the server's texts tell. A login refused
    // for any reason: no such role, a role that may not log in, a wrong or missing password,
    // any other way of authentication failing, no entry in the server's access rules.
    static const QRegularExpression refused(
        QStringLiteral("authentication failed|no password supplied|fe_sendauth|role \"[^\"]*\" does not exist"
                       "|is not permitted to log in|no pg_hba\\.conf entry"),
        QRegularExpression::CaseInsensitiveOption);
    for (const DbErrorItem& e : items()) {
        if (e.nativeCode == QLatin1String("28P01") || e.nativeCode == QLatin1String("28000"))
            return true;
        if (e.description.contains(refused))
            return true;
    }
    return false;
}

QString odbcQuoted(const QString& value)
{
    static const QRegularExpression special(QStringLiteral("[;{}=]|^\\s|\\s$"));
    if (!value.contains(special))
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QList<QPair<QString, QString>> parseConnectionString(const QString& text)
{
    QList<QPair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        QString value;
        i = eq + 1;
        if (i < n && text.at(i) == QLatin1Char('{')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('}')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (semi < 0 ? n : semi) - i);
            i = semi < 0 ? n : semi + 1;
        }
        out.append({key, value});
    }
    return out;
}

bool Connection::hasLoginPassword() const
{
    return m_settings.engine != Engine::None && m_settings.dialect == Dialect::Postgres;
}

bool DbError::isUniqueViolation() const
{
    for (const DbErrorItem& e : items()) {
        // PostgreSQL's SQLSTATE; SQLite's extended codes for a unique index and a primary key.
        if (e.nativeCode == QLatin1String("23505") || e.nativeCode == QLatin1String("2067")
            || e.nativeCode == QLatin1String("1555"))
            return true;
        // Through a data source the drivers' own numbers differ; their texts do not.
        if (e.description.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
            || e.description.contains(QLatin1String("duplicate key value"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool DbError::isConnectionLost() const
{
    if (m_sessionLost)
        return true;
    // SQLSTATE class 08 (connection exception); 57P01-57P03: the server shut the session down.
    for (const DbErrorItem& e : items()) {
        if (e.nativeCode.size() == 5
            && (e.nativeCode.startsWith(QLatin1String("08")) || e.nativeCode == QLatin1String("57P01")
                || e.nativeCode == QLatin1String("57P02") || e.nativeCode == QLatin1String("57P03")))
            return true;
    }
    return false;
}

void Connection::setFaultInjector(FaultInjector injector)
{
    g_fault = std::move(injector);
}

void Connection::setWritesNeedTransaction(bool on)
{
    g_writesNeedTransaction = on;
}

bool Connection::checkingWrites() const
{
    return m_depth == 0 && t_workUnits > 0 && g_writesNeedTransaction;
}

const QString& Connection::commitNote()
{
    static const QString note = QStringLiteral("SELECT pg_current_xact_id_if_assigned()::text, pg_backend_pid()");
    return note;
}

void Connection::noteDone(const QString& sql, Effect effect)
{
    if (effect == Effect::Read)
        return;
    if (m_depth > 0) {
        m_wrote = true;
        // A note taken before the transaction had an id says nothing of this write's.
        if (m_noted.transaction == m_transaction && m_noted.transactionId.isEmpty())
            m_noted = {};
        return;
    }
    // A table made or dropped (a session's tables) stores no one's rows twice when run again.
    if (!checkingWrites() || (effect == Effect::Unknown && !isWrite(sql)))
        return;
    m_errors = {DbErrorItem{0, QStringLiteral("TEST"), engineName(m_settings.engine),
                            QStringLiteral("A unit of work wrote outside a transaction: ") + sql}};
    throw DbError(m_errors);
}

QString Connection::postgresRefusal(int version)
{
    if (version <= 0 || version >= kLowestPostgres)
        return {};
    const auto named = [](int v) {
        return v >= 100000 ? QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000)
                           : QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
    };
    return QStringLiteral("The PostgreSQL server runs version %1. This program needs PostgreSQL %2 or later: "
                          "ask whoever looks after the server to upgrade it.")
        .arg(named(version), QString::number(kLowestPostgres / 10000));
}

WorkUnit::WorkUnit()
{
    ++t_workUnits;
}

WorkUnit::~WorkUnit()
{
    --t_workUnits;
}

Connection::Connection() : m_name(QStringLiteral("tb-connection-%1").arg(g_serial.fetchAndAddRelaxed(1))) {}

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectionSettings& settings)
{
    close();
    ++m_generation; // statements prepared on the last session are not this one's
    m_settings = settings;
    m_errors.clear();
    const QString driver = driverFor(settings.engine);
    if (driver.isEmpty() || !QSqlDatabase::isDriverAvailable(driver)) {
        m_errors = {DbErrorItem{
            0,
            {},
            engineName(settings.engine),
            QStringLiteral("The database driver for %1 is not available.").arg(engineName(settings.engine))}};
        throw DbError(m_errors);
    }
    if (settings.engine == Engine::Sqlite && !settings.createFile) {
        // The SQLite driver would make an empty file, or open a read-only one without a word.
        const QFileInfo info(settings.database);
        QString problem;
        if (!info.exists())
            problem = QStringLiteral("The database file %1 does not exist.");
        else if (!info.isFile() || !info.isReadable())
            problem = QStringLiteral("The database file %1 cannot be read.");
        else if (!info.isWritable() || !info.permission(QFile::WriteOwner))
            problem = QStringLiteral("The database file %1 is read-only.");
        if (!problem.isEmpty()) {
            m_errors = {DbErrorItem{0, {}, engineName(settings.engine), problem.arg(settings.database)}};
            throw DbError(m_errors);
        }
    }
    // A name of its own for each opening: one given up while it was being made is still the
    // driver's until that ends.
    m_dbName = m_name + QLatin1Char('-') + QString::number(m_generation);
    const bool odbc = settings.engine == Engine::Odbc;
    if (odbc) {
        openSource();
        return;
    }
    m_db = QSqlDatabase::addDatabase(driver, m_dbName);
    m_db.setDatabaseName(settings.database);
    if (!settings.host.isEmpty())
        m_db.setHostName(settings.host);
    if (settings.port > 0)
        m_db.setPort(settings.port);
    if (!settings.user.isEmpty())
        m_db.setUserName(settings.user);
    if (!settings.password.isEmpty())
        m_db.setPassword(settings.password);
    if (settings.engine == Engine::Sqlite)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (settings.engine == Engine::Postgres) {
        // A link that breaks without a word is found within about 30 s, idle (keepalives,
        // 10 + 3 x 5 s) or with an answer awaited (unacknowledged data, 30 s), not after the
        // system's two hours.
        m_db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=10;"
                                              "keepalives_interval=5;keepalives_count=3;tcp_user_timeout=%2")
                                   .arg(kConnectTimeout)
                                   .arg(kLinkTimeout * 1000));
    }
    QSqlError err;
    if (!openDriver(err)) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_dbName);
        fail(err, QString());
    }
    m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (settings.engine == Engine::Postgres) {
        const QString refusal = postgresRefusal(postgresVersion());
        if (!refusal.isEmpty()) {
            close();
            m_errors = {DbErrorItem{0, {}, engineName(settings.engine), refusal}};
            throw DbError(m_errors);
        }
        noteSession();
    }
    if (settings.engine == Engine::Sqlite) {
        // A file that is no database only shows itself on the first read.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QSqlError err = q.lastError();
            q = QSqlQuery();
            close();
            fail(err, QString());
        }
        // Each commit keeps the journal file and clears its header, rather than making the
        // file anew and deleting it: about a millisecond over the two commits of an enrolment
        // through the picker. As safe as the default; a file in WAL, set so by someone else,
        // stays so.
        if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next()
            && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) {
            q.exec(QStringLiteral("PRAGMA journal_mode = PERSIST"));
            // The journal kept is no larger than this after a commit, whatever one wrote.
            q.exec(QStringLiteral("PRAGMA journal_size_limit = 1048576"));
        }
        // Room for the pages of the large tables: within SQLite's default 2 MB a list of a
        // thousand contacts read its pages from the file again at each showing (4.0 ms
        // against 1.4 ms), and a long write spilled its changed pages to the file before
        // the commit. Taken only as pages are read.
        q.exec(QStringLiteral("PRAGMA cache_size = -65536")); // in KiB
    }
}

namespace {
// The driver's handle of a data source's statement, once prepared.
SQLHANDLE odbcStatement(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    // The driver names it by the type under SQLHANDLE.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}
} // namespace

int Connection::queryTimeout() const
{
    return m_settings.queryTimeout > 0 ? m_settings.queryTimeout : kQueryTimeout;
}

namespace {
// On a data source's thread: the driver's time limit set on a statement just prepared. A
// driver that keeps none keeps running it: the program's own limit ends the wait then.
void limitTime(const QSqlQuery& query, int seconds)
{
    if (const SQLHANDLE statement = odbcStatement(query))
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
}

// On a data source's thread: runs a query prepared with its values bound, stoppable meanwhile
// from the waiting thread, and reads its rows when asked for.
void runPrepared(DriverSide& side, QSqlQuery& q, SourceAnswer& answer, bool rows, bool first)
{
    side.running(odbcStatement(q));
    answer.ok = q.exec();
    if (answer.ok) {
        answer.changed = q.numRowsAffected();
        if (rows) {
            answer.rows.record = q.record();
            const int n = answer.rows.record.count();
            while (q.next())
                for (int i = 0; i < n; ++i)
                    answer.rows.cells.append(q.value(i));
        } else if (first && q.isSelect()) {
            answer.first = q.next() ? q.value(0) : QVariant();
        }
        if (q.isSelect()) // a reading may fail as it is read
            answer.ok = !q.lastError().isValid();
    }
    if (!answer.ok)
        answer.error = q.lastError();
    // A reading's cursor is closed, so that it holds no lock; the driver closes any other
    // itself at the next run.
    if (q.isSelect())
        q.finish();
    side.running(nullptr);
}
} // namespace

void Connection::openSource()
{
    const ConnectionSettings& settings = m_settings;
    // The SQLite driver waits on another connection's lock for as long as its data source
    // says (100 s unless set), and then as long again: it is told half the program's limit.
    const QString source = settings.dialect == Dialect::Sqlite
                               ? settings.database + QStringLiteral(";Timeout=%1").arg(queryTimeout() * 500)
                               : settings.database;
    // The ODBC driver manager reads the login out of a connection string that Qt joins from
    // these values without quoting them.
    const QString user = settings.user.isEmpty() ? QString() : odbcQuoted(settings.user);
    const QString password = settings.password.isEmpty() ? QString() : odbcQuoted(settings.password);
    // The driver gives up a login or a link that does not answer, rather than the system's
    // minutes.
    const QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                .arg(kConnectTimeout)
                                .arg(kLinkTimeout);
    auto opened = std::make_shared<SourceAnswer>();
    // Made on the thread it lives on, as everything of it after.
    m_source = std::make_shared<DriverThread>(m_dbName);
    onSource(
        QStringLiteral("Connecting to the database…"),
        [opened, source, user, password, options, sqlite = settings.dialect == Dialect::Sqlite](DriverSide& side) {
            side.db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), side.name);
            side.db.setDatabaseName(source);
            if (!user.isEmpty())
                side.db.setUserName(user);
            if (!password.isEmpty())
                side.db.setPassword(password);
            side.db.setConnectOptions(options);
            opened->ok = side.db.open();
            if (!opened->ok) {
                opened->error = side.db.lastError();
                side.db = QSqlDatabase();
                QSqlDatabase::removeDatabase(side.name);
                return;
            }
            side.db.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (sqlite)
                side.keepStopper();
        },
        false);
    if (!opened->ok) {
        std::exchange(m_source, nullptr)->end(true);
        fail(opened->error, QString());
    }
}

void Connection::onSource(const QString& label, std::function<void(DriverSide& side)> call, bool statement)
{
    awaitSource(postToSource(std::move(call)), label, statement);
}

quint64 Connection::postToSource(std::function<void(DriverSide& side)> call)
{
    if (!m_source || m_source->busy()) {
        // Asked for while the screen waited on the driver (from the wait's own events), or
        // after the connection was given up: the driver serves one call at a time.
        m_errors = {DbErrorItem{0,
                                {},
                                engineName(m_settings.engine),
                                m_source ? QStringLiteral("The database is still busy with another statement.")
                                         : QStringLiteral("The connection is not open.")}};
        throw DbError(m_errors);
    }
    return m_source->post(std::move(call));
}

void Connection::awaitSource(quint64 id, const QString& label, bool statement)
{
    // A statement's own limit is the driver's; the program's a moment after it, where the
    // driver keeps none.
    const int limit = statement ? queryTimeout() * 1000 + 2000 : 0;
    const std::shared_ptr<DriverThread> source = m_source;
    switch (source->wait(id, label, limit)) {
    case DriverThread::Outcome::Done: return;
    case DriverThread::Outcome::Cancelled:
    case DriverThread::Outcome::Ended: giveUpWait(QStringLiteral("the data source"));
    case DriverThread::Outcome::TimedOut: break;
    }
    // The driver kept no time limit: the connection is given up as at Cancel, and the
    // statement fails as at the driver's limit.
    const QList<DbErrorItem> errors{
        DbErrorItem{0,
                    {},
                    engineName(m_settings.engine),
                    QStringLiteral("The database did not answer within %1 seconds.").arg(queryTimeout())}};
    try {
        giveUpWait(QStringLiteral("the data source"));
    } catch (const WaitCancelled&) {
    }
    m_errors = errors;
    throw DbError(m_errors, true);
}

void Connection::takeSourceSent(bool discard)
{
    if (m_source && !m_source->answered(m_sourceSentId)) {
        if (m_source->busy()) // from the wait's own events: left for the wait to take
            return;
        awaitSource(m_sourceSentId, QStringLiteral("Waiting for the database to answer…"), true);
    }
    const std::shared_ptr<SourceAnswer> answer = std::exchange(m_sourceSent, nullptr);
    if (discard || answer->ok)
        return;
    if (m_depth > 0)
        m_rollbackOnly = true;
    fail(answer->error, answer->sql);
}

std::shared_ptr<SourceAnswer> Connection::runOnSource(const QString& sql, const QVariantList& params, bool rows)
{
    auto answer = std::make_shared<SourceAnswer>();
    onSource(
        QStringLiteral("Waiting for the database to answer…"),
        [answer, sql, params, rows, seconds = queryTimeout()](DriverSide& side) {
            QSqlQuery q(side.db);
            q.setForwardOnly(true);
            // Always prepared: only then has the statement a handle before it runs, to set its
            // time limit on and to stop it by.
            if (!q.prepare(sql)) {
                answer->error = q.lastError();
                return;
            }
            limitTime(q, seconds);
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, bindable(params[i]));
            runPrepared(side, q, *answer, rows, false);
        },
        true);
    if (!answer->ok) {
        if (m_depth > 0)
            m_rollbackOnly = true;
        fail(answer->error, sql);
    }
    return answer;
}

bool Connection::openDriver(QSqlError& error)
{
    if (m_settings.engine == Engine::Sqlite) {
        if (m_db.open())
            return true;
        error = m_db.lastError();
        return false;
    }
    // A server can be slow to answer, or out of reach: the driver's blocking opening runs
    // aside while the wait shows, with Cancel.
    struct Opening {
        QSqlDatabase db;
        bool opened = false;
        QSqlError error;
    };
    auto opening = std::make_shared<Opening>();
    opening->db = m_db;
    const quint64 generation = m_generation;
    const QString name = m_dbName;
    const auto made = [&] {
        const QScopedValueRollback<bool> busy(m_opening, true);
        return ServerWait::runAside(
            QStringLiteral("Connecting to the database…"),
            [opening] {
                opening->opened = opening->db.open();
                if (!opening->opened)
                    opening->error = opening->db.lastError();
            },
            {},
            [opening, name] {
                opening->db.close();
                opening->db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
            });
    }();
    if (m_generation != generation || !m_db.isValid()) {
        // Closed or opened again from the wait's own events: this opening is given up, and
        // the connection made meanwhile (if any) left as it is.
        if (made != ServerWait::Aside::Abandoned) {
            opening->db.close();
            opening->db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        throw WaitCancelled({DbErrorItem{0,
                                         {},
                                         engineName(m_settings.engine),
                                         QStringLiteral("The connection was closed while it was being made.")}});
    }
    if (made == ServerWait::Aside::Finished) {
        opening->db = QSqlDatabase();
        error = opening->error;
        return opening->opened;
    }
    // Given up: a connection the driver is still making is left to it, and closed once made.
    if (made == ServerWait::Aside::Abandoned)
        m_db = QSqlDatabase();
    else
        opening->db = QSqlDatabase();
    giveUpWait(QStringLiteral("the connection"));
}

void Connection::close()
{
    // What was sent ahead goes with the session. Ending a PostgreSQL session rolls its
    // transaction back; asked first, the client might wait on an answer that never comes.
    m_sent = nullptr;
    m_sourceSent = nullptr;
    m_ahead = false;
    m_aheadTogether.clear();
    for (Statement* statement : std::as_const(m_alive))
        statement->releaseSqlite();
    dropSqliteKept();
    if (m_source) {
        // Closed on its own thread, waited for; from the wait's own events the call running
        // is left to end alone, and the connection with it.
        const std::shared_ptr<DriverThread> source = std::exchange(m_source, nullptr);
        source->end(!source->busy());
    }
    if (m_db.isValid() && m_opening) {
        // The driver is still making it aside: it is closed there once made.
        m_db = QSqlDatabase();
    } else if (m_db.isValid()) {
        if (m_db.isOpen()) {
            if (m_depth > 0 && m_settings.engine != Engine::Postgres)
                m_db.rollback();
            m_db.close();
        }
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_dbName);
    }
    m_depth = 0;
    m_rollbackOnly = false;
}

bool Connection::isAlive()
{
    if (!isOpen())
        return false;
    // Busy with a call the screen waits for (asked from the wait's own events): it answers.
    if (m_source && m_source->busy())
        return true;
    // The probe's own failure is not the one the caller reports.
    const QList<DbErrorItem> errors = m_errors;
    bool alive = true;
    try {
        takeSent(true);
        lookUp(QStringLiteral("SELECT 1"));
    } catch (const DbError&) {
        alive = false; // a wait the user cancelled gave the connection up
    }
    m_errors = errors;
    return alive;
}

void Connection::reopen()
{
    const Session old = m_session;
    const ConnectionSettings settings = m_settings;
    open(settings);
    endSession(old);
}

void Connection::endSession(const Session& old)
{
    if (old.pid == 0 || old.started.isEmpty() || m_session.pid == 0
        || (old.pid == m_session.pid && old.started == m_session.started))
        return;
    // Known by its process and its start, so that another session given the same process
    // number since is never taken for it.
    const auto ask = [&](const QString& sql) {
        try {
            return lookUp(sql, {old.pid, old.started}).value(0);
        } catch (const WaitCancelled&) {
            throw;
        } catch (const DbError&) {
            return QVariant();
        }
    };
    const QVariant ended = ask(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                              "WHERE pid = ? AND backend_start::text = ?"));
    // Gone already, or a login that may not end it: the server ends it once it notices.
    if (!ended.toBool())
        return;
    ServerWait wait(QStringLiteral("Waiting for the database to end the session whose connection was lost…"));
    while (ask(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND backend_start::text = ?")).isValid()) {
        if (!wait.pause(ServerWait::kSlice)) {
            m_session = old; // still to be ended at the next opening
            giveUpWait(QStringLiteral("the end of the session whose connection was lost"));
        }
    }
}

void Connection::giveUpWait(const QString& what)
{
    m_errors = {DbErrorItem{
        0, {}, engineName(m_settings.engine), QStringLiteral("The wait for the database was cancelled: ") + what}};
    // A data source's connection is given up whole: its thread ends what it was doing, frees
    // its statements, rolls back and closes it, and nothing waits for that.
    if (m_source)
        std::exchange(m_source, nullptr)->end(false);
    stopLeftOnServer();
    close();
    throw WaitCancelled(m_errors);
}

bool Connection::isOpen() const
{
    return m_source || (m_db.isValid() && m_db.isOpen());
}

QString Connection::connectionString() const
{
    QString s;
    for (const auto& p : m_settings.info)
        s += p.first + QLatin1Char('=') + odbcQuoted(p.second) + QLatin1Char(';');
    return s;
}

void Connection::fail(const QSqlError& error, const QString& context)
{
    DbErrorItem item;
    item.nativeCode = error.nativeErrorCode();
    bool ok = false;
    item.number = item.nativeCode.toLong(&ok);
    if (!ok)
        item.number = 0;
    item.source = engineName(m_settings.engine);
    QString text = error.databaseText().trimmed();
    // The PostgreSQL driver appends the SQLSTATE in brackets, empty when a lost session has none.
    if (text.endsWith(QLatin1String("()")))
        text = text.chopped(2).trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    item.description = text;
    m_errors = {item};
    Q_UNUSED(context);
    throw DbError(m_errors, sessionLost());
}

void Connection::checkFault(const QString& sql)
{
    ++m_statements;
    if (m_readingOne) {
        // The client is still handing over rows one at a time: the statement would cut the
        // list short.
        m_errors = {DbErrorItem{0,
                                {},
                                engineName(m_settings.engine),
                                QStringLiteral("The list was broken off by another statement before its end.")}};
        throw DbError(m_errors);
    }
    if (m_source && m_source->busy()) {
        // Asked for while the screen waited on the driver: the driver serves one call at a time.
        m_errors = {DbErrorItem{0,
                                {},
                                engineName(m_settings.engine),
                                QStringLiteral("The database is still busy with another statement.")}};
        throw DbError(m_errors);
    }
    if (!m_keepAhead)
        takeSent(false); // the connection is free for the next statement only after it
    if (!isOpen()) {
        m_errors = {DbErrorItem{0, {}, engineName(m_settings.engine), QStringLiteral("The connection is not open.")}};
        throw DbError(m_errors);
    }
    if (g_fault && g_fault(sql)) {
        m_errors = {
            DbErrorItem{0, QStringLiteral("TEST"), engineName(m_settings.engine), QStringLiteral("Injected failure")}};
        if (m_depth > 0)
            m_rollbackOnly = true;
        throw DbError(m_errors);
    }
}

void Connection::readAhead(const QString& sql, const QVariantList& params)
{
    // Only on a free connection: a statement still to be taken would have its failure lost.
    pg_conn* handle = m_depth == 0 && !m_sent && !m_readingOne ? postgresHandle() : nullptr;
    if (!handle)
        return;
    try {
        refuseNulTexts(m_settings.engine, params);
        sendOnClient(handle, sql, params);
    } catch (const DbError&) {
        return; // asked for, the read fails again and says so then
    }
    m_sent = handle;
    m_sentSql = sql;
    m_aheadParams = params;
    m_ahead = true;
}

void Connection::checkStatement(const QString& sql, const QVariantList& params)
{
    refuseNulTexts(m_settings.engine, params);
    checkFault(sql);
}

QSqlQuery Connection::prepare(const QString& sql, const QVariantList& params, bool& prepared)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Without values the text runs as it is (PostgreSQL cannot prepare DDL), unless the tests'
    // check asks SQLite what it writes before it runs.
    const bool checking = checkingWrites();
    prepared = !params.isEmpty() || (checking && m_settings.engine == Engine::Sqlite);
    if (!prepared)
        return q;
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params[i]));
    if (checking && m_settings.engine != Engine::Postgres)
        noteDone(sql, effectOf(q));
    return q;
}

void Connection::run(QSqlQuery& q, const QString& sql, bool prepared)
{
    if (!(prepared ? q.exec() : q.exec(sql))) {
        if (m_depth > 0)
            m_rollbackOnly = true;
        fail(q.lastError(), sql);
    }
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    checkStatement(sql, params);
    if (pg_conn* handle = postgresHandle())
        return Statement::changedRows(runOnClient(handle, sql, params).get());
    // Values bound through the engine's own calls: the driver's binding of a statement of many
    // rows took longer than running it.
    if (sqlite3* handle = sqliteHandle())
        return writeOnSqlite(handle, sql, params);
    if (m_source) {
        noteDone(sql, Effect::Unknown); // a data source cannot tell: by its words
        return runOnSource(sql, params, false)->changed;
    }
    bool prepared = false;
    QSqlQuery q = prepare(sql, params, prepared);
    run(q, sql, prepared);
    noteRan(q, sql);
    return q.numRowsAffected();
}

std::unique_ptr<Recordset> Connection::openRecordset(const QString& sql, const QVariantList& params)
{
    checkStatement(sql, params);
    if (pg_conn* handle = postgresHandle())
        return recordsetOf(runOnClient(handle, sql, params).get());
    if (m_source) {
        noteDone(sql, Effect::Unknown);
        const std::shared_ptr<SourceAnswer> answer = runOnSource(sql, params, true);
        HeldRows& rows = answer->rows;
        QStringList names;
        for (int i = 0; i < rows.record.count(); ++i)
            names << rows.record.fieldName(i);
        return std::make_unique<Recordset>(std::move(names), std::move(rows.cells));
    }
    bool prepared = false;
    QSqlQuery q = prepare(sql, params, prepared);
    run(q, sql, prepared);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names << rec.fieldName(i);
    QVector<QVariant> cells;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            cells.append(q.value(i));
    }
    if (q.lastError().isValid())
        fail(q.lastError(), sql);
    noteRan(q, sql);
    return std::make_unique<Recordset>(std::move(names), std::move(cells));
}

int Connection::readRows(const QString& sql, const QVariantList& params,
                         const std::function<void(const RowView& row)>& onRow, RowsHeld held)
{
    const bool ahead = m_ahead && m_aheadTogether.isEmpty() && held == RowsHeld::All && m_sentSql == sql
                       && m_aheadParams == params;
    {
        const QScopedValueRollback<bool> keep(m_keepAhead, ahead); // left to be taken
        checkStatement(sql, params);
    }
    // The same read sent ahead is taken where it went: the client is busy with it till then.
    if (pg_conn* handle = ahead && m_ahead ? m_sent : postgresHandle())
        return readPostgresColumns(handle, sql, params, onRow, held);
    if (m_source) {
        // Read whole on the connection's thread, then handed over.
        noteDone(sql, Effect::Unknown);
        const std::shared_ptr<SourceAnswer> answer = runOnSource(sql, params, true);
        RowView row;
        row.m_held = &answer->rows;
        const int columns = answer->rows.record.count();
        const int rows = columns > 0 ? int(answer->rows.cells.size() / columns) : 0;
        for (; row.m_row < rows; ++row.m_row)
            onRow(row);
        return rows;
    }
    bool prepared = false;
    QSqlQuery q = prepare(sql, params, prepared);
    run(q, sql, prepared);
    RowView row;
    row.m_query = &q;
    int rows = 0;
    while (q.next()) {
        onRow(row);
        ++rows;
    }
    if (q.lastError().isValid())
        fail(q.lastError(), sql);
    noteRan(q, sql);
    return rows;
}

QVariant Connection::insertReturning(const QString& sql, const QVariantList& params)
{
    if (m_settings.engine == Engine::Odbc && m_settings.dialect == Dialect::Sqlite) {
        static const QRegularExpression returning(QStringLiteral("\\s+RETURNING\\s+\\w+\\s*$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        QString insert = sql;
        insert.remove(returning);
        execute(insert, params);
        return scalar(QStringLiteral("SELECT last_insert_rowid()"));
    }
    return scalar(sql, params);
}

std::unique_ptr<Statement> Connection::prepareStatement(const QString& sql)
{
    return std::unique_ptr<Statement>(new Statement(*this, sql));
}

Statement::Statement(Connection& connection, const QString& sql)
    : m_c(connection), m_sql(sql), m_query(connection.m_db), m_queryGeneration(connection.m_generation)
{
    m_query.setForwardOnly(true);
    m_c.m_alive.insert(this);
}

QString Connection::numberedMarks(const QString& sql, QLatin1StringView prefix, int& count)
{
    QString out;
    out.reserve(sql.size() + 64);
    count = 0;
    // The text between marks copied a run at a time: a character at a time cost more than the
    // rest of sending a short statement.
    const QChar* const text = sql.constData();
    qsizetype runFrom = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'?') {
            out.append(text + runFrom, i - runFrom);
            out += prefix;
            char digits[12];
            const auto end = std::to_chars(digits, digits + sizeof digits, ++count).ptr;
            out += QLatin1StringView(digits, end - digits);
            runFrom = i + 1;
        }
    }
    out.append(text + runFrom, sql.size() - runFrom);
    return out;
}

void Statement::run(const QString& sql, const QVariantList& params, bool checked)
{
    // The same checks as every other statement: NUL texts refused, faults injected.
    if (!checked) {
        refuseNulTexts(m_c.engine(), params);
        m_c.checkFault(sql);
    }
    m_ranOnSqlite = false;
    m_ranOnSource = false;
    if (sqlite3* handle = m_c.sqliteHandle()) {
        runOnSqlite(handle, sql, params);
        return;
    }
    if (m_c.m_source) {
        m_sourceChanged = runOnSource(sql, params, &m_sourceFirst);
        m_ranOnSource = true;
        return;
    }
    if (m_queryGeneration != m_c.m_generation) {
        // Made on a session since closed, the query belongs to a driver that is gone: it is
        // made and prepared anew on the one open now.
        m_query = QSqlQuery(m_c.m_db);
        m_query.setForwardOnly(true);
        m_queryGeneration = m_c.m_generation;
        m_prepared = false;
    }
    if (!m_prepared) {
        int count = 0;
        const QString marked = Connection::numberedMarks(sql, QLatin1StringView(":tbv"), count);
        m_marks.clear();
        for (int i = 1; i <= count; ++i)
            m_marks << QStringLiteral(":tbv") + QString::number(i);
        if (!m_query.prepare(marked))
            m_c.fail(m_query.lastError(), sql);
        m_prepared = true;
        m_effect = m_c.engine() == Engine::Postgres ? Effect::Unknown : m_c.effectOf(m_query);
    }
    if (m_c.engine() != Engine::Postgres)
        m_c.noteDone(sql, m_effect);
    if (params.size() != m_marks.size()) { // values left from the last run would stand in
        m_c.m_errors = {DbErrorItem{
            0,
            {},
            engineName(m_c.engine()),
            QStringLiteral("The statement takes %1 values, not %2.").arg(m_marks.size()).arg(params.size())}};
        throw DbError(m_c.m_errors);
    }
    static const QVariant emptyText(QStringLiteral(""));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const bool nullText = v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull();
        m_query.bindValue(m_marks[i], nullText ? emptyText : v);
    }
    if (!m_query.exec()) {
        if (m_c.m_depth > 0)
            m_c.m_rollbackOnly = true;
        m_c.fail(m_query.lastError(), sql);
    }
    if (m_c.engine() == Engine::Postgres)
        m_c.noteDone(sql, m_c.effectOf(m_query));
}

int Statement::runOnSource(const QString& sql, const QVariantList& params, QVariant* first, bool later, bool newKey)
{
    if (m_queryGeneration != m_c.m_generation || !m_sourceQuery) {
        // A data source's connection opened since has none of the queries made before.
        m_sourceQuery = ++m_c.m_sourceQueries;
        m_queryGeneration = m_c.m_generation;
        m_sourceSql.clear();
    }
    if (m_sourceSql != sql) {
        int count = 0;
        m_sourceMarked = Connection::numberedMarks(sql, QLatin1StringView(":tbv"), count);
        m_marks.clear();
        for (int i = 1; i <= count; ++i)
            m_marks << QStringLiteral(":tbv") + QString::number(i);
        m_sourceSql = sql;
    }
    m_c.noteDone(sql, Effect::Unknown);    // a data source cannot tell: by its words
    if (params.size() != m_marks.size()) { // values left from the last run would stand in
        m_c.m_errors = {DbErrorItem{
            0,
            {},
            engineName(m_c.engine()),
            QStringLiteral("The statement takes %1 values, not %2.").arg(m_marks.size()).arg(params.size())}};
        throw DbError(m_c.m_errors);
    }
    // Sent ahead, its failure (the first of those sent) is kept for the statement that takes it.
    if (later && !m_c.m_sourceSent) {
        m_c.m_sourceSent = std::make_shared<SourceAnswer>();
        m_c.m_sourceSent->ok = true;
    }
    const std::shared_ptr<SourceAnswer> answer = later ? m_c.m_sourceSent : std::make_shared<SourceAnswer>();
    // Made, prepared, run and freed on the connection's thread; kept there between runs.
    // The text goes along only to name a failure sent ahead: its count is shared with the screen's.
    const quint64 posted = m_c.postToSource([answer, later, newKey, sql = later ? sql : QString(), id = m_sourceQuery,
                                             marked = m_sourceMarked, params,
                                             seconds = m_c.queryTimeout()](DriverSide& side) {
        // Waited for, it answers in place; sent ahead, only its failure is kept.
        std::optional<SourceAnswer> ahead;
        SourceAnswer& one = later ? ahead.emplace() : *answer;
        std::unique_ptr<QSqlQuery>& q = side.queries[id];
        if (!q || q->lastQuery() != marked) {
            q = std::make_unique<QSqlQuery>(side.db);
            q->setForwardOnly(true);
            if (!q->prepare(marked)) {
                one.error = q->lastError();
                side.queries.erase(id);
            } else {
                limitTime(*q, seconds);
            }
        }
        if (!one.error.isValid()) {
            // By place: the marks are in order, and a look-up by name cost more than the binding.
            for (int i = 0; i < params.size(); ++i)
                q->bindValue(i, bindable(params[i]));
            runPrepared(side, *q, one, false, true);
        }
        if (newKey && one.ok) {
            // Kept under number 0, which no statement takes.
            static const QString read = QStringLiteral("SELECT last_insert_rowid()");
            std::unique_ptr<QSqlQuery>& k = side.queries[0];
            SourceAnswer key;
            if (!k) {
                k = std::make_unique<QSqlQuery>(side.db);
                k->setForwardOnly(true);
                if (!k->prepare(read))
                    key.error = k->lastError();
                else
                    limitTime(*k, seconds);
            }
            if (!key.error.isValid())
                runPrepared(side, *k, key, false, true);
            if (!key.ok) {
                side.queries.erase(0);
                one.ok = false;
                one.error = key.error;
                one.sql = read;
            }
            one.first = key.first;
        }
        if (later && !one.ok && answer->ok) {
            answer->ok = false;
            answer->error = one.error;
            answer->sql = one.sql.isEmpty() ? sql : one.sql;
        }
    });
    if (later) {
        // Its outcome is taken by the next statement, the commit or awaitSent; the screen makes
        // the next lines meanwhile, a few hundred ahead at most. Once that far ahead it waits
        // until half are answered: waiting for one at a time, it woke, and held the thread off
        // its processor, at every line.
        m_c.m_sourceSentId = posted;
        constexpr quint64 ahead = 256;
        if (posted > ahead && !m_c.m_source->answered(posted - ahead))
            m_c.awaitSource(posted - ahead / 2, QStringLiteral("Waiting for the database to answer…"), true);
        return 0;
    }
    m_c.awaitSource(posted, QStringLiteral("Waiting for the database to answer…"), true);
    if (!answer->ok) {
        if (m_c.m_depth > 0)
            m_c.m_rollbackOnly = true;
        m_c.fail(answer->error, answer->sql.isEmpty() ? sql : answer->sql);
    }
    if (first)
        *first = answer->first;
    return answer->changed;
}

int Statement::execute(const QVariantList& params)
{
    if (sendPostgres(params))
        return changedRows(m_c.takeSent(false).get());
    run(m_sql, params, true);
    if (m_ranOnSource)
        return m_sourceChanged;
    return m_ranOnSqlite ? int(m_sqliteChanged) : m_query.numRowsAffected();
}

void Statement::send(const QVariantList& params)
{
    if (m_c.m_source) {
        // Through a data source the screen makes the next lines while the driver writes: what
        // was sent before is taken by a statement other than this one's sending.
        {
            const QScopedValueRollback<bool> keep(m_c.m_keepAhead, true);
            refuseNulTexts(m_c.engine(), params);
            m_c.checkFault(m_sql);
        }
        runOnSource(m_sql, params, nullptr, true);
        return;
    }
    if (sendPostgres(params))
        return;
    run(m_sql, params, true);
}

QVariant Statement::insertReturning(const QVariantList& params)
{
    if (m_c.dialect() == Dialect::Sqlite) {
        // SQLite keeps the new row's key on the connection; reading it is cheaper than a
        // RETURNING row, and the SQLite ODBC driver returns no row for RETURNING at all.
        if (m_insert.isEmpty()) {
            static const QRegularExpression returning(QStringLiteral("\\s+RETURNING\\s+\\w+\\s*$"),
                                                      QRegularExpression::CaseInsensitiveOption);
            m_insert = m_sql;
            m_insert.remove(returning);
        }
        if (m_c.m_source) {
            // The insert and the key it made in one hand-over to the data source's thread.
            refuseNulTexts(m_c.engine(), params);
            m_c.checkFault(m_insert);
            m_ranOnSqlite = false;
            m_sourceChanged = runOnSource(m_insert, params, &m_sourceFirst, false, true);
            m_ranOnSource = true;
            return m_sourceFirst;
        }
        run(m_insert, params);
        if (m_ranOnSqlite) // none, as the driver tells it, where no row was ever inserted
            return m_sqliteKey != 0 ? QVariant(m_sqliteKey) : QVariant();
        if (m_c.engine() == Engine::Sqlite)
            return m_query.lastInsertId();
        return m_c.scalar(QStringLiteral("SELECT last_insert_rowid()"));
    }
    return scalar(params);
}

QVariant Statement::scalar(const QVariantList& params)
{
    if (sendPostgres(params))
        return m_c.firstValue(m_c.takeSent(false).get());
    run(m_sql, params, true);
    if (m_ranOnSqlite)
        return m_sqliteFirst;
    if (m_ranOnSource)
        return m_sourceFirst;
    const QVariant value = m_query.next() ? m_query.value(0) : QVariant();
    m_query.finish();
    return value;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    auto rs = openRecordset(sql, params);
    if (rs->eof() || rs->fieldCount() == 0)
        return {};
    return rs->value(0);
}

void Connection::beginTransaction()
{
    if (m_depth == 0) {
        m_doubt = {};
        checkFault(QStringLiteral("BEGIN"));
        if (m_settings.engine == Engine::Sqlite) {
            // Begun deferred, a transaction that reads before it writes is refused the write
            // lock at once while another copy writes, instead of waiting the busy timeout.
            QSqlQuery q(m_db);
            if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
                fail(q.lastError(), QStringLiteral("BEGIN"));
        } else if (pg_conn* handle = postgresHandle()) {
            runOnClient(handle, QStringLiteral("BEGIN"));
        } else if (m_source) {
            auto answer = std::make_shared<SourceAnswer>();
            onSource(
                QStringLiteral("Waiting for the database to answer…"),
                [answer](DriverSide& side) {
                    side.inTransaction = answer->ok = side.db.transaction();
                    if (!answer->ok)
                        answer->error = side.db.lastError();
                },
                false);
            if (!answer->ok)
                fail(answer->error, QStringLiteral("BEGIN"));
        } else if (!m_db.transaction()) {
            fail(m_db.lastError(), QStringLiteral("BEGIN"));
        }
        m_rollbackOnly = false;
        m_wrote = false;
        static std::atomic<quint64> begun{0};
        m_transaction = ++begun;
    }
    ++m_depth;
}

void Connection::commitTransaction()
{
    if (m_depth <= 0)
        return;
    if (m_depth == 1)
        takeSent(false); // its failure leaves the transaction for the caller's guard to roll back
    if (--m_depth > 0)
        return;
    if (m_rollbackOnly) {
        m_rollbackOnly = false;
        rollbackOnEngine();
        m_errors = {DbErrorItem{0,
                                {},
                                engineName(m_settings.engine),
                                QStringLiteral("The transaction was rolled back after an earlier failure.")}};
        throw DbError(m_errors);
    }
    // Noted before the COMMIT: should its answer be lost with the connection, a new session
    // can ask the server what became of the transaction. A unit that changed nothing needs no
    // note (it has no id to ask about), nor its round trip.
    Doubt doubt{true, m_settings.engine == Engine::Postgres, {}, 0};
    if (m_settings.engine == Engine::Postgres && m_wrote && m_noted.transaction == m_transaction) {
        doubt.transactionId = m_noted.transactionId;
        doubt.process = m_noted.process;
    } else if (m_settings.engine == Engine::Postgres && m_wrote) {
        QVariantList noted;
        try {
            checkFault(commitNote());
            noted = lookUp(commitNote());
        } catch (const DbError&) {
            rollbackOnEngine();
            throw;
        }
        doubt.transactionId = noted.value(0).isNull() ? QString() : noted.value(0).toString();
        doubt.process = noted.value(1).toLongLong();
    }
    m_doubt = doubt; // until the COMMIT is answered
    QSqlError err;
    if (!commitOnEngine(err)) {
        rollbackOnEngine();
        fail(err, QStringLiteral("COMMIT"));
    }
    m_doubt = {};
}

CommitFate Connection::commitFate()
{
    if (!m_doubt.pending || (m_doubt.noted && m_doubt.transactionId.isEmpty()))
        return CommitFate::NotCommitted;
    if (!m_doubt.noted)
        return CommitFate::Unknown;
    // The transaction's id as its session lists it: the low 32 bits.
    const QString shortId = QString::number(m_doubt.transactionId.toULongLong() & 0xFFFFFFFFu);
    ServerWait wait(QStringLiteral("Finding out whether the database saved the change…"));
    for (int waited = 0;; waited += ServerWait::kSlice) {
        const QVariant status = scalar(QStringLiteral("SELECT pg_xact_status(CAST(? AS xid8))"),
                                       {m_doubt.transactionId});
        if (status.toString() == QLatin1String("committed"))
            return CommitFate::Committed;
        if (status.toString() == QLatin1String("aborted"))
            return CommitFate::NotCommitted;
        if (status.toString() != QLatin1String("in progress") || waited >= 10000)
            return CommitFate::Unknown;
        // The server has not yet seen the old session end (a link broken without a word): it
        // is ended now, which rolls back whatever it has not committed.
        if (waited == 0) {
            try {
                scalar(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE pid = ? AND backend_xid::text = ?"),
                       {m_doubt.process, shortId});
            } catch (const DbError&) {
                // A login that may not end it: the server ends it once it notices.
            }
        }
        if (!wait.pause(ServerWait::kSlice))
            giveUpWait(QStringLiteral("whether the change was saved"));
    }
}

void Connection::rollbackTransaction()
{
    if (m_depth <= 0)
        return;
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    takeSent(true);
    rollbackOnEngine();
}

} // namespace ado
