#include "platform/controls/BandPainting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QRegion>
#include <QStyleOption>
#include <QStylePainter>

namespace ctl {

namespace {

// The raster engine splits work among threads from 96 lines on.
constexpr int kBandLines = 64;

// As a painter on the widget starts.
void startAsOn(QPainter& painter, const QWidget& widget)
{
    painter.setPen(QPen(widget.palette().brush(QPalette::WindowText), 1));
    painter.setBackground(widget.palette().brush(QPalette::Window));
    painter.setFont(widget.font());
}

// What draw paints over place, on a picture of its own as the widget's painter would.
QImage drawnImage(const QWidget& widget, const QRect& place, const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = widget.devicePixelRatioF();
    QImage image(place.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    startAsOn(painter, widget);
    painter.translate(-place.topLeft());
    draw(painter);
    painter.end();
    return image;
}

// A kept picture of what lies at place, copied into the region band by band: only each band's
// part of it, for copied whole it would be clipped line by line.
void copyInBands(QPainter& painter, const QRegion& region, const QRect& place, const QPixmap& picture)
{
    const qreal ratio = picture.devicePixelRatio();
    paintInBands(painter, region.intersected(place), [&](const QRect& band) {
        const QRect part = band.translated(-place.topLeft());
        painter.drawPixmap(band, picture,
                           QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio));
    });
    painter.setClipping(false);
}

// What draw paints over the option's place, drawn once for each look (the widget's kind and
// style, the place's size, the pixel ratio, palette and state, and the details given) and
// kept for the next paint.
QPixmap keptPicture(const QWidget& widget, const QStyleOption& option, const QString& details,
                    const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QString key = QStringLiteral("tb-%1-%2-%3x%4@%5-%6-%7-%8")
                            .arg(QLatin1String(widget.metaObject()->className()), widget.style()->name())
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(option.palette.cacheKey())
                            .arg(int(option.state))
                            .arg(details);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap::fromImage(drawnImage(widget, option.rect, draw));
    QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace

void paintInBands(QPainter& painter, const QRegion& region, const std::function<void(const QRect& band)>& draw)
{
    for (const QRect& rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += kBandLines) {
            const QRect band(rect.left(), top, rect.width(), qMin(kBandLines, rect.bottom() - top + 1));
            painter.setClipRect(band);
            draw(band);
        }
    }
}

void BandTabWidget::paintEvent(QPaintEvent* event)
{
    if (documentMode()) {
        QTabWidget::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    paintInBands(painter, event->region(),
                 [&](const QRect&) { painter.drawPrimitive(QStyle::PE_FrameTabWidget, option); });
}

void BandGroupBox::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Only the frame runs down the box. Drawn by the style it costs as much as a list's rows
    // (the style loads its picture and stretches it for each call), so it is drawn once for
    // each size and look, kept, and copied into place band by band; the caption and tick box
    // are painted whole over it.
    if (option.subControls & QStyle::SC_GroupBoxFrame) {
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(option);
        frame.features = option.features;
        frame.lineWidth = option.lineWidth;
        frame.midLineWidth = option.midLineWidth;
        frame.rect = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
        copyInBands(painter, event->region(), frame.rect, framePicture(frame));
    }
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

QPixmap BandGroupBox::framePicture(const QStyleOptionFrame& frame) const
{
    // The frame's place also depends on the caption and tick box.
    const QString details = QStringLiteral("%1-%2-%3-%4-%5-%6")
                                .arg(int(frame.features))
                                .arg(frame.lineWidth)
                                .arg(frame.midLineWidth)
                                .arg(font().key())
                                .arg(isCheckable())
                                .arg(title().isEmpty());
    return keptPicture(*this, frame, details, [&](QPainter& painter) {
        paintInBands(painter, QRegion(frame.rect),
                     [&](const QRect&) { style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, this); });
    });
}

BandScrollBar::BandScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void BandScrollBar::paintEvent(QPaintEvent* event)
{
    if (orientation() == Qt::Horizontal || underMouse() || isSliderDown()
        || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    QPainter painter(this);
    copyInBands(painter, event->region(), rect(), barPicture(option));
}

QPixmap BandScrollBar::barPicture(const QStyleOptionSlider& option) const
{
    // A list's bar mostly stands still between paints.
    const QString details = QStringLiteral("%1-%2-%3-%4-%5")
                                .arg(option.minimum)
                                .arg(option.maximum)
                                .arg(option.sliderPosition)
                                .arg(option.pageStep)
                                .arg(int(option.upsideDown) * 2 + int(option.direction == Qt::RightToLeft));
    return keptPicture(*this, option, details, [&](QPainter& painter) {
        // The style sets a clip of its own for part of the groove, so each band is drawn on a
        // picture of its own (which bounds every stroke) and then put in its place.
        for (int top = 0; top < option.rect.height(); top += kBandLines) {
            const QRect band(0, top, option.rect.width(), qMin(kBandLines, option.rect.height() - top));
            painter.drawImage(band.topLeft(), drawnImage(*this, band, [&](QPainter& onPart) {
                                  style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &onPart, this);
                              }));
        }
    });
}

} // namespace ctl
