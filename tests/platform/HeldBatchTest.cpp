// A lazy tree holding thousands of nodes under closed groups as one batch, beside a tree that
// makes every node at once: each edit leaves the held nodes unmade, and both trees end alike.
#include "platform/controls/Controls.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <optional>

using namespace ctl;

namespace {

constexpr int kHeldEvents = 3;
constexpr int kHeldPeople = 2000;
constexpr int kUnticked = 6, kTicked = 7;

// Keys as the event trees write them: "?e" an event, "Ae" and "Fe" its groups, "Ap;e" a person
// under "Ae", "Fp;e" a booking under "Fe".
std::optional<QString> heldParentKey(QStringView key)
{
    if (key.isEmpty())
        return std::nullopt;
    if (key.front() == QLatin1Char('?'))
        return QString();
    const qsizetype semicolon = key.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return QLatin1Char('?') + key.mid(1).toString();
    return key.front() + key.mid(semicolon + 1).toString();
}

QString heldItem(char letter, int ref, int event)
{
    return QLatin1Char(letter) + QString::number(ref) + QLatin1Char(';') + QString::number(event);
}

QString heldGroup(char letter, int event)
{
    return QLatin1Char(letter) + QString::number(event);
}

// The events with their groups, made at once.
void fillHeldFrame(TreeView& t)
{
    QList<NodeSpec> frame;
    for (int e = 1; e <= kHeldEvents; ++e) {
        const QString event = QLatin1Char('?') + QString::number(e);
        frame.append({QString(), event, QStringLiteral("Event %1").arg(e), 1});
        frame.append({event, heldGroup('A', e), QStringLiteral("Attendance"), 2});
        frame.append({event, heldGroup('F', e), QStringLiteral("Facilities"), 3});
    }
    t.addNodes(frame);
}

// Every person under every event, each third ticked; a booking under each event.
NodeBatch heldPeople()
{
    NodeBatch batch;
    for (int e = 1; e <= kHeldEvents; ++e) {
        for (int p = 1; p <= kHeldPeople; ++p)
            batch.add(heldGroup('A', e), heldItem('A', p, e), QStringLiteral("Person %1").arg(p),
                      p % 3 == 0 ? kTicked : kUnticked, 9);
        batch.add(heldGroup('F', e), heldItem('F', 5, e), QStringLiteral("Projector"), 4);
    }
    return batch;
}

// The whole tree, depth first: each node's parent, key, text and image.
QStringList wholeTree(const TreeView& t)
{
    QStringList out;
    for (const TreeNode* n : t.nodes())
        out << (n->parentNode() ? n->parentNode()->key() : QString()) + QLatin1Char('/') + n->key() + QLatin1Char('=')
                   + n->text() + QLatin1Char('#') + QString::number(n->image());
    return out;
}

// Each edit: its key and what its node shows, or none; sorted, a key twice standing out.
QStringList editsOf(const TreeView& t)
{
    QStringList out;
    for (const TreeView::Edit& e : t.edits())
        out << e.key.toString() + QLatin1Char('=')
                   + (e.shown ? e.shown->text.toString() + QLatin1Char('#') + QString::number(e.shown->image)
                                    + QLatin1Char('@') + QString::number(e.shown->addOrder)
                              : QStringLiteral("none"));
    out.sort();
    return out;
}

QStringList keysInAddOrder(const TreeView& t)
{
    QStringList out;
    for (const TreeNode* n : t.nodesInAddOrder())
        out << n->key();
    return out;
}

// With the parent key rule a key not made is looked for under its parent; without it, in a
// table of every key held.
class HeldBatch : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        held.setLazyChildren(true);
        if (GetParam())
            held.setParentKeyRule(heldParentKey);
        for (TreeView* t : {&held, &made}) {
            fillHeldFrame(*t);
            t->addBatch(heldPeople(), TreeView::BadNodes::PassOver);
            t->markUnedited();
        }
    }
    TreeView held, made;
};

