#pragma once
// What the generator and the benchmarks share: which database to use, from the command line.
//   --sqlite FILE                                   a SQLite file
//   --pg "host=H port=P user=U password=W" --database NAME   a PostgreSQL database
#include "core/Connect.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/controls/Controls.h"
#include "platform/shell/Processor.h"
#include "platform/shell/Shell.h"
#include "platform/ado/Connection.h"
#include "shell/UsersModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <span>
#include <vector>
#include <sys/resource.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace bench {

struct Options {
    ado::ConnectionSettings db;
    bool ok = false;
    QString error;
};

inline ado::ConnectionSettings pgServer(const QString& spec, const QString& database)
{
    ado::ConnectionSettings s;
    s.engine = ado::Engine::Postgres;
    s.dialect = ado::Dialect::Postgres;
    s.port = 5432;
    s.database = database;
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = part.left(eq), v = part.mid(eq + 1);
        if (k == QLatin1String("host"))
            s.host = v;
        else if (k == QLatin1String("port"))
            s.port = v.toInt();
        else if (k == QLatin1String("user"))
            s.user = v;
        else if (k == QLatin1String("password"))
            s.password = v;
    }
    return s;
}

// Reads the database options; the rest are handed to other(name, value) and must each take
// a value. Returns false (with error set) on anything it does not understand.
template <class Other>
Options parseOptions(const QStringList& args, Other other)
{
    Options o;
    QString sqlite, pg, database;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size()) {
            o.error = QStringLiteral("missing value after ") + a;
            return o;
        }
        const QString v = args[++i];
        if (a == QLatin1String("--sqlite"))
            sqlite = v;
        else if (a == QLatin1String("--pg"))
            pg = v;
        else if (a == QLatin1String("--database"))
            database = v;
        else if (!other(a, v)) {
            o.error = QStringLiteral("unknown option ") + a;
            return o;
        }
    }
    if (!sqlite.isEmpty() == !pg.isEmpty()) {
        o.error = QStringLiteral("give either --sqlite FILE or --pg SPEC --database NAME");
        return o;
    }
    if (!pg.isEmpty() && database.isEmpty()) {
        o.error = QStringLiteral("--pg needs --database NAME");
        return o;
    }
    o.db = sqlite.isEmpty() ? pgServer(pg, database) : ado::ConnectionSettings::sqliteFile(sqlite);
    o.ok = true;
    return o;
}

// Every column of a row taken: a text decoded as a screen must show it, from the UTF-8 the
// engine holds (looked up once), any other value read as the engine holds it.
inline void takeColumns(const ado::RowView& row, QString& text, qsizetype& chars, qint64& sum)
{
    for (int c = 0, columns = row.count(); c < columns; ++c) {
        QByteArrayView bytes;
        if (row.utf8(c, bytes))
            chars += ado::RowView::decode(bytes, text).size();
        else
            sum += row.integer(c);
    }
}

// The plain SQL beside a screen's figure: the query run on DBConnection through the reader the
// program's lists use (Connection::readColumns: on PostgreSQL one round trip through the client,
// on SQLite the engine itself), every column of every row taken (takeColumns). The row count.
inline int plainQuery(const QString& sql, const QVariantList& params)
{
    QString text;
    qsizetype chars = 0;
    qint64 sum = 0;
    const int rows = DBConnection().readColumns(sql, params,
                                                [&](const ado::RowView& row) { takeColumns(row, text, chars, sum); });
    volatile qint64 sink = chars + sum;
    (void)sink;
    return rows;
}

// The same for queries sent together, as the program sends those it needs at once: on
// PostgreSQL in one pipeline, the server working on the later ones while the earlier ones'
// rows are taken; elsewhere one after another. The rows of all of them.
inline int plainQueries(const QList<std::pair<QString, QVariantList>>& queries)
{
    QString text;
    qsizetype chars = 0;
    qint64 sum = 0;
    int rows = 0;
    const auto take = [&](const ado::RowView& row) {
        ++rows;
        takeColumns(row, text, chars, sum);
    };
    std::vector<ado::Connection::Read> reads;
    reads.reserve(size_t(queries.size()));
    for (const auto& [sql, params] : queries)
        reads.push_back({sql, params, take, {}});
    DBConnection().readColumns(std::span<const ado::Connection::Read>(reads));
    volatile qint64 sink = chars + sum;
    (void)sink;
    return rows;
}

