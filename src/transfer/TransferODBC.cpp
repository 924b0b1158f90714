/*
 * Runs the database side of CSV transfer: the read-only query behind an export, and the look-up
 * keys, row reads and statement texts an import needs. Reads and look-ups go through
 * DBConnection(), while the three Import...Sql functions only build text and leave running it to
 * the caller. Names are substituted into the text and values are left as ? marks, so each caller
 * must bind in the order its statement lists them.
 */
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"
#include "transfer/TransferODBC_p.h"

bool OpenSelectRecordset(const QString& sql, const std::function<void(const ado::RowView& row)>& onRow)
{
    // False means the text was refused and nothing was run; a set without rows still gives true.
    if (!IsAcceptableSelect(sql))
        return false;
    ado::Connection& c = DBConnection();
    ado::runReadOnly(c, [&] { c.readColumns(sql, {}, onRow, ado::RowsHeld::One); });
    return true;
}

LookupFix::LookupFix(const QString& tableName, const QString& nameColumn, const QString& idColumn, bool newRowAddress)
{
    ado::Connection& c = DBConnection();
    // The name column ignores letter case on both engines, so "leeds" finds "Leeds".
    m_find = c.prepareStatement(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1").arg(idColumn, tableName, nameColumn));
    m_add = c.prepareStatement(
        newRowAddress
            ? QStringLiteral("INSERT INTO %1 (%2, Addr1) VALUES (?, 'Not Known') RETURNING %3")
                  .arg(tableName, nameColumn, idColumn)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (?) RETURNING %3").arg(tableName, nameColumn, idColumn));
}

// Defaulted here because the header only forward-declares ado::Statement, and unique_ptr needs the
// complete type to delete it.
LookupFix::~LookupFix() = default;

qint32 LookupFix::find(const QString& value)
{
    const QVariant found = m_find->scalar({value});
    return found.isValid() ? found.toInt() : 0;
}

// Looks first and inserts only when no key above 0 is found. added is written only after an
// insert, so the caller must set it to false beforehand. An insert that returns no key yields 1,
// the row that ReadLookupNames and ReadImportRows leave out.
qint32 LookupFix::keyOf(const QString& value, bool* added)
{
    if (const qint32 found = find(value); found > 0)
        return found;
    const QVariant key = m_add->insertReturning({value});
    if (added)
        *added = key.isValid();
    return key.isValid() ? key.toInt() : 1;
}

// Prepares both statements anew on each call, so a loop over many names should hold one LookupFix
// instead. Any non-empty flag selects the insert with the address.
qint32 ADO_Table_Fix(const QString& value, const QString& tableName, const QString& nameColumn, const QString& idColumn,
                     const QString& flag)
{
    return LookupFix(tableName, nameColumn, idColumn, !flag.isEmpty()).keyOf(value);
}

QHash<QString, qint32> ReadLookupNames(const QString& table, const QString& nameColumn, const QString& idColumn)
{
    QHash<QString, qint32> names;
    DBConnection().readRows(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > 1 ORDER BY %1").arg(idColumn, nameColumn, table), {},
        [&](const ado::RowView& row) {
            // Callers must fold a name the same way before looking it up. Rows arrive in ascending
            // key order, so keeping the first entry keeps the lowest key.
            const QString name = row.value(1).toString().toCaseFolded();
            if (!names.contains(name))
                names.insert(name, row.value(0).toInt());
        });
    return names;
}

void ReadImportRows(const QString& table, const QString& keyColumn, const QStringList& columns,
                    const std::function<void(const ado::RowView& row)>& onRow)
{
    DBConnection().readRows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > 1 ORDER BY %1")
                                .arg(keyColumn, columns.join(QStringLiteral(", ")), table),
                            {}, onRow);
}

QString ImportInsertSql(const QString& table, const QString& keyColumn, const QStringList& columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), keyColumn);
}

// Columns A and B with key K give "SET A = ?, B = ? WHERE K = ?": the key is bound last, unlike in
// ImportWriteSql. The list must not be empty.
QString ImportUpdateSql(const QString& table, const QString& keyColumn, const QStringList& columns)
{
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
        .arg(table, columns.join(QStringLiteral(" = ?, ")), keyColumn);
}

void LockImportTables(QStringList tables)
{
    // One order for every import, so two imports never wait for each other's second table.
    tables.sort(Qt::CaseInsensitive);
    // Equal names now stand side by side or are dropped, and the sorted order is kept.
    tables.removeDuplicates();
    for (const QString& table : tables)
        LockTableForDuplicateCheck(table);
}

// Two columns and three rows give "(?, ?, ?)" three times, so nine values are bound, row by row
// with the key first.
QString ImportWriteSql(const QString& table, const QString& keyColumn, const QStringList& columns, int rows)
{
    QString marks = QStringLiteral("(?");
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks += QStringLiteral(", ?");
    marks += u')';
    QStringList values(rows, marks);
    QStringList set;
    for (const QString& c : columns)
        set << c + QStringLiteral(" = EXCLUDED.") + c;
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES %4 ON CONFLICT (%2) DO UPDATE SET %5")
        .arg(table, keyColumn, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
             set.join(QStringLiteral(", ")));
}
