/*
 * Checks how SpreadPayments divides an amount per payment kind over a list of rows, changing the
 * rows in place and returning what did not fit. A table of cases drives one parameterized test
 * that sets a target for the first kind alone. The separate tests cover the order of the kinds,
 * waiting rows and an empty list.
 */
#include "enrolment/PaymentSpread.h"

#include <gtest/gtest.h>

namespace {

Currency m(const char* text)
{
    return Currency::fromText(QString::fromLatin1(text));
}

struct SpreadCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> rows; // due, cash
    const char* total;
    std::vector<const char*> expected; // cash after
    const char* ignored;
};

class PaymentSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(PaymentSpreadTest, CashTotalIsSpreadOverTheRows)
{
    const SpreadCase c = GetParam();
    QList<SpreadRow> rows;
    for (const auto& [due, cash] : c.rows) {
        SpreadRow row;
        row.due = m(due);
        row.amounts[0] = m(cash);
        rows << row;
    }
    PaymentKinds targets{};
    targets[0] = m(c.total);
    const PaymentKinds ignored = SpreadPayments(rows, targets);
    ASSERT_EQ(rows.size(), qsizetype(c.expected.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].amounts[0], m(c.expected[i])) << c.name << " row " << i;
    EXPECT_EQ(ignored[0], m(c.ignored)) << c.name;
    for (int k = 1; k < kPaymentKinds; ++k)
        EXPECT_EQ(ignored[k], Currency());
}

// Existing amounts set the proportions: 10 and 30 with a total of 60 grow by 60/40 to 15 and 45.
// In the second case 40 and 10 would double to 80 and 20, but the first row stops at its due of 50
// and the other 30 goes to the second. In thirds the odd cent lands in the middle row, so the
// shares still add up to 100.
INSTANTIATE_TEST_SUITE_P(
    Spreading, PaymentSpreadTest,
    ::testing::Values(
        SpreadCase{"scaled", {{"100", "10"}, {"100", "30"}}, "60", {"15.00", "45.00"}, "0"},
        SpreadCase{"capped and carried", {{"50", "40"}, {"50", "10"}}, "100", {"50", "50"}, "0"},
        SpreadCase{"too much", {{"50", "10"}, {"50", "10"}}, "150", {"50", "50"}, "50"},
        SpreadCase{"empty rows share", {{"100", "0"}, {"100", "0"}, {"100", "0"}}, "90", {"30", "30", "30"}, "0"},
        SpreadCase{"capped then shared", {{"100", "0"}, {"100", "50"}}, "120", {"20", "100"}, "0"},
        SpreadCase{"zero total", {{"100", "10"}, {"100", "30"}}, "0", {"0", "0"}, "0"},
        SpreadCase{"thirds", {{"100", "0"}, {"100", "0"}, {"100", "0"}}, "100", {"33.33", "33.34", "33.33"}, "0"}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) {
        std::string name = info.param.name;
        // GoogleTest takes letters, digits and underscores in a case name, so the spaces must go.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(PaymentSpreadRules, EarlierKindsClaimTheDueFirst)
{
    QList<SpreadRow> rows(1);
    rows[0].due = m("100");
    PaymentKinds targets{};
    targets[0] = m("70");
    targets[1] = m("50");
    // The first kind takes 70 of the 100 due, which leaves room for 30 of the second kind's 50;
    // the other 20 comes back.
    const PaymentKinds ignored = SpreadPayments(rows, targets);
    EXPECT_EQ(rows[0].amounts[0], m("70"));
    EXPECT_EQ(rows[0].amounts[1], m("30"));
    EXPECT_EQ(ignored[1], m("20"));
}

TEST(PaymentSpreadRules, WaitingRowsTakeNoMoneyAndNoRowsChangeNothing)
{
    QList<SpreadRow> rows(2);
    rows[0].due = m("100");
    rows[1].waiting = true;
    PaymentKinds targets{};
    targets[0] = m("40");
    SpreadPayments(rows, targets);
    EXPECT_EQ(rows[0].amounts[0], m("40"));
    EXPECT_EQ(rows[1].amounts[0], Currency());

    QList<SpreadRow> none;
    // With no row to take it, the target of 40 is not reported as ignored either.
    EXPECT_EQ(SpreadPayments(none, targets)[0], Currency());
}

} // namespace
