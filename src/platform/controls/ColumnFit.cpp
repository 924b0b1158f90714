#include "platform/controls/ColumnFit.h"

#include "platform/controls/TextDelegate.h"

#include "platform/shell/Processor.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <typeinfo>

namespace ctl::fit {

qsizetype wholeChars(QStringView text)
{
    // "[" a reference of a few characters without spaces "] " ("[ To Be Appointed 3 ]" is none).
    constexpr qsizetype kLongestReference = 20;
    if (text.size() < 4 || text[0] != u'[')
        return kWholeNameChars;
    const qsizetype end = std::min(text.size() - 1, kLongestReference + 1);
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = text[i];
        if (c == u']')
            return i > 1 && text[i + 1] == u' ' ? kWholeNameChars + i + 2 : kWholeNameChars;
        if (c.isSpace() || c == u'[')
            break;
    }
    return kWholeNameChars;
}

namespace {

// The characters looked up by table; the rest, rarer, by hash.
constexpr char16_t kTableChars = 0x3000;

QStringView wholePart(QStringView text)
{
    const qsizetype whole = wholeChars(text);
    return text.size() > whole ? text.first(whole) : text;
}

// Which of the first rows of a column of texts alone may be its widest, whole or in its whole
// part: the others, by their estimates well short of the widest (a kerning moves a text's
// width by far less), and those repeating a text already kept, need no measuring.
std::bitset<kSampleRows> mayBeWidest(const QAbstractItemView& view, const QStyleOptionViewItem& option, int column,
                                     int first)
{
    const TextWidths& widths = TextWidths::of(option.font);
    std::array<QString, kSampleRows> texts;
    std::array<double, kSampleRows> whole{}, parts{};
    double mostWhole = 0, mostPart = 0;
    for (int row = 0; row < first; ++row) {
        texts[size_t(row)] = view.model()->index(row, column).data(Qt::DisplayRole).toString();
        double part = -1;
        whole[size_t(row)] = widths.estimate(texts[size_t(row)], &part);
        parts[size_t(row)] = part < 0 ? whole[size_t(row)] : part;
        mostWhole = std::max(mostWhole, whole[size_t(row)]);
        mostPart = std::max(mostPart, parts[size_t(row)]);
    }
    const auto shortOf = [](double width, double most) { return width < most - (2 + most / 20); };
    std::bitset<kSampleRows> kept;
    for (int row = 0; row < first; ++row) {
        const auto r = size_t(row);
        if (shortOf(whole[r], mostWhole) && shortOf(parts[r], mostPart))
            continue;
        bool repeated = false;
        for (size_t k = 0; k < r && !repeated; ++k)
            repeated = kept[k] && texts[k] == texts[r];
        kept[r] = !repeated;
    }
    // A short number (scores down a column) measures as its estimate, and needs its width
    // alone: the first of the widest stands for the others.
    int widestNumber = -1;
    for (int row = 0; row < first; ++row) {
        const auto r = size_t(row);
        if (!kept[r] || texts[r].size() > kFloorChars || !widths.unkerned(texts[r]))
            continue;
        if (widestNumber >= 0 && whole[r] <= whole[size_t(widestNumber)]) {
            kept[r] = false;
            continue;
        }
        if (widestNumber >= 0)
            kept[size_t(widestNumber)] = false;
        widestNumber = row;
    }
    return kept;
}

Need columnNeed(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                int column, int rows, const Widest& widest, bool names, bool textOnly)
{
    const QString heading = view.model()->headerData(column, Qt::Horizontal).toString();
    const int headingNeed = header.fontMetrics().horizontalAdvance(heading)
                            + 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int first = std::min(rows, kSampleRows);
    const double optionEllipsis = TextWidths::of(option.font).exact(QStringView(u"\u2026"));
    int floor = 0;
    const auto measure = [&](int row, bool widestRow, bool widestPart, int& content, int& part) {
        const QModelIndex index = view.model()->index(row, column);
        QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
        if (!delegate)
            return;
        const auto* textDelegate = typeid(*delegate) == typeid(TextDelegate) ? static_cast<TextDelegate*>(delegate)
                                                                             : nullptr;
        const int width = textDelegate ? textDelegate->widthHint(option, index)
                                       : delegate->sizeHint(option, index).width();
        const QString text = index.data(Qt::DisplayRole).toString();
        // Its first characters and the ellipsis after them, the rest of the cell (a margin, a
        // picture) as the delegate measured it.
        if (text.size() > kFloorChars) {
            const TextWidths& plain = TextWidths::of(option.font);
            floor = std::max(floor, width
                                        + int(std::ceil(plain.estimate(QStringView(text).first(kFloorChars))
                                                        + optionEllipsis - plain.estimate(text))));
        } else {
            floor = std::max(floor, width);
        }
        const bool cut = text.size() > wholeChars(text);
        if (!cut && !widestRow && !widestPart) {
            content = std::max(content, width);
            part = std::max(part, width);
            return;
        }
        // The delegate measures the whole text: beside it, the estimate where that is the
        // wider (a kerning layouts differ on), and for a long name its whole part.
        const QVariant font = index.data(Qt::FontRole);
        const TextWidths& widths = TextWidths::of(font.isValid() ? font.value<QFont>() : option.font);
        const double exact = widths.exact(text);
        double estimatePart = 0;
        const double estimate = widestRow || widestPart ? widths.estimate(text, &estimatePart) : exact;
        content = std::max(content, width + int(std::ceil(std::max(0.0, estimate - exact))));
        // A cut name is drawn with an ellipsis after its whole part, which needs its room too.
        const double ellipsis = cut ? widths.exact(QStringView(u"\u2026")) : 0;
        const double shown = cut ? widths.exact(wholePart(text)) + ellipsis : exact;
        part = std::max(
            part, width + int(std::ceil((widestPart ? std::max(shown, estimatePart + ellipsis) : shown) - exact)));
    };
    int content = 0, part = 0;
    std::bitset<kSampleRows> sampled;
    if (textOnly && first > 1)
        sampled = mayBeWidest(view, option, column, first);
    else
        sampled.set();
    for (int row = 0; row < first; ++row)
        if (sampled[size_t(row)] || row == widest.row || (names && row == widest.partRow))
            measure(row, row == widest.row, names && row == widest.partRow, content, part);
    if (widest.row >= first)
        measure(widest.row, true, names && widest.row == widest.partRow, content, part);
    if (names && widest.partRow >= first && widest.partRow != widest.row)
        measure(widest.partRow, false, true, content, part);
    // Any column but the names' shows the first characters of its texts whole, as a name
    // does (a stored town or organisation may be as long), and no more: a long note is read
    // from its tip.
    if (!names)
        content = part = std::min(content, part);
    const int least = std::max(headingNeed, std::min(part, content));
    return {std::max(headingNeed, content), least, std::max(headingNeed, std::min(floor, least)), headingNeed};
}

// The widths of columns of these needs in room; a hidden column keeps 0, a held one its size.
QList<int> spread(const QList<Need>& needs, const QList<bool>& hidden, const QList<int>& held, int names, int room,
                  bool even)
{
    const qsizetype columns = needs.size();
    const auto free = [&](qsizetype c) { return !hidden[c] && held[c] < 0; };
    const bool namesFree = names >= 0 && free(names);
    const auto shown = int(std::count(hidden.cbegin(), hidden.cend(), false));
    const int share = even && shown > 0 ? room / shown : 0;
    QList<int> widths(columns, 0);
    int sum = 0;
    for (qsizetype c = 0; c < columns; ++c)
        if (!hidden[c])
            sum += widths[c] = free(c) ? std::max(needs[c].width, share) : held[c];
    // Whole when the shares fall short: the last columns give up their room first.
    for (qsizetype c = columns - 1; c >= 0 && sum > room; --c) {
        if (!free(c))
            continue;
        const int cut = std::min(sum - room, widths[c] - needs[c].width);
        widths[c] -= cut;
        sum -= cut;
    }
    // The widest give up room first, each down to its floor, then down to its heading: the
    // highest level every column wider is cut to that the list holds.
    for (const auto floorOf : {&Need::floor, &Need::heading}) {
        if (sum <= room)
            break;
        const auto cut = [&](qsizetype c, int level) {
            return std::max(needs[c].*floorOf, std::min(widths[c], level));
        };
        const auto total = [&](int level) {
            int at = 0;
            for (qsizetype c = 0; c < columns; ++c)
                if (!hidden[c])
                    at += free(c) ? cut(c, level) : widths[c];
            return at;
        };
        int low = 0, high = *std::max_element(widths.cbegin(), widths.cend());
        while (low < high) {
            const int level = (low + high + 1) / 2;
            if (total(level) <= room)
                low = level;
            else
                high = level - 1;
        }
        sum = 0;
        for (qsizetype c = 0; c < columns; ++c)
            if (!hidden[c]) {
                if (free(c))
                    widths[c] = cut(c, low);
                sum += widths[c];
            }
    }
    if (namesFree && sum < room)
        widths[names] += room - sum; // what the others leave over
    return widths;
}

} // namespace

