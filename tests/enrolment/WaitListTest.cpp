/*
 * Runs the dialog once for each row of the table: loads it by its registered name, fills in the
 * keywords, leaves by a button or by closing the window, and then compares the shared DialogResult
 * and DialogResultText with the row.
 */
#include "courses/CourseScreenSupport.h"

#include "core/DecodeDateFunc.h"
#include "enrolment/frmWaitList.h"
#include "platform/controls/DatePicker.h"

#include <QDate>

using namespace coursetest;

namespace {

struct WaitCase {
    const char* button; // nullptr: the window's close box
    const char* keywords;
    qint32 result; // 0 stands for today
    const char* text;
};

class WaitListTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitListTest, HandsBackTheDateAndKeywordsOnlyOnOk)
{
    const WaitCase c = GetParam();
    // Both results get known values first, so leftovers show. Closing the window must leave
    // "earlier" in place, while CanBtn must empty the text and give -1.
    DialogResult = -1;
    DialogResultText = QStringLiteral("earlier");
    auto* dialog = dynamic_cast<frmWaitList*>(LoadRegisteredScreen(QStringLiteral("frmWaitList")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Waiting List Options"));
    EXPECT_EQ(dialog->LatestDate->value(), QDate::currentDate());
    dialog->show();
    dialog->Keywords->setText(QLatin1String(c.keywords));
    if (c.button)
        click(dialog, c.button);
    else
        dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    // Today cannot be written into a fixed table, so 0 is turned into today's date here.
    EXPECT_EQ(DialogResult, c.result == 0 ? DateToLong(QDate::currentDate()) : c.result);
    EXPECT_EQ(DialogResultText, QLatin1String(c.text));
}

INSTANTIATE_TEST_SUITE_P(Answers, WaitListTest,
                         ::testing::Values(WaitCase{"ExitBtn", "Pottery evenings", 0, "Pottery evenings"},
                                           WaitCase{"ExitBtn", "", 0, ""}, WaitCase{"CanBtn", "Pottery", -1, ""},
                                           WaitCase{nullptr, "Pottery", -1, "earlier"}));

} // namespace
