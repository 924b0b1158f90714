#pragma once
// The generic fill, add and rename of a reference list chosen by its list kind, which both
// the contact and the course procedures run under their own names.
#include "core/ListKinds.h"
#include "platform/ado/Connection.h"
#include "platform/controls/Controls.h"

#include <QChar>
#include <QString>

// Fills combo from the list in name order, each entry's item data its key; with prompt, row 1
// with an empty name reads " Select or Type New ". Chooses the first entry.
void FillRefCombo(const QString& procName, ctl::ComboBox& combo, const RefListKind& kind, bool prompt);
// Fills list in name order with the rows that have a name, keyed keyPrefix and the key;
// selects the first item.
void FillRefListView(const QString& procName, ctl::ListView& list, const RefListKind& kind, QChar keyPrefix);
// The query FillRefListView reads (for the benchmarks' plain SQL).
QString RefListQuery(const RefListKind& kind);
// The item FillRefListView makes of a row of that query, appended to items (none for a row
// without a name): for a fill read together with other queries.
void AppendRefListItem(const ado::RowView& row, const ctl::ListView& list, QChar keyPrefix,
                       QList<ctl::ListItem*>& items);
// New key; 0 when the name and reference are taken; -1 after a failure.
qint32 AddRefItem(const QString& procName, const RefListKind& kind, const QString& name, const QString& reference);
// key; 0 when another row has the name and reference; -1 after a failure.
qint32 UpdateRefItem(const QString& procName, const RefListKind& kind, qint32 key, const QString& name,
                     const QString& reference);
// Whether key is the list's placeholder row, which stands for none (PlaceholderKey of the
// list's table); false for a list whose table holds none, or a kind of no table.
bool IsPlaceholderEntry(const RefListKind* kind, qint32 key);
