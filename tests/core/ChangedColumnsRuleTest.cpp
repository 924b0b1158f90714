// A save writes only the columns the person changed: never a whole record as the screen read
// it, which would undo another copy's change to any other column.
#include "TestSupport.h"

#include "core/MiscODBC.h"

#include <QDirIterator>
#include <QFile>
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

    // A literal as the compiler joins it: pieces side by side.
    static const QRegularExpression literal(QStringLiteral(R"re(((?:"(?:[^"\\\n]|\\.)*"\s*)+))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression update(QStringLiteral(R"re(\bUPDATE\s+"?(\w+)"?\s+SET\s+(.*?)(?:\s+WHERE\b|$))re"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bound(QStringLiteral(R"re((?:^|,)\s*"?[A-Za-z_]\w*"?\s*=\s*\?\s*(?=,|$))re"));
    QStringList whole;
    int updates = 0;
    QDirIterator it(QStringLiteral(TB_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            QString sql;
            for (auto p = piece.globalMatch(match.captured(1)); p.hasNext();)
                sql += p.next().captured(1);
            sql.replace(QLatin1String("\\\""), QLatin1String("\""));
            for (auto u = update.globalMatch(sql); u.hasNext();) {
                const auto statement = u.next();
                if (!tables.contains(statement.captured(1).toLower()))
                    continue;
                ++updates;
                int columns = 0;
                for (auto b = bound.globalMatch(statement.captured(2)); b.hasNext(); b.next())
                    ++columns;
                if (columns >= 2)
                    whole << QStringLiteral("%1:%2: %3")
                                 .arg(path.mid(QStringLiteral(TB_SOURCE_DIR).size() + 1))
                                 .arg(text.left(match.capturedStart()).count(QLatin1Char('\n')) + 1)
                                 .arg(sql);
            }
        }
    }
    ASSERT_GT(updates, 20) << "the statements were not found in " TB_SOURCE_DIR;
    EXPECT_TRUE(whole.isEmpty()) << whole.join(QLatin1Char('\n')).toStdString();
}

} // namespace
