/*
 * Fills combo boxes and list views from a reference table, and adds, renames and recognises its
 * rows, with table and column names taken from a RefListKind. Names turns a kind into SQL text
 * whose column order the row readers depend on. The fills gather entries inside RunWithRetry and
 * hand them to the control in one insertion, while adding and renaming pass a duplicate query and
 * a write statement to shared helpers.
 */
#include "core/RefLists.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

namespace {

// Table and column names cannot be bound as parameters, so they are joined into the SQL text;
// names, references and keys go through ? marks.
struct Names {
    QString table, key, name;
    explicit Names(const RefListKind& k)
        : table(QLatin1String(k.table)), key(QLatin1String(k.keyColumn)), name(QLatin1String(k.nameColumn))
    {
    }
    // Rows are read by column position: 0 ReferenceID, 1 key, 2 name. The key settles the order of
    // equal names.
    QString listQuery() const
    {
        return QStringLiteral("SELECT ReferenceID, ") + key + QStringLiteral(", ") + name + QStringLiteral(" FROM ")
               + table + QStringLiteral(" ORDER BY ") + name + QStringLiteral(" ASC, ") + key;
    }
    QString duplicateQuery() const
    {
        return QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + name
               + QStringLiteral(" = ? AND ReferenceID = ?");
    }
};

} // namespace

void FillRefCombo(const QString& procName, ctl::ComboBox& combo, const RefListKind& kind, bool prompt)
{
    const Names n(kind);
    RunWithRetry(procName, [&] {
        // Cleared inside the lambda, so another attempt starts from an empty combo instead of
        // adding to it.
        combo.clear();
        // Added in one insertion; a failure part way still shows the entries read before it.
        QList<ctl::ComboBox::Entry> entries;
        try {
            const int referenceColumn = 0, keyColumn = 1, nameColumn = 2;
            DBConnection().readColumns(n.listQuery(), {}, [&](const ado::RowView& row) {
                const auto key = qint32(row.integer(keyColumn));
                const QString name = row.text(nameColumn);
                // With prompt, key 1 with an empty name shows the prompt label; key 1 with a name,
                // or key 2 without one, goes through FormatCodedName.
                entries.append({prompt && key == 1 && name.isEmpty() ? SelectOrTypeNewLabel()
                                                                     : FormatCodedName(row.text(referenceColumn), name),
                                key});
            });
        } catch (...) {
            combo.addEntries(entries);
            throw;
        }
        combo.addEntries(entries);
    });
    if (combo.count() > 0)
        combo.setListIndex(0);
}

void FillRefListView(const QString& procName, ctl::ListView& list, const RefListKind& kind, QChar keyPrefix)
{
    const Names n(kind);
    RunWithRetry(procName, [&] {
        list.clearItems();
        // Added in one insertion: the view then lays itself out once, not once a row. A
        // failure part way still shows the rows read before it.
        QList<ctl::ListItem*> items;
        try {
            DBConnection().readColumns(
                n.listQuery(), {}, [&](const ado::RowView& row) { AppendRefListItem(row, list, keyPrefix, items); });
        } catch (...) {
            list.addItems(items);
            throw;
        }
        list.addItems(items);
    });
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

QString RefListQuery(const RefListKind& kind)
{
    return Names(kind).listQuery();
}

void AppendRefListItem(const ado::RowView& row, const ctl::ListView& list, QChar keyPrefix,
                       QList<ctl::ListItem*>& items)
{
    const int referenceColumn = 0, keyColumn = 1, nameColumn = 2;
    const QString name = row.text(nameColumn);
    if (name.isEmpty())
        return;
    // Made in one allocation: a list of thousands makes one for each row.
    QString key;
    // One prefix character and up to 20 for the number, the length of the lowest signed 64-bit
    // value with its minus sign.
    key.reserve(21);
    key += keyPrefix;
    AppendNumber(key, row.integer(keyColumn));
    items.append(list.makeItem(key, FormatCodedName(row.text(referenceColumn), name)));
}

qint32 AddRefItem(const QString& procName, const RefListKind& kind, const QString& name, const QString& reference)
{
    const Names n(kind);
    // The duplicate query binds name before reference, the INSERT reference before name; each
    // value list must follow its own ? marks.
    return AddUnlessDuplicate(procName, n.duplicateQuery(), {name, reference},
                              QStringLiteral("INSERT INTO ") + n.table + QStringLiteral(" (ReferenceID, ") + n.name
                                  + QStringLiteral(") VALUES (?, ?) RETURNING ") + n.key,
                              {reference, name});
}

qint32 UpdateRefItem(const QString& procName, const RefListKind& kind, qint32 key, const QString& name,
                     const QString& reference)
{
    const Names n(kind);
    // The added key test leaves the row itself out, so saving it unchanged does not count as a
    // duplicate.
    return UpdateUnlessDuplicate(procName,
                                 n.duplicateQuery() + QStringLiteral(" AND ") + n.key + QStringLiteral(" <> ?"),
                                 {name, reference, key},
                                 QStringLiteral("UPDATE ") + n.table + QStringLiteral(" SET ") + n.name
                                     + QStringLiteral(" = ?, ReferenceID = ? WHERE ") + n.key + QStringLiteral(" = ?"),
                                 {name, reference, key}, key);
}

bool IsPlaceholderEntry(const RefListKind* kind, qint32 key)
{
    // A null kind ends the test before it is dereferenced, and a key of 0 or below never matches.
    return kind && key > 0 && key == PlaceholderKey({kind->table, kind->keyColumn});
}