TEST_P(HeldBatch, EachEditLeavesTheHeldNodesUnmadeAndBothTreesEndAlike)
{
    ASSERT_EQ(held.madeNodeCount(), 3 * kHeldEvents);
    struct Edit {
        const char* what;
        std::function<void(TreeView&)> apply;
        int made; // nodes made by the edit in the lazy tree, less those it removed
    };
    const QList<Edit> edits{
        {"keys asked for, held or missing",
         [](TreeView& t) {
             EXPECT_TRUE(t.hasKey(heldItem('A', 7, 2)));
             EXPECT_FALSE(t.hasKey(heldItem('A', 9999, 2)));
             EXPECT_EQ(t.findNode(heldItem('A', 9999, 2)), nullptr);
             EXPECT_EQ(t.findNodeAlone(heldItem('A', 7, 99)), nullptr);
             EXPECT_EQ(t.madeNode(heldGroup('A', 2))->key(), heldGroup('A', 2));
         },
         0},
        {"a closed group's people all ticked",
         [](TreeView& t) {
             EXPECT_EQ(t.changeChildImages(t.findNodeAlone(heldGroup('A', 2)), kUnticked, kTicked),
                       kHeldPeople - kHeldPeople / 3);
         },
         0},
        {"one ticked and one missing",
         [](TreeView& t) {
             EXPECT_TRUE(t.setNodeImage(heldItem('A', 3, 1), kUnticked));
             EXPECT_FALSE(t.setNodeImage(heldItem('A', 9999, 1), kTicked));
         },
         0},
        {"a person added under a closed group",
         [](TreeView& t) {
             t.addNode(heldGroup('A', 3), heldItem('A', 9999, 3), QStringLiteral("Late"), kTicked);
             EXPECT_THROW(t.addNode(heldGroup('A', 3), heldItem('A', 8, 3), QStringLiteral("Again")), ControlError);
         },
         1},
        {"a person held removed", [](TreeView& t) { t.removeNode(heldItem('A', 5, 3)); }, 0},
        {"an event removed", [](TreeView& t) { delete t.findNodeAlone(QStringLiteral("?1")); }, -3},
        {"a group taken out and put back: what is below it is made",
         [](TreeView& t) {
             TreeNode* event = t.findNodeAlone(QStringLiteral("?2"));
             TreeNode* group = t.findNodeAlone(heldGroup('F', 2));
             event->addChild(event->takeChild(event->indexOfChild(group)));
         },
         1},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const int before = held.madeNodeCount();
        edit.apply(held);
        edit.apply(made);
        EXPECT_EQ(held.madeNodeCount(), before + edit.made);
    }
    // Every edit counts once, the held ones too, as in the tree made whole, and is read with
    // none made: each person of the group ticked whole among them.
    const int madeBeforeEdits = held.madeNodeCount();
    const QStringList heldEdits = editsOf(held);
    EXPECT_EQ(held.madeNodeCount(), madeBeforeEdits);
    EXPECT_EQ(heldEdits, editsOf(made));
    EXPECT_TRUE(heldEdits.contains(heldItem('A', 1, 1) + QStringLiteral("=none")));
    EXPECT_TRUE(heldEdits.contains(heldItem('A', 5, 3) + QStringLiteral("=none")));
    EXPECT_EQ(heldEdits.filter(QRegularExpression(QStringLiteral("^A\\d+;2=Person \\d+#%1@").arg(kTicked))).size(),
              kHeldPeople);
    EXPECT_EQ(held.nodeCount(), made.nodeCount());
    EXPECT_EQ(held.nodeCount() - held.madeNodeCount(), 2 * kHeldPeople);
    // What each edited node shows, and the order it was added in, read with none made.
    QList<QString> asked;
    for (const TreeView::Edit& e : held.edits())
        asked << e.key.toString();
    asked << heldItem('A', 12, 2) << heldItem('A', 9998, 2) << QString();
    const int madeBefore = held.madeNodeCount();
    const auto shown = [&asked](const TreeView& t) {
        QStringList out;
        for (const std::optional<TreeView::Shown>& s : t.shownOf(asked))
            out << (s ? s->text.toString() + QLatin1Char('#') + QString::number(s->image) + QLatin1Char('@')
                            + QString::number(s->addOrder)
                      : QStringLiteral("none"));
        return out;
    };
    const QStringList heldShown = shown(held);
    EXPECT_EQ(held.madeNodeCount(), madeBefore);
    EXPECT_EQ(heldShown, shown(made));
    EXPECT_EQ(heldShown.at(asked.indexOf(heldItem('A', 12, 2))),
              QStringLiteral("Person 12#%1@%2").arg(kTicked).arg(made.findNode(heldItem('A', 12, 2))->addOrder()));
    EXPECT_EQ(heldShown.mid(heldShown.size() - 2), QStringList({QStringLiteral("none"), QStringLiteral("none")}));
    // Opened, the person added comes after those held before it.
    const QList<TreeNode*> third = held.node(heldGroup('A', 3))->children();
    EXPECT_EQ(third.last()->key(), heldItem('A', 9999, 3));
    EXPECT_EQ(wholeTree(held), wholeTree(made));
    EXPECT_EQ(keysInAddOrder(held), keysInAddOrder(made));
    EXPECT_EQ(held.madeNodeCount(), held.nodeCount());
}

