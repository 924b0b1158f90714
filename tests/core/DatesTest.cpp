/*
 * Exercises the conversions between dates or times and the whole numbers they are stored as: year
 * * 10000 + month * 100 + day, and hour * 100 + minute. Zero means no date, but for a time it is
 * also midnight. Functions that show or split a date take a variable and fill it with today when
 * it holds 0, so the tests pass variables and look at them afterwards. Tables of cases cover round
 * trips through text, refused input, parts outside the calendar and the limits of the integer.
 */
#include "core/DecodeDateFunc.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Works out the expected number apart from the tested code: 5 March 2024 is 20240000 + 300 + 5 =
// 20240305.
qint32 encode(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// Today is read around the call, so a run across midnight accepts either day.
template <typename Fn>
void expectToday(Fn call, std::function<QString(const QDate&)> expected)
{
    const QDate before = QDate::currentDate();
    // Called exactly once, because the call may fill the variable it is given, and a second one
    // would no longer see it empty.
    const QString got = call();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(got == expected(before) || got == expected(after)) << got.toStdString();
}

// The format is spelled out, so the expected text does not follow the default locale the fixture
// sets.
QString dayFirst(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Every case runs under day-first, month-first and dotted locales: stored and shown dates
// must not follow the desktop's regional order.
class Dates : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Has to be saved before it is replaced. The default locale belongs to the whole process,
        // so later suites would otherwise run under this one.
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

struct DateCase {
    QDate date;
    qint32 encoded;
    const char* text;
};

// Days up to 12, as in 5 March and 7 November, are the telling ones: with day and month swapped
// they would still be valid dates, only wrong.
const DateCase kDates[] = {
    {QDate(2024, 3, 5), 20240305, "05/03/2024"},  {QDate(1999, 12, 31), 19991231, "31/12/1999"},
    {QDate(2000, 1, 1), 20000101, "01/01/2000"},  {QDate(2023, 11, 7), 20231107, "07/11/2023"},
    {QDate(2024, 2, 29), 20240229, "29/02/2024"}, {QDate(2025, 12, 12), 20251212, "12/12/2025"},
};

TEST_P(Dates, EncodesShowsAndReadsBackWithoutSwappingDayAndMonth)
{
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateToLong(c.date), c.encoded);
        // The time is dropped and not rounded, so 23:59 stays on the same day.
        EXPECT_EQ(DateToLong(QDateTime(c.date, QTime(23, 59))), c.encoded);
        // A variable can be written to by the call, so the check below makes sure that a date
        // already in it is left alone.
        qint32 variable = c.encoded;
        EXPECT_EQ(LongToDateString(variable), QString::fromLatin1(c.text));
        EXPECT_EQ(variable, c.encoded);
        EXPECT_EQ(LongToDateString(QVariant(c.encoded)), QString::fromLatin1(c.text));
        EXPECT_EQ(DateToLong(LongToDateString(QVariant(c.encoded))), c.encoded);
        EXPECT_EQ(LongToDate(c.encoded), c.date);
        EXPECT_EQ(YearOfLong(variable), c.date.year());
        EXPECT_EQ(MonthOfLong(variable), c.date.month());
        EXPECT_EQ(DayOfLong(variable), c.date.day());
    }
}

