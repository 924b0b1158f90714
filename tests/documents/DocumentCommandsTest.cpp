// The Document Manager's commands driven as a person uses them: the pop-up menu by rights and
// selection, the document and folder dialogs, delete, cut, copy and paste, and dropped files.
#include "DocumentScreenSupport.h"

#include "core/TreeHelpers.h"
#include "core/frmCategory.h"
#include "documents/frmAddDoc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace doctest;

namespace {

// Fixture for these tests. Each test writes folders, documents and links to the database, opens
// the manager, and then works through real clicks, menu tools or direct handler calls. A modal
// document or folder dialog is handed to m_step, which fills it in and leaves it while the test
// waits. What a step finds is kept in locals of the test and asserted after the dialog has gone.
class DocumentCommandsTest : public DocScreenTest {
protected:
    void SetUp() override
    {
        DocScreenTest::SetUp();
        // One handler serves both dialogs and looks up m_step when a dialog appears, not when it
        // is registered. A test can therefore swap the step between two clicks, and an empty
        // m_step is skipped rather than called.
        for (const char* screen : {"frmAddDoc", "frmCategory"})
            m_responder.onModal(QLatin1String(screen), [this](QDialog* d) {
                if (m_step)
                    m_step(d);
            });
    }
    // Sends a real right click to the middle of the node, so the selection and the menu follow the
    // same path as for a person. The node is scrolled into view first because visualItemRect is
    // measured in the viewport. The menu stays open, so callers that go on to another step hide
    // it.
    QMenu& rightClick(const QString& key)
    {
        ctl::TreeNode* node = tree().node(key);
        tree().scrollToItem(node);
        QTest::mouseClick(tree().viewport(), Qt::RightButton, Qt::NoModifier, tree().visualItemRect(node).center());
        return m_manager->Menu();
    }
    QAction* tool(const char* id) { return m_manager->Tool(QLatin1String(id)); }
    // Picks a tool from the pop-up of the given node. A failed ASSERT leaves this helper only and
    // the calling test carries on, so a wrong menu can also show up as later failures.
    void choose(const QString& key, const char* id)
    {
        QMenu& menu = rightClick(key);
        ASSERT_TRUE(menu.isVisible());
        QAction* action = tool(id);
        ASSERT_NE(action, nullptr) << id;
        // A greyed action ignores trigger(), so without this check a missing right would look like
        // a command that did nothing.
        EXPECT_TRUE(action->isVisible() && action->isEnabled()) << id;
        action->trigger();
    }
    // The tools shown, each "caption" or "caption (off)" when greyed.
    QStringList shownTools()
    {
        QStringList out;
        // Separators and actions without an object name are passed over, so the list holds just
        // the named tools.
        const auto add = [&out](const QList<QAction*>& actions) {
            for (QAction* a : actions)
                if (!a->isSeparator() && a->isVisible() && !a->objectName().isEmpty())
                    out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        };
        add(m_manager->Menu().actions());
        // The entries of a submenu are not among the actions of its parent, so those of ID_NewMenu
        // are added separately, after the main ones. The submenu must exist, as the pointer is
        // used unchecked.
        add(m_manager->Menu().findChild<QMenu*>(QStringLiteral("ID_NewMenu"))->actions());
        return out;
    }
    // Gives the ticked nodes in the order they were added. The tests call it on the folder list
    // inside a dialog, not on the manager's own tree.
    static QStringList tickedKeys(const ctl::TreeView& t)
    {
        QStringList out;
        for (const ctl::TreeNode* n : t.nodesInAddOrder())
            if (IsNodeTicked(n))
                out << n->key();
        return out;
    }
    // Creates a one-byte file in the test's folder and returns its full path. Calling it again
    // with the same name truncates the file and gives the same path.
    QString file(const char* name)
    {
        const QString path = m_folder->file(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    // Runs for each document or folder dialog until it is replaced. The steps capture locals by
    // reference and cast the dialog unchecked, so a step must be set before the dialog it was
    // written for opens, and not outlive its test.
    std::function<void(QDialog*)> m_step;
};

// Runs one document in one folder through three levels of rights: '1' may neither add nor delete,
// '2' may add, '9' may do both. The buttons, the pop-up and the handlers have to agree on each
// level.
TEST_P(DocumentCommandsTest, RightsDecideTheButtonsTheMenuAndTheDialogs)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 d = doc(QStringLiteral("Doc"), QStringLiteral("/gone/doc.pdf"));
    link(d, a);
    // add covers both the document and the folder button. has is a list of captions that must be
    // present, not the full menu, so a new tool does not break the test.
    struct Case {
        char level;
        bool add, del;
        QStringList has;
    };
    const Case cases[] = {
        {'1',
         false,
         false,
         {QStringLiteral("Cut (off)"), QStringLiteral("Delete Link (off)"), QStringLiteral("Folder (off)"),
          QStringLiteral("Root Folder (off)"), QStringLiteral("Document (off)"), QStringLiteral("Edit")}},
        {'2',
         true,
         false,
         {QStringLiteral("Cut (off)"), QStringLiteral("Copy (off)"), QStringLiteral("Rename (off)"),
          QStringLiteral("Delete Link (off)"), QStringLiteral("Delete (off)"), QStringLiteral("Folder"),
          QStringLiteral("Document")}},
        {'9',
         true,
         true,
         {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Rename"), QStringLiteral("Delete Link"),
          QStringLiteral("Delete")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The rights are set before the screen is opened, and each round opens it again, so every
        // level is judged on a screen opened under it.
        rights({{RightsArea::Documents, c.level}});
        frmDoc& m = open();
        EXPECT_EQ(child<QPushButton>(&m, "AddBtn")->isEnabled(), c.add);
        EXPECT_EQ(child<QPushButton>(&m, "AddCat")->isEnabled(), c.add);
        EXPECT_EQ(child<QPushButton>(&m, "DelBtn")->isEnabled(), c.del);
        tree().node(fk(a))->setExpanded(true);
        select(dk(d, a));
        rightClick(dk(d, a));
        const QStringList tools = shownTools();
        for (const QString& t : c.has)
            EXPECT_TRUE(tools.contains(t)) << t.toStdString() << " in " << tools.join(u',').toStdString();
        m.Menu().hide();
        // Refused by the handlers too: no folder, no dropped document.
        if (!c.add) {
            // Calls the handlers directly, past the greyed tools, to show that the right is
            // checked there as well. The counts are those from before: folder A is the one folder,
            // and Reports holds Doc plus one row this test did not add, making 2.
            m.Menu_ToolClick(QStringLiteral("ID_NewFolder"));
            m.DocList_OLEDragDrop({file("dropped.txt")});
            EXPECT_EQ(rows("ReportHierarchy"), 1);
            EXPECT_EQ(rows("Reports"), 2);
        }
    }

    // Level 2 views a document in "Edit Doc", locked and without "&Update".
    rights({{RightsArea::Documents, '2'}});
    open();
    // Both flags start as the opposite of what is expected, so the test fails if the dialog never
    // opens.
    bool locked = false, saveShown = true;
    QString caption;
    m_step = [&](QDialog* dialog) {
        caption = dialog->windowTitle();
        locked = child<QLineEdit>(dialog, "Filename")->isReadOnly()
                 && child<QPlainTextEdit>(dialog, "Description")->isReadOnly();
        // isVisibleTo asks whether the button would show along with its dialog, so the answer does
        // not depend on the dialog being on screen.
        saveShown = child<QPushButton>(dialog, "AddBtn")->isVisibleTo(dialog);
        click(dialog, "ExitBtn");
    };
    tree().node(fk(a))->setExpanded(true);
    select(dk(d, a));
    click(m_manager.get(), "EditBtn");
    EXPECT_EQ(caption, QStringLiteral("Edit Doc"));
    EXPECT_TRUE(locked);
    EXPECT_FALSE(saveShown);
}

// Uses one document inside folder A and one at the root, since the paste tools depend on where the
// selected node sits as well as on the clipboard.
TEST_P(DocumentCommandsTest, ThePopUpFollowsTheSelectionAndTheClipboard)
{
    const qint32 a = folder(QStringLiteral("A"));
    const qint32 inA = doc(QStringLiteral("In A"), QStringLiteral("/gone/a.pdf"));
    const qint32 top = doc(QStringLiteral("Top"), QStringLiteral("/gone/top.odt"));
    link(inA, a);
    link(top, 0);
    open();
    ExpandAllNodes(&tree());

    // Nothing has been copied yet, so no paste tool may appear. The run tool carries the name of
    // the selected document: "Run In A".
    rightClick(dk(inA, a));
    QStringList tools = shownTools();
    EXPECT_TRUE(tools.contains(QStringLiteral("Run In A")));
    EXPECT_TRUE(tools.contains(QStringLiteral("Properties")));
    EXPECT_TRUE(tools.contains(QStringLiteral("Delete Link")));
    EXPECT_FALSE(tools.contains(QStringLiteral("Paste on Root")));
    EXPECT_FALSE(tool("ID_View")->icon().isNull());
    m_manager->Menu().hide();
    rightClick(fk(a));
    tools = shownTools();
    for (const char* absent : {"Properties", "Delete Link", "Paste on Root"})
        EXPECT_FALSE(tools.contains(QLatin1String(absent))) << absent;
    m_manager->Menu().hide();

    // With a document selected, Paste aims at the folder holding it, hence "Paste in A". For a
    // document at the root there is no such folder, so Paste is hidden and "Paste on Root"
    // remains.
    choose(dk(inA, a), "ID_Copy");
    rightClick(dk(inA, a));
    tools = shownTools();
    EXPECT_TRUE(tools.contains(QStringLiteral("Paste in A")));
    EXPECT_TRUE(tools.contains(QStringLiteral("Paste on Root")));
    m_manager->Menu().hide();
    rightClick(dk(top));
    tools = shownTools();
    // Asked by id because the caption of this tool changes with the target folder.
    EXPECT_FALSE(tool("ID_Paste")->isVisible());
    EXPECT_TRUE(tools.contains(QStringLiteral("Paste on Root")));
    m_manager->Menu().hide();

    // Find: the next match after the selection, without wrapping.
    select(fk(a));
    rightClick(fk(a));
    m_manager->FindBox().setText(QStringLiteral("top"));
    QTest::keyClick(&m_manager->FindBox(), Qt::Key_Return);
    EXPECT_EQ(selectedKey(), dk(top));
    rightClick(dk(top));
    // "In A" sits above Top in the tree. A search that wrapped round would find it, so an
    // unchanged selection proves that the search stops at the end.
    m_manager->FindBox().setText(QStringLiteral("in a"));
    QTest::keyClick(&m_manager->FindBox(), Qt::Key_Return);
    EXPECT_EQ(selectedKey(), dk(top));

    // The simple list has no pop-up.
    QTest::mouseClick(child<QCheckBox>(m_manager.get(), "CheckView"), Qt::LeftButton);
    rightClick(dk(top));
    EXPECT_FALSE(m_manager->Menu().isVisible());
}

// Documents carried over were filed by bare name or by a Windows path, their files in the
// document folder: Properties shows that folder, as Run opens the file there.
TEST_P(DocumentCommandsTest, PropertiesFindTheFileAsRunDoes)
{
    // Keeps the files in a folder of its own and points DocDir at it. Only minutes.txt is created
    // there, so "minutes.txt" and "C:\Docs\minutes.txt" both lead to that file, while
    // "C:\Docs\gone.txt" leads to none.
    QTemporaryDir docs;
    DocDir = docs.path();
    QFile minutes(docs.filePath(QStringLiteral("minutes.txt")));
    ASSERT_TRUE(minutes.open(QIODevice::WriteOnly));
    minutes.close();
    const qint32 bare = doc(QStringLiteral("Bare"), QStringLiteral("minutes.txt"));
    const qint32 windows = doc(QStringLiteral("Windows"), QStringLiteral("C:\\Docs\\minutes.txt"));
    const qint32 web = doc(QStringLiteral("Web"), QStringLiteral("https://example.org/minutes"));
    const qint32 missing = doc(QStringLiteral("Missing"), QStringLiteral("C:\\Docs\\gone.txt"));
    for (qint32 d : {bare, windows, web, missing})
        link(d, 0);
    open();
    // Each case expects either an opened folder or a message, with the other left empty. Both are
    // compared in full, so a folder opened along with a message also fails.
    const struct {
        qint32 doc;
        QList<QUrl> shown;
        QString message;
    } cases[] = {
        {bare, {QUrl::fromLocalFile(docs.path())}, {}},
        {windows, {QUrl::fromLocalFile(docs.path())}, {}},
        {web, {}, QStringLiteral("This document is a web address, not a file: it has no file properties.")},
        {missing, {}, QStringLiteral("File not found.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        // Both records are emptied first, since the comparisons below are for the whole list and
        // not just the last entry.
        m_opened.clear();
        m_responder.clear();
        choose(dk(c.doc), "ID_Properties");
        EXPECT_EQ(m_opened, c.shown);
        EXPECT_EQ(m_responder.messageTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
}

// Drives one open dialog through three refusals and then a save, so it also checks that a refusal
// leaves the dialog usable. A second dialog covers a document with no folder ticked and a path
// that is a folder.
TEST_P(DocumentCommandsTest, TheDocumentDialogAddsWithItsChecksAndFilesInTheTickedFolders)
{
    const qint32 f = folder(QStringLiteral("F")), g = folder(QStringLiteral("G"));
    const qint32 inF = doc(QStringLiteral("In F"));
    link(inF, f);
    open();
    tree().node(fk(f))->setExpanded(true);
    // The selected node is a document, not a folder. The dialog should then come up with the
    // folder holding it, F, already ticked.
    select(dk(inF, f));

    QStringList ticked;
    QString caption;
    bool stayed = false;
    m_step = [&](QDialog* dialog) {
        auto* d = static_cast<frmAddDoc*>(dialog);
        caption = d->windowTitle();
        ticked = tickedKeys(*d->CatList);
        click(d, "AddBtn"); // both fields empty
        d->Description->setPlainText(QStringLiteral("In F"));
        // The file really exists, so the taken name is the one thing left to refuse.
        d->Filename->setText(file("taken.txt"));
        click(d, "AddBtn"); // a taken name
        stayed = d->isVisible();
        d->Description->setPlainText(QStringLiteral("Missing one"));
        d->Filename->setText(QStringLiteral("/gone/missing.pdf"));
        // Answers are queued before the click that raises the question, because the click does not
        // come back until the question is answered.
        m_responder.answerMessage(dlg::Cancel);
        click(d, "AddBtn"); // a missing file, Cancel
        m_responder.answerMessage(dlg::Ok);
        click(d, "AddBtn"); // OK: saved as typed
    };
    m_responder.clear();
    click(m_manager.get(), "AddBtn");
    EXPECT_EQ(caption, QStringLiteral("Add Document"));
    EXPECT_EQ(ticked, QStringList{fk(f)});
    EXPECT_TRUE(stayed);
    const QStringList messages = shown(m_responder);
    // One message each for the empty form and the taken name, then the missing-file question
    // twice, for Cancel and for OK. This is an ASSERT because the entries are read by index below.
    ASSERT_GE(messages.size(), 4);
    EXPECT_EQ(messages[0], QStringLiteral("Form not complete|The followings fields must be completed:\r    FileName\r"
                                          "    Description\r"));
    EXPECT_EQ(messages[1], QStringLiteral("Add Document|Document with this name already."));
    EXPECT_EQ(messages[2], QStringLiteral("Confirmation|File is doesn't exist, sure you want to add?"));
    // Here count fetches the key of the new document rather than a number of rows, and a value
    // above 0 means the document was found.
    const qint32 added = count(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = 'Missing one'"));
    ASSERT_GT(added, 0);
    EXPECT_EQ(linksOf(added), QList<qint32>{f});
    EXPECT_EQ(selectedKey(), dk(added, f));

    // Nothing ticked files it at the root; a folder target shows "File Folder".
    QString tab;
    m_step = [&](QDialog* dialog) {
        auto* d = static_cast<frmAddDoc*>(dialog);
        // G is selected and would otherwise receive the document, so every node is given the same
        // image before saving, which leaves nothing ticked.
        for (ctl::TreeNode* n : d->CatList->nodesInAddOrder())
            n->setImage(6);
        d->Description->setPlainText(QStringLiteral("The folder"));
        d->Filename->setText(m_folder->path());
        // Return makes the dialog take in the typed path, and the tab caption is read after that.
        QTest::keyClick(d->Filename, Qt::Key_Return);
        tab = d->TabCaption();
        click(d, "AddBtn");
    };
    select(fk(g));
    click(m_manager.get(), "AddBtn");
    EXPECT_EQ(tab, QStringLiteral("File Folder"));
    const qint32 folderDoc = count(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = 'The folder'"));
    EXPECT_EQ(linksOf(folderDoc), QList<qint32>{0});
    EXPECT_NE(tree().findNode(dk(folderDoc)), nullptr);
}

// Another copy points the document at another file while its dialog is open; the person
// renames it and saves. The other copy's file stands, and so does the statement the dialog
// never shows.
TEST_P(DocumentCommandsTest, ASaveWritesOnlyWhatWasTypedAndAnotherCopysChangeStands)
{
    const qint32 letter = doc(QStringLiteral("Letter"), file("letter.txt"));
    exec(QStringLiteral("UPDATE Reports SET SQLstring = ? WHERE ReportRef = ?"), {QStringLiteral("SELECT 1"), letter});
    const QString other = file("other.txt");
    m_step = [&](QDialog* dialog) {
        auto* d = static_cast<frmAddDoc*>(dialog);
        // The row changes after the dialog has loaded it, so the dialog still shows letter.txt. A
        // save that wrote back every field would put that old path over other.txt.
        exec(QStringLiteral("UPDATE Reports SET Filename = ? WHERE ReportRef = ?"), {other, letter});
        d->Description->setPlainText(QStringLiteral("Typed"));
        click(d, "AddBtn");
    };
    m_responder.clear();
    DocumentOpening opening;
    opening.reportRef = letter;
    opening.name = QStringLiteral("Letter");
    EXPECT_EQ(OpenDocumentDialog(opening), letter);

    // The other copy changed a field the person did not touch, so the save must go through without
    // a question or a warning.
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'|').toStdString();
    // The column name is joined into the statement because a placeholder can stand for a value but
    // not for a name. Pass literals only.
    const auto stored = [&](const char* column) {
        return db()
            .scalar(QStringLiteral("SELECT ") + QLatin1String(column)
                        + QStringLiteral(" FROM Reports WHERE ReportRef = ?"),
                    {letter})
            .toString();
    };
    EXPECT_EQ(stored("ReportName"), QStringLiteral("Typed"));
    EXPECT_EQ(stored("Filename"), other);
    EXPECT_EQ(stored("SQLstring"), QStringLiteral("SELECT 1"));
}

TEST_P(DocumentCommandsTest, NewFoldersGetFreeNamesAndAFolderIsEditedInTheFolderDialog)
{
    const qint32 a = folder(QStringLiteral("A"), 0, QStringLiteral("About A"));
    const qint32 top = doc(QStringLiteral("Top"));
    link(top, 0);
    open();
    // Escape ends the label editor and keeps the proposed name, so each round finds one more name
    // taken: "New Folder", then "(2)", then "(3)". The third editor is left open for the typing
    // below.
    for (int i = 0; i < 3; ++i) {
        choose(fk(a), "ID_NewFolder");
        ASSERT_NE(tree().labelEditor(), nullptr);
        if (i < 2)
            QTest::keyClick(tree().labelEditor(), Qt::Key_Escape);
    }
    // The third folder is already listed while its label is still being edited, so it exists
    // before the person has named it.
    EXPECT_EQ(labelsUnder(a), (QStringList{QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                                           QStringLiteral("New Folder (3)")}));
    typeLabel(QStringLiteral("Evening"));
    EXPECT_TRUE(labelsUnder(a).contains(QStringLiteral("Evening")));
    // With a root document selected the new folder goes to the root. It gets the plain "New
    // Folder" although A has used that name, as names need only be free within one level.
    choose(dk(top), "ID_NewFolder");
    QTest::keyClick(tree().labelEditor(), Qt::Key_Escape);
    EXPECT_TRUE(labelsUnder(0).contains(QStringLiteral("New Folder")));

    // "New &Folder" opens the folder dialog on document folders, the selected folder ticked.
    QStringList ticked;
    m_step = [&](QDialog* dialog) {
        auto* d = static_cast<frmCategory*>(dialog);
        ticked = tickedKeys(*d->CatList);
        d->CatName->setText(QStringLiteral("Made here"));
        click(d, "AddBtn");
    };
    select(fk(a));
    click(m_manager.get(), "AddCat");
    EXPECT_EQ(ticked, QStringList{fk(a)});
    const qint32 made = folderNamed(QStringLiteral("Made here"), a);
    ASSERT_GT(made, 0);
    EXPECT_EQ(selectedKey(), fk(made));

    QString name, description;
    m_step = [&](QDialog* dialog) {
        auto* d = static_cast<frmCategory*>(dialog);
        name = d->CatName->text();
        description = d->Description->toPlainText();
        d->CatName->setText(QStringLiteral("Renamed A"));
        click(d, "AddBtn");
    };
    select(fk(a));
    click(m_manager.get(), "EditBtn");
    EXPECT_EQ(name, QStringLiteral("A"));
    EXPECT_EQ(description, QStringLiteral("About A"));
    EXPECT_EQ(tree().node(fk(a))->text(), QStringLiteral("Renamed A"));
    // The renamed folder moves to its sorted place: "A" stood before "New Folder", and "Renamed A"
    // comes after it. value(1) gives an empty string if the list is too short, so the check fails
    // instead of crashing.
    EXPECT_EQ(labelsUnder(0).value(1), QStringLiteral("Renamed A"));
}

// Three is linked in A, B and C, D1 only in D, and D2 in D and at the root. Deleting a document
// must remove all its links, while deleting a folder may take only the documents left with no
// other place.
TEST_P(DocumentCommandsTest, DeletesTakeTheDocumentOrTheSubtreeAndClearTheClipboard)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B")), c = folder(QStringLiteral("C"));
    const qint32 d = folder(QStringLiteral("D"));
    const qint32 three = doc(QStringLiteral("Three")), d1 = doc(QStringLiteral("D1")), d2 = doc(QStringLiteral("D2"));
    for (qint32 f : {a, b, c})
        link(three, f);
    link(d1, d);
    link(d2, d);
    link(d2, 0);
    open();
    ExpandAllNodes(&tree());

    // No keeps everything but still drops a pending cut.
    choose(dk(three, a), "ID_Cut");
    m_responder.answerMessage(dlg::No);
    select(dk(three, b));
    click(m_manager.get(), "DelBtn");
    EXPECT_EQ(lastMessage(), QStringLiteral("Confirm Deletion|Okay to delete document 'Three'"));
    rightClick(fk(a));
    EXPECT_FALSE(tool("ID_PasteRoot")->isVisible());
    m_manager->Menu().hide();

    // An injected failure keeps all.
    ado::Connection::setFaultInjector(
        [](const QString& sql) { return sql.startsWith(QLatin1String("DELETE FROM Reports")); });
    m_responder.answerMessage(dlg::Yes);
    m_responder.answerMessage(dlg::Cancel);
    select(dk(three, b));
    click(m_manager.get(), "DelBtn");
    // The injector is set on the class, not on one connection, so it has to be removed before the
    // real deletion below.
    ado::Connection::setFaultInjector({});
    EXPECT_TRUE(Document_CheckDoc(three));
    EXPECT_NE(tree().findNode(dk(three, c)), nullptr);

    m_responder.answerMessage(dlg::Yes);
    select(dk(three, b));
    click(m_manager.get(), "DelBtn");
    EXPECT_FALSE(Document_CheckDoc(three));
    for (qint32 f : {a, b, c})
        EXPECT_EQ(tree().findNode(dk(three, f)), nullptr);

    m_responder.answerMessage(dlg::Yes);
    select(fk(d));
    click(m_manager.get(), "DelBtn");
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Confirm Deletion|Are you sure you want to remove 'D' and all its contents?"));
    // D1 had no link outside D and goes with it. D2 is still linked at the root, so it loses just
    // the link in D.
    EXPECT_FALSE(Document_CheckDoc(d1));
    EXPECT_TRUE(Document_CheckDoc(d2));
    EXPECT_EQ(linksOf(d2), QList<qint32>{0});
    EXPECT_NE(tree().findNode(dk(d2)), nullptr);
    EXPECT_EQ(tree().findNode(fk(d)), nullptr);
}

TEST_P(DocumentCommandsTest, CutCopyAndPasteMoveLinksAndFolders)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    const qint32 sub = folder(QStringLiteral("Sub"), a);
    const qint32 d = doc(QStringLiteral("Doc"));
    link(d, a);
    open();
    ExpandAllNodes(&tree());

    // A copy adds a link and keeps the first one, so Doc ends up in both A and B. The paste also
    // uses up the clipboard, which is why "Paste on Root" is gone afterwards.
    choose(dk(d, a), "ID_Copy");
    choose(fk(b), "ID_Paste");
    EXPECT_EQ(linksOf(d), (QList<qint32>{a, b}));
    EXPECT_EQ(selectedKey(), dk(d, b));
    rightClick(fk(b));
    EXPECT_FALSE(tool("ID_PasteRoot")->isVisible());
    m_manager->Menu().hide();

    // Pasted where it already is: refused, the clipboard kept.
    choose(dk(d, a), "ID_Cut");
    choose(fk(a), "ID_Paste");
    EXPECT_EQ(lastMessage(), QStringLiteral("Tolvenbrook|Document already exists at this level"));
    rightClick(fk(a));
    EXPECT_TRUE(tool("ID_PasteRoot")->isVisible());
    m_manager->Menu().hide();
    // The node of the cut is deleted by "Delete Link" on another node; the paste still works.
    choose(dk(d, b), "ID_DeleteLink");
    EXPECT_EQ(linksOf(d), QList<qint32>{a});
    // The cut was made in A, and its link there is still stored. The paste puts Doc in Sub and
    // takes the link in A away, leaving Sub as its one folder.
    choose(fk(sub), "ID_Paste");
    EXPECT_EQ(linksOf(d), QList<qint32>{sub});
    EXPECT_EQ(tree().findNode(dk(d, a)), nullptr);

    // A folder holding documents asks before copying the links; the tree comes back expanded.
    m_responder.answerMessage(dlg::Yes);
    choose(fk(a), "ID_Copy");
    choose(fk(b), "ID_Paste");
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Folder Copy|Copy all Document Links as well?")));
    // The copy is a new row with its own key, so it is looked up by name and parent. The same goes
    // for the Sub inside it.
    const qint32 copy = folderNamed(QStringLiteral("A"), b);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(selectedKey(), fk(copy));
    EXPECT_TRUE(tree().node(fk(copy))->isExpanded());
    EXPECT_TRUE(linksOf(d).contains(folderNamed(QStringLiteral("Sub"), copy)));

    // A cut folder pasted into its own sub-folder is refused; the clipboard stays.
    choose(fk(a), "ID_Cut");
    choose(fk(sub), "ID_Paste");
    EXPECT_EQ(lastMessage(), QStringLiteral("Folder Copy|A folder cannot be pasted into itself or into one of its "
                                            "sub-folders."));
    EXPECT_TRUE(Document_CheckFolder(a));
    rightClick(fk(b));
    EXPECT_TRUE(tool("ID_PasteRoot")->isVisible());
    m_manager->Menu().hide();

    // A target deleted while the menu is open takes nothing and keeps the clipboard.
    rightClick(fk(b));
    exec(QStringLiteral("DELETE FROM ReportHierarchy WHERE HRef = ?"), {b});
    // Counted after the target has been deleted, so an equal number below means that the paste
    // added nothing.
    const qint64 folders = rows("ReportHierarchy");
    // Triggered directly because choose() would right-click again, and the menu has to be the one
    // opened while B still existed.
    tool("ID_Paste")->trigger();
    EXPECT_EQ(rows("ReportHierarchy"), folders);
    EXPECT_EQ(lastMessage(), QStringLiteral("Document|Folder has been deleted."));
}

TEST_P(DocumentCommandsTest, ACutFolderAsksForItsLinksAndStaysWhereItIsWhenPastedThere)
{
    const qint32 a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
    const qint32 sub = folder(QStringLiteral("Sub"), a);
    folder(QStringLiteral("Inner"), a);
    const qint32 onlyInSub = doc(QStringLiteral("Only in Sub")), alsoAtRoot = doc(QStringLiteral("Also at root"));
    link(onlyInSub, sub);
    link(alsoAtRoot, a);
    link(alsoAtRoot, 0);
    open();
    ExpandAllNodes(&tree());
    // Taken before any paste, this is the number both refusals are checked against.
    const qint64 folders = rows("ReportHierarchy");

    // Pasted where it already is, or into its own subtree: refused, nothing changes, and
    // Delete with nothing selected leaves the cut pending.
    const struct {
        const char* where;
        const char* tool;
        QString node;
        QString refusal;
    } refused[] = {
        {"its own level", "ID_PasteRoot", fk(b),
         QStringLiteral("Folder Copy|The folder is already there: a cut folder cannot be pasted where it is.")},
        {"its sub-folder", "ID_Paste", fk(sub),
         QStringLiteral("Folder Copy|A folder cannot be pasted into itself or into one of its sub-folders.")},
    };
    // Cut once for the whole loop and for the paste after it, so each refusal has to leave the cut
    // pending.
    choose(fk(a), "ID_Cut");
    for (const auto& r : refused) {
        SCOPED_TRACE(r.where);
        m_responder.clear();
        // A Yes stands ready, so a paste that asked its question instead of refusing would be
        // answered, and its changes would show in the checks below.
        m_responder.answerMessage(dlg::Yes);
        choose(r.node, r.tool);
        EXPECT_EQ(lastMessage(), r.refusal);
        EXPECT_EQ(rows("ReportHierarchy"), folders);
        EXPECT_EQ(labelsUnder(0), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        EXPECT_TRUE(Document_CheckFolder(a));
        tree().setSelectedNode(nullptr);
        m_manager->DelBtn_Click();
        rightClick(fk(b));
        EXPECT_TRUE(tool("ID_Paste")->isVisible());
        m_manager->Menu().hide();
    }
    EXPECT_TRUE(Document_CheckDoc(onlyInSub));

    // Answered No the folders arrive without links; no document is lost, the ones left in no
    // folder are filed at the root level.
    m_responder.clear();
    m_responder.answerMessage(dlg::No);
    choose(fk(b), "ID_Paste");
    EXPECT_EQ(shown(m_responder).first(), QStringLiteral("Folder Copy|Copy all Document Links as well?"));
    const qint32 moved = folderNamed(QStringLiteral("A"), b);
    ASSERT_GT(moved, 0);
    // A moved folder arrives under a new key and the old key no longer exists. Later steps
    // therefore use moved, not a.
    EXPECT_FALSE(Document_CheckFolder(a));
    EXPECT_EQ(labelsUnder(moved), (QStringList{QStringLiteral("Inner"), QStringLiteral("Sub")}));
    EXPECT_EQ(linksOf(onlyInSub), QList<qint32>{0});
    // This document already had a root link. It loses the one in A and must not be filed at the
    // root a second time.
    EXPECT_EQ(linksOf(alsoAtRoot), QList<qint32>{0});
    EXPECT_EQ(selectedKey(), fk(moved));
    EXPECT_NE(tree().findNode(dk(onlyInSub)), nullptr);

    // Answered Yes the links go along.
    m_responder.answerMessage(dlg::Yes);
    const qint32 newSub = folderNamed(QStringLiteral("Sub"), moved);
    // The link is written straight to the database, so the manager has to be refreshed before its
    // tree shows it. The refreshed tree is then expanded again.
    link(onlyInSub, newSub);
    m_manager->RefBtn_Click();
    ExpandAllNodes(&tree());
    choose(fk(moved), "ID_Cut");
    choose(fk(b), "ID_PasteRoot");
    const qint32 back = folderNamed(QStringLiteral("A"), 0);
    ASSERT_GT(back, 0);
    EXPECT_TRUE(linksOf(onlyInSub).contains(folderNamed(QStringLiteral("Sub"), back)));
}

TEST_P(DocumentCommandsTest, DroppedLocalFilesBecomeDocumentsInTheSelectedFolder)
{
    const qint32 a = folder(QStringLiteral("A")), sub = folder(QStringLiteral("Sub"), a),
                 other = folder(QStringLiteral("Other"));
    open();
    ExpandAllNodes(&tree());
    select(fk(sub));
    // A text file, a PDF and a name without an extension: the kind of file must make no
    // difference.
    const QStringList paths = {file("one.txt"), file("two.pdf"), file("three")};
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    // A web address among the dropped items must be passed over without spoiling the drop. That
    // leaves three new documents on top of the one row already in Reports, 4 in all.
    urls << QUrl(QStringLiteral("https://example.org/not-a-file"));
    data.setUrls(urls);
    const QPoint at = tree().viewport()->rect().center();
    // The events are built and sent by hand to the viewport. The enter event has to be accepted
    // first, as a real drag would not reach the drop without it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree().viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree().viewport(), &drop);
    EXPECT_EQ(rows("Reports"), 4);
    for (const QString& p : paths) {
        // A dropped file is named after its full path, so the path is the search key here.
        const qint32 key = count(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ?"), {p});
        ASSERT_GT(key, 0) << p.toStdString();
        EXPECT_EQ(linksOf(key), QList<qint32>{sub});
        EXPECT_NE(tree().findNode(dk(key, sub)), nullptr);
    }

    const qint32 one = count(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ?"), {paths[0]});
    select(fk(other));
    // Dropping a file that is already a document creates no second one. The count stays at 4 and
    // the document just gains a link in Other.
    m_manager->DocList_OLEDragDrop({paths[0]});
    EXPECT_EQ(rows("Reports"), 4);
    EXPECT_EQ(linksOf(one), (QList<qint32>{sub, other}));

    // The selected folder deleted meanwhile: filed at the root.
    select(fk(other));
    // Deleted behind the manager's back: the tree still shows Other as selected, so the handler
    // must look in the database before it files anything there.
    exec(QStringLiteral("DELETE FROM ReportHierarchy WHERE HRef = ?"), {other});
    m_manager->DocList_OLEDragDrop({file("late.txt")});
    const qint32 late = count(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ?"),
                              {m_folder->file(QStringLiteral("late.txt"))});
    EXPECT_EQ(linksOf(late), QList<qint32>{0});
}

} // namespace

// Tests written with TEST_P do not run until the suite is instantiated with parameters, so this
// line has to stay with the class.
TB_ENGINE_TESTS(DocumentCommandsTest);
