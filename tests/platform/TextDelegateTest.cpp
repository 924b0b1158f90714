#include "platform/controls/Controls.h"
#include "platform/controls/Grid.h"
#include "platform/controls/TextDelegate.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

using namespace ctl;

namespace {

// The list painted with the style's own delegate and with the text delegate.
template <class View, class Fill>
QPair<QImage, QImage> paintedBoth(Fill fill)
{
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        View view(nullptr);
        view.resize(260, 160);
        fill(view);
        if (i == 1)
            view.setItemDelegate(new TextDelegate(&view));
        else
            view.setItemDelegate(new QStyledItemDelegate(&view));
        view.show();
        images[i] = view.grab().toImage();
    }
    return {images[0], images[1]};
}

// Text cells look as the style paints them: short and cut-off texts, a selected row, a
// bold cell, a row with a picture, a text of two lines, cells aligned and wrapped.
TEST(TextDelegate, PaintsTextCellsAsTheStyleDoes)
{
    QStyle* style = QApplication::style();
    const auto lists = paintedBoth<ListView>([style](ListView& list) {
        list.setColumns({QStringLiteral("Course Name"), QStringLiteral("Time")});
        list.setColumnWidth(0, 90);
        const QString names[] = {
            QStringLiteral("Pottery 0"), QStringLiteral("Pottery 1"), QStringLiteral("Advanced Bookkeeping 3943"),
            QStringLiteral("Pottery 3"), QStringLiteral("Pottery 4"), QStringLiteral("Room 4\nEast wing")};
        for (int i = 0; i < 6; ++i) {
            ListItem* row = list.addItem(QStringLiteral("?%1").arg(i), names[i]);
            row->setSubItem(1, QStringLiteral("09:00 - 11:00"));
            row->setBold(i == 3);
            if (i == 4)
                row->setIcon(0, style->standardIcon(QStyle::SP_BrowserReload));
        }
        list.setSelectedItem(list.itemAt(2));
    });
    EXPECT_TRUE(lists.first == lists.second);

    struct TwoRows : Grid {
        explicit TwoRows(QWidget* parent) : Grid(2, 3, parent) {}
    };
    const auto grids = paintedBoth<TwoRows>([](Grid& grid) {
        for (int c = 0; c < 3; ++c)
            grid.setColumnWidth(c, 45);
        for (int r = 0; r < 2; ++r) {
            grid.setRowHeight(r, 53);
            for (int c = 0; c < 3; ++c) {
                grid.setCellText(r, c, QStringLiteral("%1 Apr").arg(r * 10 + c + 1), Qt::AlignRight | Qt::AlignBottom);
                grid.setCellBold(r, c, c == 1);
            }
        }
    });
    EXPECT_TRUE(grids.first == grids.second);
}

// The texts a list has painted are painted anew as they change: a text, a row turned bold
// and the list's font, each after a paint in the old ones, look as the style paints them.
TEST(TextDelegate, PaintsChangedTextsAndFontsAsTheStyleDoes)
{
    const auto fill = [](ListView& list) {
        list.setColumns({QStringLiteral("Course Name"), QStringLiteral("Time")});
        for (int i = 0; i < 4; ++i)
            list.addItem(QStringLiteral("?%1").arg(i), QStringLiteral("Pottery"))
                ->setSubItem(1, QStringLiteral("09:00 - 11:00"));
    };
    const auto change = [](ListView& list, int step) {
        if (step == 0)
            list.itemAt(1)->setText(QStringLiteral("Pottery for beginners"));
        else if (step == 1)
            list.itemAt(2)->setBold(true);
        else {
            QFont font = list.font();
            font.setPointSize(font.pointSize() + 3);
            list.setFont(font);
        }
    };
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(testing::Message() << "after change " << step);
        ListView painted(nullptr);
        painted.resize(260, 160);
        fill(painted);
        painted.setItemDelegate(new TextDelegate(&painted));
        painted.show();
        for (int before = 0; before <= step; ++before) {
            painted.grab();
            change(painted, before);
        }
        ListView styled(nullptr);
        styled.resize(260, 160);
        fill(styled);
        for (int before = 0; before <= step; ++before)
            change(styled, before);
        styled.setItemDelegate(new QStyledItemDelegate(&styled));
        styled.show();
        EXPECT_TRUE(painted.grab().toImage() == styled.grab().toImage());
    }
}

