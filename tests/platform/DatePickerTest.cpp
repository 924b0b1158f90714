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

// A picker shows its blank only while it holds no date: a date equal to the earliest one
// it accepts (an end date held at its start) is shown like any other.
TEST(DatePickerControl, APickerIsBlankOnlyWhenItHoldsNoDate)
{
    const QDate day(2026, 3, 10);
    const struct {
        const char* name;
        bool allowEmpty;
        QDate value, minimum; // a null minimum leaves the picker's own
        bool blank;
    } cases[] = {
        {"a date at the raised earliest", false, day, day, false},
        {"a date at the raised earliest, may be emptied", true, day, day, false},
        {"a date above the raised earliest", true, day.addDays(1), day, false},
        {"a date raised to the earliest", false, day.addDays(-3), day, false},
        {"no date", true, QDate(), QDate(), true},
        {"no date, earliest raised", true, QDate(), day, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatePicker picker;
        picker.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        picker.setAllowEmpty(c.allowEmpty);
        picker.setValue(c.value.isValid() ? c.value : QDate(2020, 1, 1));
        if (c.minimum.isValid())
            picker.setMinimumDate(c.minimum);
        if (!c.value.isValid())
            picker.clear();
        picker.show();
        EXPECT_EQ(picker.isEmpty(), c.blank);
        EXPECT_EQ(picker.text().trimmed().isEmpty(), c.blank) << picker.text().toStdString();
        if (!c.blank) {
            EXPECT_EQ(picker.text(), picker.value().toString(QStringLiteral("dd/MM/yyyy")));
        }
    }

    // Emptied and filled again: the blank comes and goes with the date.
    DatePicker picker;
    picker.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker.setValue(day);
    picker.setMinimumDate(day);
    picker.clear();
    EXPECT_TRUE(picker.text().trimmed().isEmpty());
    picker.setValue(day);
    EXPECT_EQ(picker.text(), QStringLiteral("10/03/2026"));
}

} // namespace
