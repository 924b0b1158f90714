#include "core/RefTable.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/ListKinds.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"

#include <QFile>
#include <QLineEdit>
#include <QWidget>

namespace {

// The names go into the SQL text, so only the fixed lists are let through.
bool isKnownList(const QString& table, const QString& nameColumn, const QString& keyColumn)
{
    return IsKnownRefList(table.toLatin1().constData(), nameColumn.toLatin1().constData(),
                          keyColumn.toLatin1().constData());
}

void viewList(const RefListKind* list, qint32 key, QWidget* editor)
{
    if (list)
        ADO_ViewItem(key, editor, QLatin1String(list->table), QLatin1String(list->nameColumn),
                     QLatin1String(list->keyColumn));
}

// Replaces the rows of a one-column selection table with keys, all in one statement whose
// keys go as one value: the engine reads them itself, where an INSERT of hundreds of rows
// of marks took longer to parse than to run.
void refillKeys(ado::Connection& db, const QString& table, const QString& column, const QList<qint32>& keys)
{
    db.execute(QStringLiteral("DELETE FROM ") + table);
    if (keys.isEmpty())
        return;
    db.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + column
                   + QStringLiteral(") SELECT l.n FROM ") + ado::numberListSql(db.dialect()) + QStringLiteral(" AS l"),
               {ado::numberListValue(db.dialect(), keys)});
}

} // namespace

bool CreateSessionTables()
{
    // No fallback to the shared table: two users' selections would overwrite each other.
    return RunWithRetry(QStringLiteral("CreateSessionTables"), [] { MakeSessionTables(DBConnection()); });
}

void MakeSessionTables(ado::Connection& c)
{
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Ref (ContactRef INTEGER NOT NULL)"));
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS CourseSubset (CourseRef INTEGER NOT NULL)"));
}

bool FillCourseSubset(const QList<qint32>& courses)
{
    return RunInTransaction(QStringLiteral("FillCourseSubset"), [&] {
        ado::Connection& db = DBConnection();
        db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS CourseSubset (CourseRef INTEGER NOT NULL)"));
        refillKeys(db, QStringLiteral("CourseSubset"), QStringLiteral("CourseRef"), courses);
    });
}

void FillRefTable(const QStringList& rowKeys, const QString& fileName)
{
    QList<qint32> contacts;
    for (const QString& rowKey : rowKeys) {
        if (!rowKey.startsWith(QLatin1Char('?')))
            continue;
        bool ok = false;
        const qint32 contact = rowKey.mid(1).toInt(&ok);
        if (ok)
            contacts.append(contact);
    }
    FillRefTable(contacts, fileName);
}

void FillRefTable(const QList<qint32>& contacts, const QString& fileName)
{
    // The file holds who was chosen even when the database cannot take it.
    const QString path = AppFile(QStringLiteral("temp/") + fileName);
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QByteArray lines;
        for (qint32 contact : contacts)
            lines += QByteArray::number(contact) + "\r\n";
        file.write(lines);
        file.close();
    }

    RunInTransaction(QStringLiteral("FillRefTable"), [&] {
        refillKeys(DBConnection(), QStringLiteral("Ref"), QStringLiteral("ContactRef"), contacts);
    });
}

void GetContactRefListTable(qint32 kind, qint32 key, QWidget* editor)
{
    // Kinds 9 and 10 have no list screen of this kind.
    viewList(kind <= 8 ? ContactListKindOf(kind) : nullptr, key, editor);
}

void GetExamRefListTable(qint32 kind, qint32 key, QWidget* editor)
{
    // The item editor serves the characteristics, assessment types and subjects only.
    viewList(kind == 3 || kind == 7 || kind == 8 ? CourseListKindOf(kind) : nullptr, key, editor);
}

void ADO_ViewItem(qint32 key, QWidget* editor, const QString& table, const QString& nameColumn,
                  const QString& keyColumn)
{
    if (!isKnownList(table, nameColumn, keyColumn))
        return;
    const QString sql = QStringLiteral("SELECT ReferenceID, ") + nameColumn + QStringLiteral(" FROM ") + table
                        + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?");
    RecordsetPtr rs;
    if (!RunWithRetry(QStringLiteral("ADO_ViewItem"), [&] { rs = OpenRecordset(sql, {key}); }))
        return;
    if (rs && !rs->eof() && editor) {
        if (auto* name = editor->findChild<QLineEdit*>(QStringLiteral("CatName")))
            name->setText(rs->value(nameColumn).toString());
        if (auto* ref = editor->findChild<QLineEdit*>(QStringLiteral("RefName")))
            ref->setText(rs->value(QStringLiteral("ReferenceID")).toString());
    }
    CloseRecordset(rs);
}