TEST_P(HeldBatch, AGroupChangedWholeCountsEachOfItsPeopleOnce)
{
    // A second "Person 7" under group 2, passed over as its batch asks.
    for (TreeView* t : {&held, &made}) {
        NodeBatch again;
        again.add(heldGroup('A', 2), heldItem('A', 7, 2), QStringLiteral("Person 7 again"), kUnticked, 9);
        t->addBatch(std::move(again), TreeView::BadNodes::PassOver);
        t->markUnedited();
        // Edited before, during and after the whole group's change.
        EXPECT_TRUE(t->setNodeImage(heldItem('A', 4, 2), kTicked));
        EXPECT_GE(t->changeChildImages(t->findNodeAlone(heldGroup('A', 2)), kUnticked, kTicked),
                  kHeldPeople - kHeldPeople / 3 - 1);
        t->removeNode(heldItem('A', 5, 2));
        EXPECT_TRUE(t->setNodeImage(heldItem('A', 6, 2), kUnticked));
        EXPECT_TRUE(t->isEdited());
    }
    const int madeBefore = held.madeNodeCount();
    const QStringList heldEdits = editsOf(held);
    EXPECT_EQ(held.madeNodeCount(), madeBefore);
    EXPECT_EQ(heldEdits, editsOf(made));
    QStringList keys;
    for (const QString& edit : heldEdits)
        keys << edit.section(QLatin1Char('='), 0, 0);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), heldEdits.size());
    EXPECT_EQ(keys.size(), kHeldPeople);
    EXPECT_TRUE(heldEdits.contains(heldItem('A', 5, 2) + QStringLiteral("=none")));
    EXPECT_EQ(heldEdits.filter(heldItem('A', 7, 2) + QStringLiteral("=Person 7#")).size(), 1);
    EXPECT_EQ(heldEdits.filter(heldItem('A', 6, 2) + QStringLiteral("=Person 6#%1@").arg(kUnticked)).size(), 1);
    // Saved, nothing is left to write.
    held.markUnedited();
    EXPECT_FALSE(held.isEdited());
    EXPECT_TRUE(held.edits().isEmpty());
}

