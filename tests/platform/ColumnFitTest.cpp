// The columns of both list kinds fit what they hold by its width, a long name taking what the
// other columns leave, and a column the person sized keeps its width.
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"
#include "platform/controls/TextDelegate.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

using namespace ctl;

namespace {

// A list of either kind with a names' column and two short ones, rows added one at a time.
class EitherList {
public:
    explicit EitherList(bool fast)
    {
        const QStringList headings{QStringLiteral("Name"), QStringLiteral("Paid"), QStringLiteral("Result")};
        if (fast) {
            m_rows = std::make_unique<FastListModel>(headings);
            m_view = std::make_unique<FastListView>(m_rows.get());
        } else {
            auto list = std::make_unique<ListView>();
            list->setColumns(headings);
            m_view = std::move(list);
        }
    }
    QAbstractItemView& view() const { return *m_view; }
    QHeaderView& header() const
    {
        if (auto* table = qobject_cast<QTableView*>(m_view.get()))
            return *table->horizontalHeader();
        return *static_cast<QTreeView*>(m_view.get())->header();
    }
    void add(const QString& name, const QString& paid = QStringLiteral("Yes"),
             const QString& result = QStringLiteral("Merit"))
    {
        if (!m_rows) {
            auto* list = static_cast<ListView*>(m_view.get());
            ListItem* row = list->addItem(QString(), name);
            row->setSubItem(1, paid);
            row->setSubItem(2, result);
            return;
        }
        FastListModel more(m_rows->headers());
        more.beginFill();
        more.appendColumns(m_rows->count(), 0, {{name}, {paid}, {result}});
        more.endFill();
        m_rows->appendRows(more);
    }
    // What the view's own delegate needs to draw the cell whole.
    int need(int row, int column) const
    {
        QStyleOptionViewItem option;
        option.initFrom(m_view.get());
        option.font = m_view->font();
        option.fontMetrics = QFontMetrics(option.font);
        const QModelIndex index = m_view->model()->index(row, column);
        return m_view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    }
    // Every column in sight with the list scrolled to its start.
    bool allInView() const
    {
        const QHeaderView& h = header();
        const int last = h.count() - 1;
        return h.sectionPosition(last) + h.sectionSize(last) <= m_view->viewport()->width();
    }
    // The tip shown over a row's name.
    QString tipOver(int row) const
    {
        const QRect cell = m_view->visualRect(m_view->model()->index(row, 0));
        const QPoint at(std::min(cell.right(), m_view->viewport()->width()) - 5, cell.center().y());
        QHelpEvent help(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(m_view->viewport(), &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    }

private:
    std::unique_ptr<FastListModel> m_rows;
    std::unique_ptr<QAbstractItemView> m_view;
};

struct FitCase {
    const char* what;
    int column;
    QString text;
    int listWidth;
    bool whole;  // else cut and whole in its tip
    bool inView; // every column in view, else read by scrolling sideways
    // The list has room for the other columns' texts and a name's first sixty characters; a
    // narrower one cuts the widest first, each down to about twenty characters.
    bool roomy() const { return listWidth >= 900; }
};

const QString kCapitals = QString(20, QLatin1Char('W'));
const QString kSixty = QStringLiteral("WOLFESCHLEGELSTEINHAUSEN-BERGERDORFF, Maximilian Alexander W");
const QString kLong = QStringLiteral("Featherstonehaugh-Cholmondeley-Marjoribanks, ").repeated(4)
                      + QStringLiteral("Ann");

class ColumnFit : public ::testing::TestWithParam<std::tuple<bool, FitCase>> {};

// Far down a long list, among texts of more but narrower characters.
TEST_P(ColumnFit, ATextIsWholeByItsWidthAndALongNameLeavesTheOtherColumnsInView)
{
    const auto& [fast, c] = GetParam();
    ASSERT_EQ(kSixty.size(), 60);
    ASSERT_GE(kLong.size(), 180);
    EitherList list(fast);
    for (int i = 0; i < 150; ++i) {
        QStringList row{QStringLiteral("Lee, Al"), QStringLiteral("Yes"), QStringLiteral("Merit")};
        if (i % 10 == 3)
            row = QStringList{QStringLiteral("Lilli-Illingfield, Ilija Lili"), QStringLiteral("Yes"),
                              QStringLiteral("Illegible; fill it in still")};
        if (i == 120)
            row[c.column] = c.text;
        list.add(row[0], row[1], row[2]);
    }
    list.view().resize(c.listWidth, 300);
    list.view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view()));
    QCoreApplication::processEvents();
    list.view().scrollTo(list.view().model()->index(120, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(list.view().horizontalScrollBar()->value(), 0);
    EXPECT_EQ(list.allInView(), c.inView) << c.what;
    for (int column = 0; column < 3; ++column) {
        if (column != c.column && c.roomy()) {
            EXPECT_GE(list.header().sectionSize(column), list.need(120, column)) << c.what;
        }
    }
    if (c.whole) {
        EXPECT_GE(list.header().sectionSize(c.column), list.need(120, c.column)) << c.what;
    } else {
        EXPECT_LT(list.header().sectionSize(c.column), list.need(120, c.column)) << c.what;
        EXPECT_EQ(list.tipOver(120), c.text) << c.what;
        if (!c.roomy())
            return;
        // Its first sixty characters are drawn whole before the ellipsis.
        const QFontMetrics metrics(list.view().font());
        const int room = list.header().sectionSize(c.column)
                         - (list.need(120, c.column) - metrics.horizontalAdvance(c.text));
        EXPECT_TRUE(metrics.elidedText(c.text, Qt::ElideRight, room).startsWith(c.text.left(60))) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothListKinds, ColumnFit,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(FitCase{"twenty capital W's", 2, kCapitals, 900, true, true},
                                         FitCase{"sixty characters", 0, kSixty, 900, true, true},
                                         FitCase{"sixty characters, narrow", 0, kSixty, 300, false, true},
                                         FitCase{"two hundred characters", 0, kLong, 900, false, true},
                                         FitCase{"two hundred characters, narrow", 0, kLong, 500, false, true},
                                         FitCase{"sixty characters in another column", 2, kSixty, 900, true, true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "Fast" : "Items") + "_" + std::to_string(info.index % 6);
    });

// A row of a list of item widgets with a picture or a tick box beside a text a little
// shorter than another row's is measured whole, its picture or box counted.
class ItemsColumnFit : public ::testing::TestWithParam<int> {};

TEST_P(ItemsColumnFit, ARowWithMoreThanItsTextIsMeasuredWhole)
{
    ListView list;
    list.setColumns({QStringLiteral("Name"), QStringLiteral("Paid"), QStringLiteral("Result")});
    for (int i = 0; i < 80; ++i) {
        ListItem* row = list.addItem(QString(), QStringLiteral("Lee, Al"));
        row->setSubItem(1, QStringLiteral("Yes"));
        row->setSubItem(2, i == 3 ? QStringLiteral("Distinction!!") : QStringLiteral("Merit"));
        if (i == 5) {
            row->setSubItem(2, QStringLiteral("Distinction"));
            if (GetParam() == 0) {
                QPixmap picture(16, 16);
                picture.fill(Qt::darkGreen);
                row->setIcon(2, QIcon(picture));
            } else {
                row->setCheckState(2, Qt::Checked);
            }
        }
    }
    list.resize(900, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.fontMetrics = QFontMetrics(option.font);
    const int picture = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
    option.decorationSize = list.iconSize().isValid() ? list.iconSize() : QSize(picture, picture);
    const auto need = [&](int row) {
        const QModelIndex index = list.model()->index(row, 2);
        return list.itemDelegateForIndex(index)->sizeHint(option, index).width();
    };
    ASSERT_GT(need(5), need(3));
    EXPECT_GE(list.header()->sectionSize(2), need(5));
}

INSTANTIATE_TEST_SUITE_P(PictureOrTickBox, ItemsColumnFit, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "Picture" : "TickBox"); });

// A list filled while shown, as a booking list is (a row moved out, the first selected), is
// painted once, in columns already fitted to its rows, with the scroll bar its rows bring: the
// fit's resizes and the bar's coming leave no second paint for a later pass of the event loop,
// and no sideways bar shown for a moment. A list left empty is not painted again.
TEST(ItemsColumnFit, AListFilledWhileShownIsPaintedOnceInItsFittedColumns)
{
    QWidget window;
    auto* list = new ListView(&window);
    list->setColumns({QStringLiteral("Venues")});
    list->setGeometry(0, 0, 200, 400);
    auto* empty = new ListView(&window);
    empty->setColumns({QStringLiteral("Venues")});
    empty->setGeometry(200, 0, 200, 400);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    ASSERT_FALSE(list->verticalScrollBar()->isVisible());
    struct Paints : QObject {
        const QHeaderView* header = nullptr;
        QObject* rows = nullptr;
        QObject* sideways = nullptr;
        QHash<QObject*, int> counts;
        QList<int> widths; // the column's width at each paint of the rows
        int sidewaysShown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++counts[watched];
                if (watched == rows)
                    widths.append(header->sectionSize(0));
            }
            if (event->type() == QEvent::Show && watched == sideways)
                ++sidewaysShown;
            return false;
        }
    } paints;
    QWidget* bar = list->verticalScrollBar();
    QWidget* sideways = list->horizontalScrollBar()->parentWidget();
    paints.header = list->header();
    paints.rows = list->viewport();
    paints.sideways = sideways;
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(list), list->viewport(), bar, sideways,
                       empty->viewport()})
        w->installEventFilter(&paints);
    const int before = list->header()->sectionSize(0);
    empty->clearItems();
    QList<ListItem*> rows;
    for (int i = 0; i < 300; ++i)
        rows.append(list->makeItem(QStringLiteral("!%1").arg(i), QStringLiteral("[V%1] Hall %1").arg(i)));
    list->addItems(rows);
    list->removeItem(QStringLiteral("!7"));
    list->setSelectedItem(list->itemAt(1));
    QEventLoop loop;
    for (int pass = 0; pass < 20 && loop.processEvents(); ++pass) {}
    ASSERT_TRUE(bar->isVisible());
    ASSERT_NE(list->header()->sectionSize(0), before);
    EXPECT_EQ(list->header()->sectionSize(0), list->viewport()->width());
    EXPECT_EQ(paints.widths, QList<int>{list->header()->sectionSize(0)});
    for (QObject* w : {static_cast<QObject*>(&window), static_cast<QObject*>(list), static_cast<QObject*>(bar)})
        EXPECT_EQ(paints.counts.value(w), 1) << w->metaObject()->className();
    EXPECT_EQ(paints.sidewaysShown, 0);
    EXPECT_EQ(paints.counts.value(empty->viewport()), 0);
}

