#pragma once
// How a list's columns fit what they hold, the same for the lists of item widgets and for the
// fast list: each column at least as wide as its heading and its texts (a column other than
// the names' up to a share), the room left going to the names' column.
#include <QList>

class QAbstractItemView;
class QHeaderView;
class QStyleOptionViewItem;

namespace ctl::fit {

// The rows measured for a column: the first screenful and the row of its longest text (-1
// when the list is short enough to be all in the first).
QList<int> sampleRows(int rows, int longest);
constexpr int kSampleRows = 64;
// What a column needs for its heading and for these rows as the view's delegate draws them
// (option: the view's own); a column other than the names' takes at most a share.
int columnNeed(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option, int column,
               const QList<int>& rows, bool names);
// The widths of columns of these needs in room; a hidden column keeps 0. even: each an even
// share, widened to its need, the columns after it giving up room down to their own need
// first.
QList<int> spread(const QList<int>& needs, const QList<bool>& hidden, int names, int room, bool even);

} // namespace ctl::fit
