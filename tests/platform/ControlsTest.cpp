/*
 * Drives the ctl list view, tree view, combo box and tab widget through their own calls, Qt's
 * inherited calls and simulated clicks and keys, and checks how the application style paints
 * scroll bars and group boxes. The list and tree fixtures are filled before each test, and many
 * tests then walk a table of named cases, some of them emptying the control and filling it again
 * between cases. A refused call throws ControlError, which errorOf turns into a number that a case
 * can compare. Tests of looks build a Qt reference and the control or style under test side by
 * side, let pending events run, and compare what the screen shows.
 */
#include "platform/controls/Controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QGroupBox>
#include <QStyleFactory>
#include <QLabel>
#include <QVBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace ctl;

namespace {

// Runs call and returns the number of the control error it raised (0 for none).
long errorOf(const std::function<void()>& call, QString* source = nullptr, QString* text = nullptr)
{
    // A ControlError is the one exception caught here. Anything else a call throws passes through
    // to the test framework and fails the test, so an unexpected kind of error cannot be taken for
    // a number.
    try {
        call();
    } catch (const ControlError& e) {
        // The out strings are written only when an error was raised. Callers who pass them
        // therefore declare fresh ones for each case, so that a call that wrongly succeeds cannot
        // be judged by the texts of the case before.
        if (source)
            *source = e.source();
        if (text)
            *text = e.description();
        return e.number();
    }
    // Success is told by 0, so the numbers expected in the case tables have to be other than 0 for
    // a missing error to show.
    return 0;
}

// A left click on the row's check box, where the view's own delegate looks for it.
template <class View, class Item>
void clickCheckBox(View* view, Item* item)
{
    // The row's rectangle is in viewport coordinates, so the row has to be scrolled into sight
    // before it is measured. For a row out of sight the click would land outside the viewport.
    view->scrollToItem(item);
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualItemRect(item);
    // The style leaves room for a check box only when the option says there is one. Without
    // HasCheckIndicator the rectangle asked for below would come back empty and there would be
    // nowhere to click.
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    // An ASSERT in a helper returns from the helper alone, not from the test that called it. The
    // caller goes on without a click having been made, and its own checks of the box's state then
    // fail too.
    ASSERT_TRUE(box.isValid());
    // The event goes to the viewport, not to the view, because the viewport is the widget that
    // receives mouse events for the rows and whose coordinates the box is given in.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

// Gives the view a small fixed size and waits until its window is really on screen. Clicks and row
// rectangles depend on that. At 240 pixels high a list of hundreds of rows has to scroll, which
// the test of a row chosen while hidden relies on.
void showView(QWidget* view)
{
    view->resize(320, 240);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
}

// ---------------------------------------------------------------- list view

class ListViewControl : public ::testing::Test {
protected:
    // Fills the "Name" column alone. "Link" and "Note" are left unset on purpose, since a later
    // test checks that a sub-item never set holds no value at all. The rows stand at positions 1
    // to 3.
    void SetUp() override
    {
        list.setColumns({QStringLiteral("Name"), QStringLiteral("Link"), QStringLiteral("Note")});
        list.addItem(QStringLiteral("?1"), QStringLiteral("Adams, Ann"));
        list.addItem(QStringLiteral("?2"), QStringLiteral("Brown, Bob"));
        list.addItem(QStringLiteral("?3"), QStringLiteral("Clark, Cy"));
    }
    // The framework builds a new fixture object for each test, so a test may add, remove or clear
    // rows without putting them back for the next one.
    ListView list;
};

// Checks both halves of a refused call: the error carries the right number, source and
// description, and the list is left as it was.
TEST_F(ListViewControl, MissingAndDuplicateKeysRaiseTheControlErrors)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        long number;
    };
    // The lambdas run later, in the loop, one after the other on the same three rows. Positions
    // count from 1, so 0 and 4 are the nearest ones outside the list. Keys are compared exactly:
    // "?1 " with a space after it is not the key "?1".
    const Case cases[] = {
        {"duplicate key", [&] { list.addItem(QStringLiteral("?2"), QStringLiteral("again")); }, ErrKeyNotUnique},
        {"missing key", [&] { list.item(QStringLiteral("?9")); }, ErrElementNotFound},
        {"remove missing key", [&] { list.removeItem(QStringLiteral("?9")); }, ErrElementNotFound},
        {"key differs in case", [&] { list.item(QStringLiteral("?1 ")); }, ErrElementNotFound},
        {"position 0", [&] { list.itemAt(0); }, ErrElementNotFound},
        {"position past the end", [&] { list.itemAt(4); }, ErrElementNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString source, text;
        EXPECT_EQ(errorOf(c.call, &source, &text), c.number);
        EXPECT_EQ(source, QStringLiteral("ListView"));
        EXPECT_EQ(text, c.number == ErrKeyNotUnique ? QStringLiteral("Key is not unique in collection")
                                                    : QStringLiteral("Element not found"));
    }
    // Still three rows after the refused calls. A duplicate added before its key was checked would
    // make this 4. The lookup on the next line shows the other way to ask for a missing key:
    // findItem answers null where item raises an error.
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.findItem(QStringLiteral("?9")), nullptr);
    // Rows without a key do not clash with each other.
    list.addItem(QString(), QStringLiteral("no key"));
    list.addItem(QString(), QStringLiteral("no key either"));
    EXPECT_EQ(list.count(), 5);
}