// A tree refilled while shown after its window already waits to be painted, its first node
// then selected, as a manager's switch to the simple list is, is painted once, in its fitted
// column and with the scroll bar its rows bring: neither the fit nor the bar's coming leaves a
// second paint for later.
TEST(TreeColumnFit, ATreeRefilledWhileShownIsPaintedOnceWithItsScrollBar)
{
    QWidget window;
    auto* tree = new TreeView(&window);
    tree->setGeometry(0, 0, 200, 300);
    window.resize(200, 300);
    tree->addNode(QString(), QStringLiteral("!1"), QStringLiteral("Folder"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    ASSERT_FALSE(tree->verticalScrollBar()->isVisible());
    struct Paints : QObject {
        const QHeaderView* header = nullptr;
        QHash<QObject*, int> counts;
        QList<int> widths; // the column's width at each paint of the rows
        QObject* rows = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++counts[watched];
                if (watched == rows)
                    widths.append(header->sectionSize(0));
            }
            return false;
        }
    } paints;
    paints.header = tree->header();
    paints.rows = tree->viewport();
    QWidget* bar = tree->verticalScrollBar();
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(tree), tree->viewport(), bar})
        w->installEventFilter(&paints);
    // Something else on the window changes first, as the tick of the box that asks for the list.
    window.update(QRect(0, 0, 10, 10));
    {
        const TreeFill fill(*tree);
        tree->clearNodes();
        QList<NodeSpec> nodes;
        for (int i = 0; i < 300; ++i)
            nodes.append({QString(), QStringLiteral("?%1").arg(i), QStringLiteral("Course %1").arg(i)});
        tree->addNodes(nodes);
        tree->setSelectedNode(tree->topLevelItem(0));
    }
    QEventLoop loop;
    for (int pass = 0; pass < 20 && loop.processEvents(); ++pass) {}
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(tree->header()->sectionSize(0), tree->viewport()->width());
    EXPECT_EQ(paints.widths, QList<int>{tree->header()->sectionSize(0)});
    for (QObject* w : {static_cast<QObject*>(&window), static_cast<QObject*>(tree), static_cast<QObject*>(bar)})
        EXPECT_EQ(paints.counts.value(w), 1) << w->metaObject()->className();
}

