// Whole document folders: copies named after their source and place, a copy or move failing
// whole, and a delete that takes the subtree with the documents filed only there.
#include "DocumentTestSupport.h"

using namespace doctest;

namespace {

// Builds small folder trees in the database, runs the folder copy, move and delete calls on them,
// and compares returned keys, messages and table contents. Both tests inject a failing SQL
// statement first or midway and check that the row counts are as before, then clear the injector
// so that later calls run normally. Links between documents and folders are the state to watch,
// since a copied folder brings new links and a deleted one may take its documents along.
class DocumentFoldersTest : public DocDbTest {};

TEST_P(DocumentFoldersTest, CopiesAreNamedAfterTheirSourceAndPlaceAndAFailureLeavesNothing)
{
    const qint32 x = folder(QStringLiteral("X")), holder = folder(QStringLiteral("Holder"));
    const qint32 sub = folder(QStringLiteral("Sub"), x);
    folder(QStringLiteral("X"), holder);
    const qint32 d = doc(QStringLiteral("D"));
    link(d, sub);

    struct Case {
        qint32 target;
        QString name;
    };
    const Case cases[] = {
        {0, QStringLiteral("Copy of X")},
        {0, QStringLiteral("Copy (2) of X")},
        {holder, QStringLiteral("Copy (0) of X")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const qint32 key = Document_CopyFolder(x, c.target, true);
        EXPECT_GT(key, 0);
        EXPECT_EQ(DialogResult, key);
        EXPECT_EQ(key, folderNamed(c.name, c.target));
        EXPECT_TRUE(linksOf(d).contains(folderNamed(QStringLiteral("Sub"), key)));
    }
    // One link to the original Sub plus one to the Sub inside each of the three copies.
    EXPECT_EQ(linksOf(d).size(), 4);

    const qint64 before = rows("ReportHierarchy"), linksBefore = rows("ReportRelationships");
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO ReportRelationships"), responder);
    EXPECT_EQ(Document_CopyFolder(x, 0, true), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(DialogResult, -1);
    EXPECT_EQ(rows("ReportHierarchy"), before);
    EXPECT_EQ(rows("ReportRelationships"), linksBefore);
    EXPECT_EQ(shown(responder).last(), QStringLiteral("Folder Copy|Folder copying terminated unexpectly."));

    responder.clear();
    // Sub lies inside X, so both targets would put X within itself. Each call adds its own
    // message, hence the list of two equal strings.
    EXPECT_EQ(Document_MoveFolder(x, sub, true), -1);
    EXPECT_EQ(Document_MoveFolder(x, x, true), -1);
    EXPECT_EQ(shown(responder), QStringList(2, QStringLiteral("Folder Copy|A folder cannot be pasted into itself or "
                                                              "into one of its sub-folders.")));
    EXPECT_EQ(rows("ReportHierarchy"), before);
    EXPECT_EQ(rows("ReportRelationships"), linksBefore);

    // Holder already has "X" and "Copy (0) of X", so the moved folder becomes number 1. A move
    // yields a new key and the old one stops existing, so callers must go on with the returned
    // key.
    const qint32 moved = Document_MoveFolder(x, holder, true);
    EXPECT_EQ(moved, folderNamed(QStringLiteral("Copy (1) of X"), holder));
    EXPECT_FALSE(Document_CheckFolder(x));
    EXPECT_TRUE(Document_CheckDoc(d));
    EXPECT_TRUE(linksOf(d).contains(folderNamed(QStringLiteral("Sub"), moved)));
}

TEST_P(DocumentFoldersTest, DeletingAFolderTakesItsSubtreeAndTheDocumentsFiledOnlyThere)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"), a);
    const qint32 c = folder(QStringLiteral("C"), a), d = folder(QStringLiteral("D"), b);
    const qint32 other = folder(QStringLiteral("Other"));
    const qint32 d1 = doc(QStringLiteral("D1")), d2 = doc(QStringLiteral("D2"));
    const qint32 twoInside = doc(QStringLiteral("In B and C")), elsewhere = doc(QStringLiteral("Elsewhere"));
    const qint32 unlinked = doc(QStringLiteral("Unlinked"));
    link(d1, d);
    link(d2, d);
    link(d2, 0);
    link(twoInside, b);
    link(twoInside, c);
    link(elsewhere, c);
    link(elsewhere, other);
    exec(QStringLiteral("INSERT INTO AwardNames (AwardName, ReportRef) VALUES ('Award', ?)"), {d1});

    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("DELETE FROM ReportHierarchy"), responder);
    EXPECT_FALSE(Document_DeleteFolder(a));
    ado::Connection::setFaultInjector({});
    // Five folders, and five documents plus the placeholder row: the failed delete must leave all
    // of them.
    EXPECT_EQ(rows("ReportHierarchy"), 5);
    EXPECT_EQ(rows("Reports"), 6);
    EXPECT_EQ(linksOf(d1), QList<qint32>{d});

    EXPECT_TRUE(Document_DeleteFolder(a));
    EXPECT_EQ(labelsUnder(0), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(rows("ReportHierarchy"), 1);
    // "In B and C" has two links, yet both lie under A, so it goes as D1 does.
    for (qint32 gone : {d1, twoInside}) {
        EXPECT_FALSE(Document_CheckDoc(gone));
        EXPECT_TRUE(linksOf(gone).isEmpty());
    }
    // One link outside the subtree is enough to keep a document, and the top level (0) counts as
    // such a link.
    EXPECT_EQ(linksOf(d2), QList<qint32>{0});
    EXPECT_EQ(linksOf(elsewhere), QList<qint32>{other});
    // A document with no links at all was never filed under A, so the delete must not mistake it
    // for one left without a folder.
    EXPECT_TRUE(Document_CheckDoc(unlinked));
    // The query returns the column's value, not a number of rows: the award survives and now
    // refers to row 1, the placeholder.
    EXPECT_EQ(count(QStringLiteral("SELECT ReportRef FROM AwardNames WHERE AwardName = 'Award'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ReportRelationships WHERE ReportHierarchyRef IN (?, ?, ?, ?)"),
                    {a, b, c, d}),
              0);
}

} // namespace

TB_ENGINE_TESTS(DocumentFoldersTest);
