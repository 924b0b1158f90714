#pragma once
// The statements of the CSV engines; each raises DbError on failure, for the caller's retry.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace ado {
class RowView;
class Statement;
} // namespace ado

// The statements ADO_Table_Fix runs for one look-up table, prepared once for the many names
// an import may add.
class LookupFix {
public:
    // newRowAddress: a new row gets the "Not Known" address (an organisation).
    LookupFix(const QString& tableName, const QString& nameColumn, const QString& idColumn, bool newRowAddress);
    ~LookupFix();
    // The key of the row named value, letter case ignored, the row added when missing (added,
    // when given, then set).
    qint32 keyOf(const QString& value, bool* added = nullptr);
    // The same without adding it: 0 when missing.
    qint32 find(const QString& value);

private:
    std::unique_ptr<ado::Statement> m_find, m_add;
};

// Every name of a look-up table by its folded letter case, with its key (the lowest key
// where a name stands twice).
QHash<QString, qint32> ReadLookupNames(const QString& table, const QString& nameColumn, const QString& idColumn);
// The rows of an import's table (the placeholder row left out): key first, then columns.
void ReadImportRows(const QString& table, const QString& keyColumn, const QStringList& columns,
                    const std::function<void(const ado::RowView& row)>& onRow);
// The texts of an import's statements; table and columns come from the import whitelist.
QString ImportInsertSql(const QString& table, const QString& keyColumn, const QStringList& columns);
QString ImportUpdateSql(const QString& table, const QString& keyColumn, const QStringList& columns);
// Takes the duplicate tests' serialisation of each table an import reads its keys or names
// from and may write, before it reads them; held until the transaction ends.
void LockImportTables(QStringList tables);
// Writes rows rows at once, each its key then columns: a row whose key is new is inserted,
// one whose key is stored gets the columns' values.
QString ImportWriteSql(const QString& table, const QString& keyColumn, const QStringList& columns, int rows);