TextWidths::TextWidths(const QFont& font) : m_metrics(font), m_table(kTableChars, -1.0F)
{
    // Names are mostly these: looked up without asking whether they are known.
    for (char16_t c = 0; c < TextWidths::kKnownChars; ++c)
        m_table[c] = float(m_metrics.horizontalAdvance(QChar(c)));
}

TextWidths& TextWidths::of(const QFont& font)
{
    // Kept to the end, never freed: a font's metrics outlive no application.
    static QHash<QString, TextWidths*> fonts;
    const QString key = font.key();
    TextWidths*& widths = fonts[key];
    shell::clearVectorState(); // the key's hash, before thousands of rows are weighed
    if (!widths)
        widths = new TextWidths(font);
    return *widths;
}

qsizetype TextWidths::addOther(QStringView text, qsizetype i, double& width) const
{
    const char16_t c = text[i].unicode();
    if (c < kTableChars) {
        float& advance = m_table[c];
        if (advance < 0)
            advance = float(m_metrics.horizontalAdvance(QChar(c)));
        width += advance;
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
        width += m_metrics.horizontalAdvance(text.sliced(i, 2).toString());
        ++i;
    } else {
        auto found = m_other.constFind(c);
        if (found == m_other.constEnd())
            found = m_other.insert(c, float(m_metrics.horizontalAdvance(QChar(c))));
        width += found.value();
    }
    return i + 1;
}

