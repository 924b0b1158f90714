#pragma once
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace ado {

// A static, read-only set of rows held in memory, read with a cursor.
class Recordset {
public:
    Recordset(QStringList names, QVector<QVariant> cells);

    bool eof() const { return m_pos >= m_rows || m_rows == 0; }
    bool bof() const { return m_pos < 0 || m_rows == 0; }
    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = m_rows - 1; }
    void moveNext();
    void movePrevious();
    int recordCount() const { return m_rows; }
    int absolutePosition() const { return m_pos; }
    void setAbsolutePosition(int row) { m_pos = row; }

    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int index) const { return m_names.value(index); }
    int fieldIndex(const QString& name) const; // -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Value of the current row; a missing field or no current row raises PlatformError.
    const QVariant& value(const QString& name) const;
    const QVariant& value(int index) const;
    bool isNull(const QString& name) const { return value(name).isNull(); }
    // Convenience conversions; Null reads as "" and 0.
    QString text(const QString& name) const { return value(name).toString(); }
    qint64 number(const QString& name) const { return value(name).toLongLong(); }
    int integer(const QString& name) const { return value(name).toInt(); }
    // Direct cell access for models that show every row at once.
    const QVariant& cell(int row, int column) const { return m_cells[row * fieldCount() + column]; }

private:
    void checkRow() const;
    QStringList m_names;
    QHash<QString, int> m_index;
    QVector<QVariant> m_cells;
    int m_rows = 0;
    int m_pos = 0;
};

} // namespace ado
