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
    const qreal ratio = devicePixelRatioF();
    // Everything the style's frame depends on: its place also on the caption and tick box.
    const QString key = QStringLiteral("tb-groupbox-%1-%2x%3@%4-%5-%6-%7-%8-%9-%10")
                            .arg(style()->name())
                            .arg(frame.rect.width())
                            .arg(frame.rect.height())
                            .arg(ratio)
                            .arg(frame.palette.cacheKey())
                            .arg(int(frame.state))
                            .arg(int(frame.features) * 1000 + frame.lineWidth * 10 + frame.midLineWidth)
                            .arg(font().key())
                            .arg(isCheckable())
                            .arg(title().isEmpty());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap(frame.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter onPicture(&picture);
    startAsOn(onPicture, *this);
    onPicture.translate(-frame.rect.topLeft());
    paintInBands(onPicture, QRegion(frame.rect),
                 [&](const QRect&) { style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &onPicture, this); });
    onPicture.end();
    QPixmapCache::insert(key, picture);
    return picture;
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
    const qreal ratio = devicePixelRatioF();
    // Everything the style's bar depends on: drawn once for each, as a list's bar mostly
    // stands still between paints.
    const QString key = QStringLiteral("tb-scrollbar-%1-%2x%3@%4-%5-%6-%7-%8-%9-%10-%11")
                            .arg(style()->name())
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(option.palette.cacheKey())
                            .arg(int(option.state))
                            .arg(option.minimum)
                            .arg(option.maximum)
                            .arg(option.sliderPosition)
                            .arg(option.pageStep)
                            .arg(int(option.upsideDown) * 2 + int(option.direction == Qt::RightToLeft));
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QImage whole(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    QPainter onWhole(&whole);
    // The style sets a clip of its own for part of the groove, so each band is drawn on a
    // picture of its own (which bounds every stroke) and then put in its place.
    for (int top = 0; top < option.rect.height(); top += kBandLines) {
        const QRect band(0, top, option.rect.width(), qMin(kBandLines, option.rect.height() - top));
        QImage part(band.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        part.setDevicePixelRatio(ratio);
        part.fill(Qt::transparent);
        QPainter onPart(&part);
        startAsOn(onPart, *this);
        onPart.translate(-band.topLeft());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &onPart, this);
        onPart.end();
        onWhole.drawImage(band.topLeft(), part);
    }
    onWhole.end();
    picture = QPixmap::fromImage(std::move(whole));
    QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace ctl