TEST_P(HeldBatch, AFilteredCopyAndItsChangesLeaveBothTreesUnmade)
{
    const auto letterOr = [](char code) {
        return [code](QStringView key, QStringView parentKey) {
            return parentKey.isEmpty() || key.front() == QLatin1Char(code) || parentKey.front() == QLatin1Char(code);
        };
    };
    const auto notOf = [](char code) {
        return [code](QStringView key, QStringView parentKey) {
            return !parentKey.isEmpty() && key.front() != QLatin1Char(code) && parentKey.front() != QLatin1Char(code);
        };
    };
    const auto all = [](QStringView, QStringView) { return true; };
    TreeView shownHeld, shownMade;
    shownHeld.setLazyChildren(true);
    if (GetParam())
        shownHeld.setParentKeyRule(heldParentKey);
    int sourceMade = held.madeNodeCount();
    const auto step = [&](const char* what, const std::function<void(TreeView & from, TreeView & to)>& apply,
                          int shownMadeNodes) {
        SCOPED_TRACE(what);
        apply(held, shownHeld);
        apply(made, shownMade);
        EXPECT_EQ(held.madeNodeCount(), sourceMade);
        EXPECT_EQ(shownHeld.madeNodeCount(), shownMadeNodes);
        EXPECT_EQ(shownHeld.nodeCount(), shownMade.nodeCount());
    };
    // Facilities only, then everything: the attendance groups come after the facilities'.
    step(
        "facilities only", [&](TreeView& from, TreeView& to) { from.copyNodesTo(to, letterOr('F')); }, 2 * kHeldEvents);
    step(
        "everything", [&](TreeView& from, TreeView& to) { from.copyNodesTo(to, all); }, 3 * kHeldEvents);
    step(
        "attendance only",
        [&](TreeView& from, TreeView& to) {
            from.copyNodesTo(to, letterOr('A'));
            to.removeNodes(notOf('A'));
        },
        2 * kHeldEvents);
    // A person added to the source's closed group: only that node is copied, made.
    const qint64 mark = held.lastAddOrder();
    const qint64 markMade = made.lastAddOrder();
    held.addNode(heldGroup('A', 1), heldItem('A', 9999, 1), QStringLiteral("Late"), kTicked);
    made.addNode(heldGroup('A', 1), heldItem('A', 9999, 1), QStringLiteral("Late"), kTicked);
    held.copyNodesTo(shownHeld, letterOr('A'), mark);
    made.copyNodesTo(shownMade, letterOr('A'), markMade);
    EXPECT_EQ(held.madeNodeCount(), ++sourceMade);
    EXPECT_EQ(shownHeld.madeNodeCount(), 2 * kHeldEvents + 1);
    // Everything again: the facilities come back, once.
    step(
        "everything again", [&](TreeView& from, TreeView& to) { from.copyNodesTo(to, all); }, 3 * kHeldEvents + 1);
    EXPECT_EQ(wholeTree(shownHeld), wholeTree(shownMade));
    EXPECT_EQ(shownHeld.node(QStringLiteral("?1"))->children().first()->key(), heldGroup('A', 1));
    EXPECT_EQ(shownHeld.node(heldGroup('A', 1))->children().last()->key(), heldItem('A', 9999, 1));
}

TEST_P(HeldBatch, ASelectedGroupKeepsItsNodesUnmadeWhereTheScreenSaysSo)
{
    held.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&held));
    held.setSelectionMakesChildren(false);
    const int before = held.madeNodeCount();
    held.setCurrentItem(held.findNodeAlone(heldGroup('A', 1)));
    EXPECT_EQ(held.currentItem()->key(), heldGroup('A', 1));
    EXPECT_EQ(held.madeNodeCount(), before);
    EXPECT_EQ(held.currentItem()->childIndicatorPolicy(), TreeNode::ShowIndicator);
    // Opened, it has them made.
    held.expandItem(held.currentItem());
    EXPECT_EQ(held.madeNodeCount(), before + kHeldPeople);
    EXPECT_EQ(held.currentItem()->childCount(), kHeldPeople);
}

TEST_P(HeldBatch, ADeletedNodeCountsAloneAmongTheEditsWhereTheScreenSaysSo)
{
    // Event 1 with one person made and ticked, the rest held; event 2 held whole.
    held.node(heldGroup('A', 1))->child(0)->setImage(kTicked);
    const QString ticked = held.node(heldGroup('A', 1))->child(0)->key();
    const int before = held.nodeCount();
    // As built: each key below the node deleted counts, those left unmade too.
    delete held.findNodeAlone(QStringLiteral("?2"));
    EXPECT_EQ(held.editedKeys().size(), 1 + (1 + 2 + kHeldPeople + 1));
    EXPECT_EQ(held.nodeCount(), before - (3 + kHeldPeople + 1));
    // Told so, the node alone, beside the edits noted before. (Every key of event 2 ends in 2.)
    held.setRemovalEditsNodeAlone(true);
    delete held.findNodeAlone(QStringLiteral("?1"));
    QSet<QString> edits;
    for (const QString& key : held.editedKeys())
        if (!key.endsWith(QLatin1Char('2')))
            edits.insert(key);
    EXPECT_EQ(edits, (QSet<QString>{QStringLiteral("?1"), ticked}));
    EXPECT_EQ(held.nodeCount(), before - 2 * (3 + kHeldPeople + 1));
    EXPECT_FALSE(held.hasKey(heldItem('A', 7, 1)));
}

