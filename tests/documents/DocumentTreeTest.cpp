// The document trees: documents under each of their folders or once in the simple list,
// pictures by type, the "none" mark, the root link for an unfiled document, and the renewal
// of one document's nodes.
#include "DocumentTestSupport.h"

#include "core/TreeHelpers.h"

#include <QFile>

using namespace doctest;

namespace {

class DocumentTreeTest : public DocDbTest {
protected:
    // Sets the key instead of letting the database pick it, for tests where the digits of the key
    // matter, such as 12 beside 120.
    qint32 docWithKey(qint32 key, const QString& name, const QString& file = QString())
    {
        exec(QStringLiteral("INSERT INTO Reports (ReportRef, ReportName, Filename) VALUES (?, ?, ?)"),
             {key, name, file});
        return key;
    }
    void fill(ctl::TreeView& tree, bool simple)
    {
        // The folder nodes have to be there first, because the document nodes hang below them. The
        // simple list is flat, so it goes without this step.
        if (!simple)
            Document_ShowFolders(tree, false, false);
        Document_FillDocList(tree, simple, images);
    }
    // Shared by the fills of one test: pictures that one fill adds are still there for the next
    // unless the test clears the list.
    ImageList images;
};

TEST_P(DocumentTreeTest, DocumentsShowUnderEachFolderOrOnceInTheSimpleList)
{
    // The file is left empty, as it has only to exist for its document to go without the missing
    // mark.
    const QString present = m_folder->file(QStringLiteral("plan.odt"));
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B")), c = folder(QStringLiteral("C"), a);
    const qint32 many = doc(QStringLiteral("Many"), present);
    // Three links give the document three nodes, and node keys must differ within a tree. So a
    // node below a folder has the folder's key in its own, as ?document!folder.
    link(many, a);
    link(many, b);
    link(many, c);
    // Loose has no link at all, while Web below is linked to 0. Both must show at the top with the
    // short key ?document, and the fill must give Loose the link to 0 that it lacks.
    const qint32 loose = doc(QStringLiteral("Loose"), QStringLiteral("/no/such/file.pdf"));
    const qint32 web = doc(QStringLiteral("Web"), QStringLiteral("HTTPS://example.org/a.php"));
    link(web, 0);
    // No folder has the key 4242, so Orphan can't be reached from the top, and neither it nor its
    // document is in the expected tree. Orphan's own row exists, though, so the document counts as
    // filed and its link has to stay as it is.
    const qint32 orphan = folder(QStringLiteral("Orphan"), 4242);
    const qint32 inOrphan = doc(QStringLiteral("Lost"), present);
    link(inOrphan, orphan);

    const QString m = QString::number(many), l = QString::number(loose), w = QString::number(web);
    const QString fa = QString::number(a), fb = QString::number(b), fc = QString::number(c);
    ctl::TreeView tree;
    fill(tree, false);
    // Within a level folders come before documents, so C stands above Many under A, and Loose and
    // Web follow B.
    EXPECT_EQ(treeNodes(tree), (QStringList{
                                   QStringLiteral("!%1=A").arg(fa),
                                   QStringLiteral("  !%1=C").arg(fc),
                                   QStringLiteral("    ?%1!%2=Many").arg(m, fc),
                                   QStringLiteral("  ?%1!%2=Many").arg(m, fa),
                                   QStringLiteral("!%1=B").arg(fb),
                                   QStringLiteral("  ?%1!%2=Many").arg(m, fb),
                                   QStringLiteral("?%1=Loose").arg(l),
                                   QStringLiteral("?%1=Web").arg(w),
                               }));
    // The selection ends on the first folder, though documents were added after it.
    EXPECT_EQ(tree.selectedNode(), tree.node(QStringLiteral("!") + fa));
    EXPECT_EQ(linksOf(loose), QList<qint32>{0});
    EXPECT_EQ(linksOf(inOrphan), QList<qint32>{orphan});

    struct Look {
        QString key, picture;
        int second;
    };
    // The picture goes by the ending in capitals, so plan.odt gives !.ODT. A web address gets the
    // page picture whatever its ending, here .php, and isn't marked as missing; the scheme in
    // capitals must be recognised as well.
    const Look looks[] = {
        {QStringLiteral("?%1!%2").arg(m, fb), QStringLiteral("!.ODT"), 0},
        {QStringLiteral("?%1").arg(l), QStringLiteral("!.PDF"), kDocMissingImage},
        {QStringLiteral("?%1").arg(w), QStringLiteral("!.HTM"), 0},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.key.toStdString());
        EXPECT_EQ(tree.node(look.key)->picture(), look.picture);
        EXPECT_EQ(tree.node(look.key)->secondImage(), look.second);
        EXPECT_TRUE(images.contains(look.picture));
    }

