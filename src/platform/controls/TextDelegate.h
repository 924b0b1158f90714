#pragma once
// Item painting for lists and grids that lay a cell's text out once: the style measures and
// lays out each cell's text several times per paint (for its check box, picture and text
// places, for eliding and for drawing), which is most of the cost of painting a list.
#include <QStyledItemDelegate>

namespace ctl {

class TextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A cell of text, with or without a picture before it, is painted by the style without
    // them (background, selection), then its picture and its text drawn where the style puts
    // them, the text elided or wrapped as the view says; any other cell as the style paints it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace ctl
