#pragma once
// Item painting for lists and grids that lay a cell's text out once: the style measures and
// lays out each cell's text several times per paint (for its check box, picture and text
// places, for eliding and for drawing), which is most of the cost of painting a list.
#include <QFont>
#include <QStyledItemDelegate>

#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace ctl {

class TextDelegate : public QStyledItemDelegate {
public:
    explicit TextDelegate(QObject* parent = nullptr);
    ~TextDelegate() override;
    // A cell of text, with a picture, a check box, both or neither before it, is painted by the
    // style without its text (background, selection, check box and the picture beside it), then
    // its picture alone and its text drawn where the style puts them, the text elided or wrapped
    // as the view says; any other cell (a text of several lines among them) as the style paints
    // it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The width of sizeHint. A cell of one line of text alone has its text measured on the layout
    // kept for painting it, so that a list's column fit and its paint lay that text out once.
    int widthHint(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    // A text laid out on one line, kept for as long as the font, direction and resolution it
    // was laid out in hold: a list paints the same texts down a column and each time it paints.
    const QTextLayout& laidOut(const QString& text, const QStyleOptionViewItem& option,
                               const QPaintDevice* device) const;

    // The texts of one font (a list has one or two: plain and bold), direction and resolution.
    struct LaidOut {
        QFont font;
        Qt::LayoutDirection direction;
        int dpi;
        std::unordered_map<QString, std::unique_ptr<QTextLayout>> texts;
    };
    mutable std::vector<std::unique_ptr<LaidOut>> m_laidOut;
};

} // namespace ctl