    // The simple list: each named document once, by name; nothing written.
    exec(QStringLiteral("DELETE FROM ReportRelationships WHERE ReportRef = ?"), {loose});
    // Loose has just lost its link again, so a link written by the simple fill would show in the
    // last check. Lost turns up in this list because folders play no part in it.
    ctl::TreeView flat;
    fill(flat, true);
    EXPECT_EQ(treeNodes(flat),
              (QStringList{QStringLiteral("?%1=Loose").arg(l), QStringLiteral("?%1=Lost").arg(inOrphan),
                           QStringLiteral("?%1=Many").arg(m), QStringLiteral("?%1=Web").arg(w)}));
    EXPECT_TRUE(linksOf(loose).isEmpty());
}

TEST_P(DocumentTreeTest, AMissingFileShowsTheNoneMarkOverItsPicture)
{
    const QString present = m_folder->file(QStringLiteral("plan.pdf"));
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const qint32 here = doc(QStringLiteral("Here"), present);
    const qint32 gone = doc(QStringLiteral("Gone"), QStringLiteral("/no/such/file.pdf"));
    // Beside it in its missing folder, and missing from a folder that is there, before a file
    // that is there.
    const qint32 alsoGone = doc(QStringLiteral("Gone too"), QStringLiteral("/no/such/other.pdf"));
    const qint32 lost = doc(QStringLiteral("A lost one"), m_folder->file(QStringLiteral("lost.pdf")));
    QPixmap red(16, 16);
    red.fill(Qt::red);

    for (const bool simple : {false, true}) {
        SCOPED_TRACE(simple ? "simple list" : "tree");
        // A screen's own picture list, which its tree gets the pictures of.
        images.clear();
        // A plain red picture serves as the mark, so that its pixels can be told from the type's
        // picture by colour alone.
        images.insert(QStringLiteral("!none"), QIcon(red));
        ctl::TreeView tree;
        fill(tree, simple);
        // None of these documents is in a folder, so the short key finds them in the tree as well
        // as in the simple list.
        const ctl::TreeNode* shown = tree.node(QStringLiteral("?") + QString::number(here));
        const ctl::TreeNode* missing = tree.node(QStringLiteral("?") + QString::number(gone));
        // Both files are PDFs and must share a base picture. Without that, a difference between
        // the two drawn icons would prove nothing about the mark.
        ASSERT_EQ(missing->picture(), shown->picture());
        EXPECT_EQ(shown->secondImage(), 0);
        for (const qint32 ref : {gone, alsoGone, lost})
            EXPECT_EQ(tree.node(QStringLiteral("?") + QString::number(ref))->secondImage(), kDocMissingImage) << ref;
        // Equal cache keys mean that the node of an existing file uses the tree's own icon, not
        // one drawn anew.
        EXPECT_EQ(shown->icon(0).cacheKey(), tree.pictureIcon(shown->picture()).cacheKey());
        // The mark is drawn in the corner of the type's picture, which shows around it.
        const QImage plain = shown->icon(0).pixmap(16).toImage();
        const QImage marked = missing->icon(0).pixmap(16).toImage();
        EXPECT_NE(marked, plain);
        // In a 16 by 16 picture (15, 15) is the last pixel at the lower right, where the mark must
        // cover the picture. (2, 2) near the upper left lies outside the mark and must be
        // unchanged.
        EXPECT_EQ(marked.pixelColor(15, 15), QColor(Qt::red));
        EXPECT_EQ(marked.pixelColor(2, 2), plain.pixelColor(2, 2));
    }
}