class HandSizedColumn : public ::testing::TestWithParam<bool> {};

TEST_P(HandSizedColumn, KeepsItsWidthWhenARowIsAdded)
{
    EitherList list(GetParam());
    for (int i = 0; i < 5; ++i)
        list.add(QStringLiteral("Lee, Al"));
    list.view().resize(600, 200);
    list.view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view()));
    QCoreApplication::processEvents();
    // The edge of "Paid" dragged 80 px to the right.
    QHeaderView& header = list.header();
    const int edge = header.sectionViewportPosition(1) + header.sectionSize(1) - 1;
    const int y = header.height() / 2, before = header.sectionSize(1);
    QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header.viewport(), QPoint(edge + 40, y));
    QTest::mouseMove(header.viewport(), QPoint(edge + 80, y));
    QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(edge + 80, y));
    QCoreApplication::processEvents();
    const int widened = header.sectionSize(1);
    ASSERT_GT(widened, before + 40);
    list.add(QStringLiteral("Fotheringham-Worthington, Bartholomew"), QStringLiteral("No"));
    QCoreApplication::processEvents();
    EXPECT_EQ(header.sectionSize(1), widened);
    // The others still fit what comes.
    list.add(QStringLiteral("Lee, Al"), QStringLiteral("No"), QStringLiteral("Distinction with honours"));
    QCoreApplication::processEvents();
    EXPECT_GE(header.sectionSize(2), list.need(6, 2));
    EXPECT_EQ(header.sectionSize(1), widened);
}

