#pragma once
// Painting kept on the GUI thread: the raster engine hands a fill or stroke of more than about
// a hundred lines (a frame's sides, a scroll bar's groove) to a pool of threads, which a busy
// machine is slow to wake; clipped to bands of fewer lines, the same drawing stays on this
// thread and looks the same.
#include <QGroupBox>
#include <QScrollBar>
#include <QTabWidget>

#include <functional>

class QPainter;
class QPixmap;
class QStyleOptionFrame;
class QStyleOptionSlider;
class QRegion;

namespace ctl {

// Runs draw once for each band of region, with the painter clipped to that band.
void paintInBands(QPainter& painter, const QRegion& region, const std::function<void(const QRect& band)>& draw);

// A tab widget whose frame is painted in bands.
class BandTabWidget : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A group box whose frame is painted in bands.
class BandGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap framePicture(const QStyleOptionFrame& frame) const;
};

// A scroll bar whose length runs down, painted in bands while no pointer is over or pressing
// it; otherwise the style's own painting, which alone knows the part hovered or pressed. A
// bar across is always the style's own (a band across it would mark the line ends).
class BandScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit BandScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap barPicture(const QStyleOptionSlider& option) const;
};

} // namespace ctl