TEST_P(DocumentTreeTest, DocumentsInOneMissingFolderLookAsEachWouldAlone)
{
    // After the first, a library's files in a folder known to be missing are told apart from
    // the stored text itself: each must look as it does when filled alone.
    const QStringList targets = {
        QStringLiteral("/no/such/a.pdf"),
        QStringLiteral("/no/such/b.pdf"),
        QStringLiteral("/no/such/c.odt"),
        QStringLiteral("/no/such/d.EXE"),
        QStringLiteral("/no/such/e"),
        QStringLiteral("/no/such/x.y/z"),
        QString::fromUtf8("/no/such/\xc3\xa4.pdf"),
        QStringLiteral("/no/such/http://example.org/f.pdf"),
        QStringLiteral("/no/suchother/g.pdf"),
        QString(),
    };
    struct Shown {
        QString picture;
        int second;
        bool operator==(const Shown&) const = default;
    };
    // Fills a new tree for each call and files the looks under the node's text. That text is the
    // document's name, and the names D0 to D9 differ, so no entry overwrites another.
    const auto shown = [this](bool simple) {
        ctl::TreeView tree;
        fill(tree, simple);
        QMap<QString, Shown> out;
        for (const ctl::TreeNode* n : tree.nodesInAddOrder())
            if (n->key().startsWith(QLatin1Char('?')))
                out.insert(n->text(), {n->picture(), n->secondImage()});
        return out;
    };
    for (const bool simple : {true, false}) {
        SCOPED_TRACE(simple ? "simple list" : "tree");
        // The tree fill writes root links, so both tables are emptied to start each pass from
        // nothing.
        exec(QStringLiteral("DELETE FROM ReportRelationships"));
        exec(QStringLiteral("DELETE FROM Reports"));
        QMap<QString, Shown> alone;
        for (qsizetype i = 0; i < targets.size(); ++i) {
            exec(QStringLiteral("DELETE FROM Reports"));
            doc(QStringLiteral("D%1").arg(i), targets[i]);
            // The table holds a single document at this point, so no other file can have affected
            // its look. This insert merges the one-entry map into alone, which ends up with D0 to
            // D9.
            alone.insert(shown(simple));
        }
        exec(QStringLiteral("DELETE FROM Reports"));
        for (qsizetype i = 0; i < targets.size(); ++i)
            doc(QStringLiteral("D%1").arg(i), targets[i]);
        const QMap<QString, Shown> together = shown(simple);
        // QMap::value answers a default entry for a name it doesn't have, so the count is checked
        // before the looks are compared.
        ASSERT_EQ(together.size(), targets.size());
        for (auto it = alone.cbegin(); it != alone.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(together.value(it.key()).picture, it.value().picture);
            EXPECT_EQ(together.value(it.key()).second, it.value().second);
        }
    }
}

