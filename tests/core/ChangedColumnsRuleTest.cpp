// A save writes only the columns the person changed: never a whole record as the screen read
// it, which would undo another copy's change to any other column.
#include "TestSupport.h"

#include "core/MiscODBC.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(ChangedColumnsRule, OnlyChangedColumnsAreWritten)
{
    const ChangedUpdate none = ChangedColumnsUpdate(records::Course, 7,
                                                    {{"Title", QStringLiteral("A"), QStringLiteral("A")}});
    EXPECT_EQ(none.changed, 0);
    EXPECT_EQ(none.sql, QStringLiteral("UPDATE Courses SET CourseRef = CourseRef WHERE CourseRef = ?"));
    EXPECT_EQ(none.values, QVariantList{7});
    const ChangedUpdate some = ChangedColumnsUpdate(records::Course, 7,
                                                    {{"Title", QStringLiteral("A"), QStringLiteral("B")},
                                                     {"Fee", 10, 10},
                                                     {"Description", QString(), QStringLiteral("")},
                                                     {"Notes", QStringLiteral("x"), QStringLiteral("")},
                                                     {"\"Limit\"", 0, 5}});
    EXPECT_EQ(some.changed, 3);
    EXPECT_EQ(some.sql, QStringLiteral("UPDATE Courses SET Title = ?, Notes = ?, \"Limit\" = ? WHERE CourseRef = ?"));
    EXPECT_EQ(some.values, (QVariantList{QStringLiteral("B"), QStringLiteral(""), 5, 7}));
}

// Every UPDATE of a table of the schema that the program's sources spell out with two or more
// columns set to bound values writes those values whatever the person changed: such a save goes
// through UpdateChangedColumns instead, which spells out only the changed columns.
TEST(ChangedColumnsRule, NoSaveWritesARecordWholeAsItWasRead)
{
    QSet<QString> tables;
    static const QRegularExpression created(QStringLiteral(R"re(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?(\w+))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto m = created.globalMatch(tbtest::schemaScript()); m.hasNext();)
        tables.insert(m.next().captured(1).toLower());
    ASSERT_GT(tables.size(), 20) << "the schema's tables were not found";

    static const QRegularExpression update(QStringLiteral(R"re(\bUPDATE\s+"?(\w+)"?\s+SET\s+(.*?)(?:\s+WHERE\b|$))re"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bound(QStringLiteral(R"re((?:^|,)\s*"?[A-Za-z_]\w*"?\s*=\s*\?\s*(?=,|$))re"));
    QStringList whole;
    int updates = 0;
    for (const tbtest::SourceLiteral& literal : tbtest::sourceLiterals({}, false)) {
        for (auto u = update.globalMatch(literal.text); u.hasNext();) {
            const auto statement = u.next();
            if (!tables.contains(statement.captured(1).toLower()))
                continue;
            ++updates;
            int columns = 0;
            for (auto b = bound.globalMatch(statement.captured(2)); b.hasNext(); b.next())
                ++columns;
            if (columns >= 2)
                whole << QStringLiteral("%1:%2: %3").arg(literal.file).arg(literal.line).arg(literal.text);
        }
    }
    ASSERT_GT(updates, 20) << "the statements were not found in " TB_SOURCE_DIR;
    EXPECT_TRUE(whole.isEmpty()) << whole.join(QLatin1Char('\n')).toStdString();
}

} // namespace