// The server's own execution time of a query and the first node of its plan (PostgreSQL's
// EXPLAIN (ANALYZE)): what shows the plain SQL is in the engine's best form.
struct ServerRun {
    double ms = 0;
    QString plan;
};

inline ServerRun explainAnalyze(const QString& sql, const QVariantList& params = {})
{
    ServerRun run;
    const QString total = QStringLiteral("Execution Time:");
    DBConnection().readColumns(QStringLiteral("EXPLAIN (ANALYZE) ") + sql, params, [&](const ado::RowView& row) {
        const QString line = row.text(0).trimmed();
        if (run.plan.isEmpty())
            run.plan = line.left(line.indexOf(QStringLiteral("  (")));
        if (line.startsWith(total))
            run.ms = line.mid(total.size()).trimmed().section(QLatin1Char(' '), 0, 0).toDouble();
    });
    return run;
}

// On PostgreSQL, one line a plain query: the server's time and the first node of its plan.
inline void reportPlans(const QList<std::pair<QString, QVariantList>>& queries)
{
    if (DBConnection().engine() != ado::Engine::Postgres)
        return;
    for (const auto& [sql, params] : queries) {
        const ServerRun r = explainAnalyze(sql, params);
        std::printf("    on the server %8.2f ms  %s\n", r.ms, qPrintable(r.plan));
    }
}

// Until the screen is idle: the events posted while others were handled (a list's columns
// fitted after its rows came, the repaint that follows) handled too, and what the screen let go
// deleted. One pass of processEvents leaves those to the next pass; the passes stop at the
// first that finds nothing to do (a bound keeps a timer that always fires from holding it).
inline int untilIdle()
{
    QEventLoop loop;
    int passes = 0;
    while (passes < 100 && loop.processEvents())
        ++passes;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return passes;
}

