#include "platform/controls/TextDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace ctl {

namespace {

// Texts laid out kept at most for a font, and fonts kept: past them, the texts of a font or
// the fonts are let go all together.
constexpr size_t kMostLaidOut = 2048;
constexpr size_t kMostFonts = 4;

} // namespace

TextDelegate::TextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

TextDelegate::~TextDelegate() = default;

const QTextLayout& TextDelegate::laidOut(const QString& text, const QStyleOptionViewItem& option,
                                         const QPaintDevice* device) const
{
    const int dpi = device ? device->logicalDpiY() : 0;
    const auto found = std::find_if(m_laidOut.begin(), m_laidOut.end(), [&](const std::unique_ptr<LaidOut>& l) {
        return l->direction == option.direction && l->dpi == dpi && l->font == option.font;
    });
    LaidOut* kept = found == m_laidOut.end() ? nullptr : found->get();
    if (!kept) {
        if (m_laidOut.size() >= kMostFonts)
            m_laidOut.clear();
        m_laidOut.push_back(std::make_unique<LaidOut>(LaidOut{option.font, option.direction, dpi, {}}));
        kept = m_laidOut.back().get();
    } else if (kept->texts.size() >= kMostLaidOut) {
        kept->texts.clear();
    }
    std::unique_ptr<QTextLayout>& layout = kept->texts[text];
    if (!layout) {
        layout = std::make_unique<QTextLayout>(text, option.font, device);
        // Its glyphs kept with it: otherwise each draw shapes the text again.
        layout->setCacheEnabled(true);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        layout->setTextOption(textOption);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(std::numeric_limits<int>::max() / 256);
        layout->endLayout();
    }
    return *layout;
}

int TextDelegate::widthHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.text.isEmpty() || opt.text.contains(QLatin1Char('\n')) || opt.text.contains(QChar::LineSeparator)
        || (opt.features
            & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator
               | QStyleOptionViewItem::WrapText))
        || index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index).width();
    // The style's width is its text's, rounded up, and margins that do not depend on it.
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    opt.text.clear();
    const int margins = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).width();
    return margins + qCeil(laidOut(text, opt, widget).lineAt(0).naturalTextWidth());
}

void TextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A picture or a check box is placed as the style places it only before the text, in a
    // row selected whole (a tree's, a list's): anywhere else, as a focus frame or an edit in
    // place, the style's own painting.
    const bool picture = opt.features & QStyleOptionViewItem::HasDecoration;
    const bool check = opt.features & QStyleOptionViewItem::HasCheckIndicator;
    // A text of several lines is laid out by the style line by line.
    if (opt.text.isEmpty() || opt.text.contains(QLatin1Char('\n')) || opt.text.contains(QChar::LineSeparator)
        || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        || ((picture || check) && !opt.showDecorationSelected)
        || (picture && (opt.decorationPosition != QStyleOptionViewItem::Left || opt.direction != Qt::LeftToRight))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    const QIcon icon = opt.icon;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    // A check box, and a picture beside it, stay for the style to draw; the text goes where
    // the style puts it after them, a place that does not depend on the text (so it is found
    // with none laid out). A picture alone is drawn here, its place found without the style.
    QRect display = opt.rect;
    if (check) {
        display = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    } else {
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The text where and as the style draws it: inside the focus frame's margins, in the
    // colour of the cell's state.
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    painter->save();
    painter->setClipRect(opt.rect, Qt::IntersectClip);
    if (picture && !check) {
        // The picture's place with a margin on each side, the text's the rest of the row.
        const int pictureMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
        const QRect place(display.left(), display.top(), opt.decorationSize.width() + 2 * pictureMargin,
                          display.height());
        const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled)   ? QIcon::Disabled
                                 : (opt.state & QStyle::State_Selected) ? QIcon::Selected
                                                                        : QIcon::Normal;
        icon.paint(painter, QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, place),
                   opt.decorationAlignment, mode, (opt.state & QStyle::State_Open) ? QIcon::On : QIcon::Off);
        display.setLeft(place.right() + 1);
    }
    const QRect textRect = display.adjusted(margin, 0, -margin, 0);
    const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    if (opt.features & QStyleOptionViewItem::WrapText) {
        painter->drawText(textRect, int(alignment) | Qt::TextWordWrap, text);
    } else {
        // Laid out once: drawn as it is when it fits, elided only when it does not.
        const QTextLayout& layout = laidOut(text, opt, painter->device());
        const QTextLine line = layout.lineAt(0);
        if (line.naturalTextWidth() <= textRect.width()) {
            const QSize size(qCeil(line.naturalTextWidth()), qCeil(line.height()));
            const QRect at = QStyle::alignedRect(opt.direction, alignment, size, textRect);
            layout.draw(painter, QPointF(at.left() - line.x(), at.top()));
        } else {
            painter->drawText(textRect, int(alignment) | Qt::TextSingleLine,
                              opt.fontMetrics.elidedText(text, opt.textElideMode, textRect.width()));
        }
    }
    painter->restore();
}

} // namespace ctl
