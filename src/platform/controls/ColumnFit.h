#pragma once
// How a list's columns fit what they hold, the same for the lists of item widgets and for the
// fast list: each column at least as wide as its heading and its texts (a column other than
// the names' up to a share), the room left going to the names' column.
#include <QList>

#include <functional>

class QAbstractItemView;
class QHeaderView;
class QStyleOptionViewItem;

namespace ctl::fit {

// Rows measured for a column: the first ones, and the row of its longest text wherever it lies.
constexpr int kSampleRows = 64;
// What each column of view needs (0 for a hidden one) for its heading and for the first rows
// and its longest (longestRow(column), -1 for none) as the view's delegate draws them (option:
// the view's own); a column other than the names' takes at most a share.
QList<int> columnNeeds(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                       int rows, const std::function<int(int)>& longestRow, int nameColumn);
// Gives the shown sections of header the widths of these needs in room, what is left going
// to the names' column (or the first shown). even: each an even share, widened to its need,
// the columns after it giving up room down to their own need first.
void resizeToNeeds(QHeaderView& header, const QList<int>& needs, int nameColumn, int room, bool even);

} // namespace ctl::fit
