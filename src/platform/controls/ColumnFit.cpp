#include "platform/controls/ColumnFit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

namespace ctl::fit {

namespace {

// The characters looked up by table; the rest, rarer, by hash.
constexpr char16_t kTableChars = 0x3000;

QStringView wholePart(QStringView text, bool names)
{
    return names && text.size() > kWholeNameChars ? text.first(kWholeNameChars) : text;
}

int columnNeed(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option, int column,
               int rows, const Widest& widest, bool names)
{
    const QString heading = view.model()->headerData(column, Qt::Horizontal).toString();
    int need = header.fontMetrics().horizontalAdvance(heading)
               + 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int first = std::min(rows, kSampleRows);
    int content = 0;
    for (int i = 0; i <= first; ++i) {
        const int row = i < first ? i : widest.row;
        if (row < 0 || (i == first && row < first))
            continue;
        const QModelIndex index = view.model()->index(row, column);
        QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
        if (!delegate)
            continue;
        int width = delegate->sizeHint(option, index).width();
        const bool cut = names && index.data(Qt::DisplayRole).toString().size() > kWholeNameChars;
        if (cut || row == widest.row) {
            // The delegate measures the whole text: the row needs its margins beside the part
            // shown whole, and the estimate where it is the wider (a kerning layouts differ on).
            const QString text = index.data(Qt::DisplayRole).toString();
            const QVariant font = index.data(Qt::FontRole);
            const TextWidths& widths = TextWidths::of(font.isValid() ? font.value<QFont>() : option.font);
            const QStringView shown = wholePart(text, names);
            double part = widths.exact(shown);
            if (row == widest.row)
                part = std::max(part, widths.estimate(shown, false));
            width += int(std::ceil(part - (cut ? widths.exact(text) : widths.exact(shown))));
        }
        content = std::max(content, width);
    }
    // Any column but the names' gets a share, not the row: a long note is read from its tip.
    if (!names)
        content = std::min(content, 50 * view.fontMetrics().averageCharWidth());
    return std::max(need, content);
}

// The widths of columns of these needs in room; a hidden column keeps 0, a held one its size.
QList<int> spread(const QList<int>& needs, const QList<bool>& hidden, const QList<int>& held, int names, int room,
                  bool even)
{
    const qsizetype columns = needs.size();
    const auto free = [&](qsizetype c) { return !hidden[c] && held[c] < 0; };
    int total = 0;
    for (qsizetype c = 0; c < columns; ++c)
        total += hidden[c] ? 0 : (held[c] >= 0 ? held[c] : needs[c]);
    const bool namesFree = names >= 0 && free(names);
    const int spare = std::max(0, room - total);
    QList<int> widths(columns, 0);
    for (qsizetype c = 0; c < columns; ++c)
        if (!hidden[c])
            widths[c] = held[c] >= 0 ? held[c] : needs[c] + (c == names ? spare : 0);
    if (!even)
        return widths;
    const auto shown = int(std::count(hidden.cbegin(), hidden.cend(), false));
    const int share = shown > 0 ? room / shown : 0;
    int sum = 0;
    for (qsizetype c = 0; c < columns; ++c)
        if (!hidden[c])
            sum += widths[c] = free(c) ? std::max(needs[c], share) : held[c];
    // Whole when the shares fall short: the last columns give up their room first.
    for (qsizetype c = columns - 1; c >= 0 && sum > room; --c) {
        if (!free(c))
            continue;
        const int cut = std::min(sum - room, widths[c] - needs[c]);
        widths[c] -= cut;
        sum -= cut;
    }
    if (sum < room && namesFree)
        widths[names] += room - sum; // what the even shares leave over
    return widths;
}

} // namespace

TextWidths::TextWidths(const QFont& font) : m_metrics(font), m_table(kTableChars, -1.0F) {}

TextWidths& TextWidths::of(const QFont& font)
{
    // Kept to the end, never freed: a font's metrics outlive no application.
    static QHash<QString, TextWidths*> fonts;
    const QString key = font.key();
    TextWidths*& widths = fonts[key];
    if (!widths)
        widths = new TextWidths(font);
    return *widths;
}

double TextWidths::estimate(QStringView text, bool names) const
{
    text = wholePart(text, names);
    double width = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < kTableChars) {
            float& advance = m_table[c];
            if (advance < 0)
                advance = float(m_metrics.horizontalAdvance(QChar(c)));
            width += advance;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n) {
            width += m_metrics.horizontalAdvance(text.sliced(i, 2).toString());
            ++i;
        } else {
            auto found = m_other.constFind(c);
            if (found == m_other.constEnd())
                found = m_other.insert(c, float(m_metrics.horizontalAdvance(QChar(c))));
            width += found.value();
        }
    }
    return width;
}

double TextWidths::exact(QStringView text) const
{
    return m_metrics.horizontalAdvance(text.toString());
}

HandSizing::HandSizing(QHeaderView& header) : QObject(&header)
{
    header.viewport()->installEventFilter(this);
}

bool HandSizing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: m_down = true; break;
    case QEvent::MouseButtonRelease: m_down = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton; break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

QList<int> columnNeeds(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                       int rows, const std::function<Widest(int)>& widest, int nameColumn,
                       const QList<int>& titleColumns)
{
    const int columns = header.count();
    QList<int> needs(columns, 0);
    for (int c = 0; c < columns; ++c)
        if (!header.isSectionHidden(c))
            needs[c] = columnNeed(view, header, option, c, rows, widest(c),
                                  c == nameColumn || titleColumns.contains(c));
    return needs;
}

void resizeToNeeds(QHeaderView& header, const QList<int>& needs, const QList<bool>& held, int nameColumn, int room,
                   bool even)
{
    const auto columns = int(needs.size());
    QList<bool> hidden(columns);
    QList<int> sizes(columns, -1);
    int names = -1;
    for (int c = 0; c < columns; ++c) {
        hidden[c] = header.isSectionHidden(c);
        if (c < held.size() && held[c])
            sizes[c] = header.sectionSize(c);
        if (!hidden[c] && (names < 0 || c == nameColumn))
            names = c;
    }
    const QList<int> widths = spread(needs, hidden, sizes, names, room, even);
    for (int c = 0; c < columns; ++c)
        if (!hidden[c] && header.sectionSize(c) != widths[c])
            header.resizeSection(c, widths[c]);
}

} // namespace ctl::fit