// Rows stored since the fill go in at their places, unmade where their siblings are, as no
// edit; a copy of the tree keeps them there, and a place the tree does not hold changes nothing.
TEST_P(HeldBatch, RowsPutInAtTheirPlacesAreNoEditsAndACopyKeepsTheirOrder)
{
    // The texts the rows view.
    const QStringList keys{heldItem('A', 2001, 1), heldItem('A', 4, 1),           heldItem('A', 2002, 1),
                           heldItem('A', 2003, 1), heldItem('A', kHeldPeople, 1), heldItem('A', 2004, 1),
                           heldItem('A', 5, 1)};
    const QStringList names{QStringLiteral("Person 2001"), QStringLiteral("Person 2002"), QStringLiteral("Person 2003"),
                            QStringLiteral("Person 2004")};
    const QList<TreeView::ChildInsert> rows{
        {0, QStringView(), keys[0], names[0], kUnticked, 9},
        {5, keys[1], keys[2], names[1], kUnticked, 9},
        {6, keys[2], keys[3], names[2], kTicked, 9},
        {kHeldPeople + 3, keys[4], keys[5], names[3], kUnticked, 9},
    };
    const int before = held.nodeCount();
    const int madeBefore = held.madeNodeCount();
    for (TreeView* t : {&held, &made}) {
        // Out of place: refused whole.
        QList<TreeView::ChildInsert> wrong = rows;
        wrong[1].after = keys[6];
        EXPECT_FALSE(t->insertChildren(heldGroup('A', 1), wrong));
        EXPECT_TRUE(t->insertChildren(heldGroup('A', 1), rows));
        EXPECT_FALSE(t->isEdited());
    }
    EXPECT_EQ(held.nodeCount(), before + 4);
    EXPECT_EQ(held.madeNodeCount(), madeBefore);
    EXPECT_EQ(held.childKeys(heldGroup('A', 1), kHeldPeople + 2),
              (QStringList{heldItem('A', kHeldPeople, 1), heldItem('A', 2004, 1)}));
    // More rows put in, one put in before ticked while unmade, and a later fill joining the batch
    // held: every row put in keeps its text, picture and place.
    for (TreeView* t : {&held, &made}) {
        EXPECT_TRUE(t->insertChildren(
            heldGroup('A', 2), {{0, QString(), heldItem('A', 2005, 2), QStringLiteral("Person 2005"), kUnticked, 9}}));
        EXPECT_TRUE(t->setNodeImage(heldItem('A', 2002, 1), kTicked));
        NodeBatch more;
        more.add(heldGroup('F', 3), heldItem('F', 6, 3), QStringLiteral("Whiteboard"), 4);
        t->addBatch(std::move(more), TreeView::BadNodes::PassOver);
    }
    EXPECT_EQ(held.madeNodeCount(), madeBefore);
    EXPECT_TRUE(held.hasKey(heldItem('A', 2005, 2)));
    EXPECT_EQ(held.childKeys(heldGroup('A', 1), 4).mid(0, 2),
              (QStringList{heldItem('A', 4, 1), heldItem('A', 2002, 1)}));
    // A copy walks the held batch in its order, as a filter does.
    TreeView copy;
    copy.setLazyChildren(true);
    if (GetParam())
        copy.setParentKeyRule(heldParentKey);
    held.copyNodesTo(copy, [](QStringView, QStringView) { return true; });
    EXPECT_EQ(wholeTree(held), wholeTree(made));
    EXPECT_EQ(wholeTree(copy), wholeTree(made));
    EXPECT_EQ(wholeTree(made).mid(1, 8),
              (QStringList{"?1/A1=Attendance#2", "A1/A2001;1=Person 2001#6", "A1/A1;1=Person 1#6", "A1/A2;1=Person 2#6",
                           "A1/A3;1=Person 3#7", "A1/A4;1=Person 4#6", "A1/A2002;1=Person 2002#7",
                           "A1/A2003;1=Person 2003#7"}));
    EXPECT_TRUE(wholeTree(made).contains(QStringLiteral("F3/F6;3=Whiteboard#4")));
}