double TextWidths::exact(QStringView text) const
{
    return m_metrics.horizontalAdvance(text.toString());
}

namespace {
constexpr QStringView kNumberChars = u"0123456789.,-";
}

bool TextWidths::unkerned(QStringView text) const
{
    if (m_unkerned < 0) {
        // Every pair laid out measures as its two advances: no kerning and no joining.
        m_unkerned = 1;
        for (const QChar a : kNumberChars)
            for (const QChar b : kNumberChars) {
                const char16_t pair[] = {a.unicode(), b.unicode()};
                if (exact(QStringView(pair, 2)) != double(m_table[a.unicode()]) + double(m_table[b.unicode()]))
                    m_unkerned = 0;
            }
    }
    if (m_unkerned == 0 || text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return kNumberChars.contains(c); });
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

void watchHandSizing(QHeaderView& header, QObject* owner, const bool& fitting, QList<bool>& held,
                     std::function<void()> refit)
{
    auto* byHand = new HandSizing(header);
    QObject::connect(&header, &QHeaderView::sectionResized, owner,
                     [&fitting, &held, byHand, refit = std::move(refit)](int column, int, int size) {
                         if (fitting)
                             return;
                         if (size > 0 && byHand->active()) {
                             held.resize(std::max<qsizetype>(held.size(), column + 1));
                             held[column] = true;
                         } else {
                             refit();
                         }
                     });
}

void fitSoon(QObject* owner, bool& pending, std::function<void()> fit)
{
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(
        owner,
        [&pending, fit = std::move(fit)] {
            if (pending)
                fit();
        },
        Qt::QueuedConnection);
}

QList<Need> columnNeeds(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                        int rows, const std::function<Widest(int)>& widest, int nameColumn,
                        const QList<int>& titleColumns, bool textOnly)
{
    const int columns = header.count();
    QList<Need> needs(columns);
    for (int c = 0; c < columns; ++c)
        if (!header.isSectionHidden(c))
            needs[c] = columnNeed(view, header, option, c, rows, widest(c), c == nameColumn || titleColumns.contains(c),
                                  textOnly);
    return needs;
}

QList<int> widthsOf(const QList<Need>& needs)
{
    QList<int> widths;
    widths.reserve(needs.size());
    for (const Need& need : needs)
        widths.append(need.width);
    return widths;
}

bool resizeToNeeds(QHeaderView& header, const QList<Need>& needs, const QList<bool>& held, int nameColumn, int room,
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
    int wanted = 0;
    for (int c = 0; c < columns; ++c)
        if (!hidden[c])
            wanted += sizes[c] >= 0 ? sizes[c] : needs[c].least;
    header.setProperty(kWantedWidth, wanted);
    bool resized = false;
    for (int c = 0; c < columns; ++c)
        if (!hidden[c] && header.sectionSize(c) != widths[c]) {
            header.resizeSection(c, widths[c]);
            resized = true;
        }
    return resized;
}

} // namespace ctl::fit
