// The shared fast list: rows joined from pieces, found by key and by the start of their text.
#include "platform/controls/FastList.h"
#include "platform/controls/Controls.h"

#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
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

// Texts read as the engine's UTF-8, each as long as, or one past, the runs a fill widens in one
// go, with a character of more than one byte at the start, inside or at the end of a run.
TEST(FastList, UnicodePiecesKeepEveryCharacterWhereverItLies)
{
    const QString runs[] = {
        QStringLiteral("Abc"),
        QStringLiteral("Abcd"),
        QStringLiteral("Abcde"),
        QStringLiteral("Abcdefgh"),
        QStringLiteral("Abcdefghi"),
        QStringLiteral("Abcdefghijklmnop"),
        QStringLiteral("Abcdefghijklmnopqrstuvwxyz0123456789"),
    };
    QStringList texts;
    for (const QString& run : runs) {
        texts << run;
        for (qsizetype at : {qsizetype(0), run.size() / 2, run.size() - 1, run.size()})
            texts << run.first(at) + QStringLiteral("Ö€😀") + run.sliced(at);
    }
    FastListModel list(QStringLiteral("Available"));
    QList<QByteArray> utf8;
    for (const QString& text : std::as_const(texts))
        utf8 << text.toUtf8();
    list.beginFill();
    for (qsizetype i = 0; i < utf8.size(); ++i)
        list.appendDecoded(qint32(i), {QUtf8StringView(utf8.at(i)), u", ", QUtf8StringView(utf8.at(i))});
    list.endFill();
    ASSERT_EQ(list.count(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts.at(i).toStdString());
        EXPECT_EQ(list.textAt(int(i)), texts.at(i) + QStringLiteral(", ") + texts.at(i));
    }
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

// A list fits its columns by default: it measures the first rows and each column's widest text,
// however far down, and fits again when rows come in later.
TEST(FastList, FittedColumnsShowTheLongestTextsWhereverTheyLie)
{
    const QString name = QStringLiteral("Fotheringham-Worthington-Smythe, Bartholomew Alexander");
    const QString town = QStringLiteral("Kirkby-in-Furness and Lower Wensleydale");
    FastListModel list(QStringList{QStringLiteral("Contact"), QStringLiteral("City")});
    list.beginFill();
    for (int i = 0; i < 200; ++i)
        list.appendColumns(i, 0, {{i == 150 ? QStringView(name) : u"Lee, Al"}, {u"Leeds"}});
    list.endFill();
    FastListView view(&list);
    view.resize(800, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QFontMetrics metrics(view.font());
    EXPECT_GT(view.columnWidth(0), metrics.horizontalAdvance(name));
    EXPECT_LT(view.columnWidth(1), metrics.horizontalAdvance(town));

    FastListModel more(list.headers());
    more.beginFill();
    more.appendColumns(500, 0, {{u"Ng, Al"}, {town}});
    more.endFill();
    list.appendRows(more);
    QCoreApplication::processEvents();
    EXPECT_GT(view.columnWidth(1), metrics.horizontalAdvance(town));
    EXPECT_GT(view.columnWidth(0), metrics.horizontalAdvance(name));

    // A list of one column narrower than its name gives it the list, the name read in its tip,
    // rather than scrolling sideways.
    FastListModel names;
    names.beginFill();
    names.appendRow(1, {name});
    names.endFill();
    FastListView narrow(&names);
    narrow.resize(200, 120);
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    EXPECT_EQ(narrow.horizontalScrollBar()->maximum(), 0);
    EXPECT_LT(narrow.columnWidth(0), metrics.horizontalAdvance(name));
    EXPECT_EQ(names.index(0, 0).data(Qt::ToolTipRole).toString(), name);
}

TEST(FastList, ColumnsKeepTheirTextsThroughEditsAndRemovals)
{
    FastListModel list({QStringLiteral("Candidate"), QStringLiteral("Result"), QStringLiteral("Grade")});
    list.beginFill();
    list.appendRow(7, {u"Lee", u", ", u"Ann"}, 70);
    list.setText(0, 2, u"Pass");
    list.appendRow(3, {u"Moss, Bob"}, 30);
    list.setText(1, 1, u"55.5");
    list.appendRow(9, {u"Nash, Cy"}, 90);
    list.endFill();
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Grade"));
    EXPECT_EQ(list.textAt(0, 1), QString());
    EXPECT_EQ(list.textAt(0, 2), QStringLiteral("Pass"));
    EXPECT_EQ(list.data(list.index(1, 1)).toString(), QStringLiteral("55.5"));
    EXPECT_FALSE(list.data(list.index(1, 1), KeyRole).isValid());
    EXPECT_EQ(list.tagAt(2), 90);

    QList<int> changed;
    QObject::connect(&list, &QAbstractItemModel::dataChanged,
                     [&changed](const QModelIndex& from) { changed << from.row() * 10 + from.column(); });
    list.setText(2, 0, u"Adams, Cy");
    list.setText(0, 2, u"Merit");
    EXPECT_EQ(changed, (QList<int>{20, 2}));
    EXPECT_EQ(list.findPrefix(u"adams", 0), 2);
    QList<int> headers;
    QObject::connect(&list, &QAbstractItemModel::headerDataChanged,
                     [&headers](Qt::Orientation, int first) { headers << first; });
    list.setHeader(1, QStringLiteral("Result %"));
    list.setHeader(1, QStringLiteral("Result %"));
    EXPECT_EQ(headers, QList<int>{1});
    EXPECT_EQ(list.header(1), QStringLiteral("Result %"));

    list.removeRowAt(0);
    EXPECT_EQ(list.textAt(0, 1), QStringLiteral("55.5"));
    EXPECT_EQ(list.textAt(1, 0), QStringLiteral("Adams, Cy"));
    EXPECT_EQ(list.tagAt(1), 90);

    FastListView view;
    view.setRows(&list);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setCurrentRowSelected(0);
    view.setCurrentRowSelected(1);
    EXPECT_EQ(view.selectedRowNumbers(), QList<int>{1});
}

} // namespace

// A list filled after a bigger one is gone, or filled again, holds only its own rows.
TEST(FastList, AFillAfterAnotherListHoldsOnlyItsOwnRows)
{
    {
        FastListModel big(QStringList{QStringLiteral("Name"), QStringLiteral("Grade")});
        big.beginFill();
        for (int i = 0; i < 5000; ++i)
            big.appendColumns(i, 0, {{u"Zed ", QString::number(i)}, {u"A"}});
        big.endFill();
        ASSERT_EQ(big.count(), 5000);
    }
    FastListModel list(QStringList{QStringLiteral("Name"), QStringLiteral("Grade")});
    filled(list);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.textAt(3), QStringLiteral("Le"));
    EXPECT_EQ(list.textAt(3, 1), QString());
    EXPECT_EQ(list.findPrefix(u"zed", 0), -1);
    EXPECT_EQ(list.findKey(4999), -1);

    list.beginFill();
    list.appendColumns(11, 2, {{u"Kay"}, {u"B"}});
    list.endFill();
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.textAt(0) + list.textAt(0, 1), QStringLiteral("KayB"));
    EXPECT_EQ(list.tagAt(0), 2);
    EXPECT_EQ(list.findPrefix(u"le", 0), -1);
}