TEST_P(HeldBatch, AWholeCopySharesTheHeldNodesAndEachTreeKeepsItsOwnChanges)
{
    // Before the copy: one held node ticked, one group opened, two rows put among the held.
    ASSERT_TRUE(held.setNodeImage(heldItem('A', 4, 1), kTicked));
    ASSERT_NE(held.findNode(heldGroup('A', 2)), nullptr);
    ASSERT_TRUE(held.insertChildren(heldGroup('A', 1), {{1, heldItem('A', 1, 1), heldItem('A', 3001, 1),
                                                         QStringLiteral("Inserted"), kUnticked, 9}}));
    const int madeBefore = held.madeNodeCount();
    const auto lazyCopy = [] {
        auto t = std::make_unique<TreeView>();
        t->setLazyChildren(true);
        if (GetParam())
            t->setParentKeyRule(heldParentKey);
        return t;
    };
    const auto shared = lazyCopy();
    const auto walked = lazyCopy();
    held.copyAllTo(*shared);
    held.copyNodesTo(*walked, [](QStringView key, QStringView) { return !key.isEmpty(); });
    EXPECT_EQ(held.madeNodeCount(), madeBefore);
    EXPECT_EQ(shared->nodeCount(), held.nodeCount());
    EXPECT_LT(shared->madeNodeCount(), shared->nodeCount() - kHeldPeople);
    // After it, each tree's changes stay its own, the held nodes' included.
    const auto change = [](TreeView& t, int ref) {
        EXPECT_TRUE(t.setNodeImage(heldItem('A', 5, 3), kTicked));
        EXPECT_TRUE(t.insertChildren(heldGroup('A', 3),
                                     {{0, QString(), heldItem('A', ref, 3), QStringLiteral("First"), kUnticked, 9}}));
    };
    change(*shared, 4001);
    change(*walked, 4001);
    EXPECT_FALSE(held.hasKey(heldItem('A', 4001, 3)));
    EXPECT_EQ(held.shownOf({heldItem('A', 5, 3)}).first()->image, kUnticked);
    change(held, 5001);
    EXPECT_FALSE(shared->hasKey(heldItem('A', 5001, 3)));
    // In the source's order of adding, across parents too.
    QStringList order = keysInAddOrder(held);
    order.replace(order.indexOf(heldItem('A', 5001, 3)), heldItem('A', 4001, 3));
    EXPECT_EQ(keysInAddOrder(*shared), order);
    EXPECT_EQ(wholeTree(*shared), wholeTree(*walked));
    EXPECT_EQ(wholeTree(*shared).mid(1, 4),
              (QStringList{"?1/A1=Attendance#2", "A1/A1;1=Person 1#6", "A1/A3001;1=Inserted#6", "A1/A2;1=Person 2#6"}));
    EXPECT_TRUE(wholeTree(*shared).contains(QStringLiteral("A1/A4;1=Person 4#7")));
}

