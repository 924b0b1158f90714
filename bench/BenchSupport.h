#pragma once
// What the generator and the benchmarks share: which database to use, from the command line.
//   --sqlite FILE                                   a SQLite file
//   --pg "host=H port=P user=U password=W" --database NAME   a PostgreSQL database
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/shell/Processor.h"
#include "platform/shell/Shell.h"
#include "platform/ado/Connection.h"
#include "shell/UsersModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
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

// Runs the query forward only on DBConnection and reads every column of every row, as the
// plain SQL beside a screen's figure; the row count.
inline int plainQuery(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(DBConnection().database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        qFatal("prepare failed: %s", qPrintable(sql));
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        qFatal("query failed: %s", qPrintable(sql));
    const int columns = q.record().count();
    int rows = 0;
    qsizetype chars = 0;
    while (q.next()) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            chars += q.value(c).toString().size();
    }
    volatile qsizetype sink = chars;
    (void)sink;
    return rows;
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

// The speed target, the same for every benchmark: where the plain SQL doing the same work
// takes 20 ms or more, the program's work within 1.5 times it; a wait shorter than one frame
// (16 ms) a person does not notice and needs no tuning whatever its ratio. Work whose plain SQL
// takes less than 20 ms is held to no ratio: its line says so beside the ratio, and a click
// of the course editor is still held to its growth from the tenth-size course.
constexpr double kTargetRatio = 1.5;
constexpr double kOneFrameMs = 16;
constexpr double kRatioFromMs = 20;

// Figures of the program's work and of the plain SQL beside it.
struct Pair {
    double program = 0;
    double plain = 0;
    double ratio() const { return plain > 0 ? program / plain : 0; }
};

enum class Verdict { Within, NoRatio, Over };

inline Verdict verdictOf(const Pair& t)
{
    if (t.program < kOneFrameMs || (t.plain > 0 && t.ratio() <= kTargetRatio))
        return Verdict::Within;
    return t.plain > 0 && t.plain < kRatioFromMs ? Verdict::NoRatio : Verdict::Over;
}

inline bool withinTarget(const Pair& t)
{
    return verdictOf(t) != Verdict::Over;
}

inline const char* verdictText(const Pair& t)
{
    switch (verdictOf(t)) {
    case Verdict::Within: return "ok";
    case Verdict::NoRatio: return "ok, its SQL under 20 ms";
    case Verdict::Over: break;
    }
    return "OVER 1.5";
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
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    ShowIDs = 0;
    CreateSessionTables();
    return 0;
}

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