// Rows put among others land before the row of each place, in the order given, with every
// column's text, prefix and key; a place past the end or behind the one before is held to it.
TEST(FastList, RowsPutAmongOthersLandBeforeTheirPlaces)
{
    const struct {
        QList<int> places;
        const char* order;
    } cases[] = {
        {{0, 0}, "xyabc"}, {{1, 3}, "axbcy"}, {{0, 3}, "xabcy"},
        {{2, 2}, "abxyc"}, {{2, 1}, "abxyc"}, {{1, 9}, "axbcy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        FastListModel list(QStringList{QStringLiteral("Name"), QStringLiteral("Paid")});
        list.beginFill();
        for (const char16_t* name : {u"a", u"b", u"c"})
            list.appendColumns(int(name[0]), 0, {{name, u" own"}, {u"p", name}});
        list.endFill();
        FastListModel more(QStringList{QStringLiteral("Name"), QStringLiteral("Paid")});
        more.beginFill();
        for (const char16_t* name : {u"x", u"y"})
            more.appendColumns(int(name[0]), 0, {{name, u" new"}, {u"p", name}});
        more.endFill();
        QList<QList<int>> heard;
        QObject::connect(&list, &QAbstractItemModel::modelReset, [&] { heard.append(list.placedAt()); });
        list.insertRowsAt(c.places, more);
        ASSERT_EQ(list.count(), 5);
        EXPECT_EQ(more.count(), 0);
        QString order;
        for (int r = 0; r < list.count(); ++r) {
            const QChar name(char16_t(list.keyAt(r)));
            order += name;
            EXPECT_EQ(list.textAt(r),
                      QString(name)
                          + (QStringLiteral("xy").contains(name) ? QStringLiteral(" new") : QStringLiteral(" own")));
            EXPECT_EQ(list.textAt(r, 1), QStringLiteral("p") + name);
            EXPECT_EQ(list.findPrefix(QString(name), 0), r);
        }
        EXPECT_EQ(order, QLatin1String(c.order));
        EXPECT_TRUE(list.placedAt().isEmpty());
    }
}

// Rows added to a list on screen, at its end or among its rows: the screen then shows what the
// list painted afresh shows, its scroll bar whether the slider kept its size and place
// (thousands of rows) or not.
TEST(FastList, AListGrownShowsWhatItShowsPaintedAfresh)
{
    // The layouts Qt puts off to the next turns of the event loop done, and painted.
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };
    const struct {
        int rows, added;
        bool among;
    } cases[] = {{3000, 200, true}, {3000, 200, false}, {20, 200, true}, {60, 3, false}, {0, 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << (c.among ? " among" : " after"));
        FastListModel list(QStringLiteral("Name"));
        list.beginFill();
        for (int r = 0; r < c.rows; ++r)
            list.appendRow(r, {u"Row ", QString::number(r)});
        list.endFill();
        FastListView view(&list);
        view.resize(240, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
        FastListModel more(QStringLiteral("Name"));
        more.beginFill();
        QList<int> places;
        for (int r = 0; r < c.added; ++r) {
            more.appendRow(c.rows + r, {u"New ", QString::number(r)});
            places.append(c.among ? r * c.rows / c.added : c.rows);
        }
        more.endFill();
        list.insertRowsAt(places, more);
        ASSERT_EQ(list.count(), c.rows + c.added);
        settle();
        const QImage shown = view.screen()->grabWindow(view.winId()).toImage();
        for (QWidget* w : view.findChildren<QWidget*>())
            w->update();
        view.update();
        settle();
        EXPECT_EQ(shown, view.screen()->grabWindow(view.winId()).toImage());
    }
}
