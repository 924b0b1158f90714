/*
 * Checks how exclusion date ranges are stored, compared and listed. Ranges go in through the
 * Course_ functions as yyyymmdd integers, and the tests then read the ExclusionDates table
 * directly or look at the filled combo and list. A dlg::Responder collects the messages, so a
 * refusal shows both in the returned 0 and in its message.
 */
#include "CourseTestSupport.h"

using namespace coursetest;

namespace {

const QString kSameDates = QStringLiteral("Same exclude dates already exist in database.");

class ExclusionDatesTest : public CourseDbTest {};

TEST_P(ExclusionDatesTest, TheSameDaysAndNameAreRefused)
{
    dlg::Responder responder;
    // The apostrophes and backquotes would break a statement that pasted the name in as text, so
    // reading it back proves that it arrives unchanged.
    const qint32 xmas = Course_AddExclusionDate(20241224, 20250102, QStringLiteral("Xmas 'n' `New Year`"));
    ASSERT_GT(xmas, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT ReferenceID FROM ExclusionDates WHERE ExcludeRef = ?"), {xmas}).toString(),
              QStringLiteral("Xmas 'n' `New Year`"));

    // Only the letter case differs, and that does not make a new name: the add returns 0 and the
    // table keeps its one row.
    EXPECT_EQ(Course_AddExclusionDate(20241224, 20250102, QStringLiteral("XMAS 'N' `new year`")), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Exclusion Dates|") + kSameDates});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExclusionDates")), 1);

    responder.clear();
    // Both days match the Xmas row, but a duplicate needs the same name as well.
    const qint32 closure = Course_AddExclusionDate(20241224, 20250102, QStringLiteral("Closure"));
    EXPECT_GT(closure, xmas);
    // A range that ends before it starts is kept as given.
    EXPECT_GT(Course_AddExclusionDate(20250301, 20250201, QStringLiteral("Backwards")), 0);
    EXPECT_TRUE(responder.messages().isEmpty());

    // Saving a row with its own values works, so the duplicate check has to leave out the row
    // being updated.
    EXPECT_EQ(Course_UpdateExclusionDate(closure, {QStringLiteral("Closure"), 20241224, 20250102}), closure);
    EXPECT_EQ(Course_UpdateExclusionDate(closure, {QStringLiteral("Xmas 'n' `New Year`"), 20241224, 20250102}), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Exclusion Dates|") + kSameDates});
    EXPECT_EQ(Course_UpdateExclusionDate(closure, {QStringLiteral("Long closure"), 20241223, 20250103}), closure);
    EXPECT_EQ(value(QStringLiteral("SELECT DateTo FROM ExclusionDates WHERE ExcludeRef = ?"), {closure}).toInt(),
              20250103);

    EXPECT_TRUE(Course_DeleteByKind(11, closure));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExclusionDates")), 2);
}

TEST_P(ExclusionDatesTest, TheComboForADayListsRangesStillRunningByFirstDay)
{
    const qint32 endsThatDay = Course_AddExclusionDate(20250301, 20250310, QStringLiteral("Ends"));
    const qint32 spans = Course_AddExclusionDate(20250201, 20250401, QStringLiteral("Spans"));
    Course_AddExclusionDate(20250301, 20250309, QStringLiteral("Ended before"));
    const qint32 later = Course_AddExclusionDate(20250320, 20250322, QStringLiteral("Later"));

    ctl::ComboBox combo;
    // A range is listed when its last day is on or after the given day: for 20250310 the one
    // ending 10 March is kept, the one ending 9 March is not. A range that has yet to start is
    // kept too.
    Course_FillExclusionDates2(combo, 20250310);
    EXPECT_EQ(comboEntries(combo), (QStringList{QStringLiteral("%1=01/02/2025 - 01/04/2025").arg(spans),
                                                QStringLiteral("%1=01/03/2025 - 10/03/2025").arg(endsThatDay),
                                                QStringLiteral("%1=20/03/2025 - 22/03/2025").arg(later)}));
    EXPECT_EQ(combo.listIndex(), 0);

    Course_FillExclusionDates2(combo, 20260101);
    EXPECT_EQ(combo.count(), 0);
}

TEST_P(ExclusionDatesTest, RangesReadWithTheirNameWhenIdsAreShown)
{
    const qint32 xmas = Course_AddExclusionDate(20241224, 20250102, QStringLiteral("Xmas"));
    const qint32 easter = Course_AddExclusionDate(20240329, 20240401, QStringLiteral("Easter"));
    const qint32 closure = Course_AddExclusionDate(20241224, 20250102, QStringLiteral("Closure"));

    ctl::ListView list;
    Course_FillListViewByKind(11, list);
    // Easter was added second but starts first. The two ranges with equal days come in the order
    // they were added, not by name.
    EXPECT_EQ(listItems(list), (QStringList{QStringLiteral("!%1=29/03/2024 - 01/04/2024").arg(easter),
                                            QStringLiteral("!%1=24/12/2024 - 02/01/2025").arg(xmas),
                                            QStringLiteral("!%1=24/12/2024 - 02/01/2025").arg(closure)}));
    ASSERT_NE(list.selectedItem(), nullptr);
    EXPECT_EQ(list.selectedItem()->key(), QStringLiteral("!%1").arg(easter));

    ShowIDs = 1;
    Course_FillListViewByKind(11, list);
    EXPECT_EQ(list.item(QStringLiteral("!%1").arg(xmas))->text(), QStringLiteral("[Xmas] 24/12/2024 - 02/01/2025"));
    // A missing day shows empty, never today.
    EXPECT_EQ(ExclusionDateText(QString(), 0, 20250102), QStringLiteral(" - 02/01/2025"));
}

TB_ENGINE_TESTS(ExclusionDatesTest);

} // namespace
