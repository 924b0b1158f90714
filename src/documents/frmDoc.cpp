/*
 * Fits the shared tree manager to the document library. One table of texts and callbacks tells the
 * base class how to check, name, file and delete documents and folders; the constructor hands it
 * over, then connects the double click, takes drops and does the first fill. The picture list
 * m_images is one object used by every fill and repair, so it has to outlive the callbacks that
 * refer to it. The free functions at the end share the pictures and the filling with other
 * document trees.
 */
#include "documents/frmDoc.h"

#include "core/FormSupport.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/TreeHelpers.h"
#include "core/frmCategory.h"
#include "documents/DocumentModule.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QPushButton>
#include <QSet>
#include <QStyle>

namespace {

const QString kDocument = QStringLiteral("Document");

} // namespace

// Runs before the base class and m_images are constructed. The callbacks that read self->m_images
// may therefore be stored here, but must not be called until the constructor's body is reached.
TreeManagerKind frmDoc::kind(frmDoc* self)
{
    TreeManagerKind kind;
    kind.frameCaption = QStringLiteral("Available Document(s):");
    kind.listName = QStringLiteral("DocList");
    kind.listAccessibleName = QStringLiteral("Available Document(s)");
    kind.addCaption = QStringLiteral("&Add Doc");
    kind.stateFile = QStringLiteral("doctree.tmp");
    kind.listForgetsOpenFolders = true;
    kind.messageTitle = kDocument;
    kind.itemStatus = QStringLiteral(" (Document)");
    kind.itemInFolderStatus = QStringLiteral(" (Document in Folder)");
    kind.itemDeleted = QStringLiteral("Document has been deleted.");
    kind.rights = [] { return GetSecurityRight(RightsArea::Documents); };
    kind.checkItem = Document_CheckDoc;
    kind.checkFolder = Document_CheckFolder;
    kind.folderDescription = [](qint32 href) { return Document_GetItem(FolderDescription, href).toString(); };
    // One query for each selection rather than a check and then the description.
    kind.findItem = [](qint32 reportRef) -> std::optional<QString> {
        // No value means there is no such document and is passed on as it is; a document whose
        // target is empty still gives the bare "Shortcut to ". A target of C:\a.pdf gives
        // "Shortcut to C:\a.pdf".
        const std::optional<QString> target = Document_FindItem(DocumentFile, reportRef);
        if (!target)
            return std::nullopt;
        return QStringLiteral("Shortcut to ") + *target;
    };
    kind.findFolder = [](qint32 href) { return Document_FindItem(FolderDescription, href); };
    kind.findAhead = [](bool item, qint32 number) {
        // Names the same fields as findItem and findFolder above; a field changed there has to
        // change here too.
        Document_FindItemAhead(item ? DocumentFile : FolderDescription, number);
    };
    kind.fill = [self](ctl::TreeView& tree, bool simpleList) { FillDocumentTree(tree, simpleList, self->m_images); };
    kind.fillQueries = DocumentTreeQueries;
    kind.leadTools = {{"ID_View", "Run", true}, {"ID_Properties", "Properties", true}};
    kind.newItemCaption = "Document";
    kind.editCaption = "Edit";
    kind.copyLinksQuestion = QStringLiteral("Copy all Document Links as well?");
    kind.alreadyFiled = QStringLiteral("Document already exists at this level");
    kind.renameItem = Document_RenameDoc;
    kind.renameFolder = Document_RenameFolder;
    kind.addFolder = [](qint32 parent, const QString& label) { return Document_AddFolder(parent, label, QString()); };
    kind.moveFolder = Document_MoveFolder;
    kind.copyFolder = Document_CopyFolder;
    kind.addLink = Document_AddDocRelations;
    kind.removeLink = Document_RemoveDocRelations;
    kind.repair = [self](ctl::TreeView& tree) { Document_RepairDocList(tree, self->m_images); };
    kind.openFolderDialog = [](const TreeFolderOpening& o, QWidget* owner) {
        return OpenFolderDialog(o, {&Document_ShowFolders, &Document_AddCat, &Document_UpdateFolder}, owner);
    };
    kind.itemDeletePrompt = QStringLiteral("Okay to delete document '");
    kind.deleteItem = Document_DeleteDoc;
    kind.deleteFolder = [](ctl::TreeView& tree, ctl::TreeNode* folder) {
        // The delete takes the documents filed only in the subtree; a failed one (already
        // reported) leaves the nodes showing what is stored.
        QSet<qint32> inside;
        // Walks the subtree with a list of nodes still to visit instead of recursion. The numbers
        // must be gathered before the delete, since the nodes are gone afterwards. The set holds a
        // document filed in two of the subfolders once, so it is checked once.
        QList<ctl::TreeNode*> below = folder->children();
        while (!below.isEmpty()) {
            ctl::TreeNode* n = below.takeLast();
            if (IsItemNode(n))
                inside.insert(TreeNodeNumber(n));
            below += n->children();
        }
        if (!Document_DeleteFolder(TreeNodeNumber(folder)))
            return false;
        // Neither folder nor a node below it may be used from here on; only the numbers in inside
        // are left to work with.
        tree.removeNode(folder->key());
        // The documents filed only there went with it, and so do their other nodes.
        for (qint32 reportRef : inside)
            if (!Document_CheckDoc(reportRef))
                RemoveItemNodes(tree, reportRef);
        return true;
    };
    return kind;
}

