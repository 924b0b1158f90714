#pragma once
// How a list's columns fit what they hold, the same for the lists of item widgets and for the
// fast list: each column at least as wide as its heading and its texts (a column other than
// the names' up to its texts' first characters, the names' giving up room down to those), the
// room left going to the names' column.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringView>

#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QStyleOptionViewItem;

namespace ctl::fit {

// Rows measured for a column as the delegate draws them: the first ones, and its widest.
constexpr int kSampleRows = 64;
// The characters of a name shown whole while the screen has room; the rest of a longer one is
// read from its tip. A reference before the name ("[S000309] ") comes on top.
constexpr int kWholeNameChars = 60;
// The least a column gives up its room to when the list cannot show every column beside the
// others: about this many characters, the rest read from its tip.
constexpr int kFloorChars = 20;
// The characters of text shown whole: kWholeNameChars, and its reference before them.
qsizetype wholeChars(QStringView text);

// A text's width in a font as the sum of its characters' advances, each looked up once: close
// to a layout's (kerning aside) at the cost of a table look-up a character, so that every row
// of a long list can be weighed as it comes.
class TextWidths {
public:
    // Those of font, kept for the life of the program (a list has one or two fonts).
    static TextWidths& of(const QFont& font);
    // part, when given, receives that of the text's whole part (its first wholeChars).
    double estimate(QStringView text, double* part = nullptr) const;
    // As a layout measures it.
    double exact(QStringView text) const;
    // Whether text is of characters (digits and a number's signs) that this font neither kerns
    // nor joins with one another, so that a layout measures it as its estimate.
    bool unkerned(QStringView text) const;

