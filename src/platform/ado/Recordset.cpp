/*
 * Moves a cursor over one flat list of cells, laid out row after row, and finds columns by name
 * through a case-insensitive index built in the constructor. Reading by name ends in the read by
 * number, which checks row and column.
 */
#include "platform/ado/Recordset.h"
#include "platform/ado/DbError.h"
#include "platform/shell/Processor.h"

namespace ado {

Recordset::Recordset(QStringList names, QVector<QVariant> cells) : m_names(std::move(names)), m_cells(std::move(cells))
{
    for (int i = 0; i < m_names.size(); ++i) {
        const QString key = m_names[i].toLower();
        // Where names repeat, ignoring case, the first column wins; later ones are read by number.
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
    m_rows = m_names.isEmpty() ? 0 : int(m_cells.size() / m_names.size());
}

void Recordset::moveNext()
{
    if (m_pos < m_rows)
        ++m_pos;
}

void Recordset::movePrevious()
{
    // Stops at -1, before the first row, so one moveNext() returns to row 0.
    if (m_pos >= 0)
        --m_pos;
}

int Recordset::fieldIndex(const QString& name) const
{
    const int index = m_index.value(name.toLower(), -1);
    shell::clearVectorState(); // the name's hash; fields are read by name row after row
    return index;
}

void Recordset::checkRow() const
{
    if (m_pos < 0 || m_pos >= m_rows)
        throw PlatformError(3021, QStringLiteral("Recordset"),
                            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
}

const QVariant& Recordset::value(const QString& name) const
{
    const int i = fieldIndex(name);
    // Tested before the row, so an unknown name raises 3265 even at EOF.
    if (i < 0)
        throw PlatformError(
            3265, QStringLiteral("Recordset"),
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal: ")
                + name);
    return value(i);
}

const QVariant& Recordset::value(int index) const
{
    checkRow();
    if (index < 0 || index >= fieldCount())
        throw PlatformError(
            3265, QStringLiteral("Recordset"),
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    // With 3 fields, row 2 and index 1 give cell 2 * 3 + 1 = 7.
    return m_cells[m_pos * fieldCount() + index];
}

} // namespace ado
