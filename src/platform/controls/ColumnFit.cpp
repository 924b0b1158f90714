#include "platform/controls/ColumnFit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace ctl::fit {

namespace {

QList<int> sampleRows(int rows, int longest)
{
    QList<int> sample;
    for (int r = 0; r < std::min(rows, kSampleRows); ++r)
        sample.append(r);
    if (longest >= kSampleRows)
        sample.append(longest);
    return sample;
}

int columnNeed(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option, int column,
               const QList<int>& rows, bool names)
{
    const QString heading = view.model()->headerData(column, Qt::Horizontal).toString();
    int need = header.fontMetrics().horizontalAdvance(heading)
               + 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    int content = 0;
    for (int row : rows) {
        const QModelIndex index = view.model()->index(row, column);
        if (QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index))
            content = std::max(content, delegate->sizeHint(option, index).width());
    }
    // Any column but the names' gets a share, not the row: a long note is read from its tip.
    if (!names)
        content = std::min(content, 50 * view.fontMetrics().averageCharWidth());
    return std::max(need, content);
}

// The widths of columns of these needs in room; a hidden column keeps 0.
QList<int> spread(const QList<int>& needs, const QList<bool>& hidden, int names, int room, bool even)
{
    const qsizetype columns = needs.size();
    int total = 0;
    for (qsizetype c = 0; c < columns; ++c)
        total += hidden[c] ? 0 : needs[c];
    const int spare = std::max(0, room - total);
    QList<int> widths(columns, 0);
    for (qsizetype c = 0; c < columns; ++c)
        if (!hidden[c])
            widths[c] = needs[c] + (c == names ? spare : 0);
    if (!even)
        return widths;
    const auto shown = int(std::count(hidden.cbegin(), hidden.cend(), false));
    const int share = shown > 0 ? room / shown : 0;
    int sum = 0;
    for (qsizetype c = 0; c < columns; ++c)
        if (!hidden[c])
            sum += widths[c] = std::max(needs[c], share);
    // Whole when the shares fall short: the last columns give up their room first.
    for (qsizetype c = columns - 1; c >= 0 && sum > room; --c) {
        const int cut = std::min(sum - room, widths[c] - needs[c]);
        widths[c] -= cut;
        sum -= cut;
    }
    if (sum < room && names >= 0)
        widths[names] += room - sum; // what the even shares leave over
    return widths;
}

} // namespace

QList<int> columnNeeds(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                       int rows, const std::function<int(int)>& longestRow, int nameColumn)
{
    const int columns = header.count();
    QList<int> needs(columns, 0);
    for (int c = 0; c < columns; ++c)
        if (!header.isSectionHidden(c))
            needs[c] = columnNeed(view, header, option, c, sampleRows(rows, longestRow(c)), c == nameColumn);
    return needs;
}

void resizeToNeeds(QHeaderView& header, const QList<int>& needs, int nameColumn, int room, bool even)
{
    const auto columns = int(needs.size());
    QList<bool> hidden(columns);
    int names = -1;
    for (int c = 0; c < columns; ++c) {
        hidden[c] = header.isSectionHidden(c);
        if (!hidden[c] && (names < 0 || c == nameColumn))
            names = c;
    }
    const QList<int> widths = spread(needs, hidden, names, room, even);
    for (int c = 0; c < columns; ++c)
        if (!hidden[c] && header.sectionSize(c) != widths[c])
            header.resizeSection(c, widths[c]);
}

} // namespace ctl::fit
