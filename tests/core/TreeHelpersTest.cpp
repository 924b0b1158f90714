/*
 * Checks the helpers that save and reload which tree nodes are open, tick nodes by their image
 * number, open or close a whole tree and find a node by its text. SaveTreeState writes the keys of
 * the open nodes, one per line, and LoadTreeState opens the nodes whose keys it finds in that
 * file. The tests build a small course tree with fill() in a temporary program folder, act on it,
 * and compare the open keys, the selected node or the file's exact bytes.
 */
#include "core/TreeHelpers.h"

#include "TestSupport.h"
#include "platform/controls/Controls.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using ctl::TreeNode;
using ctl::TreeView;

namespace {

class TreeHelpers : public ::testing::Test {
protected:
    // !1 Accounts
    //    !11 Management accounting
    //       ?305 Budgets
    //    !12 Payroll
    // !2 Languages
    //    ?306 French
    static void fill(TreeView& t, bool withPayroll = true)
    {
        t.addNode(QString(), QStringLiteral("!1"), QStringLiteral("Accounts"), 1);
        t.addNode(QStringLiteral("!1"), QStringLiteral("!11"), QStringLiteral("Management accounting"), 1);
        t.addNode(QStringLiteral("!11"), QStringLiteral("?305"), QStringLiteral("Budgets"), 5);
        // Wages hangs under Payroll, so both are left out together; a saved "!12" then has no node
        // to match.
        if (withPayroll) {
            t.addNode(QStringLiteral("!1"), QStringLiteral("!12"), QStringLiteral("Payroll"), 1);
            t.addNode(QStringLiteral("!12"), QStringLiteral("?307"), QStringLiteral("Wages"), 5);
        }
        t.addNode(QString(), QStringLiteral("!2"), QStringLiteral("Languages"), 1);
        t.addNode(QStringLiteral("!2"), QStringLiteral("?306"), QStringLiteral("French"), 5);
    }
    static QStringList keysOf(const TreeView& t)
    {
        // Keys come in the order of nodes(), and the tests compare whole lists, so that order is
        // part of what they expect.
        QStringList out;
        for (TreeNode* n : t.nodes())
            out << n->key();
        return out;
    }
    static QStringList expanded(const TreeView& t)
    {
        QStringList out;
        for (TreeNode* n : t.nodes())
            if (n->isExpanded())
                out << n->key();
        return out;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one, which is the
        // valid state of a tree with nothing open.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A failed ASSERT leaves only this helper; the calling test records the failure and runs
        // on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // State files given by bare name are looked for in this folder; a full path is used as it
    // stands.
    tbtest::ProgramFolder program;
    TreeView tree;
};

TEST_F(TreeHelpers, SavedStateReopensTheSameNodesSkippingKeysThatAreGone)
{
    fill(tree);
    tree.node(QStringLiteral("!1"))->setExpanded(true);
    tree.node(QStringLiteral("!12"))->setExpanded(true);
    tree.node(QStringLiteral("!2"))->setExpanded(true);
    ASSERT_TRUE(SaveTreeState(&tree, QStringLiteral("coursetree.tmp")));
    EXPECT_EQ(readAll(program.file(QStringLiteral("coursetree.tmp"))), QByteArray("!1\r\n!12\r\n!2\r\n"));

    // The folder !12 was deleted since; !11 was opened elsewhere and stays open.
    TreeView again;
    fill(again, false);
    again.node(QStringLiteral("!11"))->setExpanded(true);
    LoadTreeState(&again, QStringLiteral("coursetree.tmp"));
    // !1 and !2 come from the file and !11 was open before, so loading adds to the open nodes and
    // closes none.
    EXPECT_EQ(expanded(again), (QStringList{"!1", "!11", "!2"}));
}

TEST_F(TreeHelpers, StateFileIsRewrittenWholeAndMayBeElsewhere)
{
    fill(tree);
    const QString elsewhere = QDir(program.path()).filePath(QStringLiteral("temp/doctree.tmp"));
    // The old content is longer than the new state, so lines left over from it would show in the
    // comparison.
    write(elsewhere, "!1\r\n!11\r\n!12\r\n!2\r\n");
    tree.node(QStringLiteral("!11"))->setExpanded(true);
    ASSERT_TRUE(SaveTreeState(&tree, elsewhere));
    EXPECT_EQ(readAll(elsewhere), QByteArray("!11\r\n"));

    tree.node(QStringLiteral("!11"))->setExpanded(false);
    ASSERT_TRUE(SaveTreeState(&tree, elsewhere));
    // With nothing open the file is emptied, not removed.
    EXPECT_EQ(readAll(elsewhere), QByteArray());
    EXPECT_FALSE(SaveTreeState(&tree, program.file(QStringLiteral("no such folder/doctree.tmp"))));
}

// A state the file already holds is left as it is; a changed one replaces it.
TEST_F(TreeHelpers, AnUnchangedStateIsNotWrittenAgain)
{
    fill(tree);
    const QString path = program.file(QStringLiteral("doctree.tmp"));
    tree.node(QStringLiteral("!2"))->setExpanded(true);
    ASSERT_TRUE(SaveTreeState(&tree, QStringLiteral("doctree.tmp")));
    const QDateTime longAgo(QDate(2020, 1, 1), QTime(12, 0));
    // A new QFileInfo is made on each call, so the time comes from the disk and not from an
    // earlier look.
    const auto modified = [&] { return QFileInfo(path).lastModified(); };
    {
        // The block closes the file before the next save. Setting the time years back makes a
        // rewrite visible however coarse the file system's clock is.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(SaveTreeState(&tree, QStringLiteral("doctree.tmp")));
    EXPECT_EQ(modified(), longAgo);
    // No ".new" file may be left beside the state file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));

    tree.node(QStringLiteral("!1"))->setExpanded(true);
    ASSERT_TRUE(SaveTreeState(&tree, QStringLiteral("doctree.tmp")));
    EXPECT_NE(modified(), longAgo);
    EXPECT_EQ(readAll(path), QByteArray("!1\r\n!2\r\n"));
}

TEST_F(TreeHelpers, KeysMatchExactlyAndLineEndsMayBeBare)
{
    fill(tree);
    // "?305 " has a trailing space and so matches no key. The blank line is passed over, and the
    // last key counts without a line end.
    write(program.file(QStringLiteral("doctree.tmp")), "!2\n?305 \n!11\r\n\r\n!12");
    LoadTreeState(&tree, QStringLiteral("doctree.tmp"));
    // The keys come in tree order, not in the order of the file's lines.
    EXPECT_EQ(expanded(tree), (QStringList{"!11", "!12", "!2"}));
}

TEST_F(TreeHelpers, MissingOrUnreadableStateFileOpensNothing)
{
    fill(tree);
    // A folder in the file's place cannot be read as a file.
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("doctree.tmp")));
    for (const char* name : {"coursetree.tmp", "doctree.tmp"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(LoadTreeState(&tree, QString::fromLatin1(name)));
        EXPECT_TRUE(expanded(tree).isEmpty());
    }
    TreeView empty;
    EXPECT_NO_THROW(LoadTreeState(&empty, QStringLiteral("coursetree.tmp")));
}

TEST_F(TreeHelpers, ToggleFlipsSixAndSevenAndGivesOtherNodesAnUntickedBox)
{
    struct Case {
        int before, after;
        bool tickedBefore, boxBefore;
    };
    // Image 6 is an empty box and 7 a ticked one. A node with another image, such as 1, first gets
    // the empty box, so it takes a second toggle to tick it.
    const Case cases[] = {{6, 7, false, true}, {7, 6, true, true}, {1, 6, false, false}, {0, 6, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Each case adds the key "!5" again, so the node of the case before has to go first.
        tree.clearNodes();
        TreeNode* n = tree.addNode(QString(), QStringLiteral("!5"), QStringLiteral("Concession"), c.before);
        EXPECT_EQ(IsNodeTicked(n), c.tickedBefore);
        EXPECT_EQ(HasNodeTickBox(n), c.boxBefore);
        ToggleNodeTick(n);
        EXPECT_EQ(n->image(), c.after);
        EXPECT_EQ(IsNodeTicked(n), c.after == 7);
        EXPECT_TRUE(HasNodeTickBox(n));
        // The item's own check state has to follow the image number.
        EXPECT_EQ(n->checkState(0), c.after == 7 ? Qt::Checked : Qt::Unchecked);
    }
}

TEST_F(TreeHelpers, ExpandAndCollapseAllSelectTheFirstNode)
{
    // An empty tree has no first node to select, so both calls must leave the selection null.
    ExpandAllNodes(&tree);
    CollapseAllNodes(&tree);
    EXPECT_EQ(tree.selectedNode(), nullptr);

    fill(tree);
    // The selection starts on another node, so that its move to !1 can be seen.
    tree.setSelectedNode(tree.node(QStringLiteral("?306")));
    ExpandAllNodes(&tree);
    EXPECT_EQ(expanded(tree), keysOf(tree)); // every node's flag, leaves too
    EXPECT_EQ(tree.selectedNode(), tree.node(QStringLiteral("!1")));

    tree.setSelectedNode(tree.node(QStringLiteral("?306")));
    CollapseAllNodes(&tree);
    EXPECT_TRUE(expanded(tree).isEmpty());
    // selectedNode() gives one node only; the count shows that ?306 did not stay selected beside
    // it.
    EXPECT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(tree.selectedNode(), tree.node(QStringLiteral("!1")));
}

TEST_F(TreeHelpers, FindingByTextStepsDownTheTreeWithoutWrapping)
{
    fill(tree);
    // No selection: the search starts at the first node.
    SelectNodeByText(&tree, QStringLiteral("acc"));
    EXPECT_EQ(tree.selectedNode()->key(), QStringLiteral("!1"));
    // The search goes on from the node after the selected one and ignores case, so "acc" moves
    // from "Accounts" to "Management accounting".
    SelectNodeByText(&tree, QStringLiteral("acc"));
    EXPECT_EQ(tree.selectedNode()->key(), QStringLiteral("!11"));
    // No later node contains "acc", so the selection stays instead of going back to !1.
    SelectNodeByText(&tree, QStringLiteral("acc"));
    EXPECT_EQ(tree.selectedNode()->key(), QStringLiteral("!11"));
    SelectNodeByText(&tree, QStringLiteral("FRENCH"));
    EXPECT_EQ(tree.selectedNode()->key(), QStringLiteral("?306"));
    // Budgets stands above French in the tree, so a search going only downwards does not reach it.
    SelectNodeByText(&tree, QStringLiteral("Budgets"));
    EXPECT_EQ(tree.selectedNode()->key(), QStringLiteral("?306"));
}

} // namespace
