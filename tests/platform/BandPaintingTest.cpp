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

// Whether two pictures differ by no more than a step of rounding in any channel of any pixel.
bool withinRounding(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > 1)
                    return false;
        }
    return true;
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

// A bar kept as a picture follows its value: moved after it was painted, it looks as the
// style paints it at its new place.
TEST(BandPainting, ScrollBarMovedLooksAsTheStylePaintsIt)
{
    const auto setup = [](QScrollBar& bar) {
        bar.setRange(0, 100);
        bar.setPageStep(20);
    };
    QScrollBar plainBar(Qt::Vertical);
    BandScrollBar bandBar(Qt::Vertical);
    paintedAs(bandBar, {16, 400}, setup);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&plainBar), static_cast<QScrollBar*>(&bandBar)})
        bar->setValue(60);
    EXPECT_TRUE(paintedAs(plainBar, {16, 400}, setup) == bandBar.grab().toImage());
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

// A group box painted in bands looks as the style paints it (its frame, kept as a picture,
// may differ by a step of rounding where it is see-through), with a caption or without,
// enabled or not, and again once its frame is kept.
TEST(BandPainting, GroupBoxLooksAsTheStylePaintsIt)
{
    for (const QString& caption : {QStringLiteral("Documents"), QString()})
        for (bool enabled : {true, false}) {
            const auto setup = [&](QGroupBox& box) {
                box.setTitle(caption);
                box.setEnabled(enabled);
            };
            QGroupBox plain;
            BandGroupBox banded;
            const QImage expected = paintedAs<QGroupBox>(plain, {300, 450}, setup);
            EXPECT_TRUE(withinRounding(expected, paintedAs<QGroupBox>(banded, {300, 450}, setup)))
                << qPrintable(caption) << " enabled " << enabled;
            EXPECT_TRUE(withinRounding(expected, banded.grab().toImage())) << qPrintable(caption) << " kept";
        }
}
