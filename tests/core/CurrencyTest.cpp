/*
 * Exercises a fixed-point amount held as a signed 64-bit count of ten-thousandths, from reading
 * text, doubles, variants and database columns to arithmetic, rounding and the texts shown. Most
 * tests walk a table of cases, push each input through one conversion and compare the raw count or
 * the formatted text. Input that cannot be read or does not fit gives zero, and an optional flag
 * tells it from a real zero. Later tests chain the type through discount, tax and payment status.
 * The database tests write amounts as text, then check that they are stored as numbers and read
 * back alike by value and by column.
 */
#include "core/Currency.h"
#include "TestSupport.h"

#include <QLocale>

#include <limits>

namespace {

// A refused text is listed with raw 0, because a failed read must give zero as well as a false
// flag.
struct TextCase {
    const char* text;
    bool ok;
    qint64 raw;
};

// The digits after the fourth decimal decide the rounding together, not one by one: 1.00005 is
// 10000.5 ten-thousandths and becomes 10001, while 1.00004999 is 10000.4999 and stays 10000.
// Negative amounts mirror this, so -1.00005 gives -10001.
TEST(CurrencyTest, ParsesCFormAndRoundsHalfAwayFromZero)
{
    // The two 922337203685477 rows stand on either side of the largest qint64: .5807 is exactly
    // its maximum and .5808 is one count too many. The last row needs both a tab and a no-break
    // space trimmed.
    const TextCase cases[] = {
        {"0", true, 0},
        {"12.34", true, 123400},
        {" 12.3400 ", true, 123400},
        {"-5.5", true, -55000},
        {"+7", true, 70000},
        {".5", true, 5000},
        {"3.", true, 30000},
        {"1.00005", true, 10001},
        {"1.00004999", true, 10000},
        {"-1.00005", true, -10001},
        {"0.99995", true, 10000},
        {"99999999.9999", true, 999999999999},
        {"922337203685477.5807", true, std::numeric_limits<qint64>::max()},
        {"922337203685477.5808", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {"1,5", false, 0},
        {"12a", false, 0},
        {"1e3", false, 0},
        {"\t12\xa0", true, 120000},
    };
    for (const TextCase& c : cases) {
        // Starts as the wrong answer, so a read that never writes the flag fails: for "12.34" it
        // begins false and must end true.
        bool ok = !c.ok;
        // fromLatin1 turns the byte 0xA0 into U+00A0, the no-break space. As UTF-8 that lone byte
        // would be invalid.
        const Currency v = Currency::fromText(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v.raw(), c.raw) << c.text;
        // The same read from the Latin-1 bytes in place.
        ok = !c.ok;
        // The flag has just been set back to the wrong answer, so the result of the QString
        // overload cannot pass for this one's.
        EXPECT_EQ(Currency::fromText(QLatin1StringView(c.text), &ok).raw(), c.raw) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

// No flag is asked for here, so a null variant, a null of type double and unreadable text are all
// simply zero.
TEST(CurrencyTest, ReadsEveryKindOfRecordsetValue)
{
    struct Case {
        QVariant value;
        qint64 raw;
    };
    // Whole numbers count as units, so 42 becomes 42 * 10000 = 420000. The double 0.1 has no exact
    // binary form and must still give 1000, and 1e-9 is far below half a ten-thousandth and gives
    // 0.
    const Case cases[] = {
        {QVariant(), 0},
        {QVariant(QMetaType(QMetaType::Double)), 0},
        {QVariant(QStringLiteral("12.3400")), 123400},
        {QVariant(QStringLiteral("-0.0001")), -1},
        {QVariant(0.1), 1000},
        {QVariant(1.00005), 10001}, // binary value lies just below the half
        {QVariant(-2.00015), -20002},
        {QVariant(99999999.9999), 999999999999},
        {QVariant(1e-9), 0},
        {QVariant(qlonglong(42)), 420000},
        {QVariant(-3), -30000},
        {QVariant(QStringLiteral("rubbish")), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::fromVariant(c.value).raw(), c.raw) << c.value.toString().toStdString();
}

// fromDouble is held against a second route: the double is written with the fewest digits that
// read back as the same double, and fromText reads that. The 'f' format keeps exponents out of the
// text, which fromText refuses, as "1e3" shows.
TEST(CurrencyTest, ADoubleReadsAsItsShortestDecimal)
{
    // As Qt's shortest decimal of the double reads, for stored scores, amounts and the edges.
    QList<double> values{0.0,
                         -0.0,
                         5e-324,
                         2.2250738585072014e-308,
                         1.7976931348623157e308,
                         0.00005,
                         0.00004999999999999999,
                         123456789012.3456,
                         922337203685477.5807,
                         -922337203685477.5807,
                         1e15,
                         1e20,
                         1e21,
                         -0.0001,
                         1.00005,
                         12345678901.2345,
                         99999999999.9999,
                         100000000000.0001,
                         99999999999999.99};
    // Gives 5715 values of i and four doubles for each: amounts with exactly four decimals, thirds
    // that never end, products carrying binary error, and hundredths moved by half a hundredth.
    for (int i = -20000; i <= 20000; i += 7)
        values << i / 10000.0 << i / 3.0 << i * 1.1 << i / 100.0 + 0.005;
    // as_const picks the const begin(), so the loop cannot make the implicitly shared list detach.
    for (const double d : std::as_const(values)) {
        bool expectedOk = false, ok = !expectedOk;
        const Currency expected = Currency::fromText(QString::number(d, 'f', QLocale::FloatingPointShortest),
                                                     &expectedOk);
        EXPECT_EQ(Currency::fromDouble(d, &ok).raw(), expected.raw()) << d;
        EXPECT_EQ(ok, expectedOk) << d;
    }
    // NaN is checked on its own. The flag starts true, so the refusal has to clear it.
    bool ok = true;
    EXPECT_EQ(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN(), &ok).raw(), 0);
    EXPECT_FALSE(ok);
    // Its shortest text, "." as the point.
    const struct {
        qint64 raw;
        const char* text;
    } shortTexts[] = {{0, "0"}, {498000, "49.8"}, {500000, "50"}, {-2500, "-0.25"}, {1, "0.0001"}, {-10000, "-1"}};
    // Trailing zeros go, and the point goes with them when no decimals are left: 498000 is 49.8000
    // and reads "49.8", while 500000 reads "50". The zero before the point stays, as in "-0.25".
    for (const auto& c : shortTexts)
        EXPECT_EQ(Currency::fromRaw(c.raw).toShortText(), QLatin1String(c.text)) << c.raw;
}

TEST(CurrencyTest, AmountsBeyondTheRangeAreRefusedNeverWrapped)
{
    // Units are multiplied by the scale, so a number can fit a qint64 and still be no amount. The
    // limit is 9223372036854775807 / 10000 = 922337203685477 units; one more would need
    // 9223372036854780000 ten-thousandths, which is past the largest qint64.
    constexpr qint64 maxUnits = std::numeric_limits<qint64>::max() / Currency::Scale;
    // The largest quint64 would turn into -1 if taken as a signed number, so its row shows that
    // unsigned values are held to the range too.
    const struct {
        QVariant value;
        bool ok;
        const char* text;
    } cases[] = {
        {QVariant(maxUnits), true, "922337203685477.0000"},
        {QVariant(-maxUnits), true, "-922337203685477.0000"},
        {QVariant(maxUnits + 1), false, "0.0000"},
        {QVariant(std::numeric_limits<qint64>::max()), false, "0.0000"},
        {QVariant(std::numeric_limits<qint64>::min()), false, "0.0000"},
        {QVariant(std::numeric_limits<quint64>::max()), false, "0.0000"},
        {QVariant(1e300), false, "0.0000"},
        {QVariant(std::numeric_limits<double>::infinity()), false, "0.0000"},
        {QVariant(QStringLiteral("99999999999999999999.5")), false, "0.0000"},
        {QVariant(QStringLiteral("922337203685477.5807")), true, "922337203685477.5807"},
        {QVariant(QStringLiteral("abc")), false, "0.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        bool ok = !c.ok;
        EXPECT_EQ(Currency::fromVariant(c.value, &ok).toText(), QLatin1String(c.text));
        EXPECT_EQ(ok, c.ok);
    }
    // The smallest raw value still has a magnitude to show.
    EXPECT_EQ(Currency::fromRaw(std::numeric_limits<qint64>::min()).toText(), QStringLiteral("-922337203685477.5808"));
    // The smallest qint64 has no positive counterpart, so its magnitude cannot be had by negating
    // it as a qint64. Both the full and the rounded form must cope with that.
    EXPECT_EQ(Currency::fromRaw(std::numeric_limits<qint64>::min()).toText(2), QStringLiteral("-922337203685477.58"));
}

TEST(CurrencyTest, FormatsRoundingToTheDecimalsAsked)
{
    // An amount travels to the database as text with four decimals, not as a double, so no binary
    // error enters on the way.
    EXPECT_EQ(Currency::fromRaw(123400).toVariant(), QVariant(QStringLiteral("12.3400")));
    EXPECT_EQ(Currency::fromRaw(-55000).toVariant(), QVariant(QStringLiteral("-5.5000")));
    EXPECT_EQ(Currency::fromRaw(1).toText(), QStringLiteral("0.0001"));
    // 123450 is 12.3450, and the half cent goes away from zero to 12.35; the negative amount goes
    // to -12.35.
    EXPECT_EQ(Currency::fromRaw(123450).toText(2), QStringLiteral("12.35"));
    EXPECT_EQ(Currency::fromRaw(-123450).toText(2), QStringLiteral("-12.35"));
    // -0.0049 rounds to nothing, and the minus sign has to go with the digits: "0.00", not
    // "-0.00".
    EXPECT_EQ(Currency::fromRaw(-49).toText(2), QStringLiteral("0.00"));
    // 9.9995 carries into a new digit when rounded to whole units, and no point is left behind.
    EXPECT_EQ(Currency::fromRaw(99995).toText(0), QStringLiteral("10"));
    // The type holds four decimals, so asking for nine gives four.
    EXPECT_EQ(Currency::fromUnits(7).toText(9), QStringLiteral("7.0000"));
}

TEST(CurrencyTest, ArithmeticStaysExact)
{
    // A default amount is zero, which the sum relies on. Each 0.1 is exactly 1000 ten-thousandths,
    // so ten of them make 10000, where the same loop over doubles ends at 0.9999999999999999.
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += Currency::fromText(QStringLiteral("0.1"));
    EXPECT_EQ(sum, Currency::fromUnits(1));
    EXPECT_EQ(Currency::fromUnits(5) - Currency::fromText(QStringLiteral("0.25")),
              Currency::fromText(QStringLiteral("4.75")));
    EXPECT_EQ(Currency::fromText(QStringLiteral("1.25")) * 3, Currency::fromText(QStringLiteral("3.75")));
    EXPECT_LT(Currency::fromText(QStringLiteral("-5.5")), Currency());
    EXPECT_EQ(-Currency::fromUnits(2), Currency::fromUnits(-2));
    EXPECT_DOUBLE_EQ(Currency::fromText(QStringLiteral("12.5")).toDouble(), 12.5);
}

TEST(CurrencyTest, PercentOfRoundsToFourPlaces)
{
    struct Case {
        const char *amount, *percent, *expected;
    };
    // The smallest amount shows where the rounding turns: 50 % of 0.0001 is 0.00005, a half that
    // goes up to 0.0001, while 49.99 % is 0.00004999 and goes to zero. The large amount at 100 %
    // must come back unchanged.
    const Case cases[] = {
        {"200", "12.5", "25.0000"},    {"19.99", "17.5", "3.4983"}, // 3.498250 exactly: half rounds up
        {"-19.99", "17.5", "-3.4983"},                              // and away from zero below it
        {"0.0001", "50", "0.0001"},    {"0.0001", "49.99", "0.0000"}, {"99999999.9999", "100", "99999999.9999"},
        {"123.45", "0", "0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::fromText(QLatin1String(c.amount))
                      .percentOf(Currency::fromText(QLatin1String(c.percent)))
                      .toText(),
                  QLatin1String(c.expected))
            << c.amount << " at " << c.percent;
}

// Nine digits of fee, no discount, 100 % tax: what every amount box must show whole.
TEST(CurrencyTest, TheLargestDueIsTheLargestFeeTaxedAtAHundredPerCent)
{
    // The largest nine-digit fee is 999999999, and a tax of 100 % doubles it to 1999999998. A
    // change in the number of fee digits has to change both expectations.
    EXPECT_EQ(kFeeDigits, 9);
    EXPECT_EQ(LargestAmountDue(), Currency::fromText(QStringLiteral("1999999998")));
}

TEST(CurrencyTest, PercentageAndRounding)
{
    const auto c = [](const char* t) { return Currency::fromText(QString::fromLatin1(t)); };
    // The first amount is expressed as a percentage of the second, so 50 against 40 is 125 and the
    // result may pass 100.
    EXPECT_EQ(Currency::percentage(c("50"), c("40")), c("125"));
    EXPECT_EQ(Currency::percentage(c("6"), c("100")), c("6"));
    EXPECT_EQ(Currency::percentage(c("1"), c("3")), c("33.3333"));
    EXPECT_EQ(Currency::percentage(c("2"), c("3")), c("66.6667"));
    // A base of zero gives zero instead of a division by it.
    EXPECT_EQ(Currency::percentage(c("5"), c("0")), Currency());
    // Unlike toText(2), rounded gives an amount that can be calculated with further: 17.455
    // becomes 17.4600, with halves again going away from zero.
    EXPECT_EQ(c("17.455").rounded(2), c("17.46"));
    EXPECT_EQ(c("-17.455").rounded(2), c("-17.46"));
    EXPECT_EQ(c("66.6666").rounded(2), c("66.67"));
    EXPECT_EQ(c("2.5").rounded(0), c("3"));
}

// Fee and paid are amounts, discount and tax are percentages, and due and status are what the
// account must show.
struct AccountCase {
    const char* fee;
    const char* discount;
    const char* tax;
    const char* paid;
    // False when the amount paid is not known. It changes the answer when nothing is due: the
    // status is then "Part" instead of "Yes".
    bool paidKnown;
    const char* due;
    const char* status;
};

TEST(CurrencyTest, AStudentsAccount)
{
    // The status compares paid with due: more is "In Credit", the same is "Yes", nothing is "No"
    // and anything between is "Part". A discount of 120 % makes the due -20, so an account with
    // nothing paid is in credit.
    const AccountCase cases[] = {
        {"90", "0", "0", "0", true, "90", "No"},
        {"90", "0", "0", "100", true, "90", "In Credit"},
        {"90", "0", "0", "90", true, "90", "Yes"},
        {"90", "0", "0", "40", true, "90", "Part"},
        // Due is rounded once to cents, so the rounded amount paid settles it exactly.
        {"100", "33.333333", "0", "66.67", true, "66.67", "Yes"},
        {"150", "10", "17.5", "0", true, "158.63", "No"},
        {"0", "0", "0", "0", true, "0", "Yes"},
        {"100", "120", "0", "0", true, "-20", "In Credit"},
        {"90", "0", "0", "0", false, "90", "No"},
        {"0", "0", "0", "0", false, "0", "Part"},
    };
    for (const AccountCase& k : cases) {
        SCOPED_TRACE(std::string(k.fee) + " less " + k.discount + "% paid " + k.paid);
        // The discount comes off before the tax goes on, so the tax is on the net fee: 150 less 10
        // % is 135, 17.5 % adds 23.625, and 158.625 rounds to 158.63.
        const Currency due = TotalDue(
            NetFee(Currency::fromText(QString::fromLatin1(k.fee)), Currency::fromText(QString::fromLatin1(k.discount))),
            Currency::fromText(QString::fromLatin1(k.tax)));
        EXPECT_EQ(due, Currency::fromText(QString::fromLatin1(k.due)));
        EXPECT_EQ(PaymentStatus(Currency::fromText(QString::fromLatin1(k.paid)), due, k.paidKnown),
                  QString::fromLatin1(k.status));
    }
}

TEST(CurrencyTest, AmountsLinedUpForStatementsAndReports)
{
    struct Case {
        const char* value;
        // False drops the zero before the point, so 0.75 shows as ".75", -0.5 as "-.50" and zero
        // as ".00".
        bool leadingZero;
        const char* text;
        // The text padded on the left to nine characters. A longer one is kept whole, as the ten
        // characters of "1250000.00" are.
        const char* column;
    };
    const Case cases[] = {
        {"12.5", false, "12.50", "    12.50"},
        {"0.75", false, ".75", "      .75"},
        {"0.5", true, "0.50", "     0.50"},
        {"-0.5", false, "-.50", "     -.50"},
        {"0", false, ".00", "      .00"},
        {"1250000", false, "1250000.00", "1250000.00"},
        {"-123456.78", false, "-123456.78", "-123456.78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Currency v = Currency::fromText(QString::fromLatin1(c.value));
        EXPECT_EQ(AmountText(v, c.leadingZero), QString::fromLatin1(c.text));
        EXPECT_EQ(AmountColumn(v, c.leadingZero), QString::fromLatin1(c.column));
    }
    // A rate shows only the decimals it needs, unlike an amount with its fixed two.
    EXPECT_EQ(RateText(Currency::fromText(QStringLiteral("17.5"))), QStringLiteral("17.5"));
    EXPECT_EQ(RateText(Currency::fromText(QStringLiteral("20"))), QStringLiteral("20"));
}

TEST(CurrencyTest, LocaleTextsInBritishAndGerman)
{
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    const Currency v = Currency::fromText(QStringLiteral("-1234567.891"));
    EXPECT_EQ(v.toLocaleText(2, gb), QStringLiteral("-1,234,567.89"));
    EXPECT_EQ(v.toLocaleText(2, de), QStringLiteral("-1.234.567,89"));
    EXPECT_EQ(Currency::fromUnits(12).toLocaleText(2, de), QStringLiteral("12,00"));
    // Only the grouping is switched off in this copy; the German decimal comma must stay.
    QLocale plain = de;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_EQ(v.toLocaleText(3, plain), QStringLiteral("-1234567,891"));

    struct Case {
        const QLocale* locale;
        const char* text;
        bool ok;
        const char* value;
    };
    // Group separators are checked and not just skipped: "1,23.5" is refused because its group has
    // two digits. Without that, a "12,5" typed in the wrong convention could be read as 125.
    const Case cases[] = {
        {&gb, "1,234.5", true, "1234.5000"},
        {&gb, "-12.34567", true, "-12.3457"},
        {&gb, "1234", true, "1234.0000"},
        {&gb, "12,5", false, "0.0000"}, // a comma where British text groups thousands
        {&gb, "1,23.5", false, "0.0000"},
        {&de, "1.234,5", true, "1234.5000"},
        {&de, "12,5", true, "12.5000"},
        {&de, "-0,00005", true, "-0.0001"},
        {&de, "12.5", false, "0.0000"}, // a point where German text groups
                                        // thousands
        {&de, "1,2,3", false, "0.0000"},
        {&de, "", false, "0.0000"},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const Currency parsed = Currency::fromLocaleText(QString::fromLatin1(c.text), &ok, *c.locale);
        EXPECT_EQ(ok, c.ok) << c.text << " in " << c.locale->name().toStdString();
        EXPECT_EQ(parsed.toText(), QLatin1String(c.value)) << c.text;
    }
    // What the program shows reads back as the same amount.
    for (const QLocale* l : {&gb, &de})
        EXPECT_EQ(Currency::fromLocaleText(v.toLocaleText(4, *l), nullptr, *l), v);
}

// Gives the database tests a suite name of their own; the connection and m_ready come from the
// base fixture.
class CurrencyDbTest : public tbtest::DbTest {};

TEST_P(CurrencyDbTest, RoundTripsThroughAMoneyColumnAsANumber)
{
    ASSERT_TRUE(m_ready);
    const char* texts[] = {"0.1", "12.3456", "99999999.9999", "-5.5", "0", "0.0001"};
    int key = 0;
    for (const char* t : texts) {
        const Currency v = Currency::fromText(QLatin1String(t));
        ++key;
        db().execute(QStringLiteral(
                         "INSERT INTO Concessions (ConcessionRef, Name, ReferenceID, Percentage) VALUES (?, ?, '', ?)"),
                     {key, QStringLiteral("C%1").arg(key), v.toVariant()});
        const QVariant back = db().scalar(QStringLiteral("SELECT Percentage FROM Concessions WHERE ConcessionRef = ?"),
                                          {key});
        EXPECT_EQ(Currency::fromVariant(back), v) << t << " read back as " << back.toString().toStdString();
        // Stored as a number, so sums and comparisons in SQL work on it.
        const QVariant larger = db().scalar(
            QStringLiteral("SELECT COUNT(*) FROM Concessions WHERE ConcessionRef = ? AND Percentage > ?"),
            {key, (v - Currency::fromRaw(1)).toVariant()});
        // The bound is one ten-thousandth below the amount, the smallest step there is: for 0.1
        // the query asks for more than 0.0999.
        EXPECT_EQ(larger.toInt(), 1) << t;
        // SQLite keeps a storage class with each value, so a numeric column can still hold text,
        // and its typeof shows which it is. PostgreSQL enforces the type of the column.
        if (!isPostgres()) {
            const QString type = db().scalar(QStringLiteral(
                                                 "SELECT typeof(Percentage) FROM Concessions WHERE ConcessionRef = ?"),
                                             {key})
                                     .toString();
            EXPECT_NE(type, QStringLiteral("text")) << t;
        }
    }
    // Adds up the whole table, so no other row may carry a percentage. A sum that comes back as a
    // double is rounded to four places on reading.
    const QVariant total = db().scalar(QStringLiteral("SELECT SUM(Percentage) FROM Concessions"));
    EXPECT_EQ(Currency::fromVariant(total), Currency::fromText(QStringLiteral("100000006.9456")))
        << total.toString().toStdString();
}

// A column read by position gives what its value gives as a recordset reads it, and tells a
// NULL apart.
TEST_P(CurrencyDbTest, AColumnReadsAsItsValueReads)
{
    ASSERT_TRUE(m_ready);
    const struct {
        const char* stored; // nullptr: NULL
        const char* read;
        // False for NULL alone. A stored value that cannot be an amount reads as zero but still
        // counts as known.
        bool known;
    } cases[] = {
        {nullptr, "0.0000", false},
        {"0", "0.0000", true},
        {"7", "7.0000", true},
        {"-12.5", "-12.5000", true},
        {"-0.00005", "-0.0001", true},
        {"0.00004999", "0.0000", true},
        {"1.23456", "1.2346", true},
        {"-99999999.99995", "-100000000.0000", true},
        {"922337203685477", "922337203685477.0000", true},
        {"922337203685478", "0.0000", true}, // beyond the range: refused, never wrapped
        {"NaN", "0.0000", true},
    };
    // The column takes values with more than four decimals, so the rounding happens on reading.
    // PostgreSQL's NUMERIC can hold NaN, while SQLite's cast turns that text into 0; both must
    // read as a known zero.
    db().execute(QStringLiteral("CREATE TABLE amounts (k INTEGER PRIMARY KEY, a NUMERIC)"));
    int key = 0;
    for (const auto& c : cases) {
        if (c.stored)
            db().execute(QStringLiteral("INSERT INTO amounts (k, a) VALUES (?, CAST(? AS NUMERIC))"),
                         {++key, QString::fromLatin1(c.stored)});
        else
            db().execute(QStringLiteral("INSERT INTO amounts (k) VALUES (?)"), {++key});
    }
    int row = 0;
    // Keys are handed out in the order of the cases and the query sorts by them, so the running
    // row number finds the case belonging to each row.
    db().readColumns(QStringLiteral("SELECT k, a FROM amounts ORDER BY k"), {}, [&](const ado::RowView& r) {
        const auto& c = cases[row++];
        SCOPED_TRACE(c.stored ? c.stored : "NULL");
        bool known = !c.known;
        const Currency read = Currency::fromColumn(r, 1, &known);
        EXPECT_EQ(read.toText(), QLatin1String(c.read));
        EXPECT_EQ(known, c.known);
        EXPECT_EQ(read, Currency::fromVariant(r.value(1)));
    });
    // The checks sit in the callback, so without this count a query that returned no rows would
    // pass.
    EXPECT_EQ(row, key);
}

TB_ENGINE_TESTS(CurrencyDbTest);

} // namespace