TEST_F(ListViewControl, EveryWayOfRemovingARowFreesItsKey)
{
    struct Case {
        const char* what;
        std::function<void(ListView&)> remove;
    };
    // Two of the three ways go past the list's own removal: deleting the row, and Qt's
    // takeTopLevelItem, which hands the row over to the caller to delete. That call counts from 0,
    // so 1 means the row "?2", which is at position 2 by the control's count.
    const Case cases[] = {
        {"removeItem", [](ListView& l) { l.removeItem(QStringLiteral("?2")); }},
        {"delete", [](ListView& l) { delete l.item(QStringLiteral("?2")); }},
        {"takeTopLevelItem", [](ListView& l) { delete l.takeTopLevelItem(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same three rows. Without the clearing, adding "?1" again would
        // raise the duplicate key error, because the fixture or the case before has left it there.
        list.clearItems();
        for (const char* key : {"?1", "?2", "?3"})
            list.addItem(QString::fromLatin1(key), QString::fromLatin1(key));
        c.remove(list);
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(list.findItem(QStringLiteral("?2")), nullptr);
        EXPECT_EQ(errorOf([&] { list.item(QStringLiteral("?2")); }), ErrElementNotFound);
        // Positions close up after a removal: "?3" was third and is now second.
        EXPECT_EQ(list.item(QStringLiteral("?3"))->index(), 2);
        // Adding the key again is the real proof that it was freed. A key still held would raise
        // ErrKeyNotUnique here and end the test.
        EXPECT_NE(list.addItem(QStringLiteral("?2"), QStringLiteral("back")), nullptr);
    }
}

TEST_F(ListViewControl, ClearingFreesEveryKeyWhicheverClearIsCalled)
{
    // The second way names the base class in full so that QTreeWidget's own clear runs, whatever
    // the list declares itself. It starts from the three rows that the first pass added at its
    // end, so both ways have keys to free.
    for (auto clearIt : {std::function<void()>([&] { list.clearItems(); }),
                         std::function<void()>([&] { list.QTreeWidget::clear(); })}) {
        clearIt();
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.findItem(QStringLiteral("?1")), nullptr);
        for (const char* key : {"?1", "?2", "?3"})
            EXPECT_NE(list.addItem(QString::fromLatin1(key), QStringLiteral("again")), nullptr);
    }
}

TEST_F(ListViewControl, RowsKeepTextSubItemsTagBoldAndPosition)
{
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_FALSE(list.isSortingEnabled());
    EXPECT_EQ(list.columnCount(), 3);

    ListItem* bob = list.item(QStringLiteral("?2"));
    EXPECT_EQ(bob->key(), QStringLiteral("?2"));
    EXPECT_EQ(bob->text(), QStringLiteral("Brown, Bob"));
    EXPECT_EQ(bob->index(), 2);
    EXPECT_EQ(list.itemAt(2), bob);
    EXPECT_FALSE(bob->isBold());
    EXPECT_FALSE(bob->tag().isValid());
    // A column never set gives an invalid value rather than an empty text. The same is checked for
    // column 1 below, after column 2 has been set, to show that setting one sub-item does not fill
    // in those before it.
    EXPECT_FALSE(bob->data(2, Qt::DisplayRole).isValid());

    // The view hears of a sub-item that changes, once, and of none set to what it holds.
    int changes = 0;
    // Counts the model's change signals. The two calls below give the same text, so the first must
    // signal and the second must not, which leaves the count at 1. A signal for an unchanged text
    // would make the view do work for nothing.
    QObject::connect(list.model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    bob->setSubItem(2, QStringLiteral("note"));
    bob->setSubItem(2, QStringLiteral("note"));
    EXPECT_EQ(changes, 1);
    // Read through the model, which counts rows from 0: row 1 is the item whose index() is 2. This
    // shows that the text reaches the view and not just the item's own accessor.
    EXPECT_EQ(list.model()->index(1, 2).data().toString(), QStringLiteral("note"));
    EXPECT_FALSE(bob->data(1, Qt::DisplayRole).isValid());
    bob->setSubItem(1, QStringLiteral("Friends"));
    bob->setTag(QStringLiteral("stored"));
    bob->setBold(true);
    bob->setText(QStringLiteral("Brown, Robert"));
    EXPECT_EQ(bob->subItem(1), QStringLiteral("Friends"));
    EXPECT_EQ(bob->subItem(2), QStringLiteral("note"));
    // Column 0 is the row's text itself, so subItem(0) gives what setText stored a few lines
    // above.
    EXPECT_EQ(bob->subItem(0), QStringLiteral("Brown, Robert"));
    EXPECT_EQ(bob->tag().toString(), QStringLiteral("stored"));
    EXPECT_TRUE(bob->isBold());
    EXPECT_EQ(bob->key(), QStringLiteral("?2")); // no other role overwrote the key

    // Rows stay in the order added: the screens' queries sort them.
    QStringList order;
    for (ListItem* it : list.items())
        order << it->key();
    EXPECT_EQ(order, (QStringList{"?1", "?2", "?3"}));
}

// A long list is measured on its first rows and on each column's widest text, wherever it lies.
TEST_F(ListViewControl, EachColumnFitsItsLongestTextFarDownTheList)
{
    const QString name = QStringLiteral("Fotheringham-Worthington-Smythe, Bartholomew Alexander");
    const QString link = QStringLiteral("Worthington Hall, Lower Wensleydale");
    QList<ListItem*> rows;
    // Two hundred rows follow the fixture's three. The long name is in row 150 and the long link
    // in row 170, so neither is among the first rows nor in the same row as the other. A fit made
    // from the first rows alone would miss both.
    for (int i = 0; i < 200; ++i) {
        ListItem* row = list.makeItem(QStringLiteral("?r") + QString::number(i),
                                      i == 150 ? name : QStringLiteral("Lee, Al"));
        row->setSubItem(1, i == 170 ? link : QStringLiteral("Hall"));
        rows << row;
    }
    // makeItem gives rows that are filled first and put in together here, so the columns are
    // fitted to rows that already have their sub-items.
    list.addItems(rows);
    showView(&list);
    list.resize(900, 240); // room for both, so that neither gives up room to the other
    QCoreApplication::processEvents();
    const QFontMetrics metrics(list.font());
    // Strictly greater than the bare text's advance, because a cell also needs its margins. A
    // column exactly as wide as the text would still cut it.
    EXPECT_GT(list.columnWidth(0), metrics.horizontalAdvance(name));
    EXPECT_GT(list.columnWidth(1), metrics.horizontalAdvance(link));
    // Kept up as rows come and go: a longer text in a row put in later, or given to a row,
    // widens its column; the longest rows gone, the column fits what is left.
    const QString wider = link + QStringLiteral(", Yorks");
    // The link with ", Yorks" after it is the widest text of its column so far, so the column has
    // to grow although just one row came in, at place 40 among more than two hundred.
    ListItem* late = list.makeItem(QStringLiteral("?late"), QStringLiteral("Lee, Al"));
    late->setSubItem(1, wider);
    list.insertItems(40, {late});
    QCoreApplication::processEvents();
    EXPECT_GT(list.columnWidth(1), metrics.horizontalAdvance(wider));
    // Both rows have to go before the column can shrink. With "?late" alone removed, row 170 would
    // still hold the long link and keep the column wider than it. After both, the widest text left
    // is the short "Hall".
    list.removeItem(QStringLiteral("?late"));
    list.removeItem(QStringLiteral("?r170"));
    QCoreApplication::processEvents();
    EXPECT_LT(list.columnWidth(1), metrics.horizontalAdvance(link));
    // The third way a column's widest text can change: no row comes or goes, but one already in
    // the list is given a longer sub-item.
    list.item(QStringLiteral("?r10"))->setSubItem(1, wider);
    QCoreApplication::processEvents();
    EXPECT_GT(list.columnWidth(1), metrics.horizontalAdvance(wider));
}

TEST_F(ListViewControl, SelectionIsSetAndReadByItem)
{
    EXPECT_EQ(list.selectedItem(), nullptr);
    ListItem* clark = list.item(QStringLiteral("?3"));
    list.setSelectedItem(clark);
    EXPECT_EQ(list.selectedItem(), clark);
    EXPECT_TRUE(clark->isSelected());
    // Null is a valid argument and clears the selection. Reading it back gives null as well, the
    // same as for a list in which nothing was ever chosen.
    list.setSelectedItem(nullptr);
    EXPECT_EQ(list.selectedItem(), nullptr);
}

TEST_F(ListViewControl, ARowChosenWhileHiddenIsInSightWhenTheListIsShown)
{
    // Keys "?4" to "?300" join the fixture's three, which makes 300 rows, far more than fit in the
    // height showView gives. The last one can be in sight only if the list scrolled to it.
    for (int i = 4; i <= 300; ++i)
        list.addItem(QStringLiteral("?%1").arg(i), QStringLiteral("Row %1").arg(i));
    ListItem* last = list.item(QStringLiteral("?300"));
    list.setSelectedItem(last);
    showView(&list);
    EXPECT_EQ(list.selectedItem(), last);
    EXPECT_TRUE(list.viewport()->rect().intersects(list.visualItemRect(last)));
    // Scrolled away by the user, the list stays where it is when shown again.
    list.scrollToTop();
    // Hidden and shown a second time with the same row still selected. The scroll to the selected
    // row belongs to a choice made while hidden, and must not be repeated at each showing, or the
    // user would lose their place.
    list.hide();
    showView(&list);
    EXPECT_FALSE(list.viewport()->rect().intersects(list.visualItemRect(last)));
}

// Separates three things: the state a row remembers, the box drawn for it, and the signal. The
// state is kept with boxes on or off, the box exists only while they are on, and the signal comes
// from a user's click alone.
TEST_F(ListViewControl, CheckBoxesFollowTheViewAndOnlyTheUserRaisesItemCheck)
{
    QSignalSpy checks(&list, &ListView::itemCheck);
    ListItem* ann = list.item(QStringLiteral("?1"));
    // Without check boxes a row shows no box, but keeps what it is told.
    EXPECT_FALSE(ann->data(0, Qt::CheckStateRole).isValid());
    ann->setChecked(true);
    EXPECT_TRUE(ann->isChecked());
    EXPECT_FALSE(ann->data(0, Qt::CheckStateRole).isValid());

    // Turning the boxes on has to reach rows that are already there, as well as rows added later.
    // The first row shows the tick it was given while it had no box, and the new fourth row starts
    // unticked.
    list.setCheckboxes(true);
    EXPECT_TRUE(list.checkboxes());
    EXPECT_TRUE(ann->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(ann->checkState(0), Qt::Checked);
    ListItem* dan = list.addItem(QStringLiteral("?4"), QStringLiteral("Dunn, Dan"));
    EXPECT_TRUE(dan->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(dan->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(dan->isChecked());

    dan->setChecked(true);
    EXPECT_EQ(dan->checkState(0), Qt::Checked);
    ann->setChecked(false);
    EXPECT_EQ(ann->checkState(0), Qt::Unchecked);
    // Four changes lie behind this: setChecked three times and the boxes turned on once. None may
    // signal, or a screen that fills its list from code would react to its own filling as if a
    // user had ticked rows.
    EXPECT_EQ(checks.count(), 0);

    showView(&list);
    ListItem* bob = list.item(QStringLiteral("?2"));
    clickCheckBox(&list, bob);
    EXPECT_TRUE(bob->isChecked());
    // Asserted rather than expected, because the next line reads the first recorded signal, which
    // must exist.
    ASSERT_EQ(checks.count(), 1);
    EXPECT_EQ(checks.at(0).at(0).value<ListItem*>(), bob);
    clickCheckBox(&list, bob);
    EXPECT_FALSE(bob->isChecked());
    EXPECT_EQ(checks.count(), 2);

    // With the boxes off again, the fourth row loses its box but not its tick, which was set by
    // setChecked(true) above.
    list.setCheckboxes(false);
    EXPECT_FALSE(dan->data(0, Qt::CheckStateRole).isValid());
    EXPECT_TRUE(dan->isChecked());
}

// ---------------------------------------------------------------- tree

class TreeViewControl : public ::testing::Test {
protected:
    // !1 Friends
    //    !9!1 Choir      ?57!0 ?12!1
    //    !8!1 Book club  ?57!2
    // !2 Work
    void SetUp() override
    {
        // A parent has to be added before its children, since a node whose parent key is not found
        // is refused. The node keys are unique over the whole tree, while two nodes may show the
        // same text, as the two "Lee, Ann" entries do.
        tree.addNode(QString(), QStringLiteral("!1"), QStringLiteral("Type: Friends"));
        tree.addNode(QStringLiteral("!1"), QStringLiteral("!9!1"), QStringLiteral("Group: Choir"));
        tree.addNode(QStringLiteral("!9!1"), QStringLiteral("?57!0"), QStringLiteral("Lee, Ann"));
        tree.addNode(QStringLiteral("!9!1"), QStringLiteral("?12!1"), QStringLiteral("Brown, Bob"));
        tree.addNode(QStringLiteral("!1"), QStringLiteral("!8!1"), QStringLiteral("Group: Book club"));
        tree.addNode(QStringLiteral("!8!1"), QStringLiteral("?57!2"), QStringLiteral("Lee, Ann"));
        tree.addNode(QString(), QStringLiteral("!2"), QStringLiteral("Type: Work"));
    }
    // The keys in the order nodes() gives, which is each node followed by what lies below it.
    // Comparing this one list checks the order and the presence of nodes together.
    QStringList keys() const
    {
        QStringList out;
        for (TreeNode* n : tree.nodes())
            out << n->key();
        return out;
    }
    TreeView tree;
};

TEST_F(TreeViewControl, MissingParentsAndDuplicateKeysRaiseTheControlErrors)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        long number;
    };
    // A key is unique across the tree and not just among siblings: "?12!1" lies under "!9!1", and
    // adding it under "!2" is refused all the same. Each call must leave the tree's seven nodes as
    // they were.
    const Case cases[] = {
        {"missing parent", [&] { tree.addNode(QStringLiteral("!7"), QStringLiteral("!7!1"), QString()); },
         ErrElementNotFound},
        {"duplicate at top", [&] { tree.addNode(QString(), QStringLiteral("!2"), QString()); }, ErrKeyNotUnique},
        {"duplicate of a deep node", [&] { tree.addNode(QStringLiteral("!2"), QStringLiteral("?12!1"), QString()); },
         ErrKeyNotUnique},
        {"missing node", [&] { tree.node(QStringLiteral("?99!0")); }, ErrElementNotFound},
        {"remove missing node", [&] { tree.removeNode(QStringLiteral("?99!0")); }, ErrElementNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString source, text;
        EXPECT_EQ(errorOf(c.call, &source, &text), c.number);
        EXPECT_EQ(source, QStringLiteral("TreeView"));
        EXPECT_EQ(text, c.number == ErrKeyNotUnique ? QStringLiteral("Key is not unique in collection")
                                                    : QStringLiteral("Element not found"));
    }
    EXPECT_EQ(tree.nodeCount(), 7);
    EXPECT_EQ(tree.findNode(QStringLiteral("!7!1")), nullptr);
}

TEST_F(TreeViewControl, NodesComeDepthFirstWithTheirParents)
{
    EXPECT_EQ(keys(), (QStringList{"!1", "!9!1", "?57!0", "?12!1", "!8!1", "?57!2", "!2"}));
    TreeNode* choir = tree.node(QStringLiteral("!9!1"));
    EXPECT_EQ(choir->parentNode(), tree.node(QStringLiteral("!1")));
    // A top-level node has no parent node: null, not some hidden root.
    EXPECT_EQ(tree.node(QStringLiteral("!1"))->parentNode(), nullptr);
    ASSERT_EQ(choir->children().size(), 2);
    EXPECT_EQ(choir->children().at(1)->text(), QStringLiteral("Brown, Bob"));
}

TEST_F(TreeViewControl, RemovingANodeFreesItsKeyAndTheKeysBelowIt)
{
    struct Case {
        const char* what;
        std::function<void(TreeView&)> remove;
    };
    // The four ways remove the same node, "!9!1", which is the first child of "!1" and has two
    // nodes below it. Three of them bypass removeNode, and the tree has to notice on its own that
    // a whole branch has left.
    const Case cases[] = {
        {"removeNode", [](TreeView& t) { t.removeNode(QStringLiteral("!9!1")); }},
        {"delete", [](TreeView& t) { delete t.node(QStringLiteral("!9!1")); }},
        {"takeChild", [](TreeView& t) { delete t.node(QStringLiteral("!1"))->takeChild(0); }},
        {"delete its parent's first child", [](TreeView& t) { delete t.node(QStringLiteral("!1"))->child(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree is emptied and the fixture's SetUp called again by hand, so that each case
        // starts from the full seven nodes. Calling SetUp on a tree that still held nodes would
        // fail on the first duplicate key.
        tree.clearNodes();
        SetUp();
        c.remove(tree);
        EXPECT_EQ(keys(), (QStringList{"!1", "!8!1", "?57!2", "!2"}));
        // Seven nodes less the removed one and its two children leaves four.
        EXPECT_EQ(tree.nodeCount(), 4);
        for (const char* gone : {"!9!1", "?57!0", "?12!1"})
            EXPECT_EQ(tree.findNode(QString::fromLatin1(gone)), nullptr) << gone;
        EXPECT_NE(tree.addNode(QStringLiteral("!2"), QStringLiteral("?12!1"), QStringLiteral("Brown, Bob")), nullptr);
    }
}

TEST_F(TreeViewControl, AFillPassingOverBadNodesLeavesOutThemAndWhatHangsUnderThem)
{
    // The first node's parent "!7" does not exist, so it is left out, and the second then has no
    // parent either. The third finds "!2" taken, and the old node keeps its text. The fourth goes
    // under "!2" and the fifth under the fourth, which came in the same call. Seven nodes and two
    // make nine.
    tree.addNodes({{QStringLiteral("!7"), QStringLiteral("!7!1"), QStringLiteral("Orphan")},
                   {QStringLiteral("!7!1"), QStringLiteral("?1!7"), QStringLiteral("Under the orphan")},
                   {QString(), QStringLiteral("!2"), QStringLiteral("Taken key")},
                   {QStringLiteral("!2"), QStringLiteral("?5!2"), QStringLiteral("Five")},
                   {QStringLiteral("?5!2"), QStringLiteral("?6!2"), QStringLiteral("Six")}},
                  TreeView::BadNodes::PassOver);
    EXPECT_EQ(keys(), (QStringList{"!1", "!9!1", "?57!0", "?12!1", "!8!1", "?57!2", "!2", "?5!2", "?6!2"}));
    EXPECT_EQ(tree.nodeCount(), 9);
    EXPECT_EQ(tree.node(QStringLiteral("!2"))->text(), QStringLiteral("Type: Work"));
    EXPECT_EQ(tree.findNode(QStringLiteral("!7!1")), nullptr);
    EXPECT_EQ(tree.findNode(QStringLiteral("?1!7")), nullptr);
}

// Every node in tree order with what it shows.
QStringList describe(const TreeView& t)
{
    // Two trees with equal lists agree in keys, parents, texts, both image numbers, both picture
    // names and the tick. A node without a box and one with an empty box both give 0 for the tick,
    // since an invalid value converts to 0. The image number still tells them apart.
    QStringList out;
    for (const TreeNode* n : t.nodes())
        out << QStringLiteral("%1 under %2: %3 [%4 %5 %6 %7 %8]")
                   .arg(n->key(), n->parentNode() ? n->parentNode()->key() : QStringLiteral("-"), n->text())
                   .arg(n->image())
                   .arg(n->secondImage())
                   .arg(n->picture(), n->selectedPicture())
                   .arg(n->data(0, Qt::CheckStateRole).toInt());
    return out;
}

TEST_F(TreeViewControl, ABatchAddsWhatTheSameListOfNodesAdds)
{
    // Bad nodes among them, a key and a text left empty, a text longer than a block's share.
    const QString longText(5000, QLatin1Char('x'));
    // Each tree filled from this list already has "!2", so the first two are passed over, one for
    // its missing parent and one for its taken key. The other four go in: "?5!2", "?6!2" under it,
    // the node with no key, and "?8" with no text. With "!2" that makes the five nodes counted
    // below.
    const QList<NodeSpec> specs{{QStringLiteral("!7"), QStringLiteral("!7!1"), QStringLiteral("Orphan")},
                                {QString(), QStringLiteral("!2"), QStringLiteral("Taken key")},
                                {QStringLiteral("!2"), QStringLiteral("?5!2"), QStringLiteral("Five"), 0, 0,
                                 QStringLiteral("card"), QStringLiteral("cardselect")},
                                {QStringLiteral("?5!2"), QStringLiteral("?6!2"), longText, 6, 4},
                                {QString(), QString(), QStringLiteral("No key")},
                                {QString(), QStringLiteral("?8"), QString()}};
    NodeBatch batch;
    // A batch has one form of add for image numbers and another for picture names, so each node is
    // sent to the form that fits what it holds. Both are covered: "?5!2" has names, while "?6!2"
    // has the numbers 6 and 4.
    for (const NodeSpec& s : specs) {
        if (s.picture.isEmpty())
            batch.add(s.parentKey, s.key, s.text, s.image, s.secondImage);
        else
            batch.add(s.parentKey, s.key, s.text, s.picture, s.selectedPicture, s.secondImage);
    }
    TreeView fromBatch;
    fromBatch.addNode(QString(), QStringLiteral("!2"), QStringLiteral("Type: Work"));
    fromBatch.addBatch(batch, TreeView::BadNodes::PassOver);
    TreeView fromList;
    fromList.addNode(QString(), QStringLiteral("!2"), QStringLiteral("Type: Work"));
    fromList.addNodes(specs, TreeView::BadNodes::PassOver);
    EXPECT_EQ(describe(fromBatch), describe(fromList));
    // The same again with every text stored by the caller first.
    NodeBatch stored;
    // The texts are stored first and then named by the handles that storeText returned, which
    // belong to this batch. Picture names are still passed as they are. The result has to be the
    // same tree as from the other two ways.
    for (const NodeSpec& s : specs) {
        const NodeBatch::Text parent = stored.storeText(s.parentKey);
        const NodeBatch::Text key = stored.storeText(s.key);
        const NodeBatch::Text text = stored.storeText(s.text);
        if (s.picture.isEmpty())
            stored.addStored(parent, key, text, s.image, s.secondImage);
        else
            stored.addStored(parent, key, text, s.picture, s.selectedPicture, s.secondImage);
    }
    TreeView fromStored;
    fromStored.addNode(QString(), QStringLiteral("!2"), QStringLiteral("Type: Work"));
    fromStored.addBatch(stored, TreeView::BadNodes::PassOver);
    EXPECT_EQ(describe(fromStored), describe(fromList));
    EXPECT_EQ(describe(fromBatch).size(), 5);
    EXPECT_EQ(fromBatch.node(QStringLiteral("?6!2"))->text(), longText);
    EXPECT_EQ(fromBatch.node(QStringLiteral("?5!2"))->picture(), QStringLiteral("card"));

    // Raised, a bad batch adds nothing.
    NodeBatch taken;
    // The free key "?9" comes before the taken "?8" on purpose. A tree that added nodes one by one
    // until the first error would be left with "?9", so its absence below shows that nothing at
    // all went in.
    taken.add(QString(), QStringLiteral("?9"), QStringLiteral("New"));
    taken.add(QString(), QStringLiteral("?8"), QStringLiteral("Again"));
    EXPECT_EQ(errorOf([&] { fromBatch.addBatch(taken); }), ErrKeyNotUnique);
    EXPECT_FALSE(fromBatch.hasKey(QStringLiteral("?9")));
    EXPECT_EQ(fromBatch.nodeCount(), 5);
}

// A batch stores a parent key or text given again once; one given from a buffer the caller
// writes afresh for each node is still each node's own.
TEST_F(TreeViewControl, ABatchTakesEachNodesTextsAsGivenFromABufferWrittenAfresh)
{
    NodeBatch batch;
    batch.add(QString(), QStringLiteral("!1"), QStringLiteral("One"));
    batch.add(QString(), QStringLiteral("!2"), QStringLiteral("Two"));
    // Both strings are made at run time, so they have buffers that can be written in place. The
    // third and fourth steps give "!1" and the second "!2", all from the same address, so a batch
    // that knew a repeated text by its address alone would hang nodes under the wrong parent.
    QString parent(2, QLatin1Char('!')), text = QString::fromLatin1("Ann");
    const QChar* at = parent.constData();
    // In "2?2" the first character goes into the parent, giving "!2", and the rest is the node's
    // key, "?2". The text stays "Ann" until the step ending in 4, which turns it into "Bnn" in the
    // same place.
    for (const char* step : {"1?1", "2?2", "1?3", "1?4"}) {
        parent[1] = QLatin1Char(step[0]);
        text[0] = QLatin1Char(step[2] == '4' ? 'B' : 'A');
        batch.add(parent, QString::fromLatin1(step + 1), text);
    }
    // A QString that shares its data moves to a new buffer when written to. If that had happened
    // here, each step would have had an address of its own and the test would no longer try the
    // case it is meant for.
    ASSERT_EQ(parent.constData(), at); // the same buffer throughout
    TreeView tree;
    tree.addBatch(std::move(batch));
    QStringList shown;
    for (const TreeNode* n : tree.nodesInAddOrder())
        shown << n->key() + QLatin1Char('<') + (n->parentNode() ? n->parentNode()->key() : QString()) + QLatin1Char(' ')
                     + n->text();
    EXPECT_EQ(shown, (QStringList{"!1< One", "!2< Two", "?1<!1 Ann", "?2<!2 Ann", "?3<!1 Ann", "?4<!1 Bnn"}));
}

TEST_F(TreeViewControl, ANodeKeepsItsKeyAndTextWhileTheTreeIsClearedAndFilledAgain)
{
    // takeChild hands the branch "!9!1" with its two children to the test, which owns it until the
    // delete below. From here the tree may use that key again, and the SetUp below does so while
    // this node is still alive.
    TreeNode* choir = tree.node(QStringLiteral("!1"))->takeChild(0);
    tree.node(QStringLiteral("?57!2"))->setText(QStringLiteral("Lee, Anne"));
    tree.clearNodes();
    SetUp();
    tree.clearNodes();
    // Three thousand new nodes are enough to write over whatever room the tree might use again
    // after clearing. The detached branch must still have its own key and text afterwards, and so
    // must its children.
    for (int i = 0; i < 3000; ++i)
        tree.addNode(QString(), QStringLiteral("?%1").arg(i), QStringLiteral("Course number %1").arg(i));
    EXPECT_EQ(choir->key(), QStringLiteral("!9!1"));
    EXPECT_EQ(choir->text(), QStringLiteral("Group: Choir"));
    ASSERT_EQ(choir->childCount(), 2);
    EXPECT_EQ(choir->child(1)->key(), QStringLiteral("?12!1"));
    EXPECT_EQ(choir->child(1)->text(), QStringLiteral("Brown, Bob"));
    delete choir;
    // The first and last nodes are read once the old branch has been deleted, to show that
    // deleting it took nothing away from nodes that came later.
    EXPECT_EQ(tree.node(QStringLiteral("?2999"))->text(), QStringLiteral("Course number 2999"));
    EXPECT_EQ(tree.node(QStringLiteral("?0"))->text(), QStringLiteral("Course number 0"));
}

TEST_F(TreeViewControl, ExpandedNodesAreTheOpenNodesInTreeOrder)
{
    tree.show();
    for (const char* key : {"!8!1", "!1", "?57!0"})
        tree.node(QString::fromLatin1(key))->setExpanded(true);
    // A node without a key is opened too. It adds an empty string to both lists if it counts as
    // open, so leaving out keyless nodes would show as a difference.
    tree.addNodes({{QStringLiteral("!2"), QString(), QStringLiteral("without a key")}});
    tree.node(QStringLiteral("!2"))->setExpanded(true);
    tree.node(QStringLiteral("!2"))->child(0)->setExpanded(true);
    // The expected list is asked of each node and not written out, because "?57!0" and the keyless
    // node have no children, and whether such a node counts as open is for the view to say.
    QStringList expected;
    for (TreeNode* n : tree.nodes())
        if (n->isExpanded())
            expected << n->key();
    QStringList open;
    for (TreeNode* n : tree.expandedNodes())
        open << n->key();
    EXPECT_EQ(open, expected);
    EXPECT_TRUE(open.contains(QStringLiteral("!1")) && open.contains(QStringLiteral("!8!1")));
    // "!8!1" was opened before "!1", so finding "!1" first shows that the order is the tree's and
    // not that of opening.
    EXPECT_EQ(open.indexOf(QStringLiteral("!1")), 0);
}

TEST_F(TreeViewControl, ANodeMovedWithQtCallsIsFoundWhereItNowIs)
{
    // The branch is taken out and put back with Qt's own calls. In between, its child "?57!2" must
    // not be found, and afterwards it must be found again under the same node. The count returns
    // to seven, so no node is lost or counted twice.
    TreeNode* book = tree.node(QStringLiteral("!8!1"));
    TreeNode* taken = book->parent()->takeChild(book->parent()->indexOfChild(book));
    EXPECT_EQ(tree.findNode(QStringLiteral("?57!2")), nullptr);
    tree.node(QStringLiteral("!2"))->addChild(taken);
    EXPECT_EQ(tree.node(QStringLiteral("?57!2"))->parentNode(), book);
    EXPECT_EQ(book->parentNode(), tree.node(QStringLiteral("!2")));
    EXPECT_EQ(tree.nodeCount(), 7);
}

TEST_F(TreeViewControl, DeletingATopLevelNodeFreesItsKeyAndTheKeysBelowIt)
{
    // Five of the seven nodes lie below "!1", so "!2" alone is left. The freed keys are checked by
    // lookup, and "!1" by adding it again.
    delete tree.node(QStringLiteral("!1"));
    EXPECT_EQ(keys(), QStringList{"!2"});
    EXPECT_EQ(tree.nodeCount(), 1);
    for (const char* gone : {"!1", "!9!1", "?57!0", "?12!1", "!8!1", "?57!2"})
        EXPECT_EQ(tree.findNode(QString::fromLatin1(gone)), nullptr) << gone;
    EXPECT_NE(tree.addNode(QString(), QStringLiteral("!1"), QStringLiteral("Type: Friends")), nullptr);
}

TEST_F(TreeViewControl, ClearingFreesEveryKeyWhicheverClearIsCalled)
{
    for (auto clearIt :
         {std::function<void()>([&] { tree.clearNodes(); }), std::function<void()>([&] { tree.clear(); })}) {
        clearIt();
        EXPECT_EQ(tree.nodeCount(), 0);
        EXPECT_TRUE(tree.nodes().isEmpty());
        EXPECT_EQ(tree.findNode(QStringLiteral("?57!0")), nullptr);
        // Besides proving that the keys are free, this gives the second way of clearing a full
        // tree to work on.
        SetUp(); // every key is free again
        EXPECT_EQ(tree.nodeCount(), 7);
    }
}

TEST_F(TreeViewControl, ImagesSixAndSevenAreTheTickBox)
{
    struct Case {
        int image;
        bool box;
        Qt::CheckState state;
    };
    // The order matters for the node that is changed in place: it goes from 0 and 1 to 6 and 7 and
    // then to 3, so the last case also checks that a box that was shown is taken away again.
    const Case cases[] = {{0, false, Qt::Unchecked},
                          {1, false, Qt::Unchecked},
                          {6, true, Qt::Unchecked},
                          {7, true, Qt::Checked},
                          {3, false, Qt::Unchecked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // Given when added, and set later from code, the same way.
        TreeNode* added = tree.addNode(QString(), QStringLiteral("!img%1").arg(c.image), QStringLiteral("n"), c.image);
        TreeNode* later = tree.node(QStringLiteral("!2"));
        later->setImage(c.image);
        for (TreeNode* n : {added, later}) {
            EXPECT_EQ(n->image(), c.image);
            EXPECT_EQ(n->data(0, Qt::CheckStateRole).isValid(), c.box);
            EXPECT_EQ(bool(n->flags() & Qt::ItemIsUserCheckable), c.box);
            if (c.box) {
                EXPECT_EQ(n->checkState(0), c.state);
            }
        }
    }
}

TEST_F(TreeViewControl, ClickingATickBoxFlipsTheImageAndOnlyTheUserRaisesNodeTicked)
{
    QSignalSpy ticks(&tree, &TreeView::nodeTicked);
    TreeNode* work = tree.node(QStringLiteral("!2"));
    TreeNode* extra = tree.addNode(QString(), QStringLiteral("!3"), QStringLiteral("Clubs"), 6);
    // Three changes from code, ending back at an empty box. None may raise nodeTicked, just as the
    // node added with image 6 above may not.
    work->setImage(6);
    work->setImage(7);
    work->setImage(6);
    EXPECT_EQ(ticks.count(), 0);

    showView(&tree);
    // The click turns image 6 into 7 and the tick follows it, because the image number and the box
    // are one state seen in two ways. The next click on the same box turns it back to 6 and
    // signals again.
    clickCheckBox(&tree, work);
    EXPECT_EQ(work->image(), 7);
    EXPECT_EQ(work->checkState(0), Qt::Checked);
    ASSERT_EQ(ticks.count(), 1);
    EXPECT_EQ(ticks.at(0).at(0).value<TreeNode*>(), work);
    EXPECT_EQ(extra->image(), 6);

    clickCheckBox(&tree, work);
    EXPECT_EQ(work->image(), 6);
    EXPECT_EQ(work->checkState(0), Qt::Unchecked);
    EXPECT_EQ(ticks.count(), 2);

    // A node without a tick box has nothing to flip.
    TreeNode* friends = tree.node(QStringLiteral("!1"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(friends).center());
    EXPECT_EQ(friends->image(), 0);
    EXPECT_EQ(ticks.count(), 2);
}

TEST_F(TreeViewControl, WithTheScreenTickingAPressOnATickBoxMakesItsNodeCurrentBeforeMouseUp)
{
    // Here a screen does its own ticking when the mouse button comes up, and to do so it asks the
    // tree for the selected node. The press must therefore have moved the selection already.
    tree.setScreenTicks(true);
    TreeNode* first = tree.addNode(QString(), QStringLiteral("!3"), QStringLiteral("Clubs"), 6);
    TreeNode* second = tree.addNode(QString(), QStringLiteral("!4"), QStringLiteral("Teams"), 6);
    showView(&tree);
    tree.setSelectedNode(first);
    QList<TreeNode*> currentAtMouseUp;
    // The selected node is recorded inside the signal. Read after the click, it would be the
    // second node even if the selection had moved too late for a screen that acts on mouseUp.
    QObject::connect(&tree, &TreeView::mouseUp, [&] { currentAtMouseUp << tree.selectedNode(); });

    clickCheckBox(&tree, second);
    ASSERT_EQ(currentAtMouseUp.size(), 1);
    EXPECT_EQ(currentAtMouseUp.at(0), second);
    // The screen flips the ticks: the view leaves both boxes as they were.
    EXPECT_EQ(first->image(), 6);
    EXPECT_EQ(second->image(), 6);
}

TEST_F(TreeViewControl, NodesKeepTagBoldAndSelection)
{
    TreeNode* choir = tree.node(QStringLiteral("!9!1"));
    choir->setBold(true);
    choir->setTag(9);
    EXPECT_TRUE(choir->isBold());
    EXPECT_FALSE(tree.node(QStringLiteral("?57!0"))->isBold());
    EXPECT_EQ(choir->tag().toInt(), 9);
    EXPECT_EQ(choir->key(), QStringLiteral("!9!1"));

    EXPECT_EQ(tree.selectedNode(), nullptr);
    tree.setSelectedNode(choir);
    EXPECT_EQ(tree.selectedNode(), choir);
    tree.setSelectedNode(nullptr);
    EXPECT_EQ(tree.selectedNode(), nullptr);
}

TEST_F(TreeViewControl, PicturesByNameSecondPicturesAndNodesByPositionInAddOrder)
{
    // Picture names map to the same numbers that setImage takes. "cardselect" gives 0 although it
    // is used as a selected picture below, so a name may be valid for a node and still have no
    // number.
    EXPECT_EQ(pictureNumber(QStringLiteral("closed")), 1);
    EXPECT_EQ(pictureNumber(QStringLiteral("card")), 5);
    EXPECT_EQ(pictureNumber(QStringLiteral("check")), 7);
    EXPECT_EQ(pictureNumber(QStringLiteral("venue")), 15);
    EXPECT_EQ(pictureNumber(QStringLiteral("cardselect")), 0);

    TreeNode* card = tree.addNode(QStringLiteral("!2"), QStringLiteral("?1"), QStringLiteral("Welding"),
                                  QStringLiteral("card"), QStringLiteral("cardselect"));
    EXPECT_EQ(card->picture(), QStringLiteral("card"));
    EXPECT_EQ(card->selectedPicture(), QStringLiteral("cardselect"));
    // A node given its picture by name also answers with the number of that name, which for "card"
    // is 5.
    EXPECT_EQ(card->image(), 5);
    EXPECT_FALSE(card->icon(0).isNull());
    EXPECT_EQ(card->parentNode(), tree.node(QStringLiteral("!2")));

    // A tick box shows its second picture beside it; the picture follows the second image.
    tree.addNodes({{QString(), QStringLiteral("!3"), QStringLiteral("Sales"), 6, 3}});
    TreeNode* tick = tree.node(QStringLiteral("!3"));
    EXPECT_EQ(tick->secondImage(), 3);
    EXPECT_FALSE(tick->icon(0).isNull());
    EXPECT_EQ(tick->checkState(0), Qt::Unchecked);
    // A second image of 0 means none. The box stays, but the picture beside it goes, so the icon
    // is null.
    tick->setSecondImage(0);
    EXPECT_TRUE(tick->icon(0).isNull());
    tick->setImage(7);
    EXPECT_EQ(tick->checkState(0), Qt::Checked);

    // Positions count from 1 in the order of adding, not the order shown.
    EXPECT_EQ(tree.nodeAt(1)->key(), QStringLiteral("!1"));
    // The fixture added seven nodes and "!2" was the last of them. The card and the tick box node
    // follow as 8 and 9, which puts 10, like 0, just outside the range.
    EXPECT_EQ(tree.nodeAt(7)->key(), QStringLiteral("!2"));
    EXPECT_EQ(tree.nodeAt(8), card);
    EXPECT_EQ(tree.nodeAt(9), tick);
    for (int bad : {0, 10})
        EXPECT_THROW(tree.nodeAt(bad), ControlError) << bad;
}

TEST_F(TreeViewControl, ASecondPictureMarksTheCornerOfANodeWithoutATickBox)
{
    // A plain red picture is set as image 16, so that the mark can be recognised by one pixel's
    // colour.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    tree.setImageIcon(16, QIcon(red));
    // The two nodes differ in key, text and second image, and share the picture "card". Any
    // difference between their icons therefore comes from the mark.
    NodeSpec marked{QString(), QStringLiteral("?1"), QStringLiteral("Gone"), 0, 16, QStringLiteral("card")};
    NodeSpec plain{QString(), QStringLiteral("?2"), QStringLiteral("Here"), 0, 0, QStringLiteral("card")};
    tree.addNodes({marked, plain});
    const QImage card = tree.node(QStringLiteral("?2"))->icon(0).pixmap(16).toImage();
    const QImage gone = tree.node(QStringLiteral("?1"))->icon(0).pixmap(16).toImage();
    // Pixel 15,15 is the lower right corner of a 16 by 16 icon and has to be the mark's red, while
    // 1,1 near the upper left still shows the card beneath. The mark covers a corner, not the
    // whole picture.
    EXPECT_EQ(gone.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(gone.pixelColor(1, 1), card.pixelColor(1, 1));
    EXPECT_NE(gone, card);

    // Set afterwards, by number or on a node pictured by name, and taken away again.
    TreeNode* here = tree.node(QStringLiteral("?2"));
    here->setSecondImage(16);
    EXPECT_EQ(here->icon(0).pixmap(16).toImage(), gone);
    // Removing the mark must give back exactly the picture without it. Drawing over the stored
    // picture, instead of composing from the plain one, would leave the red corner behind.
    here->setSecondImage(0);
    EXPECT_EQ(here->icon(0).pixmap(16).toImage(), card);
    TreeNode* folder = tree.node(QStringLiteral("!1"));
    folder->setImage(1);
    const QImage closed = folder->icon(0).pixmap(16).toImage();
    folder->setSecondImage(16);
    EXPECT_EQ(folder->icon(0).pixmap(16).toImage().pixelColor(15, 15), QColor(Qt::red));
    folder->setSecondImage(0);
    EXPECT_EQ(folder->icon(0).pixmap(16).toImage(), closed);
}

// A lazy tree: !1 with !2 below it and ?1!2 ?2!2 below that, !3 with ?1!3; ?9 at the root.
// The leaves come as a list, or as a batch the tree holds and makes its nodes from only when
// they are needed: either way the tree answers alike.
class LazyTree : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Set before the first node goes in, so that from the start the nodes below a closed one
        // are kept back and not made.
        tree.setLazyChildren(true);
        tree.addNodes({{QString(), QStringLiteral("!1"), QStringLiteral("Sales")},
                       {QStringLiteral("!1"), QStringLiteral("!2"), QStringLiteral("North")},
                       {QString(), QStringLiteral("!3"), QStringLiteral("Work")},
                       {QString(), QStringLiteral("?9"), QStringLiteral("Loose")}});
        // The leaves of "!2" and "!3" come interleaved on purpose. The order of adding is then
        // different from the order in the tree, and the tests can tell the two apart.
        addLeaves({{QStringLiteral("!2"), QStringLiteral("?1!2"), QStringLiteral("Welding")},
                   {QStringLiteral("!3"), QStringLiteral("?1!3"), QStringLiteral("Welding")},
                   {QStringLiteral("!2"), QStringLiteral("?2!2"), QStringLiteral("Safety")}},
                  TreeView::BadNodes::Raise);
    }
    void addLeaves(const QList<NodeSpec>& specs, TreeView::BadNodes bad)
    {
        // The parameter chooses how the leaves are handed over. The folders above them come as a
        // list in both runs, so a held batch has to work together with nodes that arrived in
        // another way.
        if (!GetParam()) {
            tree.addNodes(specs, bad);
            return;
        }
        NodeBatch batch;
        for (const NodeSpec& s : specs)
            batch.add(s.parentKey, s.key, s.text);
        // The batch goes in with PassOver whatever the caller named. SetUp asks for Raise, but its
        // leaves are all good, so nothing is passed over there. The batch is moved so that the
        // tree can keep it rather than a copy.
        tree.addBatch(std::move(batch), TreeView::BadNodes::PassOver);
    }
    // Walks what exists through topLevelItem and child. The tree's own nodes() cannot be used
    // here, because it makes the nodes kept back, and the reading would change what it is meant to
    // measure.
    QStringList made() const
    {
        QStringList out;
        const std::function<void(const TreeNode*)> visit = [&](const TreeNode* n) {
            out << n->key();
            for (int i = 0; i < n->childCount(); ++i)
                visit(n->child(i));
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            visit(tree.topLevelItem(i));
        return out;
    }
    TreeView tree;
};

TEST_P(LazyTree, NodesUnderACollapsedNodeAreMadeOnlyWhenAsked)
{
    // Kept back, yet counted, keyed and shown as there.
    EXPECT_EQ(made(), (QStringList{"!1", "!3", "?9"}));
    EXPECT_EQ(tree.nodeCount(), 7);
    EXPECT_TRUE(tree.hasKey(QStringLiteral("?2!2")));
    EXPECT_FALSE(tree.hasKey(QStringLiteral("?3")));
    TreeNode* sales = tree.topLevelItem(0);
    // The node has no real children yet, so by Qt's default it would show no arrow and nobody
    // could open it. The policy forces the arrow while nodes are kept back. "?9" has none kept
    // back and keeps the default.
    EXPECT_EQ(sales->childIndicatorPolicy(), TreeNode::ShowIndicator);
    EXPECT_EQ(tree.topLevelItem(2)->childIndicatorPolicy(), TreeNode::DontShowIndicatorWhenChildless);

    // A key kept back is taken; a parent kept back is there; nothing is added from a bad list.
    EXPECT_THROW(tree.addNodes({{QStringLiteral("!2"), QStringLiteral("?5!2"), QStringLiteral("New")},
                                {QStringLiteral("!1"), QStringLiteral("?1!2"), QStringLiteral("Again")}}),
                 ControlError);
    // The first node of the refused list was good and its parent "!2" was itself kept back. It
    // still must not be there, since a list with one bad node is refused as a whole.
    EXPECT_FALSE(tree.hasKey(QStringLiteral("?5!2")));
    EXPECT_THROW(tree.addNode(QString(), QStringLiteral("?2!2"), QStringLiteral("Again")), ControlError);
    EXPECT_EQ(tree.nodeCount(), 7);

    // Found by key: made with the nodes above it, and with its own children.
    TreeNode* welding = tree.node(QStringLiteral("?1!2"));
    EXPECT_EQ(welding->parentNode()->key(), QStringLiteral("!2"));
    // Asking for one leaf makes "!2" above it and also its sibling "?2!2", because a node's
    // children are made together. "!3" was not asked for, so its leaf is still missing from the
    // list.
    EXPECT_EQ(made(), (QStringList{"!1", "!2", "?1!2", "?2!2", "!3", "?9"}));
    // Now that real children exist the arrow no longer has to be forced, and the default policy is
    // back.
    EXPECT_EQ(sales->childIndicatorPolicy(), TreeNode::DontShowIndicatorWhenChildless);
    EXPECT_EQ(tree.nodeCount(), 7);

    // Opened or selected: its children are made.
    tree.topLevelItem(1)->setExpanded(true);
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 1);
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    tree.addNodes({{QStringLiteral("!3"), QStringLiteral("?4!3"), QStringLiteral("Open")}});
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 2); // under an open node, made at once
}

TEST_P(LazyTree, EveryWayOfAskingMakesTheNodesInTheirOrder)
{
    // The same seven nodes in two orders. In the tree, "?2!2" comes straight after "?1!2". In the
    // order of adding, "?1!3" lies between them. Making the nodes late must disturb neither order.
    const QStringList all{"!1", "!2", "?1!2", "?2!2", "!3", "?1!3", "?9"};
    const QStringList added{"!1", "!2", "!3", "?9", "?1!2", "?1!3", "?2!2"};
    const auto keysOf = [](const QList<TreeNode*>& nodes) {
        QStringList out;
        for (const TreeNode* n : nodes)
            out << n->key();
        return out;
    };
    // Each of these must end with the whole tree made. Most do it in one call. The last two go
    // folder by folder: children() asked level by level and then "!3" looked up, or each folder
    // made current in turn.
    const std::function<void(TreeView&)> asks[] = {
        [](TreeView& t) { t.makeAllNodes(); },
        [](TreeView& t) { t.nodes(); },
        [](TreeView& t) { t.nodesInAddOrder(); },
        [](TreeView& t) { t.nodeAt(7); },
        [](TreeView& t) {
            t.node(QStringLiteral("!1"))->children().value(0)->children();
            t.findNode(QStringLiteral("!3"));
        },
        [](TreeView& t) {
            t.setCurrentItem(t.topLevelItem(0));
            // This child exists only because the line before made its parent current. The order of
            // these three lines is therefore part of what is tested.
            t.setCurrentItem(t.topLevelItem(0)->child(0));
            t.setCurrentItem(t.topLevelItem(1));
        },
    };
    for (std::size_t i = 0; i < std::size(asks); ++i) {
        SCOPED_TRACE(i);
        tree.clearNodes();
        SetUp();
        asks[i](tree);
        // Checked before the lines below, as nodesInAddOrder and nodeAt would make the missing
        // nodes themselves and hide a way of asking that had made too few.
        EXPECT_EQ(made(), all);
        EXPECT_EQ(keysOf(tree.nodesInAddOrder()), added);
        EXPECT_EQ(tree.nodeAt(5)->key(), QStringLiteral("?1!2"));
        EXPECT_EQ(tree.nodeCount(), 7);
    }
}

TEST_P(LazyTree, RemovingOrClearingTakesWhatWasKeptBack)
{
    // "!3" goes together with the leaf kept back below it, which takes the count from 7 to 5
    // although just one of the two had been made.
    tree.removeNode(QStringLiteral("!3"));
    EXPECT_EQ(tree.nodeCount(), 5);
    EXPECT_FALSE(tree.hasKey(QStringLiteral("?1!3")));
    delete tree.topLevelItem(0); // by Qt's own API: !2 and its two kept back go with it
    EXPECT_EQ(tree.nodeCount(), 1);
    for (const char* key : {"!2", "?1!2", "?2!2"})
        EXPECT_FALSE(tree.hasKey(QLatin1String(key))) << key;
    // The key "!2" is free again, now at the top level. If the old leaves were still waiting for a
    // parent of that key, they would be counted with the new node, and the count would be 4, not
    // 2.
    tree.addNodes({{QString(), QStringLiteral("!2"), QStringLiteral("North again")}});
    EXPECT_EQ(tree.nodeCount(), 2);
    tree.clearNodes();
    EXPECT_EQ(tree.nodeCount(), 0);
    EXPECT_FALSE(tree.hasKey(QStringLiteral("?1!2")));
    // Nothing may be left to make after a clear, so this call has to leave the tree empty.
    tree.makeAllNodes();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_P(LazyTree, TheStarKeyOpensEverythingBelow)
{
    // The tree is shown because the key has to reach a real view. "!1" is made current first,
    // since the star key opens from the current node downwards.
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.setCurrentItem(tree.topLevelItem(0));
    QTest::keyClick(&tree, Qt::Key_Asterisk);
    for (const char* key : {"!1", "!2"})
        EXPECT_TRUE(tree.node(QLatin1String(key))->isExpanded()) << key;
    // "!2" did not exist as a node when the tree was filled. The key has to open nodes that are
    // made while it works its way down, with their two leaves in place.
    EXPECT_EQ(tree.node(QStringLiteral("!2"))->childCount(), 2);
}

TEST_P(LazyTree, ALaterNodeFindsItsParentAndItsKeyTakenAsInOneList)
{
    // ?5!3 goes under the closed !3; ?6 under ?5!3 itself; ?7 twice, the second passed over.
    addLeaves({{QStringLiteral("!3"), QStringLiteral("?5!3"), QStringLiteral("Evening")},
               {QStringLiteral("?5!3"), QStringLiteral("?6"), QStringLiteral("Below")},
               {QStringLiteral("!3"), QStringLiteral("?7"), QStringLiteral("First")},
               {QStringLiteral("!2"), QStringLiteral("?7"), QStringLiteral("Second")},
               {QStringLiteral("!1"), QStringLiteral("?8"), QStringLiteral("Last")}},
              TreeView::BadNodes::PassOver);
    // Seven nodes and four new ones: "?5!3", "?6", the first "?7" and "?8". The second "?7" names
    // another parent but its key is taken, so it is passed over.
    EXPECT_EQ(tree.nodeCount(), 11);
    EXPECT_EQ(tree.node(QStringLiteral("?6"))->parentNode()->key(), QStringLiteral("?5!3"));
    EXPECT_EQ(tree.node(QStringLiteral("?7"))->text(), QStringLiteral("First"));
    // Asked again on purpose: the lookups above made some of the nodes, and a node must not be
    // counted both as made and as kept back.
    EXPECT_EQ(tree.nodeCount(), 11);
    QStringList order;
    for (const TreeNode* n : tree.nodesInAddOrder())
        order << n->key();
    EXPECT_EQ(order, (QStringList{"!1", "!2", "!3", "?9", "?1!2", "?1!3", "?2!2", "?5!3", "?6", "?7", "?8"}));
    const QList<TreeNode*> underWork = tree.node(QStringLiteral("!3"))->children();
    // "?1!3" from the fixture, then "?5!3" and "?7". "?6" is not among them, as it belongs one
    // level lower, under "?5!3".
    ASSERT_EQ(underWork.size(), 3);
    EXPECT_EQ(underWork.at(2)->key(), QStringLiteral("?7"));

    // Opening a folder makes its own nodes; a node put in afterwards comes after them.
    tree.clearNodes();
    SetUp();
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.expandItem(tree.topLevelItem(1));
    ASSERT_EQ(tree.topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->key(), QStringLiteral("?1!3"));
    // "!2" is still closed and kept back at this point, while "!3" has been opened. The new leaf
    // therefore joins two that are not made yet, and must come after them when they are.
    tree.addNodes({{QStringLiteral("!2"), QStringLiteral("?3!2"), QStringLiteral("Late")}});
    QStringList north;
    for (const TreeNode* n : tree.node(QStringLiteral("!2"))->children())
        north << n->key();
    EXPECT_EQ(north, (QStringList{"?1!2", "?2!2", "?3!2"}));
    EXPECT_EQ(tree.nodeCount(), 8);
}

// A copy holds what its nodes are still to be made from: they are made as they were kept,
// after the first tree let go of its own.
TEST_P(LazyTree, ACopyMakesItsNodesFromTheBatchAfterTheFirstTreeIsCleared)
{
    // The copy is set to lazy as well, so it may keep nodes back and has to hold on to what they
    // will be made from.
    TreeView copy;
    copy.setLazyChildren(true);
    // The function decides by key which nodes are copied: true copies, false leaves out. "?1!3" is
    // refused, so six of the seven arrive.
    tree.copyNodesTo(copy, [](QStringView key, QStringView) { return key != QLatin1String("?1!3"); });
    // Cleared before anything is read from the copy. A copy that still leaned on the first tree's
    // texts would now have lost them.
    tree.clearNodes();
    QStringList shown;
    for (const TreeNode* n : copy.nodesInAddOrder())
        shown << n->key() + QLatin1Char(' ') + n->text();
    EXPECT_EQ(shown, (QStringList{"!1 Sales", "!2 North", "!3 Work", "?9 Loose", "?1!2 Welding", "?2!2 Safety"}));
    EXPECT_EQ(copy.node(QStringLiteral("?2!2"))->parentNode()->key(), QStringLiteral("!2"));
}

INSTANTIATE_TEST_SUITE_P(AsListOrHeldBatch, LazyTree, ::testing::Bool());

namespace {

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    // A widget that was never painted is not in the table, and value() gives 0 for it, so it can
    // be asked about like the others.
    int of(const QObject* widget) const { return m_paints.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Counts the event as it arrives, before the widget handles it. The base class then
        // answers false, which lets the event go on to the widget, so watching does not stop the
        // painting.
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<const QObject*, int> m_paints;
};

} // namespace

TEST_F(TreeViewControl, AFillKeepsTheTreeFromRedrawingUntilItsEnd)
{
    {
        // Fills may be nested. The end of the inner one must not turn updates back on while the
        // outer one is still running, so the viewport is checked after the inner block as well as
        // after the outer one.
        const TreeFill outer(tree);
        EXPECT_FALSE(tree.viewport()->updatesEnabled());
        {
            const TreeFill inner(tree);
            tree.addNodes({{QString(), QStringLiteral("!3"), QStringLiteral("Sales")}});
        }
        EXPECT_FALSE(tree.viewport()->updatesEnabled());
    }
    EXPECT_TRUE(tree.viewport()->updatesEnabled());
    EXPECT_EQ(tree.nodeCount(), 8);
}

// A fill paints the tree's rows again, not its frame nor what is behind the tree.
TEST(TreeViewPaint, AFillPaintsTheRowsAlone)
{
    QWidget window;
    // The layout leaves a margin around the tree, so the window has an area of its own that would
    // be painted if the fill repainted what is behind the tree.
    auto* column = new QVBoxLayout(&window);
    auto* tree = new TreeView(&window);
    column->addWidget(tree);
    tree->addNode(QString(), QStringLiteral("!1"), QStringLiteral("Type: Friends"));
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    PaintCounter paints;
    // The watching starts after the window has been shown and its events have run, so the first
    // paints are not counted. What is counted below comes from the fill.
    for (QWidget* watched : {&window, static_cast<QWidget*>(tree), tree->viewport()})
        watched->installEventFilter(&paints);
    {
        const TreeFill fill(*tree);
        tree->addNodes({{QString(), QStringLiteral("!3"), QStringLiteral("Sales")}});
    }
    // Run twice, because a paint may be asked for while the first round is being handled, and an
    // unwanted one that came late would otherwise be missed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(paints.of(tree->viewport()), 1);
    EXPECT_EQ(paints.of(tree), 0);
    EXPECT_EQ(paints.of(&window), 0);
}

// ---------------------------------------------------------------- combo box

TEST_F(TreeViewControl, ALabelEditedInPlaceTakesTheHandlersAnswer)
{
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TreeNode* node = tree.node(QStringLiteral("!2"));
    // Without a handler the tree opens nothing; it never starts an edit on its own.
    EXPECT_FALSE(tree.startLabelEdit(node));
    // F2 is the key that normally starts an edit in Qt's item views. With no editor after it, the
    // tree is shown to leave that start to the screen.
    QTest::keyClick(&tree, Qt::Key_F2);
    EXPECT_EQ(tree.labelEditor(), nullptr);

    QStringList asked;
    // The handler is given the typed text by reference and answers true to accept it. It may
    // change the text first, and its version is what the node shows. False leaves the node's text
    // alone.
    tree.setLabelEditHandler([&](TreeNode* n, QString& text) {
        asked << n->key() + QLatin1Char('=') + text;
        if (text.startsWith(QLatin1Char('x')))
            return false;
        text = text.left(4);
        return true;
    });
    const struct {
        const char* typed;
        Qt::Key end;
        const char* shown;
    } cases[] = {
        {"xRefused", Qt::Key_Return, "Type: Work"}, // refused: the old label stays
        {"Evening", Qt::Key_Return, "Even"},        // the handler's shortened text is shown
        {"Dropped", Qt::Key_Escape, "Even"},        // Esc ends without asking
    };
    // The cases build on each other: the second shortens "Evening" to "Even", and the third
    // expects that same "Even" to survive an edit dropped with Esc.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        ASSERT_TRUE(tree.startLabelEdit(node));
        QLineEdit* box = tree.labelEditor();
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(k.typed));
        QTest::keyClick(box, k.end);
        // A closed editor is not necessarily deleted at once, so pending events have to run before
        // the check that the tree has none.
        QCoreApplication::processEvents();
        EXPECT_EQ(node->text(), QLatin1String(k.shown));
        EXPECT_EQ(tree.labelEditor(), nullptr);
    }
    // Two questions for three edits: the handler sees the text as typed, before its own
    // shortening, and is not asked when Esc ends the edit.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("!2=xRefused"), QStringLiteral("!2=Evening")}));
}

TEST(ComboBoxControl, EntriesCarryTheir32BitItemData)
{
    ComboBox combo;
    EXPECT_EQ(combo.currentData32(), 0);
    EXPECT_EQ(combo.listIndex(), -1);
    // Holds both ends of the 32-bit range and -1, which is also the answer for "not found". Data
    // of -1 must still be found, here at index 3.
    const qint32 data[] = {1, 57, std::numeric_limits<qint32>::max(), -1, std::numeric_limits<qint32>::min()};
    for (qint32 d : data)
        combo.addEntry(QStringLiteral("entry %1").arg(d), d);
    for (int i = 0; i < int(std::size(data)); ++i) {
        EXPECT_EQ(combo.entryData(i), data[i]);
        EXPECT_EQ(combo.findEntryData(data[i]), i);
        // The stored type is checked besides the value, since a number kept as a wider type would
        // read back the same and yet be of another type for whoever compares the stored data.
        EXPECT_EQ(combo.itemData(i).metaType(), QMetaType::fromType<qint32>());
    }
    EXPECT_EQ(combo.findEntryData(2), -1);
    // An index outside the list gives 0 and no error. An entry whose data is 0 would give the same
    // answer, so 0 alone does not tell whether the entry exists.
    EXPECT_EQ(combo.entryData(99), 0);
    combo.setListIndex(2);
    EXPECT_EQ(combo.currentData32(), std::numeric_limits<qint32>::max());
    // The first entry with the data wins.
    combo.addEntry(QStringLiteral("again"), 57);
    // 57 is now at index 1 and at index 5. The search gives the lower one.
    EXPECT_EQ(combo.findEntryData(57), 1);
}

// Entries added in one insertion are what adding them one by one makes: texts, item data,
// the first one chosen (its text shown in an editable box) and the choice announced once.
TEST(ComboBoxControl, EntriesAddedInOneInsertionAreAsAddedOneByOne)
{
    const QList<ComboBox::Entry> entries{
        {QStringLiteral(" Select or Type New "), 1}, {QStringLiteral("[V2] Leeds"), 57}, {QStringLiteral("York"), -3}};
    for (bool editable : {false, true}) {
        ComboBox one, all;
        for (ComboBox* combo : {&one, &all})
            combo->setEditable(editable);
        // The spies are in place before the first entry goes in, because a combo box chooses its
        // first entry by itself when it is added. That is the announcement being counted.
        QSignalSpy oneChosen(&one, &QComboBox::currentIndexChanged), allChosen(&all, &QComboBox::currentIndexChanged);
        for (const ComboBox::Entry& e : entries)
            one.addEntry(e.text, e.itemData);
        all.addEntries(entries);
        // An empty insertion must add nothing and announce nothing, which the counts compared
        // below would show.
        all.addEntries({});
        ASSERT_EQ(all.count(), one.count());
        for (int i = 0; i < one.count(); ++i) {
            EXPECT_EQ(all.itemText(i), one.itemText(i));
            EXPECT_EQ(all.itemData(i).metaType(), one.itemData(i).metaType());
            EXPECT_EQ(all.entryData(i), one.entryData(i));
        }
        EXPECT_EQ(all.listIndex(), 0);
        EXPECT_EQ(all.currentText(), one.currentText());
        EXPECT_EQ(allChosen.count(), oneChosen.count());
    }
}

// A box made editable and sized in characters makes its pop-up list only when first opened,
// and until then and after is what the box's own setEditable and size policy make: its size
// for every font, no completion, its typing, its list opened from the keyboard and its name.
TEST(ComboBoxControl, ABoxMakesItsPopUpListWhenFirstOpenedAndWorksAsBefore)
{
    const QList<ComboBox::Entry> entries{
        {QStringLiteral(" Select or Type New "), 1}, {QStringLiteral("[V2] Leeds"), 57}, {QStringLiteral("York"), 3}};
    // Looks for item views among the box's children. Calling view() instead would make the list,
    // so the question would change the answer.
    const auto popUps = [](const QComboBox& combo) { return combo.findChildren<QAbstractItemView*>().size(); };
    for (bool editable : {false, true}) {
        // 0 stands for leaving the font as it is. The other two are a small and a large size,
        // since the size hint is worked out from the font.
        for (int points : {0, 7, 20}) {
            SCOPED_TRACE(testing::Message() << "editable " << editable << ", points " << points);
            // The reference is a plain QComboBox set up with Qt's own calls. Making it editable
            // gives it a completer, which is taken away again, because the box under test is
            // expected to have none.
            QComboBox before;
            before.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            before.setMinimumContentsLength(16);
            ComboBox lazy;
            lazy.setWidthInCharacters(16);
            if (editable) {
                before.setEditable(true);
                before.setCompleter(nullptr);
                lazy.makeEditable();
            }
            for (const ComboBox::Entry& e : entries)
                before.addItem(e.text);
            lazy.addEntries(entries);
            // Checked before a font is set, as setting one can itself bring the list into being.
            EXPECT_EQ(popUps(lazy), 0);
            if (points > 0) {
                // (A font of its own is handed to the pop-up list, which the box then makes.)
                QFont font = before.font();
                font.setPointSize(points);
                before.setFont(font);
                lazy.setFont(font);
            }
            EXPECT_EQ(lazy.isEditable(), editable);
            EXPECT_EQ(lazy.completer(), nullptr);
            EXPECT_EQ(lazy.focusPolicy(), before.focusPolicy());
            EXPECT_EQ(lazy.sizeHint(), before.sizeHint());
            EXPECT_EQ(lazy.minimumSizeHint(), before.minimumSizeHint());
            lazy.showPopup();
            EXPECT_GT(popUps(lazy), 0);
            EXPECT_EQ(lazy.sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // The sizes are compared a second time because opening makes the list. A box whose
            // size changed at that moment would make the screen's layout jump when a person opens
            // it.
            EXPECT_EQ(lazy.sizeHint(), before.sizeHint());
            EXPECT_EQ(lazy.minimumSizeHint(), before.minimumSizeHint());
            lazy.hidePopup();
        }
    }

    // As a person meets it on a screen.
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* label = new QLabel(QStringLiteral("&Venue:"), &screen);
    auto* combo = new ComboBox(&screen);
    combo->setWidthInCharacters(16);
    combo->makeEditable();
    combo->addEntries(entries);
    label->setBuddy(combo);
    layout->addWidget(label);
    layout->addWidget(combo);
    // Names each control from the label it is the buddy of: "&Venue:" becomes "Venue", without the
    // mnemonic sign and the colon. It runs before the box is opened, and the check below shows
    // that it does not make the list either.
    nameControlsFromLabels(&screen);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(popUps(*combo), 0);
    EXPECT_EQ(combo->lineEdit()->accessibleName(), QStringLiteral("Venue"));
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("[R9] Hull"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("[R9] Hull"));
    EXPECT_EQ(combo->count(), 3); // typed text is the screen's to add
    // Alt and Down open the list from the keyboard. Until this key the box has been named, shown,
    // focused and typed into without having a list.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_GT(popUps(*combo), 0);
    EXPECT_TRUE(combo->view()->isVisible());
    QSignalSpy activated(combo, &QComboBox::activated);
    // Moves to the row "[V2] Leeds" and confirms with Return as a person would. That has to raise
    // activated once and put the entry's text in place of the one that was typed.
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(combo->view()->isVisible());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(combo->currentData32(), 57);
    EXPECT_EQ(combo->currentText(), QStringLiteral("[V2] Leeds"));
}

TEST(ComboBoxControl, ChoosingAnEntryFromCodeRunsTheChoiceHandling)
{
    ComboBox combo;
    combo.addEntry(QStringLiteral(" Select or Type New "), 1);
    combo.addEntry(QStringLiteral("Leeds"), 4);
    QSignalSpy chosen(&combo, &QComboBox::currentIndexChanged);
    // Index 0 is already chosen when the spy starts, since it was the first entry added. Each of
    // the three calls therefore makes a real change, from 0 to -1, to 1 and back to 0, and three
    // signals are expected. A call that kept the index would add none.
    combo.setListIndex(-1);
    combo.setListIndex(1);
    combo.setListIndex(0);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 0);
    EXPECT_EQ(combo.listIndex(), 0);
    EXPECT_EQ(combo.currentData32(), 1);
}

// The window as the screen shows it once what is pending is painted, through its backing store
// as on a desktop (grab() and render() paint through a lent painter instead).
QImage onScreen(QWidget& window)
{
    // Pending layouts and paints are carried out first. Without that the picture could show the
    // window as it was before the change under test.
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
}

} // namespace

// The tab widget looks as QTabWidget does: its frame short and long on every side, the tabs
// on each side, a page's widgets (a list painting its own background) within it.
TEST(TabWidgetControl, LooksAsQTabWidgetDoes)
{
    struct Case {
        QSize size;
        QTabWidget::TabPosition position;
    };
    for (const Case& c : {Case{{60, 50}, QTabWidget::North}, Case{{150, 90}, QTabWidget::North},
                          Case{{700, 450}, QTabWidget::North}, Case{{700, 450}, QTabWidget::South},
                          Case{{531, 389}, QTabWidget::West}, Case{{531, 389}, QTabWidget::East}}) {
        // Whole, and a strip across the frame repainted alone, as beside a scroll bar.
        QImage images[2], strips[2];
        // Fourteen pixels wide and full height, starting thirty from the right edge: for the 700
        // pixel widget, x from 670 to 683. It crosses the frame's top and bottom edges without
        // touching its right one.
        const QRegion strip(QRect(c.size.width() - 30, 0, 14, c.size.height()));
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<QTabWidget> tabs(i == 0 ? new QTabWidget : new TabWidget);
            tabs->setTabPosition(c.position);
            for (const QString& caption : {QStringLiteral("Exam"), QStringLiteral("Results")}) {
                auto* page = new QWidget;
                auto* column = new QVBoxLayout(page);
                column->addWidget(new QLineEdit(caption));
                column->addWidget(new QListWidget, 1);
                tabs->addTab(page, caption);
            }
            tabs->resize(c.size);
            tabs->show();
            images[i] = onScreen(*tabs);
            // repaint works at once and is limited to the strip. The rest of the window keeps what
            // was there, so a part drawn out of place would show as a seam in the second picture.
            tabs->repaint(strip);
            strips[i] = onScreen(*tabs);
        }
        EXPECT_TRUE(images[0] == images[1]) << c.size.width() << "x" << c.size.height() << " " << c.position;
        EXPECT_TRUE(strips[0] == strips[1])
            << "strip " << c.size.width() << "x" << c.size.height() << " " << c.position;
    }
}

namespace {

// Tab widgets that keep where they painted.
template <class Tabs>
class CountedTabs : public Tabs {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Adds up the regions of the paint events and then lets the real class paint, so the
        // widget looks the same as without the counting.
        painted += event->region();
        Tabs::paintEvent(event);
    }
};

} // namespace

// A change that asks the tab widget for a layout paints it whole again only when its tab bar,
// frame or pages move (QTabWidget does for any), and it looks as QTabWidget does after each.
// Beneath a widget that paints itself again it paints too: its frame's far corner tells.
TEST(TabWidgetControl, PaintsAgainOnlyWhatALayoutMoves)
{
    struct Case {
        const char* what;
        std::function<void(QTabWidget&)> change;
        bool moves; // the tab bar, the frame or the pages
    };
    const Case cases[] = {
        // Painted before the layout its page asks for, as a tab chosen in a window just shown.
        {"another tab shown",
         [](QTabWidget& tabs) {
             tabs.setCurrentIndex(1);
             tabs.repaint();
         },
         false},
        {"a longer caption", [](QTabWidget& tabs) { tabs.setTabText(0, QStringLiteral("Examination")); }, true},
        {"a tab added", [](QTabWidget& tabs) { tabs.addTab(new QWidget, QStringLiteral("Notes")); }, true},
        {"the tabs moved to the foot", [](QTabWidget& tabs) { tabs.setTabPosition(QTabWidget::South); }, true},
    };
    for (const Case& c : cases) {
        QImage images[2];
        bool whole[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            // Both are held as QTabWidget so that the same change can be made to either. The first
            // is cast because the two sides of the condition need a common type.
            std::unique_ptr<QTabWidget> tabs(i == 0 ? static_cast<QTabWidget*>(new CountedTabs<QTabWidget>)
                                                    : new CountedTabs<TabWidget>);
            for (const QString& caption : {QStringLiteral("Exam"), QStringLiteral("Results")}) {
                auto* page = new QWidget;
                auto* column = new QVBoxLayout(page);
                column->addWidget(new QLabel(caption));
                column->addWidget(new QListWidget, 1);
                tabs->addTab(page, caption);
            }
            tabs->resize(400, 300);
            tabs->show();
            // Lets the first layout and paint finish. Otherwise they would be mixed up with those
            // that the change brings.
            onScreen(*tabs);
            // The region lives in the counting class, which differs between the two, so the cast
            // must follow the same i that chose the class above.
            QRegion& painted = i == 0 ? static_cast<CountedTabs<QTabWidget>&>(*tabs).painted
                                      : static_cast<CountedTabs<TabWidget>&>(*tabs).painted;
            c.change(*tabs);
            // Emptied after the change and before events run. The repaint that the first case
            // makes itself is thus left out, and what counts is the painting that the pending
            // layout leads to.
            painted = QRegion();
            images[i] = onScreen(*tabs);
            // Two pixels in from the lower right corner, 398,298 in a widget of 400 by 300. A
            // paint limited to the tabs or to a page does not reach it, so it tells a whole
            // repaint from a partial one.
            whole[i] = painted.contains(QPoint(tabs->width() - 2, tabs->height() - 2));
        }
        EXPECT_TRUE(images[0] == images[1]) << c.what;
        // QTabWidget paints itself whole again for each: the case asks for a layout.
        EXPECT_TRUE(whole[0]) << c.what;
        EXPECT_EQ(whole[1], c.moves) << c.what;
    }
}

namespace {

// A scroll bar whose parts can be found where its style puts them.
class ScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    // initStyleOption is protected in QScrollBar, which is why a subclass is needed. Asking the
    // bar's own style gives the right place for either of the two styles compared.
    QPoint centreOf(QStyle::SubControl part) const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this).center();
    }
};

} // namespace

// Whole, after the changes a person's pointer makes (which repaint parts), and strips repainted.
TEST(ApplicationStyle, PaintsScrollBarsAsThePlatformStyleDoes)
{
    auto* own = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(own, nullptr);
    // A style of its own: the wrapped one draws parts through its proxy, ours.
    const std::unique_ptr<QStyle> reference(QStyleFactory::create(own->baseStyle()->name()));
    ASSERT_NE(reference, nullptr);
    QStyle* plain = reference.get();
    // States comes last and is the number of states before it, so the loop below runs through them
    // all. A new state has to be put in before it.
    enum State { Normal, OverSlider, OverGroove, OverAddLine, OverSubLine, SliderPressed, Disabled, States };
    struct Shape {
        Qt::Orientation orientation;
        QSize size;
    };
    for (const Shape& shape :
         {Shape{Qt::Vertical, {16, 60}}, Shape{Qt::Vertical, {16, 91}}, Shape{Qt::Vertical, {16, 181}},
          Shape{Qt::Vertical, {16, 617}}, Shape{Qt::Vertical, {40, 300}}, Shape{Qt::Horizontal, {617, 16}},
          Shape{Qt::Horizontal, {300, 120}}}) {
        const int width = shape.size.width(), height = shape.size.height();
        // Two strips, one across a tile's edge.
        const QRegion strips = QRegion(0, 85, width, 10) + QRegion(width / 2, height - 30, width, 20);
        for (int state = Normal; state < States; ++state) {
            QImage images[2];
            for (int i = 0; i < 2; ++i) {
                ScrollBar bar(shape.orientation);
                bar.setStyle(i == 0 ? plain : own);
                bar.setRange(0, 1000);
                bar.setPageStep(150);
                // At 400 in a range of 0 to 1000 the slider stands clear of both ends, which
                // leaves groove on either side of it for the hover and for the drawing.
                bar.setValue(400);
                bar.resize(shape.size);
                bar.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
                bar.repaint();
                // Sends the hover event straight to the bar, so the result does not depend on
                // where the real pointer is. The old position, -1,-1, is outside the bar, as if
                // the pointer had just come in.
                const auto hover = [&](QStyle::SubControl part) {
                    const QPointF at = bar.centreOf(part);
                    QHoverEvent event(QEvent::HoverMove, at, bar.mapToGlobal(at), QPointF(-1, -1));
                    QCoreApplication::sendEvent(&bar, &event);
                };
                if (state == Normal)
                    bar.repaint(strips);
                else if (state == OverSlider || state == SliderPressed)
                    hover(QStyle::SC_ScrollBarSlider);
                else if (state == OverGroove)
                    hover(QStyle::SC_ScrollBarAddPage);
                else if (state == OverAddLine)
                    hover(QStyle::SC_ScrollBarAddLine);
                else if (state == OverSubLine)
                    hover(QStyle::SC_ScrollBarSubLine);
                // The hover is painted before the press, as it would be for a person. The check
                // that the slider is down makes sure the press hit it, since otherwise two bars
                // with nothing pressed would be compared and agree.
                if (state == SliderPressed) {
                    onScreen(bar);
                    const QPointF at = bar.centreOf(QStyle::SC_ScrollBarSlider);
                    QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                      Qt::NoModifier);
                    QCoreApplication::sendEvent(&bar, &press);
                    ASSERT_TRUE(bar.isSliderDown());
                }
                // Done for each state, but it is a change just for Disabled, as a new bar is
                // already enabled.
                bar.setEnabled(state != Disabled);
                images[i] = onScreen(bar);
            }
            EXPECT_TRUE(images[0] == images[1]) << width << "x" << height << " state " << state;
        }
    }
    // Within a list, scrolled.
    QImage lists[2];
    for (int i = 0; i < 2; ++i) {
        QListWidget list;
        for (int row = 0; row < 200; ++row)
            list.addItem(QString::number(row));
        list.verticalScrollBar()->setStyle(i == 0 ? plain : own);
        list.resize(220, 400);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Painted once at the top, so that setting the value afterwards leads to a repaint of an
        // existing bar and not to its first painting.
        onScreen(list);
        list.verticalScrollBar()->setValue(50);
        lists[i] = onScreen(list);
    }
    EXPECT_TRUE(lists[0] == lists[1]);
}

