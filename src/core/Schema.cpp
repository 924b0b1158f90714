#include "core/Schema.h"
#include "core/GlobalCode.h"
#include "platform/ado/Dialect.h"

#include <QCoreApplication>
#include <QFile>

QString SchemaScript()
{
    const QStringList places = {AppFile(QStringLiteral("system/schema.sql")),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/system/schema.sql")};
    for (const QString& p : places) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

void CreateSchema(ado::Connection& connection, const QString& script)
{
    const ado::Dialect d = connection.dialect();
    ado::Transaction tx(connection);
    for (const QString& s : ado::schemaPrologue(d))
        connection.execute(s);
    for (const QString& s : ado::schemaStatements(script, d))
        connection.execute(s);
    for (const QString& s : ado::schemaEpilogue(script, d))
        connection.execute(s);
    tx.commit();
}