// Rows put in a tree and in its whole copy at one call: the copy takes the tree's list where
// it still shares it, and each tree then changes alone; both end as a tree made whole.
TEST_P(HeldBatch, RowsPutInBothTreesAtOneCallLeaveEachItsOwn)
{
    TreeView shown;
    shown.setLazyChildren(true);
    if (GetParam())
        shown.setParentKeyRule(heldParentKey);
    held.copyAllTo(shown);
    shown.markUnedited();
    const QStringList keys{heldItem('A', 2001, 1), heldItem('A', 2002, 1), heldItem('A', 2003, 1),
                           heldItem('A', 8, 1),    heldItem('A', 2004, 1), heldItem('A', kHeldPeople, 1)};
    const QList<TreeView::ChildInsert> first{
        {0, QStringView(), keys[0], u"Person 2001", kUnticked, 9},
        {1, keys[0], keys[1], u"Person 2002", kUnticked, 9},
        {kHeldPeople + 2, keys[5], keys[2], u"Person 2003", kUnticked, 9},
    };
    const QList<TreeView::ChildInsert> second{{10, keys[3], keys[4], u"Person 2004", kTicked, 9}};
    // Out of place in the tree: neither changes.
    QList<TreeView::ChildInsert> wrong = first;
    wrong[2].after = keys[3];
    EXPECT_FALSE(held.insertChildrenWith(shown, heldGroup('A', 1), wrong));
    for (const auto& rows : {first, second}) {
        EXPECT_TRUE(held.insertChildrenWith(shown, heldGroup('A', 1), rows));
        EXPECT_TRUE(made.insertChildren(heldGroup('A', 1), rows));
    }
    EXPECT_FALSE(shown.isEdited());
    EXPECT_EQ(shown.nodeCount(), made.nodeCount());
    EXPECT_EQ(shown.madeNodeCount(), held.madeNodeCount());
    // Changed in one tree alone, then one more row in both.
    EXPECT_TRUE(shown.setNodeImage(keys[1], kTicked));
    EXPECT_TRUE(held.setNodeImage(heldItem('A', 8, 1), kTicked));
    EXPECT_TRUE(made.setNodeImage(heldItem('A', 8, 1), kTicked));
    // One of them without a text: the texts of the others are where their entries say.
    const QString fifth = heldItem('A', 2005, 1), sixth = heldItem('A', 2006, 1);
    const QList<TreeView::ChildInsert> third{{2, keys[1], fifth, u"Person 2005", kUnticked, 9},
                                             {3, fifth, sixth, u"", kUnticked, 9}};
    EXPECT_TRUE(held.insertChildrenWith(shown, heldGroup('A', 1), third));
    EXPECT_TRUE(made.insertChildren(heldGroup('A', 1), third));
    EXPECT_EQ(wholeTree(held), wholeTree(made));
    QStringList expected = wholeTree(made);
    expected.replace(expected.indexOf(QStringLiteral("A1/A8;1=Person 8#7")), QStringLiteral("A1/A8;1=Person 8#6"));
    expected.replace(expected.indexOf(QStringLiteral("A1/A2002;1=Person 2002#6")),
                     QStringLiteral("A1/A2002;1=Person 2002#7"));
    EXPECT_EQ(wholeTree(shown), expected);
    EXPECT_EQ(wholeTree(made).mid(1, 6),
              (QStringList{"?1/A1=Attendance#2", "A1/A2001;1=Person 2001#6", "A1/A2002;1=Person 2002#6",
                           "A1/A2005;1=Person 2005#6", "A1/A2006;1=#6", "A1/A1;1=Person 1#6"}));
    EXPECT_EQ(keysInAddOrder(shown), keysInAddOrder(held));
}

// Rows put in both trees at one call after each tree took a row of its own of another length:
// the copy's texts lie elsewhere in its batch than in the tree's, and read as the tree's.
TEST_P(HeldBatch, RowsPutInBothTreesReadTheirTextsAfterEachTookItsOwn)
{
    TreeView shown;
    shown.setLazyChildren(true);
    if (GetParam())
        shown.setParentKeyRule(heldParentKey);
    held.copyAllTo(shown);
    ASSERT_TRUE(held.insertChildren(heldGroup('A', 3), {{0, QStringView(), heldItem('A', 3001, 3),
                                                         u"A name longer than the other", kUnticked, 9}}));
    ASSERT_TRUE(
        shown.insertChildren(heldGroup('A', 3), {{0, QStringView(), heldItem('A', 3002, 3), u"Short", kUnticked, 9}}));
    const QString first = heldItem('A', 2001, 1), second = heldItem('A', 2002, 1);
    const QList<TreeView::ChildInsert> rows{{0, QStringView(), first, u"Person 2001", kUnticked, 9},
                                            {1, first, second, u"", kTicked, 9}};
    ASSERT_TRUE(held.insertChildrenWith(shown, heldGroup('A', 1), rows));
    const QStringList expected{"?1/A1=Attendance#2", "A1/A2001;1=Person 2001#6", "A1/A2002;1=#7", "A1/A1;1=Person 1#6"};
    EXPECT_EQ(wholeTree(held).mid(1, 4), expected);
    EXPECT_EQ(wholeTree(shown).mid(1, 4), expected);
    EXPECT_TRUE(shown.hasKey(second));
    EXPECT_FALSE(shown.hasKey(heldItem('A', 3001, 3)));
}

