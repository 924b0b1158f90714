#pragma once
// How a list's columns fit what they hold, the same for the lists of item widgets and for the
// fast list: each column at least as wide as its heading and its texts (a column other than
// the names' up to a share, the names' up to its first characters), the room left going to
// the names' column.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringView>

#include <functional>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QStyleOptionViewItem;

namespace ctl::fit {

// Rows measured for a column as the delegate draws them: the first ones, and its widest.
constexpr int kSampleRows = 64;
// The characters of a name always shown whole; the rest of a longer one is read from its tip,
// or by scrolling when the list leaves the names' column the room.
constexpr int kWholeNameChars = 60;

// A text's width in a font as the sum of its characters' advances, each looked up once: close
// to a layout's (kerning aside) at the cost of a table look-up a character, so that every row
// of a long list can be weighed as it comes.
class TextWidths {
public:
    // Those of font, kept for the life of the program (a list has one or two fonts).
    static TextWidths& of(const QFont& font);
    // The names' column weighs a name's whole part only.
    double estimate(QStringView text, bool names) const;
    // As a layout measures it.
    double exact(QStringView text) const;

private:
    explicit TextWidths(const QFont& font);
    QFontMetricsF m_metrics;
    // The characters below 0x3000 in a table (negative until asked), the rest by hash.
    mutable std::vector<float> m_table;
    mutable QHash<char16_t, float> m_other;
};

// A column's widest text as estimated, and its row (-1 for none).
struct Widest {
    int row = -1;
    double width = -1;
};

// What each column of view needs (0 for a hidden one) for its heading and its texts as the
// view's delegate draws them (option: the view's own), measured on the first rows and its
// widest; a column other than the names' takes at most a share, the names' as much as its
// widest whole part of a name, and so does each of titleColumns (others holding names or
// titles a person reads whole, as a student's course).
QList<int> columnNeeds(const QAbstractItemView& view, const QHeaderView& header, const QStyleOptionViewItem& option,
                       int rows, const std::function<Widest(int)>& widest, int nameColumn,
                       const QList<int>& titleColumns = {});
// Gives the shown sections of header the widths of these needs in room, what is left going
// to the names' column (or the first shown). A column held (held[c], by the person's own
// sizing) keeps its width. even: each an even share, widened to its need, the columns after
// it giving up room down to their own need first.
void resizeToNeeds(QHeaderView& header, const QList<int>& needs, const QList<bool>& held, int nameColumn, int room,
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

} // namespace ctl::fit
