/*
 * Checks the text helpers that quote SQL text, read numbers from typed text, build and split
 * "[code] name" labels and format versions and addresses. The number tests run tables of cases
 * under several default locales, since ParseAmountField follows the locale and ExtractNumber must
 * not. The label helpers work through the globals ShowIDs and CodedNameParts, so the order of
 * setting, calling and reading matters there.
 */
#include "core/GlobalCode.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class LocaleScope {
public:
    // m_old is initialised before the body runs, so it holds the default that was in force before
    // the change.
    explicit LocaleScope(const QString& name) : m_old(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

TEST(TextHelpers, SqlQuoteDoublesQuotesAndBackquotes)
{
    EXPECT_EQ(SqlQuote(QStringLiteral("O'Brien")), QStringLiteral("O''Brien"));
    EXPECT_EQ(SqlQuote(QStringLiteral("a`b")), QStringLiteral("a``b"));
    EXPECT_EQ(SqlQuote(QVariant()), QStringLiteral(""));
    // QString compares null and empty as equal, so the line above cannot tell them apart.
    EXPECT_FALSE(SqlQuote(QVariant()).isNull());
}

TEST(TextHelpers, ExtractNumberKeepsDigitsAndTheFirstPoint)
{
    // Signs, commas and later points are dropped: "1.2.3" becomes 1.23 and "-5" becomes 5.
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"£1,234.50", 1234.5}, {"1.2.3", 1.23}, {"no digits", 0}, {"-5", 5}, {".", 0}, {"", 0}, {"€ 7", 7},
    };
    for (const char* loc : {"en_GB", "en_US", "de_DE"}) {
        LocaleScope scope(QString::fromLatin1(loc));
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ(ExtractNumber(QString::fromUtf8(c.in)), c.out) << c.in << " " << loc;
    }
}

TEST(TextHelpers, ParseAmountFieldRoundsInTheUsersFormat)
{
    // The locale decides what a point means: "1.234,5" in de_DE is 1234.5. The exact tie 0.125
    // must give 0.13, where rounding half to even would give 0.12. Text that is not a number as a
    // whole, such as "x1", gives 0.
    const struct {
        const char* loc;
        const char* in;
        int places;
        double out;
    } cases[] = {
        {"en_GB", "", 2, 0},           {"en_GB", "12.345", 2, 12.35}, {"en_GB", "1,234.5", 2, 1234.5},
        {"en_US", "0.125", 2, 0.13},   {"de_DE", "12,345", 2, 12.35}, {"de_DE", "1.234,5", 1, 1234.5},
        {"en_GB", "abc", 2, 0},        {"de_DE", "x1", 2, 0},         {"en_GB", "7", 0, 7},
        {"en_GB", "-3.333", 2, -3.33},
    };
    for (const auto& c : cases) {
        LocaleScope scope(QString::fromLatin1(c.loc));
        EXPECT_DOUBLE_EQ(ParseAmountField(QString::fromLatin1(c.in), c.places), c.out) << c.loc << " " << c.in;
    }
}

TEST(TextHelpers, CodedNamesFormatAndSplit)
{
    // ShowIDs is a global shared with other code, so it is put back below. The checks between are
    // EXPECTs, which do not leave the test early.
    const qint32 saved = ShowIDs;
    ShowIDs = 1;
    EXPECT_EQ(FormatCodedName(QStringLiteral("A1"), QStringLiteral("Main Hall")), QStringLiteral("[A1] Main Hall"));
    EXPECT_EQ(FormatCodedName(QString(), QStringLiteral("Main Hall")), QStringLiteral("Main Hall"));
    ShowIDs = 0;
    EXPECT_EQ(FormatCodedName(QStringLiteral("A1"), QStringLiteral("Main Hall")), QStringLiteral("Main Hall"));
    ShowIDs = saved;

    // Empty brackets do not count as a code, so "[] Main Hall" stays whole as the name. Spaces
    // around a split name are trimmed.
    const struct {
        const char* in;
        const char* code;
        const char* name;
    } cases[] = {
        {"[A1] Main Hall", "A1", "Main Hall"}, {"[] Main Hall", "", "[] Main Hall"}, {"Main Hall", "", "Main Hall"},
        {"[X]  padded  ", "X", "padded"},      {"]odd[ order", "", "]odd[ order"},
    };
    for (const auto& c : cases) {
        // The result lands in CodedNameParts and must be read before the next call replaces it.
        SplitCodedName(QString::fromLatin1(c.in));
        EXPECT_EQ(CodedNameParts[0], QString::fromLatin1(c.code)) << c.in;
        EXPECT_EQ(CodedNameParts[1], QString::fromLatin1(c.name)) << c.in;
    }
}

TEST(TextHelpers, VersionAndFlattenedLines)
{
    // The third number becomes a letter: 0 gives none, 1 gives "a", 2 gives "b".
    EXPECT_EQ(GetVersionString(1, 20, 0), QStringLiteral("1.20"));
    EXPECT_EQ(GetVersionString(1, 20, 1), QStringLiteral("1.20a"));
    EXPECT_EQ(GetVersionString(1, 20, 2), QStringLiteral("1.20b"));
    // The CR LF pair counts as one break and gives one ", ".
    EXPECT_EQ(FlattenLineBreaks(QStringLiteral("1 High St\r\nLeeds")), QStringLiteral("1 High St, Leeds"));
    EXPECT_EQ(FlattenLineBreaks(QString()), QString());
    EXPECT_EQ(SelectOrTypeNewLabel(), QStringLiteral(" Select or Type New "));
}

} // namespace
