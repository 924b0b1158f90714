// Build step: makes the blank template database "system/blank" from the schema script.
#include "core/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// Builds a fresh SQLite database from a schema script, working in a ".tmp" file beside the target
// so that the old output is deleted only once the schema has gone in. Wrong usage exits with 2, a
// failure with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tbmkblank schema.sql output\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString work = out + QStringLiteral(".tmp");
    QFile::remove(work);
    try {
        ado::Connection c;
        const ado::ConnectionSettings s = ado::ConnectionSettings::sqliteFile(work, true);
        c.open(s);
        CreateSchema(c, QString::fromUtf8(in.readAll()));
        c.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "schema failed: %s\n", e.what());
        return 1;
    }
    // QFile::rename does not overwrite an existing file, so the old output has to go first.
    QFile::remove(out);
    return QFile::rename(work, out) ? 0 : 1;
}
