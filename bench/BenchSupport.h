#pragma once
// What the generator and the benchmarks share: which database to use, from the command line.
//   --sqlite FILE                                   a SQLite file
//   --pg "host=H port=P user=U password=W" --database NAME   a PostgreSQL database
#include "platform/ado/Connection.h"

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

inline const char* engineName(const ado::ConnectionSettings& s)
{
    return s.engine == ado::Engine::Postgres ? "PostgreSQL" : "SQLite";
}

} // namespace bench