frmDoc::frmDoc(QWidget* parent) : TreeManager(kind(this), parent)
{
    setObjectName(QStringLiteral("frmDoc"));
    setWindowTitle(QStringLiteral("Document Manager"));
    connect(m_list, &ctl::TreeView::itemDoubleClicked, this, [this] { DocList_DblClick(); });
    m_list->viewport()->setAcceptDrops(true);
    // Qt sends an item view's drag and drop events to its viewport, so the filter sits there and
    // not on the tree; eventFilter compares with the same widget.
    m_list->viewport()->installEventFilter(this);
    // Comes before Form_Refresh, so that the folder and missing pictures are known by name when
    // the first nodes appear.
    StartDocumentPictures(m_images, *m_list);
    // Form_Load
    Form_Refresh();
}

// Also runs for the menu's "Run". A folder, or no selection, opens nothing.
void frmDoc::DocList_DblClick()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!IsItemNode(selected))
        return;
    // Read from the library at each opening, not from the node, which holds no more than the shown
    // name and number.
    QString target = Document_GetItem(DocumentFile, TreeNodeNumber(selected)).toString();
    OpenDocument(this, target, QString());
}

// ---------------------------------------------------------------- opening

void StartDocumentPictures(ImageList& images, ctl::TreeView& tree)
{
    images.insert(QStringLiteral("!folder"), StandardStyleIcon(QStyle::SP_DirIcon));
    images.insert(QStringLiteral("!none"), StandardStyleIcon(QStyle::SP_MessageBoxWarning));
    // Goes over the whole list, not just the two pictures added above, so those already in it
    // reach the tree as well.
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        tree.setPictureIcon(it.key(), it.value());
}

void FillDocumentTree(ctl::TreeView& tree, bool simpleList, ImageList& images)
{
    // The flag goes in twice, the second time reversed: a simple list passes true and then false,
    // a folder tree false and then true.
    Document_FillDocList(tree, simpleList, images, !simpleList);
}

frmDoc* ShowDocumentManager()
{
    frmDoc* manager = SharedScreen<frmDoc>();
    ShowChildScreen(manager);
    return manager;
}

void RegisterDocuments()
{
    // Registering builds no window; the manager is asked for when the tool is used.
    RegisterTool(QStringLiteral("ID_ReportManager"), [] { ShowDocumentManager(); });
}