// Timed from a clean state of the processor, as the program's work starts at an event
// (shell::keepVectorStateClean); the plain SQL beside it starts so too.
inline double milliseconds(const std::function<void()>& work)
{
    shell::clearVectorState();
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The speed target, the same for every benchmark and every click a person waits for, timed
// whole: at most the larger of one frame (16 ms) and 1.5 times the plain SQL doing the same work,
// with room: a click above 1.5 times its plain SQL takes under half a frame (8 ms) on the
// machine the figures are taken on, so that a slower or busier desktop still meets the target.
constexpr double kTargetRatio = 1.5;
constexpr double kOneFrameMs = 16;
constexpr double kRoomMs = kOneFrameMs / 2;

// Figures of the program's work and of the plain SQL beside it.
struct Pair {
    double program = 0;
    double plain = 0;
    double ratio() const { return plain > 0 ? program / plain : 0; }
};

inline bool withinTarget(const Pair& t)
{
    if (t.program <= kTargetRatio * t.plain)
        return true;
    // Above its plain SQL's share only a wait of under half a frame passes; the frame itself
    // is the bound of the target, and this the room kept below it.
    return t.program < kRoomMs && t.program <= std::max(kOneFrameMs, kTargetRatio * t.plain);
}

inline const char* verdictText(const Pair& t)
{
    return withinTarget(t) ? "ok" : "OVER";
}

// Medians of runs of the program's work and of the plain SQL, taken in turn so that both
// meet the same state of the server, after one warm-up round. prepare runs untimed before
// each run of the program's work.
inline Pair measure(int runs, const std::function<void()>& prepare, const std::function<void()>& program,
                    const std::function<void()>& plain)
{
    QList<double> m, p;
    for (int i = 0; i <= runs; ++i) {
        prepare();
        const double a = milliseconds(program);
        const double b = milliseconds(plain);
        if (i > 0) {
            m.append(a);
            p.append(b);
        }
    }
    return {median(m), median(p)};
}

// The heading of the lines report prints, naming what the first figure times.
inline void reportHeading(const char* program = "program", int width = 30)
{
    std::printf("  %-*s %13s %13s %7s\n", width, "", program, "plain SQL", "ratio");
}

// One line: both times, their ratio, and whether they meet the target.
inline void report(const QString& what, const Pair& t, int width = 30)
{
    std::printf("  %-*s %10.2f ms %10.2f ms %7.2f  %s\n", width, qPrintable(what), t.program, t.plain, t.ratio(),
                verdictText(t));
}

// The peak memory of the whole process so far.
inline long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

inline const char* engineName(const ado::ConnectionSettings& s)
{
    return s.engine == ado::Engine::Postgres ? "PostgreSQL" : "SQLite";
}

// Only what stops the run is worth printing between the figures.
inline void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Before the QApplication of a benchmark of screens: quiet messages, and the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
inline void prepareScreenBench()
{
    qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// What a benchmark of screens runs on: its options and a program folder of its own.
struct ScreenBench {
    int runs = 7;
    ado::ConnectionSettings db;
    QTemporaryDir folder;
};

// Reads the options (--runs, and those other(name, value) takes, named in usage), points the
// program folder at a temporary one, connects and signs in with full rights. 0 when ready,
// otherwise the exit code (after a message).
inline int startScreenBench(const char* program, ScreenBench& bench,
                            const std::function<bool(const QString&, const QString&)>& other = {},
                            const char* usage = "")
{
    const Options o = parseOptions(QCoreApplication::arguments(), [&](const QString& name, const QString& value) {
        if (name != QLatin1String("--runs"))
            return other && other(name, value);
        bench.runs = qMax(1, value.toInt());
        return true;
    });
    if (!o.ok) {
        std::fprintf(stderr, "%s\nusage: %s (--sqlite FILE | --pg SPEC --database NAME) [--runs N]%s\n",
                     qPrintable(o.error), program, usage);
        return 2;
    }
    bench.db = o.db;
    // The process as the executable sets it up.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        ctl::installStyle();
    if (auto* app = QCoreApplication::instance())
        shell::keepVectorStateClean(*app);
    shell::keepFreedMemory();
    SetAppPath(bench.folder.path());
    QDir(bench.folder.path()).mkpath(QStringLiteral("temp"));
    try {
        DBConnection().open(o.db);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    DBConnected = true;
    DBQType = o.db.engine == ado::Engine::Postgres ? 2 : 1;
    // As the program's start does: data made by an older build is timed with this build's
    // schema (its change-stamp triggers among it), not as it was left.
    if (!UpgradeDatabaseSchema()) {
        std::fprintf(stderr, "%s: the database could not be brought up to this version\n", program);
        return 1;
    }
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    ShowIDs = 0;
    CreateSessionTables();
    return 0;
}

// Data sources of the benchmark's own: unixODBC reads ODBCSYSINI once, at its first call, so
// this runs first thing in main, before anything reaches the driver manager. It registers both
// drivers in a folder of the process's own and no data source yet.
inline QTemporaryDir& dataSourceFolder()
{
    static QTemporaryDir folder;
    return folder;
}

inline void prepareDataSources()
{
    const QString dir = dataSourceFolder().path();
    qputenv("ODBCSYSINI", QFile::encodeName(dir));
    qputenv("ODBCINI", QFile::encodeName(dir + QStringLiteral("/user-odbc.ini")));
    QFile inst(dir + QStringLiteral("/odbcinst.ini"));
    if (inst.open(QIODevice::WriteOnly | QIODevice::Truncate))
        inst.write("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=/usr/lib/x86_64-linux-gnu/odbc/"
                   "libsqlite3odbc.so\n\n[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode "
                   "version)\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n");
    for (const char* name : {"/odbc.ini", "/user-odbc.ini"}) {
        QFile f(dir + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray());
    }
}

// A data source named name on the same database as direct, through the driver of its engine
// (SQLite3, or PostgreSQL Unicode), as a user would register it; the settings that open it.
inline ado::ConnectionSettings dataSource(const ado::ConnectionSettings& direct, const QString& name)
{
    QString entry;
    if (direct.engine == ado::Engine::Postgres)
        entry = QStringLiteral("[ODBC Data Sources]\n%1=PostgreSQL Unicode\n\n[%1]\nDriver=PostgreSQL Unicode\n"
                               "Servername=%2\nPort=%3\nDatabase=%4\n")
                    .arg(name, direct.host)
                    .arg(direct.port)
                    .arg(direct.database);
    else
        entry = QStringLiteral("[ODBC Data Sources]\n%1=SQLite3\n\n[%1]\nDriver=SQLite3\nDatabase=%2\n")
                    .arg(name, direct.database);
    QFile ini(dataSourceFolder().path() + QStringLiteral("/odbc.ini"));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write(entry.toUtf8());
    ado::ConnectionSettings s;
    s.engine = ado::Engine::Odbc;
    s.dialect = direct.engine == ado::Engine::Postgres ? ado::Dialect::Postgres : ado::Dialect::Sqlite;
    s.database = name;
    s.user = direct.user;
    s.password = direct.password;
    return s;
}

inline const char* driverName(const ado::ConnectionSettings& direct)
{
    return direct.engine == ado::Engine::Postgres ? "PostgreSQL Unicode" : "SQLite3";
}

// The driver used directly, beside the program's data-source figures: a connection of Qt's
// ODBC driver of its own on the same data source, its statements run through QSqlQuery.
class DriverConnection {
public:
    explicit DriverConnection(const ado::ConnectionSettings& source)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        m_db.setDatabaseName(source.database);
        m_db.setUserName(source.user);
        m_db.setPassword(source.password);
        if (!m_db.open())
            std::fprintf(stderr, "the driver did not open the data source: %s\n", qPrintable(m_db.lastError().text()));
    }
    ~DriverConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    DriverConnection(const DriverConnection&) = delete;
    DriverConnection& operator=(const DriverConnection&) = delete;

    QSqlDatabase& db() { return m_db; }

    // Runs a statement with its values; reads every column of every row as text. The rows read.
    int run(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q, sql);
        for (const QVariant& v : params)
            q.addBindValue(v);
        if (!q.exec())
            fail(q, sql);
        return take(q);
    }

    // Every column of every row, as a screen takes them.
    static int take(QSqlQuery& q)
    {
        int rows = 0;
        qsizetype chars = 0;
        while (q.next()) {
            ++rows;
            const int columns = q.record().count();
            for (int c = 0; c < columns; ++c)
                chars += q.value(c).toString().size();
        }
        volatile qsizetype sink = chars;
        (void)sink;
        return rows;
    }

    static void fail(const QSqlQuery& q, const QString& sql)
    {
        std::fprintf(stderr, "the driver failed: %s\n  %s\n", qPrintable(q.lastError().text()), qPrintable(sql));
    }

private:
    QString m_name = QStringLiteral("bench-driver");
    QSqlDatabase m_db;
};

// A report benchmark hands its pages to this instead of the desktop: nothing is started.
// With TB_BENCH_PAGES naming a folder, the page last handed over is copied there as *name
// when the benchmark asks (keepPage), so pages can be compared byte for byte across changes.
inline QString& lastOpenedPage()
{
    static QString path;
    return path;
}

inline void openPagesQuietly()
{
    shell::setOpenHandler([](const QUrl& url) {
        lastOpenedPage() = url.toLocalFile();
        return true;
    });
}

inline void keepPage(const QString& name)
{
    const QString folder = qEnvironmentVariable("TB_BENCH_PAGES");
    if (folder.isEmpty() || lastOpenedPage().isEmpty())
        return;
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    if (!QFile::copy(lastOpenedPage(), target))
        std::fprintf(stderr, "could not keep the page as %s\n", qPrintable(target));
}

} // namespace bench
