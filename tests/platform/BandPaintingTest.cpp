#include "platform/controls/BandPainting.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

using namespace ctl;

namespace {

template <class Widget, class Setup>
QImage paintedAs(Widget& widget, QSize size, Setup setup)
{
    setup(widget);
    widget.resize(size);
    widget.show();
    // The whole widget, then over it a region of two parts, as a partly covered widget is
    // painted.
    QImage image = widget.grab().toImage();
    const QRect all = widget.rect();
    const QRegion parts = QRegion(all.adjusted(0, 0, -all.width() / 3, -all.height() / 2))
                          + QRegion(all.adjusted(all.width() / 2, all.height() / 3, 0, 0));
    widget.render(&image, {}, parts);
    return image;
}

} // namespace

// Painted in bands, a scroll bar looks as the style paints it in one go: long and short,
// either way, at either end, disabled.
TEST(BandPainting, ScrollBarLooksAsTheStylePaintsIt)
{
    struct Case {
        Qt::Orientation orientation;
        QSize size;
        int value;
        bool enabled;
    };
    const Case cases[] = {
        {Qt::Vertical, {16, 500}, 0, true},    {Qt::Vertical, {16, 500}, 100, true},
        {Qt::Vertical, {16, 97}, 40, true},    {Qt::Vertical, {16, 300}, 50, false},
        {Qt::Horizontal, {700, 16}, 30, true}, {Qt::Horizontal, {120, 16}, 100, true},
    };
    for (const Case& c : cases) {
        const auto setup = [&](QScrollBar& bar) {
            bar.setRange(0, 100);
            bar.setPageStep(20);
            bar.setValue(c.value);
            bar.setEnabled(c.enabled);
        };
        QScrollBar plainBar(c.orientation);
        BandScrollBar bandBar(c.orientation);
        EXPECT_TRUE(paintedAs(plainBar, c.size, setup) == paintedAs(bandBar, c.size, setup))
            << c.size.width() << "x" << c.size.height() << " at " << c.value;
    }
}

// A tab widget's frame painted in bands looks as the style paints it, whichever tab is shown.
TEST(BandPainting, TabWidgetLooksAsTheStylePaintsIt)
{
    for (int current : {0, 1}) {
        const auto setup = [&](QTabWidget& tabs) {
            tabs.addTab(new QLabel(QStringLiteral("Exam")), QStringLiteral("Exam"));
            tabs.addTab(new QWidget, QStringLiteral("Results"));
            tabs.setCurrentIndex(current);
        };
        QTabWidget plain;
        BandTabWidget banded;
        EXPECT_TRUE(paintedAs<QTabWidget>(plain, {400, 450}, setup) == paintedAs<QTabWidget>(banded, {400, 450}, setup))
            << "tab " << current;
    }
}