// Tree nodes with pictures look as the style paints them: a folder open and closed, its
// picture changing when selected, a document whose picture is marked, a name cut off, the
// selected node, and nodes by image number.
TEST(TextDelegate, PaintsTreeNodesWithTheirPicturesAsTheStyleDoes)
{
    QStyle* style = QApplication::style();
    const auto trees = paintedBoth<TreeView>([style](TreeView& tree) {
        tree.setHeaderHidden(true);
        tree.setPictureIcon(QStringLiteral("!doc"), style->standardIcon(QStyle::SP_FileIcon));
        tree.setPictureIcon(QStringLiteral("!none"), style->standardIcon(QStyle::SP_MessageBoxWarning));
        tree.setImageIcon(20, style->standardIcon(QStyle::SP_MessageBoxWarning));
        tree.addNode(QString(), QStringLiteral("!1"), QStringLiteral("Forms"), QStringLiteral("rootclosed"),
                     QStringLiteral("rootopen"));
        tree.addNode(QString(), QStringLiteral("!2"), QStringLiteral("Letters"), QStringLiteral("rootclosed"),
                     QStringLiteral("rootopen"));
        tree.addNode(QStringLiteral("!1"), QStringLiteral("!3"), QStringLiteral("Sub folder"), QStringLiteral("closed"),
                     QStringLiteral("open"));
        QList<NodeSpec> documents;
        for (int i = 0; i < 4; ++i) {
            NodeSpec spec;
            spec.parentKey = QStringLiteral("!1");
            spec.key = QStringLiteral("?%1!1").arg(i);
            spec.text = i == 1 ? QStringLiteral("A very long document name that the row cuts off at its end")
                               : QStringLiteral("Budget %1").arg(i);
            spec.picture = QStringLiteral("!doc");
            spec.secondImage = i == 2 ? 20 : 0;
            documents.append(spec);
        }
        tree.addNodes(documents);
        tree.addNode(QString(), QStringLiteral("?9"), QStringLiteral("By number"), 5);
        tree.node(QStringLiteral("!1"))->setExpanded(true);
        tree.setSelectedNode(tree.node(QStringLiteral("?0!1")));
    });
    EXPECT_TRUE(trees.first == trees.second);
}

// Rows with tick boxes look as the style paints them: ticked and not, selected, a name cut
// off, with a picture beside the box and without, in a list and in a tree (tick boxes beside
// nodes with and without pictures, as a tree of courses to tick shows them).
TEST(TextDelegate, PaintsTickBoxRowsAsTheStyleDoes)
{
    QStyle* style = QApplication::style();
    const auto lists = paintedBoth<ListView>([style](ListView& list) {
        list.setColumns({QStringLiteral("Contact"), QStringLiteral("Town")});
        list.setColumnWidth(0, 120);
        list.setCheckboxes(true);
        for (int i = 0; i < 6; ++i) {
            ListItem* row = list.addItem(QStringLiteral("?%1").arg(i),
                                         i == 1 || i == 4 ? QStringLiteral("Bartholomew-Fotheringham, Alexandra")
                                                          : QStringLiteral("Smith %1").arg(i));
            row->setSubItem(1, QStringLiteral("Tolvenbrook"));
            row->setChecked(i % 2 == 0);
            if (i >= 3)
                row->setIcon(0, style->standardIcon(QStyle::SP_BrowserReload));
        }
        list.setSelectedItem(list.itemAt(4));
    });
    EXPECT_TRUE(lists.first == lists.second);

    const auto trees = paintedBoth<TreeView>([style](TreeView& tree) {
        tree.setHeaderHidden(true);
        tree.setImageIcon(20, style->standardIcon(QStyle::SP_FileIcon));
        tree.addNode(QString(), QStringLiteral("!1"), QStringLiteral("Courses"), QStringLiteral("rootclosed"),
                     QStringLiteral("rootopen"));
        tree.addNode(QStringLiteral("!1"), QStringLiteral("?1!1"), QStringLiteral("Pottery"), 6);
        tree.addNode(QStringLiteral("!1"), QStringLiteral("?2!1"), QStringLiteral("Bookkeeping"), 7);
        tree.addNode(QStringLiteral("!1"), QStringLiteral("?3!1"),
                     QStringLiteral("A very long course title that the row cuts off at its end"), 6);
        tree.addNode(QStringLiteral("!1"), QStringLiteral("?4!1"), QStringLiteral("Budgets"), 20);
        // Boxes with a picture beside them: unticked, ticked and selected, cut off.
        QList<NodeSpec> pictured;
        for (int i = 0; i < 3; ++i) {
            NodeSpec spec;
            spec.parentKey = QStringLiteral("!1");
            spec.key = QStringLiteral("?%1!1").arg(5 + i);
            spec.text = i == 2 ? QStringLiteral("Another long course title that the row cuts off at its end")
                               : QStringLiteral("Ceramics %1").arg(i);
            spec.image = i == 1 ? 7 : 6;
            spec.secondImage = 4;
            pictured.append(spec);
        }
        tree.addNodes(pictured);
        tree.node(QStringLiteral("!1"))->setExpanded(true);
        tree.setSelectedNode(tree.node(QStringLiteral("?6!1")));
    });
    EXPECT_TRUE(trees.first == trees.second);
}

// A list lays its texts out once without being asked: the lists of every screen paint this way.
TEST(TextDelegate, ListsPaintWithIt)
{
    ListView list(nullptr);
    EXPECT_NE(dynamic_cast<TextDelegate*>(list.itemDelegate()), nullptr);
}

} // namespace
