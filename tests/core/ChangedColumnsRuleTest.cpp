// A save writes only the columns the person changed: never a whole record as the screen read
// it, which would undo another copy's change to any other column.
#include "core/MiscODBC.h"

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

} // namespace