TEST_P(DocumentTreeTest, RenewingOneDocumentKeepsTheNodesOfAnotherWhoseKeyBeginsAlike)
{
    const qint32 a = folder(QStringLiteral("A"));
    // The text ?12 is also the start of ?120. A renewal that picked its nodes by that prefix alone
    // would take away those of document 120 too.
    const qint32 twelve = docWithKey(12, QStringLiteral("Twelve")), hundred = docWithKey(120, QStringLiteral("Other"));
    link(twelve, a);
    link(twelve, 0);
    link(hundred, a);
    link(hundred, 0);
    ctl::TreeView tree;
    fill(tree, false);
    // Folder A, and for each of the two documents one node under A and one at the top.
    ASSERT_EQ(tree.nodeCount(), 5);

    exec(QStringLiteral("UPDATE Reports SET ReportName = 'Renamed' WHERE ReportRef = 12"));
    exec(QStringLiteral("DELETE FROM ReportRelationships WHERE ReportRef = 12 AND ReportHierarchyRef = 0"));
    // The renewal has to go by the tables as they now stand: document 12 has a new name and just
    // its link to A left. So its top node goes, and the one under A takes the new name and the
    // selection.
    Document_UpdateDocList(twelve, tree, false, images);
    EXPECT_EQ(tree.node(QStringLiteral("?12!%1").arg(a))->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(tree.findNode(QStringLiteral("?12")), nullptr);
    EXPECT_NE(tree.findNode(QStringLiteral("?120")), nullptr);
    EXPECT_NE(tree.findNode(QStringLiteral("?120!%1").arg(a)), nullptr);
    EXPECT_EQ(tree.selectedNode(), tree.node(QStringLiteral("?12!%1").arg(a)));

    // Without links it comes back at the top and is filed there; a deleted one leaves no node.
    exec(QStringLiteral("DELETE FROM ReportRelationships WHERE ReportRef = 12"));
    Document_UpdateDocList(twelve, tree, false, images);
    EXPECT_NE(tree.findNode(QStringLiteral("?12")), nullptr);
    EXPECT_EQ(linksOf(twelve), QList<qint32>{0});
    exec(QStringLiteral("DELETE FROM Reports WHERE ReportRef = 12"));
    Document_UpdateDocList(twelve, tree, false, images);
    // What remains is folder A and the two nodes of document 120.
    EXPECT_EQ(tree.nodeCount(), 3);

    // The repair files a document left without a link at the root and deletes nothing.
    exec(QStringLiteral("DELETE FROM ReportRelationships WHERE ReportRef = 120"));
    // With the node taken out as well as the links, finding it afterwards shows that the repair
    // put it back.
    tree.removeNode(QStringLiteral("?120"));
    Document_RepairDocList(tree, images);
    EXPECT_EQ(linksOf(hundred), QList<qint32>{0});
    EXPECT_NE(tree.findNode(QStringLiteral("?120")), nullptr);
    EXPECT_TRUE(Document_CheckDoc(hundred));
}

// A document whose every link names a folder that is gone is unfiled: it shows at the root and
// is filed there, by the fill, the renewal of its nodes and the repair alike.
TEST_P(DocumentTreeTest, ADocumentFiledOnlyInMissingFoldersShowsAtTheRootAndIsFiledThere)
{
    // Kept has one good link and one to a missing folder, so it stays under Forms and its second
    // link is left in the table. Lost has nothing but a link to a missing folder, and the fill
    // replaces that with 0.
    const qint32 forms = folder(QStringLiteral("Forms"));
    const qint32 kept = doc(QStringLiteral("Kept"), QString()), lost = doc(QStringLiteral("Lost"), QString());
    link(kept, forms);
    link(kept, 9999);
    link(lost, 9998);
    ctl::TreeView tree;
    fill(tree, false);
    EXPECT_EQ(treeNodes(tree),
              (QStringList{QStringLiteral("!%1=Forms").arg(forms), QStringLiteral("  ?%1!%2=Kept").arg(kept).arg(forms),
                           QStringLiteral("?%1=Lost").arg(lost)}));
    EXPECT_EQ(linksOf(lost), QList<qint32>{0});
    EXPECT_EQ(linksOf(kept), (QList<qint32>{forms, 9999}));

    // Added after the fill, so the tree has no node of this document yet and the renewal has to
    // make the first one.
    const qint32 renewed = doc(QStringLiteral("Renewed"), QString());
    link(renewed, 9999);
    Document_UpdateDocList(renewed, tree, false, images);
    EXPECT_NE(tree.findNode(QStringLiteral("?%1").arg(renewed)), nullptr);
    EXPECT_EQ(linksOf(renewed), QList<qint32>{0});

    const qint32 stray = doc(QStringLiteral("Stray"), QString());
    link(stray, 9999);
    // The repair starts from an empty tree here, so the stray document must get its top node
    // without any node being there before.
    ctl::TreeView repaired;
    Document_RepairDocList(repaired, images);
    EXPECT_NE(repaired.findNode(QStringLiteral("?%1").arg(stray)), nullptr);
    EXPECT_EQ(linksOf(stray), QList<qint32>{0});
}

TEST_P(DocumentTreeTest, TickTreesStartWithAnUntickedRootAndFoldersByLabel)
{
    // The lower-case alpha shows that sorting ignores case: by character code Z (90) would come
    // before a (97).
    const qint32 zed = folder(QStringLiteral("Zed")), alpha = folder(QStringLiteral("alpha"));
    const qint32 sub = folder(QStringLiteral("Sub"), zed), deep = folder(QStringLiteral("Deep"), sub);
    // Its parent 4242 doesn't exist, so there is no way to it from the root. The folder below it
    // has a real parent but stays out of the tree along with it.
    const qint32 orphan = folder(QStringLiteral("Orphan"), 4242);
    folder(QStringLiteral("Below orphan"), orphan);
    ctl::TreeView tree;
    Document_ShowFolders(tree, true, true);
    EXPECT_EQ(treeNodes(tree),
              (QStringList{QStringLiteral("!0=Root Level"), QStringLiteral("  !%1=alpha").arg(alpha),
                           QStringLiteral("  !%1=Zed").arg(zed), QStringLiteral("    !%1=Sub").arg(sub),
                           QStringLiteral("      !%1=Deep").arg(deep)}));
    for (const ctl::TreeNode* n : tree.nodesInAddOrder()) {
        EXPECT_FALSE(IsNodeTicked(n));
        // The root, the one node without a parent, has 3 as its second image and the folders have
        // 1; both go with an unticked node.
        EXPECT_EQ(n->secondImage(), n->parentNode() ? 1 : 3) << n->key().toStdString();
    }

    ctl::TreeView plain;
    Document_ShowFolders(plain, false, false);
    // Without a root node Zed stands at the top level and gets the picture for that level, while
    // Sub below it gets the ordinary one.
    EXPECT_EQ(plain.node(QStringLiteral("!%1").arg(zed))->picture(), QStringLiteral("rootclosed"));
    EXPECT_EQ(plain.node(QStringLiteral("!%1").arg(sub))->picture(), QStringLiteral("closed"));

    dlg::Responder responder;
    // A refused rename answers 0 and shows a box. ALPHA clashes with alpha, so names are compared
    // without regard to case.
    EXPECT_EQ(Document_RenameFolder(QStringLiteral("ALPHA"), zed, 0), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Rename Folder|Folder with this name already exists in the "
                                                           "database at this level.")});
    // A rename that goes through answers the folder's own key. The apostrophe in the name must not
    // end the text early in any SQL, here or in the two calls below that look for the same name.
    EXPECT_EQ(Document_RenameFolder(QStringLiteral("Zed's"), zed, 0), zed);
    // alpha is taken at the top but free under Zed, since a name has to be unique only among
    // folders with the same parent.
    EXPECT_EQ(Document_RenameFolder(QStringLiteral("alpha"), sub, zed), sub);
    EXPECT_EQ(Document_UpdateFolder(QStringLiteral("Zed's"), QStringLiteral("Notes"), alpha, 0), 0);
    EXPECT_EQ(Document_AddFolder(0, QStringLiteral("ZED'S"), QString()), 0);
    // Three calls were refused but two boxes were shown, so one of the last two refuses by its
    // answer of 0 alone.
    EXPECT_EQ(responder.messages().size(), 2);
}

