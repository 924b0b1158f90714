// Documents and their links: names unique in any letter case, the drop variant, the links
// rewritten from a tick tree, and the delete with the awards naming the document.
#include "DocumentTestSupport.h"

#include "core/MiscODBC.h"
#include "core/TreeHelpers.h"

using namespace doctest;

namespace {

// Calls the document functions directly, without a screen, and reads the tables back. Results
// carry the outcome: a positive key for success, 0 for a name already taken, and -1 or false when
// a statement fails, in which case nothing may have changed. Row 1 of Reports is a placeholder
// that awards fall back to, so row counts include it and real documents have higher keys. Tests
// that inject a failing statement clear the injector before calling the function again.
class DocumentRecordsTest : public DocDbTest {};

TEST_P(DocumentRecordsTest, ATakenNameInAnyCaseIsRefusedAndTheDropVariantKeepsFilesApart)
{
    dlg::Responder responder;
    // The apostrophe would end a quoted SQL string early, so the name also checks that it reaches
    // the database intact.
    const qint32 budget = Document_AddDoc(QStringLiteral("Budget's plan"), QStringLiteral("/tmp/b.ods"), QString());
    ASSERT_GT(budget, 1);
    EXPECT_EQ(nameOf(budget), QStringLiteral("Budget's plan"));
    EXPECT_TRUE(responder.messages().isEmpty());

    // The clash is found regardless of case; it gives 0 and a message, and no row is added.
    EXPECT_EQ(Document_AddDoc(QStringLiteral("BUDGET'S PLAN"), QStringLiteral("/x"), QString()), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Document|Document with this name already.")});
    responder.clear();
    // A dropped file is the document of that name only when its target is the very same path.
    const qint32 dropped = Document_AddDoc_DragDrop(QStringLiteral("/tmp/new.txt"), QStringLiteral("/tmp/new.txt"),
                                                    QString());
    EXPECT_GT(dropped, budget);
    EXPECT_EQ(Document_AddDoc_DragDrop(QStringLiteral("/tmp/new.txt"), QStringLiteral("/tmp/new.txt"), QString()),
              dropped);
    // The name differs in case, but the target is the very path stored for Budget, so the existing
    // key comes back and no row is added.
    EXPECT_EQ(Document_AddDoc_DragDrop(QStringLiteral("budget's plan"), QStringLiteral("/tmp/b.ods"), QString()),
              budget);
    EXPECT_EQ(rows("Reports"), 3); // with the placeholder row
    // Unlike the plain add, the drop variant says nothing when the name is already there.
    EXPECT_TRUE(responder.messages().isEmpty());

    // Updates and renames: their own name is no clash; another's is, under its own title.
    struct Case {
        const char* title;
        std::function<qint32(const QString&)> change;
    };
    // Both ways of changing a name go through the same checks. They run on one document in turn,
    // so the rename is finally given the name the update has just stored, which must be accepted
    // too.
    const Case cases[] = {
        {"Update Document",
         [&](const QString& name) {
             return Document_UpdateDoc(dropped, {name, QStringLiteral("/y")}, {});
         }},
        {"Rename Document", [&](const QString& name) { return Document_RenameDoc(name, dropped); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        responder.clear();
        // Differs from the other document's name in case only and is refused with 0.
        EXPECT_EQ(c.change(QStringLiteral("Budget's Plan")), 0);
        EXPECT_EQ(shown(responder), QStringList{QLatin1String(c.title)
                                                + QStringLiteral("|Document with this name "
                                                                 "already.")});
        // The same difference in case is allowed against the document's own name, so the clash
        // test has to leave out the row being changed.
        EXPECT_EQ(c.change(QStringLiteral("/tmp/NEW.txt")), dropped);
        EXPECT_EQ(nameOf(dropped), QStringLiteral("/tmp/NEW.txt"));
    }
    // A document deleted meanwhile is reported gone, not renamed.
    EXPECT_EQ(Document_RenameDoc(QStringLiteral("Nobody"), 4242), RecordMissing);
    EXPECT_FALSE(Document_CheckDoc(4242));
    EXPECT_TRUE(Document_CheckDoc(dropped));
}

// Another file whose path differs only in letter case, or a document of that name with another
// target, gets a document of its own under a name made unique; each drops back onto its own.
TEST_P(DocumentRecordsTest, ADroppedFileDifferingOnlyInCaseGetsADocumentOfItsOwn)
{
    dlg::Responder responder;
    const QString lower = QStringLiteral("/home/u/report.pdf"), upper = QStringLiteral("/home/u/Report.pdf");
    const qint32 first = Document_AddDoc_DragDrop(lower, lower, QString());
    ASSERT_GT(first, 0);
    const struct {
        QString path;
        // The number goes up until the name is free in any case. "/home/u/Report.pdf" clashes with
        // the first document and becomes "(2)"; for the capitals both the bare name and "(2)" are
        // then taken, so they get "(3)".
        QString name; // the new document's
    } drops[] = {
        {upper, QStringLiteral("/home/u/Report.pdf (2)")},
        {QStringLiteral("/HOME/U/REPORT.PDF"), QStringLiteral("/HOME/U/REPORT.PDF (3)")},
    };
    QList<qint32> keys{first};
    for (const auto& d : drops) {
        SCOPED_TRACE(d.path.toStdString());
        const qint32 key = Document_AddDoc_DragDrop(d.path, d.path, QString());
        EXPECT_FALSE(keys.contains(key));
        ASSERT_GT(key, 0);
        keys << key;
        EXPECT_EQ(nameOf(key), d.name);
        // Only the name gets the number. The stored path stays exactly as dropped, which is what
        // lets a later drop find its document.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Filename FROM Reports WHERE ReportRef = ?"), {key}).toString(),
                  d.path);
    }
    EXPECT_EQ(Document_AddDoc_DragDrop(lower, lower, QString()), keys[0]);
    // The bare name matches the first document when case is ignored, but the path does not, so the
    // search must go on to the numbered one instead of adding a fourth.
    EXPECT_EQ(Document_AddDoc_DragDrop(upper, upper, QString()), keys[1]);
    EXPECT_EQ(Document_AddDoc_DragDrop(drops[1].path, drops[1].path, QString()), keys[2]);
    EXPECT_EQ(nameOf(first), lower);
    EXPECT_EQ(rows("Reports"), 4); // with the placeholder row
    EXPECT_TRUE(responder.messages().isEmpty());
}

TEST_P(DocumentRecordsTest, LinksRewrittenFromTheTickTreeLeaveTheRootWhenNothingIsTicked)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"), a);
    const qint32 d = doc(QStringLiteral("Doc"));
    link(d, a);
    link(d, 0);
    ctl::TreeView tree;
    // The folders have to be in the tree before the document's links can be shown as ticks on
    // them.
    Document_ShowFolders(tree, true, true);
    Document_ShowDocRelations(d, tree);
    EXPECT_TRUE(IsNodeTicked(tree.node(QStringLiteral("!0"))));
    EXPECT_TRUE(IsNodeTicked(tree.node(QStringLiteral("!%1").arg(a))));
    EXPECT_FALSE(IsNodeTicked(tree.node(QStringLiteral("!%1").arg(b))));

    // Unticks the top level and ticks B, while A stays ticked. A and its sub-folder B are separate
    // choices, so both links are stored.
    ToggleNodeTick(tree.node(QStringLiteral("!0")));
    ToggleNodeTick(tree.node(QStringLiteral("!%1").arg(b)));
    EXPECT_TRUE(Document_UpdateDocRelations(d, tree));
    EXPECT_EQ(linksOf(d), (QList<qint32>{a, b}));
    // Leaves no node counting as ticked. The document must not end up without any link, so it is
    // filed at the top level, 0.
    for (ctl::TreeNode* n : tree.nodesInAddOrder())
        n->setImage(6);
    EXPECT_TRUE(Document_UpdateDocRelations(d, tree));
    EXPECT_EQ(linksOf(d), QList<qint32>{0});

    EXPECT_EQ(Document_AddDocRelations(d, a), folders::LinkResult::Added);
    // Filing twice is reported as a separate result rather than as an error, and removing a link
    // that is no longer there still succeeds.
    EXPECT_EQ(Document_AddDocRelations(d, a), folders::LinkResult::AlreadyFiled);
    EXPECT_TRUE(Document_RemoveDocRelations(d, a));
    EXPECT_TRUE(Document_RemoveDocRelations(d, a));
    EXPECT_EQ(linksOf(d), QList<qint32>{0});
}

TEST_P(DocumentRecordsTest, ADeleteTakesTheLinksAndRowAndPointsAwardsAtThePlaceholder)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 cert = doc(QStringLiteral("Certificate")), other = doc(QStringLiteral("Other"));
    link(cert, a);
    link(cert, 0);
    link(other, a);
    exec(QStringLiteral("INSERT INTO AwardNames (AwardName, ReportRef) VALUES ('First aid', ?)"), {cert});
    exec(QStringLiteral("INSERT INTO AwardNames (AwardName, ReportRef) VALUES ('Safety', ?)"), {other});

    dlg::Responder responder;
    // The links and the award must come through a failure on the document's own row, so the whole
    // delete has to be undone together.
    failStatementsStartingWith(QStringLiteral("DELETE FROM Reports"), responder);
    EXPECT_FALSE(Document_DeleteDoc(cert));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(linksOf(cert), (QList<qint32>{0, a}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AwardNames WHERE ReportRef = ?"), {cert}), 1);

    EXPECT_TRUE(Document_DeleteDoc(cert));
    EXPECT_FALSE(Document_CheckDoc(cert));
    EXPECT_TRUE(linksOf(cert).isEmpty());
    // The award is kept and pointed at row 1, while the award of the other document keeps its
    // reference.
    EXPECT_EQ(count(QStringLiteral("SELECT ReportRef FROM AwardNames WHERE AwardName = 'First aid'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT ReportRef FROM AwardNames WHERE AwardName = 'Safety'")), other);
    EXPECT_EQ(linksOf(other), QList<qint32>{a});
    EXPECT_TRUE(Document_CheckFolder(a));
}

TEST_P(DocumentRecordsTest, TheDialogsSaveWritesTheRowAndItsLinksTogetherOrNothing)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    doc(QStringLiteral("Taken"));
    dlg::Responder responder;
    const qint64 before = rows("Reports");
    // Key 0 asks for a new document, and the message title follows from that; an existing key
    // gives "Update Document" below.
    EXPECT_EQ(Document_SaveDoc(0, {QStringLiteral("TAKEN"), QStringLiteral("/x")}, {}, {a}), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Document|Document with this name already.")});
    failStatementsStartingWith(QStringLiteral("INSERT INTO ReportRelationships"), responder);
    // The failing link insert gives -1, apart from the 0 for a taken name. The document row must
    // not remain either, or a document would exist without the folders chosen for it.
    EXPECT_EQ(Document_SaveDoc(0, {QStringLiteral("New"), QStringLiteral("/x")}, {}, {a}), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(rows("Reports"), before);
    EXPECT_EQ(rows("ReportRelationships"), 0);

    const qint32 made = Document_SaveDoc(0, {QStringLiteral("New"), QStringLiteral("/x")}, {}, {a, b});
    ASSERT_GT(made, 0);
    EXPECT_EQ(linksOf(made), (QList<qint32>{a, b}));
    responder.clear();
    // The empty folder list would move the document to the top level, but the refused name stops
    // the save before its links are touched.
    EXPECT_EQ(Document_SaveDoc(made, {QStringLiteral("taken"), QStringLiteral("/y")}, {}, {}), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Document|Document with this name already.")});
    EXPECT_EQ(linksOf(made), (QList<qint32>{a, b}));
    // With a free name the same empty list is carried out: the links to A and B are replaced by
    // one to the top level.
    EXPECT_EQ(Document_SaveDoc(made, {QStringLiteral("Renamed"), QStringLiteral("/y")}, {}, {}), made);
    EXPECT_EQ(nameOf(made), QStringLiteral("Renamed"));
    EXPECT_EQ(linksOf(made), QList<qint32>{0});
}

TEST_P(DocumentRecordsTest, GetItemReadsByItsTwoKindsOnly)
{
    const qint32 f = folder(QStringLiteral("Forms"), 0, QStringLiteral("Blank forms"));
    const qint32 empty = folder(QStringLiteral("Empty"));
    const qint32 d = doc(QStringLiteral("Budget"), QStringLiteral("/srv/budget.ods"));
    struct Case {
        qint32 kind, key;
        QVariant expected;
    };
    // Kind 0 reads a folder's description and kind 1 a document's path. An empty description is
    // still a valid value, whereas a missing row or any other kind gives an invalid one.
    const Case cases[] = {
        {0, f, QStringLiteral("Blank forms")},
        {0, empty, QStringLiteral("")},
        {1, d, QStringLiteral("/srv/budget.ods")},
        {1, 4242, QVariant()},
        {2, d, QVariant()},
    };
    for (const Case& c : cases) {
        // Puts kind and key into one number for the trace: kind 1 with key 4242 shows as 14242.
        SCOPED_TRACE(c.kind * 10000 + c.key);
        const QVariant v = Document_GetItem(c.kind, c.key);
        EXPECT_EQ(v.isValid(), c.expected.isValid());
        EXPECT_EQ(v.toString(), c.expected.toString());
        // The selection's look-up tells a missing row from an empty value.
        const std::optional<QString> found = Document_FindItem(c.kind, c.key);
        EXPECT_EQ(found.has_value(), c.expected.isValid());
        EXPECT_EQ(found.value_or(QString()), c.expected.toString());
    }
    // A failure is no proof the row has gone.
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("SELECT Filename FROM Reports"), responder);
    // The result holds an empty string instead of being empty itself, so a caller that takes an
    // empty result for a deleted row does not do so after a failed read.
    EXPECT_EQ(Document_FindItem(1, d), std::optional<QString>(QString()));
    ado::Connection::setFaultInjector({});
}

} // namespace

TB_ENGINE_TESTS(DocumentRecordsTest);