// Room made for rows to come after the held keys were looked up: they are found where their
// texts now lie, and so are rows put in afterwards.
TEST_P(HeldBatch, KeysAreFoundAfterRoomIsMadeForMore)
{
    const QString late = heldItem('A', 2001, 1), next = heldItem('A', 2002, 1);
    ASSERT_TRUE(held.insertChildren(heldGroup('A', 1), {{0, QStringView(), late, u"Person 2001", kUnticked, 9}}));
    EXPECT_EQ(held.nodeCount(), made.nodeCount() + 1); // every key looked up once
    held.reserveInserts(100000, 4000000);
    EXPECT_TRUE(held.hasKey(late));
    EXPECT_TRUE(held.hasKey(heldItem('A', 7, 2)));
    ASSERT_TRUE(held.insertChildren(heldGroup('A', 1), {{1, late, next, u"Person 2002", kUnticked, 9}}));
    EXPECT_TRUE(held.hasKey(next));
    EXPECT_FALSE(held.hasKey(heldItem('A', 2003, 1)));
}

INSTANTIATE_TEST_SUITE_P(ByParentOrByTable, HeldBatch, ::testing::Bool());

// Before each batch the tree names the node then first at the top level: the one there, else
// the batch's first without a parent; nothing when it will have none.
TEST(FirstNodeComing, IsTheTopLevelsFirstOrElseTheBatchsFirstRoot)
{
    struct Case {
        const char* name;
        QList<NodeSpec> there;
        QList<NodeSpec> batch;
        QStringList told; // once per add: moved, then copied, into like trees
    };
    const QList<Case> cases = {
        {"an empty tree takes the batch's first root",
         {},
         {{QString(), QStringLiteral("!3"), QStringLiteral("Folder")},
          {QStringLiteral("!3"), QStringLiteral("?5!3"), QStringLiteral("Course")},
          {QString(), QStringLiteral("?7"), QStringLiteral("Root course")}},
         {QStringLiteral("!3"), QStringLiteral("!3")}},
        {"a child before it is passed by",
         {},
         {{QStringLiteral("!9"), QStringLiteral("?1!9"), QStringLiteral("Orphan")},
          {QString(), QStringLiteral("?2"), QStringLiteral("Course")}},
         {QStringLiteral("?2"), QStringLiteral("?2")}},
        {"the node there stays first",
         {{QString(), QStringLiteral("!1"), QStringLiteral("Folder")}},
         {{QString(), QStringLiteral("?4"), QStringLiteral("Course")}},
         {QStringLiteral("!1"), QStringLiteral("!1")}},
        {"a batch of children only names none",
         {},
         {{QStringLiteral("!9"), QStringLiteral("?1!9"), QStringLiteral("Orphan")}},
         {}},
        {"an empty batch names none", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList told;
        for (const bool lazy : {true, false}) {
            for (const bool moved : {true, false}) {
                TreeView tree;
                tree.setLazyChildren(lazy);
                tree.addNodes(c.there);
                tree.setFirstNodeComing([&told](QStringView key) { told << key.toString(); });
                NodeBatch batch;
                for (const NodeSpec& n : c.batch)
                    batch.add(n.parentKey, n.key, n.text);
                if (moved)
                    tree.addBatch(std::move(batch), TreeView::BadNodes::PassOver);
                else
                    tree.addBatch(batch, TreeView::BadNodes::PassOver);
            }
        }
        QStringList expected;
        for (int i = 0; i < 2; ++i)
            expected << c.told;
        EXPECT_EQ(told, expected);
    }
}

} // namespace