// A group box's frame, painted in bands, looks as the platform style paints it: whole, in strips
// repainted across a band's edge and down one side, for a second box alike, disabled, and around
// a widget that covers its middle.
TEST(ApplicationStyle, PaintsGroupBoxesAsThePlatformStyleDoes)
{
    auto* own = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(own, nullptr);
    // A style of its own: the wrapped one draws the frame through its proxy, ours.
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(own->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
    struct Case {
        QSize size;
        QString title;
        bool checkable;
        bool disabled = false;
        bool covered = false;
    };
    for (const Case& c :
         {Case{{120, 80}, QStringLiteral("Folders"), false}, Case{{300, 91}, QString(), false},
          Case{{553, 641}, QStringLiteral("Available Course(s):"), false},
          Case{{553, 641}, QStringLiteral("Available Course(s):"), false, true},
          Case{{553, 641}, QString(), false, false, true}, Case{{617, 300}, QStringLiteral("Options"), true}}) {
        const int width = c.size.width(), height = c.size.height();
        // One strip goes across the box at y 85 to 94, the other down its right edge, twelve
        // pixels wide. On the box 80 pixels high the first lies below it, and the second alone has
        // an effect.
        const QRegion strips = QRegion(0, 85, width, 10) + QRegion(width - 12, 0, 12, height);
        // The platform style's, then ours twice.
        QImage images[3], repainted[3];
        // The second box in our style has to match as well as the first. If the style keeps
        // anything from painting one box for use on the next, a fault in that would show in
        // picture 2 but not in picture 1.
        for (int i = 0; i < 3; ++i) {
            QGroupBox box(c.title);
            box.setCheckable(c.checkable);
            box.setStyle(i == 0 ? plain.get() : own);
            box.setEnabled(!c.disabled);
            if (c.covered) {
                // The cover fills its own background and leaves a border free: on the 553 by 641
                // box it is 533 by 601, placed at 10,30. The frame then shows around it and not
                // behind it.
                auto* middle = new QWidget(&box);
                middle->setAutoFillBackground(true);
                middle->setGeometry(10, 30, width - 20, height - 40);
            }
            box.resize(c.size);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            images[i] = onScreen(box);
            // Repainted after the whole picture has been taken, so the strips are drawn over a
            // finished frame and have to meet it without a visible edge.
            box.repaint(strips);
            repainted[i] = onScreen(box);
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_TRUE(images[0] == images[i]) << width << "x" << height << " paint " << i;
            EXPECT_TRUE(repainted[0] == repainted[i]) << "strips " << width << "x" << height << " paint " << i;
        }
    }
}