    // The characters of the table measured when it is made.
    static constexpr char16_t kKnownChars = 0x80;

private:
    explicit TextWidths(const QFont& font);
    // Adds the advances of text's characters from `from` up to `to` (a pair of surrogates at
    // `to` - 1 taken whole) to width; where it stopped.
    qsizetype add(QStringView text, qsizetype from, qsizetype to, double& width) const;
    // The same for the one character (or pair) at i, not among those known from the start.
    qsizetype addOther(QStringView text, qsizetype i, double& width) const;
    QFontMetricsF m_metrics;
    // The characters below 0x3000 in a table (those below 0x80 from the start, the rest
    // negative until asked), the rest by hash.
    mutable std::vector<float> m_table;
    mutable QHash<char16_t, float> m_other;
    // Whether the characters of unkerned are so in this font: unknown (-1) until asked.
    mutable int m_unkerned = -1;
};

// Inline, as the fit weighs every cell of thousands of rows.
inline qsizetype TextWidths::add(QStringView text, qsizetype from, qsizetype to, double& width) const
{
    const char16_t* chars = text.utf16();
    const float* known = m_table.data();
    qsizetype i = from;
    while (i < to) {
        // A run of the characters known from the start, in a loop of its own, four at a time
        // while all four are known. The advances are whole 64ths of a pixel, so their sums are
        // exact in any order.
        double sum = width;
        for (; to - i >= 4; i += 4) {
            const char16_t a = chars[i], b = chars[i + 1], c = chars[i + 2], d = chars[i + 3];
            if ((a | b | c | d) >= kKnownChars)
                break;
            sum += (double(known[a]) + double(known[b])) + (double(known[c]) + double(known[d]));
        }
        for (; i < to && chars[i] < kKnownChars; ++i)
            sum += known[chars[i]];
        width = sum;
        if (i < to)
            i = addOther(text, i, width);
    }
    return i;
}

inline double TextWidths::estimate(QStringView text, double* part) const
{
    double width = 0;
    const qsizetype n = text.size();
    if (!part) {
        add(text, 0, n, width);
        return width;
    }
    const qsizetype whole = wholeChars(text);
    if (n <= whole) {
        add(text, 0, n, width);
        *part = width;
        return width;
    }
    // A pair of surrogates across the end of the whole part leaves no part told.
    const qsizetype at = add(text, 0, whole, width);
    if (at == whole)
        *part = width;
    add(text, at, n, width);
    return width;
}

// A column's widest text as estimated, and its row (-1 for none); for the names' column also
// the widest whole part of a name.
struct Widest {
    int row = -1;
    double width = -1;
    int partRow = -1;
    double partWidth = -1;
};

// What a column needs for its heading and its texts; the least the window widens for (the
// names' column's widest whole part of a name); the floor it gives up room down to when even
// that leaves a column out of the list (its heading and about kFloorChars characters); and,
// where the floors leave one out too, its heading alone.
struct Need {
    int width = 0;
    int least = 0;
    int floor = 0;
    int heading = 0;
};

// What each column of view needs (0 for a hidden one) as the view's delegate draws its texts
// (option: the view's own), measured on the first rows and its widest; a column other than the
// names' needs at most the whole part of its texts (their first kWholeNameChars characters), but
// for titleColumns (others of names or titles a person reads whole, as a student's course),
// which need the whole of theirs, as the names' does. textOnly: every cell is its text alone in
// the view's font (a fast list), so the first rows are weighed first and only those that may
// be the widest are measured.
QList<Need> columnNeeds(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                        int rows, const std::function<Widest(int)>& widest, int nameColumn,
                        const QList<int>& titleColumns = {}, bool textOnly = false);
// The header's property holding the width its columns want.
inline constexpr char kWantedWidth[] = "tbColumnsWant";
// The widths alone.
QList<int> widthsOf(const QList<Need>& needs);
// Gives the shown sections of header the widths of these needs in room, what is left going
// to the names' column (or the first shown). When they leave too little, the widest give up
// room first, each down to its floor (then, in a list too narrow for the floors, down to its
// heading), so that every column starts in the list; only headings that do not fit scroll. A column held (held[c], by
// the person's own sizing) keeps its width. even: each an even share, widened to its need, the columns after it giving
// up room down to their own need first. The width the columns want (each its least) is kept on the header as
// kWantedWidth, for the window to widen for. Whether a column's width changed.
bool resizeToNeeds(QHeaderView& header, const QList<Need>& needs, const QList<bool>& held, int nameColumn, int room,
                   bool even);
// Tells whether the person is sizing the sections of a header with the mouse (dragging an
// edge, double-clicking one): a button held down on it.
class HandSizing : public QObject {
public:
    explicit HandSizing(QHeaderView& header);
    bool active() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_down = false;
};

// Keeps held[c] set for a column the person sizes by hand, the others fitting still, and
// calls refit for a section sized otherwise (hidden or shown by the screen); fitting tells the
// list's own resizes apart. owner: the list, which outlives the watch.
void watchHandSizing(QHeaderView& header, QObject* owner, const bool& fitting, QList<bool>& held,
                     std::function<void()> refit);
// Calls fit once, after this pass of the event loop, however many changes asked for it;
// pending tells whether it is asked (fit clears it).
void fitSoon(QObject* owner, bool& pending, std::function<void()> fit);

// Notes rows first to last of a column in widest, each weighed by its text (textAt(row), a view
// that outlasts the call) and, for the names' column, by its whole part too.
template <typename TextAt>
void noteWidest(Widest& widest, const TextWidths& widths, int first, int last, bool names, TextAt textAt)
{
    static_assert(std::is_same_v<std::invoke_result_t<TextAt, int>, QStringView>);
    // A text repeating the row before's (one course's title down a column, say) weighs the same
    // and is never the wider.
    QStringView previous;
    for (int r = first; r <= last; ++r) {
        const QStringView text = textAt(r);
        // Compared in place: most texts differ in length, and a call a cell costs more than a
        // short text's weighing.
        if (r > first && text.size() == previous.size()
            && (text.isEmpty() || std::memcmp(text.data(), previous.data(), size_t(text.size()) * sizeof(QChar)) == 0))
            continue;
        previous = text;
        double part = 0;
        if (const double width = widths.estimate(text, names ? &part : nullptr); width > widest.width) {
            widest.row = r;
            widest.width = width;
        }
        if (names && part > widest.partWidth) {
            widest.partRow = r;
            widest.partWidth = part;
        }
    }
}

} // namespace ctl::fit