TEST_P(DocumentTreeTest, AddCatMakesTheFolderUnderEachTickedParentOnce)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    // B already has a folder New, so the call must pass over B without a second folder and without
    // a message.
    folder(QStringLiteral("New"), b);
    ctl::TreeView ticks, docs;
    Document_ShowFolders(ticks, true, true);
    Document_ShowFolders(docs, false, false);
    // All nodes start unticked, so one toggle ticks them. The tick on !0 asks for the folder at
    // the root level too.
    for (const QString& key : {QStringLiteral("!0"), QStringLiteral("!%1").arg(a), QStringLiteral("!%1").arg(b)})
        ToggleNodeTick(ticks.node(key));
    dlg::Responder responder;
    Document_AddCat(QStringLiteral("New"), QStringLiteral("Fresh"), ticks, docs);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(labelsUnder(0), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("New")}));
    EXPECT_EQ(labelsUnder(a), QStringList{QStringLiteral("New")});
    // A second New under B would be listed as a second entry, so the single one shows that none
    // was added.
    EXPECT_EQ(labelsUnder(b), QStringList{QStringLiteral("New")});
    const qint32 inA = folderNamed(QStringLiteral("New"), a);
    // Of the folders made, the one under A ends up selected, not the one at the root.
    EXPECT_EQ(docs.selectedNode(), docs.node(QStringLiteral("!%1").arg(inA)));
    EXPECT_NE(docs.findNode(QStringLiteral("!%1").arg(folderNamed(QStringLiteral("New"), 0))), nullptr);
}

} // namespace

TB_ENGINE_TESTS(DocumentTreeTest);
