#include "platform/controls/BandPainting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleOption>
#include <QStylePainter>

namespace ctl {

namespace {

// The raster engine splits work among threads from 96 lines on.
constexpr int kBandLines = 64;

} // namespace

void paintInBands(QPainter& painter, const QRegion& region, const std::function<void()>& draw)
{
    for (const QRect& rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += kBandLines) {
            painter.setClipRect(QRect(rect.left(), top, rect.width(), qMin(kBandLines, rect.bottom() - top + 1)));
            draw();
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
    paintInBands(painter, event->region(), [&] { painter.drawPrimitive(QStyle::PE_FrameTabWidget, option); });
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
    // The style sets a clip of its own for part of the groove, so each band is drawn on a
    // picture of its own (which bounds every stroke) and then copied into place.
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRect whole = rect();
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        for (int top = area.top(); top <= area.bottom(); top += kBandLines) {
            const QRect stretch(whole.left(), top, whole.width(), qMin(kBandLines, area.bottom() - top + 1));
            QImage picture(stretch.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QPainter onPicture(&picture);
            // As a painter on the widget starts.
            onPicture.setPen(QPen(palette().brush(QPalette::WindowText), 1));
            onPicture.setBackground(palette().brush(QPalette::Window));
            onPicture.setFont(font());
            onPicture.translate(-stretch.topLeft());
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &onPicture, this);
            onPicture.end();
            painter.drawImage(stretch.topLeft(), picture);
        }
    }
}

} // namespace ctl
