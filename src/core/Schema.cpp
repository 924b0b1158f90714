/*
 * Loads the schema script, builds a new database from it, and keeps up the triggers that raise a
 * course's ChangeStamp when rows pointing at it change. CreateSchema adds the triggers last, since
 * they are worked out from the columns of tables that must already exist.
 * CourseStampTriggersMissing and AddCourseStampTriggers both rely on missingStampTriggers, so the
 * check and the repair agree on what is absent.
 */
#include "core/Schema.h"
#include "core/DeleteOrders.h"
#include "core/GlobalCode.h"
#include "platform/ado/Dialect.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

QString SchemaScript()
{
    const QStringList places = {AppFile(QStringLiteral("system/schema.sql")),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/system/schema.sql")};
    // The first file that opens wins; when neither does, the caller gets a null string, the same
    // as it would take for an empty script.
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
    AddCourseStampTriggers(connection);
    tx.commit();
}

namespace {

// The triggers of table that keep its courses' stamps: those it lacks or holds in another form,
// or none (no such table, or a table or course row of another layout).
QStringList missingStampTriggers(ado::Connection& connection, const QString& table)
{
    if (!ado::tableColumns(connection, table).contains(QStringLiteral("CourseRef"), Qt::CaseInsensitive))
        return {};
    // Names are compared in lower case below, so this list has to hold them that way.
    const QStringList have = ado::tableTriggers(connection, table);
    QStringList out;
    // A null stamp counts as 0, so the first change makes it 1. The list may also hold a statement
    // that creates no trigger; it fails the name match and is kept, because the triggers after it
    // may need it.
    for (const QString& s : ado::touchTriggers(connection.dialect(), table, QStringLiteral("CourseRef"),
                                               QLatin1String(records::Course.table), QLatin1String(records::Course.key),
                                               QStringLiteral("ChangeStamp = COALESCE(ChangeStamp, 0) + 1"))) {
        static const QRegularExpression trigger(QStringLiteral("^CREATE TRIGGER (\\w+)"));
        const QRegularExpressionMatch m = trigger.match(s);
        if (!m.hasMatch() || !have.contains(m.captured(1).toLower())) {
            out << s;
        } else if (connection.dialect() == ado::Dialect::Sqlite
                   && ado::sqliteTriggerSql(connection, m.captured(1)) != s) {
            // One made by an earlier form of the program is made again in this one's.
            out << QStringLiteral("DROP TRIGGER ") + m.captured(1) << s;
        }
    }
    // A function alone is no trigger.
    if (out.size() == 1 && !out.first().startsWith(QLatin1String("CREATE TRIGGER")))
        out.clear();
    return out;
}

bool stampKept(ado::Connection& connection)
{
    return ado::tableColumns(connection, QLatin1String(records::Course.table))
        .contains(QStringLiteral("ChangeStamp"), Qt::CaseInsensitive);
}

} // namespace

bool CourseStampTriggersMissing(ado::Connection& connection)
{
    // Without the stamp column there is nothing for a trigger to raise, so none counts as missing.
    if (!stampKept(connection))
        return false;
    for (const QString& table : CourseStampTables())
        if (!missingStampTriggers(connection, table).isEmpty())
            return true;
    return false;
}

void AddCourseStampTriggers(ado::Connection& connection)
{
    if (!stampKept(connection))
        return;
    for (const QString& table : CourseStampTables())
        for (const QString& s : missingStampTriggers(connection, table))
            connection.execute(s);
}