TEST_P(Dates, ReadsDayFirstTextsAndGivesZeroForEmptyOrForeignOnes)
{
    // Refused input gives 0, not today. 01/13/2024 is not rescued by swapping its parts, and the
    // dotted form is refused even when the German locale is the default.
    const struct {
        QVariant value;
        qint32 expected;
    } cases[] = {
        {QStringLiteral("5/3/2024"), 20240305},
        {QStringLiteral(" 05/03/2024 "), 20240305},
        {QStringLiteral("13/01/2024"), 20240113},
        {QStringLiteral("01/13/2024"), 0}, // month first is not the program's form
        {QStringLiteral("31/02/2024"), 0},
        {QStringLiteral("not a date"), 0},
        {QStringLiteral("05.03.2024"), 0},
        {QString(), 0},
        {QStringLiteral(""), 0},
        {QVariant(), 0},
        {QVariant(QMetaType(QMetaType::QDate)), 0},
        {QVariant(QMetaType(QMetaType::Int)), 0},
        {QDate(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(DateToLong(c.value), c.expected);
    }
}

TEST_P(Dates, EmptyDateShowsTodayAndWritesItBack)
{
    expectToday([] { return LongToDateString(QVariant()); }, dayFirst);
    expectToday([] { return LongToDateString(QVariant(QMetaType(QMetaType::Int))); }, dayFirst);
    expectToday([] { return LongToDateString(QVariant(0)); }, dayFirst);

    qint32 variable = 0;
    expectToday([&] { return LongToDateString(variable); }, dayFirst);
    // Looks at what the call before left in the variable, so the two must stay in this order.
    expectToday([&] { return QString::number(variable); }, [](const QDate& d) { return QString::number(encode(d)); });
}

TEST_P(Dates, PartsOfAnEmptyDateAreTodaysAndOfAnEmptyTimeAreZero)
{
    // One variable for each function: the first call fills its own with today, so a shared one
    // would be empty only once.
    qint32 year = 0, month = 0, day = 0;
    expectToday([&] { return QString::number(YearOfLong(year)); },
                [](const QDate& d) { return QString::number(d.year()); });
    expectToday([&] { return QString::number(MonthOfLong(month)); },
                [](const QDate& d) { return QString::number(d.month()); });
    expectToday([&] { return QString::number(DayOfLong(day)); },
                [](const QDate& d) { return QString::number(d.day()); });
    for (qint32 written : {year, month, day})
        expectToday([&] { return QString::number(written); },
                    [](const QDate& d) { return QString::number(encode(d)); });

    // An empty time is midnight and does not become the current time.
    EXPECT_EQ(HourOfLong(0), 0);
    EXPECT_EQ(MinuteOfLong(0), 0);
}

TEST_P(Dates, OutOfRangePartsAreShownUncheckedButAreNoDate)
{
    // Splits into 2024, 13 and 99. The text and the parts come from the digits alone, while
    // LongToDate checks the calendar.
    qint32 odd = 20241399;
    EXPECT_EQ(LongToDateString(odd), QStringLiteral("99/13/2024"));
    EXPECT_EQ(MonthOfLong(odd), 13);
    EXPECT_EQ(DayOfLong(odd), 99);
    EXPECT_FALSE(LongToDate(odd).isValid());
    EXPECT_FALSE(LongToDate(0).isValid());
    EXPECT_FALSE(LongToDate(20240231).isValid());
}

TEST_P(Dates, DatesOutsideFourDigitYearsAreNoDateAndHugeNumbersDoNotOverflow)
{
    // Refused input reads as no date (0); every date accepted reads back through its text.
    const struct {
        // Years run from 1000 to 9999, which keeps every encoded date at eight digits: the year
        // 900 would give 9000101, and 10000 would give nine digits.
        QVariant value;
        qint32 encoded;
    } read[] = {
        {QStringLiteral("12/03/-2203"), 0},
        {QStringLiteral("01/01/900"), 0},
        {QDate(900, 1, 1), 0},
        {QDate(-5, 1, 1), 0},
        {QDate(10000, 1, 1), 0},
        {QStringLiteral("01/01/1000"), 10000101},
        {QStringLiteral("31/12/9999"), 99991231},
    };
    for (const auto& r : read) {
        SCOPED_TRACE(r.value.toString().toStdString());
        qint32 encoded = DateToLong(r.value);
        EXPECT_EQ(encoded, r.encoded);
        // Zero is left out of the round trip, because it would show as today and read back as
        // today's number.
        if (encoded != 0) {
            EXPECT_EQ(DateToLong(LongToDateString(encoded)), encoded);
        }
    }
    EXPECT_FALSE(LongToDate(9000101).isValid());
    EXPECT_FALSE(LongToDate(-22030312).isValid());

    // Stored numbers near the integer limits give their parts without overflowing.
    for (qint32 limit : {std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()}) {
        SCOPED_TRACE(limit);
        qint32 value = limit;
        // The remainder keeps the sign in C++, so the largest number gives 47 and the smallest
        // gives -48.
        EXPECT_EQ(DayOfLong(value), limit % 100);
        EXPECT_EQ(MonthOfLong(value), limit / 100 % 100);
        EXPECT_FALSE(LongToDate(limit).isValid());
        EXPECT_EQ(MinuteOfLong(limit), limit % 100);
        EXPECT_FALSE(FormatHHMM(limit).isEmpty());
        EXPECT_FALSE(LongToDateString(value).isEmpty());
    }
}

TEST_P(Dates, TimesDropSecondsAndTheDatePart)
{
    // Seconds are cut off, not rounded: 17:59:30 gives 1759. Unreadable texts give 0, the same
    // number as midnight.
    const struct {
        QVariant value;
        qint32 expected;
    } cases[] = {
        {QTime(9, 5, 59), 905},
        {QStringLiteral("09:05:59"), 905},
        {QStringLiteral("09:05"), 905},
        {QStringLiteral("9:05"), 905},
        {QDateTime(QDate(2024, 3, 5), QTime(17, 59, 30)), 1759},
        {QTime(0, 0), 0},
        {QTime(23, 59, 59), 2359},
        {QStringLiteral("25:00"), 0},
        {QStringLiteral("noon"), 0},
        {QStringLiteral(""), 0},
        {QVariant(), 0},
        {QVariant(QMetaType(QMetaType::QTime)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(TimeToLong(c.value), c.expected);
    }
}

TEST_P(Dates, FormatsTimesAndSplitsThem)
{
    // Hours are all the digits before the last two, with no limit of 24: 12345 is 123 hours and 45
    // minutes.
    const struct {
        qint32 value;
        const char* text;
        qint16 hour;
        qint16 minute;
    } cases[] = {
        {905, "09:05", 9, 5}, {1759, "17:59", 17, 59}, {1750, "17:50", 17, 50},
        {0, "00:00", 0, 0},   {5, "00:05", 0, 5},      {12345, "123:45", 123, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatHHMM(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(HourOfLong(c.value), c.hour);
        EXPECT_EQ(MinuteOfLong(c.value), c.minute);
    }
}

TEST_P(Dates, Pad2PadsOnlySingleCharacters)
{
    // The length of the text decides, not the size of the number: -5 already has two characters
    // and gets no zero.
    const struct {
        qint32 number;
        const char* text;
    } cases[] = {{7, "07"}, {0, "00"}, {12, "12"}, {123, "123"}, {-5, "-5"}};
    for (const auto& c : cases)
        EXPECT_EQ(Pad2(c.number), QString::fromLatin1(c.text));
}

// The locale becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores, so "en_GB" works and a hyphen would not.
INSTANTIATE_TEST_SUITE_P(Locales, Dates, ::testing::Values("en_GB", "en_US", "de_DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