INSTANTIATE_TEST_SUITE_P(BothListKinds, HandSizedColumn, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Fast" : "Items"); });

// A column of scores is as wide as its widest score as the delegate measures each, wherever it
// lies among the first rows and whatever its digits: the scores are not all laid out to find it.
TEST(FastListColumnFit, ScoresAreFittedToTheWidestAsMeasured)
{
    struct View : FastListView {
        using FastListView::FastListView;
        using QAbstractItemView::initViewItemOption;
    };
    const QStringList scores{QStringLiteral("7"),    QStringLiteral("26.3"),    QStringLiteral("100"),
                             QStringLiteral("4.25"), QStringLiteral("1,000.5"), QStringLiteral("-3"),
                             QStringLiteral("11.1"), QStringLiteral("1111.11"), QStringLiteral("0.5")};
    for (qsizetype shift = 0; shift < scores.size(); ++shift) {
        SCOPED_TRACE(shift);
        FastListModel list(QStringList{QStringLiteral("N"), QStringLiteral("S")});
        list.beginFill();
        // All among the first rows, which are measured as they stand.
        for (int i = 0; i < 60; ++i)
            list.appendColumns(i, 0, {{u"Lee, Al"}, {scores.at((i + shift) % scores.size())}});
        list.endFill();
        View view(&list);
        auto* delegate = new TextDelegate(&view);
        view.setItemDelegate(delegate);
        QStyleOptionViewItem option;
        view.initViewItemOption(&option);
        int widest = 0;
        for (int row = 0; row < list.count(); ++row)
            widest = std::max(widest, delegate->widthHint(option, list.index(row, 1)));
        EXPECT_EQ(view.columnNeeds().value(1), widest);
    }
}

// A row's weight is the sum of its characters' advances, whatever characters it holds and
// however long it is, and its whole part that of its first sixty.
TEST(TextWidths, WeighsATextByItsCharactersAdvances)
{
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const auto weigh = [&](QStringView text) {
        double sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                sum += metrics.horizontalAdvance(text.sliced(i, 2).toString());
                ++i;
            } else {
                sum += float(metrics.horizontalAdvance(text[i]));
            }
        }
        return sum;
    };
    const QString accents = QStringLiteral("\u00c9mile Zo\u00eb \u00c5ngstr\u00f6m-\u0141\u0105ck\u0105, ");
    const QStringList texts{
        QStringLiteral("Lee, Al"),
        QString(),
        accents,
        QStringLiteral("\u5c71\u7530, \u592a\u90ce"),
        QStringLiteral("Smith \U0001F600 Jones"),
        QStringLiteral("Tab\there"),
        kSixty,
        kSixty + QStringLiteral("x"),
        accents.repeated(4) + QStringLiteral("\U0001F600\u5c71"),
        kLong,
    };
    const fit::TextWidths& widths = fit::TextWidths::of(font);
    for (const QString& text : texts) {
        double part = -1;
        EXPECT_DOUBLE_EQ(widths.estimate(text, &part), weigh(text)) << qPrintable(text);
        EXPECT_DOUBLE_EQ(part, weigh(QStringView(text).first(std::min<qsizetype>(text.size(), 60))))
            << qPrintable(text);
        EXPECT_DOUBLE_EQ(widths.estimate(text), weigh(text)) << qPrintable(text);
    }
}

} // namespace
