// The Document Manager driven as a person uses it: what the status bar says, nodes of rows
// deleted elsewhere, renaming in place, opening documents and the remembered open folders.
#include "DocumentScreenSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace doctest;

namespace {

// Fills the tables first, opens the manager on them, then selects, clicks and types, comparing the
// status bar, description, tree nodes and stored names. Rows changed by plain SQL while the window
// is open stand for changes made elsewhere, which the manager notices when a node is selected.
// Several tests run their cases against one database or one window, so a case may start from what
// the previous one left.
class DocumentManagerTest : public DocScreenTest {};

TEST_P(DocumentManagerTest, TheStatusBarNamesWhatIsSelectedAndDeletedRowsLoseTheirNodes)
{
    const qint32 forms = folder(QStringLiteral("Forms"), 0, QStringLiteral("Blank forms"));
    const qint32 inner = folder(QStringLiteral("Forms"), forms);
    const qint32 budget = doc(QStringLiteral("Budget"), QStringLiteral("/srv/budget.ods"));
    const qint32 gone = doc(QStringLiteral("Gone"));
    link(budget, 0);
    link(budget, forms);
    // Filed in three places, the document has three nodes, and selecting one of them later must
    // remove them all.
    for (qint32 f : {0, forms, inner})
        link(gone, f);
    frmDoc& m = open();

    // Both folders are called "Forms" and Budget is filed twice, so only the place of the node can
    // account for the different status texts. The inner folder has no description, which must also
    // clear the text left by the case before.
    const struct {
        QString key, status, description;
    } cases[] = {
        {dk(budget), QStringLiteral("Budget (Document)"), QStringLiteral("Shortcut to /srv/budget.ods")},
        {dk(budget, forms), QStringLiteral("Budget (Document in Folder)"),
         QStringLiteral("Shortcut to /srv/budget.ods")},
        {fk(forms), QStringLiteral("Forms (Root Folder)"), QStringLiteral("Blank forms")},
        {fk(inner), QStringLiteral("Forms (Sub Folder)"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        select(c.key);
        EXPECT_EQ(m.StatusText(), c.status);
        EXPECT_EQ(child<QPlainTextEdit>(&m, "Description")->toPlainText(), c.description);
    }
    // Read after the last case, so this is the value for a sub folder.
    EXPECT_EQ(m.KindTag(), QStringLiteral("2"));

    exec(QStringLiteral("DELETE FROM ReportRelationships WHERE ReportRef = ?"), {gone});
    exec(QStringLiteral("DELETE FROM Reports WHERE ReportRef = ?"), {gone});
    select(dk(gone, inner));
    EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Document|Document has been deleted.")});
    // The key without a folder is a prefix of the keys with one: for document 4, "?4" begins
    // "?4!0" and "?4!2". One test therefore covers every place.
    for (const QString& k : keys())
        EXPECT_FALSE(k.startsWith(dk(gone))) << k.toStdString();
    EXPECT_EQ(selectedKey(), fk(forms));
    EXPECT_EQ(m.StatusText(), QStringLiteral("Forms (Root Folder)"));

    m_responder.clear();
    // Only the row of the outer folder is deleted. The inner folder's row stays, but its node
    // hangs under the deleted one and goes with it, as does Budget's node there, leaving Budget's
    // top-level node alone.
    exec(QStringLiteral("DELETE FROM ReportHierarchy WHERE HRef = ?"), {forms});
    select(fk(forms));
    EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Document|Folder has been deleted.")});
    EXPECT_EQ(tree().findNode(fk(inner)), nullptr);
    EXPECT_EQ(keys(), QStringList{dk(budget)});
    EXPECT_EQ(m.StatusText(), QStringLiteral("Budget (Document)"));
}

// The manager opens on its first node with that node's description, read while the tree was
// made (on PostgreSQL its question goes to the server before the nodes are added): a folder's,
// or a document's where no folder is left, and the simple list's first document's.
TEST_P(DocumentManagerTest, ItOpensOnTheFirstNodeWithItsDescription)
{
    const qint32 alpha = folder(QStringLiteral("Alpha"), 0, QStringLiteral("About alpha"));
    const qint32 budget = doc(QStringLiteral("Budget"), QStringLiteral("/srv/budget.ods"));
    const qint32 agenda = doc(QStringLiteral("Agenda"), QStringLiteral("/srv/agenda.odt"));
    link(budget, 0);
    link(agenda, alpha);
    struct Case {
        QString deleting, key, status, description;
        bool simpleList;
    };
    // The deletion is permanent, so that case has to come last. Agenda precedes Budget in the two
    // cases without folders although it was created later, so the order follows the names.
    const Case cases[] = {
        {{}, fk(alpha), QStringLiteral("Alpha (Root Folder)"), QStringLiteral("About alpha"), false},
        {{}, dk(agenda), QStringLiteral("Agenda (Document)"), QStringLiteral("Shortcut to /srv/agenda.odt"), true},
        // The folder gone, its document is filed at the top as the tree is made, which drops the
        // question sent ahead: it is asked again.
        {QStringLiteral("DELETE FROM ReportHierarchy"), dk(agenda), QStringLiteral("Agenda (Document)"),
         QStringLiteral("Shortcut to /srv/agenda.odt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        if (!c.deleting.isEmpty())
            exec(c.deleting, {});
        frmDoc& m = open();
        if (c.simpleList)
            click(&m, "CheckView");
        EXPECT_EQ(selectedKey(), c.key);
        EXPECT_EQ(m.StatusText(), c.status);
        EXPECT_EQ(child<QPlainTextEdit>(&m, "Description")->toPlainText(), c.description);
        // Unticks the box again before closing, so the next case, which expects the folder view,
        // does not depend on this one's simple list.
        if (c.simpleList)
            click(&m, "CheckView");
        m.close();
    }
}

TEST_P(DocumentManagerTest, RenamingInPlaceRenamesEveryNodeOfTheDocumentWithLevelThree)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B")), c = folder(QStringLiteral("C"));
    const qint32 d = doc(QStringLiteral("Plan")), other = doc(QStringLiteral("Other"));
    for (qint32 f : {a, b, c})
        link(d, f);
    link(other, a);
    open();

    struct Case {
        QString typed, stored;
    };
    const QString longName = QString(150, QLatin1Char('n'));
    // The cases build on each other. An empty label and "other", which clashes with "Other" in
    // spite of its case, both leave the "Plan 2025" stored by the first case. The last one types
    // 150 characters, of which the first 100 are kept.
    const Case cases[] = {
        {QStringLiteral("Plan 2025"), QStringLiteral("Plan 2025")},
        {QString(), QStringLiteral("Plan 2025")},
        {QStringLiteral("other"), QStringLiteral("Plan 2025")},
        {longName, longName.left(100)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        // The edit always starts on the node in B, while the nodes in A and C must show the new
        // name too.
        select(dk(d, b));
        pressF2();
        typeLabel(k.typed);
        EXPECT_EQ(nameOf(d), k.stored);
        for (qint32 f : {a, b, c})
            EXPECT_EQ(tree().node(dk(d, f))->text(), k.stored);
    }
    // Messages are not cleared between the cases, so this being the last one also shows that
    // shortening the long name raised none after it.
    EXPECT_EQ(lastMessage(), QStringLiteral("Rename Document|Document with this name already."));

    // A folder's sibling label is refused; the old label stays.
    select(fk(b));
    pressF2();
    typeLabel(QStringLiteral("a"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Rename Folder|Folder with this name already exists in the database at "
                                            "this level."));
    EXPECT_EQ(tree().node(fk(b))->text(), QStringLiteral("B"));

    // Level 2 starts no edit; rights taken away while the box is open store nothing.
    rights({{RightsArea::Documents, '2'}});
    select(dk(d, a));
    pressF2();
    EXPECT_EQ(tree().labelEditor(), nullptr);
    // Full rights last just long enough for F2 to open the box, and typeLabel fails if there is
    // none. The level drops before Enter, so the rights must be looked at again when the label is
    // stored, not only when editing starts.
    rights({});
    pressF2();
    rights({{RightsArea::Documents, '2'}});
    typeLabel(QStringLiteral("Later"));
    // Still the shortened name from the last case of the loop.
    EXPECT_EQ(nameOf(d), longName.left(100));
}

TEST_P(DocumentManagerTest, ADoubleClickOpensTheDocumentThroughTheDesktopOnly)
{
    // The file has to exist on disk, because a path that does not is answered with "File not
    // found." instead of being opened.
    const QString present = m_folder->file(QStringLiteral("notes.txt"));
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes");
    f.close();
    const QString program = m_folder->file(QStringLiteral("tool.sh"));
    QFile p(program);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("#!/bin/sh\necho hi\n");
    p.close();
    // The script is made executable for its owner, so it is a real program that exists and must
    // still be refused.
    p.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 notes = doc(QStringLiteral("Notes"), present),
                 missing = doc(QStringLiteral("Missing"), QStringLiteral("/gone/x.pdf"));
    const qint32 web = doc(QStringLiteral("Site"), QStringLiteral("https://example.org/"));
    const qint32 tool = doc(QStringLiteral("Tool"), program);
    for (qint32 d : {notes, missing, web, tool})
        link(d, 0);
    // Gives folder A a child, and Notes a second place, which the simple list further down must
    // not show as a second entry.
    link(notes, a);
    open();

    struct Case {
        qint32 doc;
        QUrl opened;
        QString message;
    };
    const Case cases[] = {
        {notes, QUrl::fromLocalFile(present), QString()},
        {web, QUrl(QStringLiteral("https://example.org/")), QString()},
        {missing, QUrl(), QStringLiteral("File not found.")},
        {tool, QUrl(), QStringLiteral("This file is a program; Tolvenbrook does not start programs.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        m_opened.clear();
        m_responder.clear();
        select(dk(c.doc));
        const QRect where = tree().visualItemRect(tree().node(dk(c.doc)));
        // A plain click comes before the double click, as it does by hand. The handler's list must
        // then hold exactly one address, so neither the first click nor a repeated event may open
        // the document as well.
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, where.center());
        QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, where.center());
        EXPECT_EQ(m_opened, c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{c.opened});
        EXPECT_EQ(m_responder.messages().size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(m_responder.messages().value(0).text, c.message);
        }
    }
    // A folder opens nothing.
    m_opened.clear();
    select(fk(a));
    // Calls the handler directly on the selected folder, so the result does not depend on where a
    // mouse event would land.
    m_manager->DocList_DblClick();
    EXPECT_TRUE(m_opened.isEmpty());

    // Folders open at close are open again after reopening; the simple list forgets them.
    tree().node(fk(a))->setExpanded(true);
    // The close must come before open(), which builds the new window while the old object still
    // exists. Otherwise the open folders would not yet be remembered.
    m_manager->close();
    frmDoc& again = open();
    EXPECT_TRUE(again.DocList().node(fk(a))->isExpanded());
    QTest::mouseClick(child<QCheckBox>(&again, "CheckView"), Qt::LeftButton);
    // Each document appears once, under a key without a folder, in name order: Missing, Notes,
    // Site, Tool.
    EXPECT_EQ(keys(), (QStringList{dk(missing), dk(notes), dk(web), dk(tool)}));
    // The simple list shows no folders, and adding one is disabled until the tree is back.
    EXPECT_FALSE(child<QPushButton>(&again, "AddCat")->isEnabled());
    QTest::mouseClick(child<QCheckBox>(&again, "CheckView"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>(&again, "AddCat")->isEnabled());
    EXPECT_FALSE(again.DocList().node(fk(a))->isExpanded());
}

TEST_P(DocumentManagerTest, RightsEnableAddAndDelete)
{
    // Adding documents and folders starts at level 2, while deleting is still off at 3 and on at
    // 9.
    const struct {
        char level;
        bool add, del;
    } cases[] = {{'1', false, false}, {'2', true, false}, {'3', true, false}, {'9', true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Set before the window is built, so every case checks the buttons of a manager opened
        // under that level.
        rights({{RightsArea::Documents, c.level}});
        frmDoc& m = open();
        EXPECT_EQ(child<QPushButton>(&m, "AddBtn")->isEnabled(), c.add);
        EXPECT_EQ(child<QPushButton>(&m, "AddCat")->isEnabled(), c.add);
        EXPECT_EQ(child<QPushButton>(&m, "DelBtn")->isEnabled(), c.del);
    }
}

} // namespace

TB_ENGINE_TESTS(DocumentManagerTest);
