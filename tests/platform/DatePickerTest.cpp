#include "platform/controls/DatePicker.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ctl;

namespace {

// The picker makes its calendar only when first clicked or typed into; a calendar opened
// either way gives its chosen day to an empty picker.
TEST(DatePickerControl, AnEmptyPickerTakesTheDayChosenInACalendarOpenedByKeyOrClick)
{
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F4" : "click");
        DatePicker picker;
        picker.show();
        ASSERT_TRUE(picker.isEmpty());
        QSignalSpy changed(&picker, &DatePicker::valueChanged);
        if (byKey)
            QTest::keyClick(&picker, Qt::Key_F4);
        else
            QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 5, picker.height() / 2));
        QCoreApplication::processEvents();
        if (QWidget* popup = picker.calendarWidget()->window(); popup->isVisible())
            popup->hide();
        QCoreApplication::processEvents();

        const QDate day(2024, 2, 29);
        emit picker.calendarWidget()->clicked(day);
        EXPECT_EQ(picker.value(), day);
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.last().at(0).toDate(), day);
    }
}

} // namespace
