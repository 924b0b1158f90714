// The shared fast list: rows joined from pieces, found by key and by the start of their text.
#include "platform/controls/FastList.h"
#include "platform/controls/Controls.h"

#include <gtest/gtest.h>

using namespace ctl;

namespace {

FastListModel& filled(FastListModel& list)
{
    list.beginFill();
    list.appendRow(7, {u"Lee", u", ", u"Ann"});
    list.appendRow(3, {u"[R9] ", u"Lee", u", ", u"Bob"});
    list.appendRow(9, {u"Ölund, Åsa"});
    list.appendRow(4, {u"Le"});
    list.endFill();
    return list;
}

TEST(FastList, FindsByPrefixIgnoringCaseFromAGivenRow)
{
    FastListModel list(QStringLiteral("Available"));
    filled(list);
    const struct {
        const char16_t* prefix;
        int from;
        int row;
    } cases[] = {
        {u"lee, a", 0, 0}, {u"LEE", 1, -1},
        {u"le", 1, 3},     {u"[r9] lee, bob", 0, 1},
        {u"ölu", 0, 2},    {u"Lee, Ann and more", 0, -1},
        {u"", 2, 2},       {u"", 4, -1},
        {u"x", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.prefix).toStdString());
        EXPECT_EQ(list.findPrefix(QStringView(c.prefix), c.from), c.row);
    }
}

TEST(FastList, KeysTextsAndRemoval)
{
    FastListModel list(QStringLiteral("Available"));
    filled(list);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.textAt(1), QStringLiteral("[R9] Lee, Bob"));
    EXPECT_EQ(list.rowKeyAt(1), QStringLiteral("?3"));
    EXPECT_EQ(list.data(list.index(1, 0), KeyRole).toString(), QStringLiteral("?3"));
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Available"));
    list.setKeyPrefix(QLatin1Char('!'));
    EXPECT_EQ(list.rowKeyAt(0), QStringLiteral("!7"));
    EXPECT_EQ(list.findKey(9), 2);
    EXPECT_EQ(list.findKey(9, 3), -1);

    list.removeRowAt(0);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.findPrefix(u"le", 0), 2); // the text of a removed row is never found
    EXPECT_EQ(list.findKey(7), -1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(FastList, ViewSelectsRowsOfTheModelItShows)
{
    FastListModel list;
    filled(list);
    FastListView view;
    view.setRows(&list);
    view.selectRows({3, 1, 9});
    EXPECT_EQ(view.selectedRowNumbers(), (QList<int>{1, 3}));
    view.deselectRange(2, 10);
    EXPECT_EQ(view.selectedRowNumbers(), QList<int>{1});
    view.setCurrentRowSelected(2);
    EXPECT_EQ(view.currentRow(), 2);
    view.selectAllRows();
    EXPECT_EQ(view.selectedRowNumbers().size(), 4);
    view.deselectAll();
    EXPECT_TRUE(view.selectedRowNumbers().isEmpty());
}

} // namespace
