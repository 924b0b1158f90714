#include "documents/frmDoc.h"

#include "core/FormSupport.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/TreeHelpers.h"
#include "documents/DocumentModule.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QPushButton>
#include <QStyle>

namespace {

const QString kDocument = QStringLiteral("Document");

} // namespace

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
    kind.itemDescription = [](qint32 reportRef) {
        return QStringLiteral("Shortcut to ") + Document_GetItem(DocumentFile, reportRef).toString();
    };
    kind.folderDescription = [](qint32 href) { return Document_GetItem(FolderDescription, href).toString(); };
    kind.fill = [self](ctl::TreeView& tree, bool simpleList) {
        if (!simpleList)
            Document_ShowFolders(tree, false, false);
        Document_FillDocList(tree, simpleList, self->m_images);
    };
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
    return kind;
}

frmDoc::frmDoc(QWidget* parent) : TreeManager(kind(this), parent)
{
    setObjectName(QStringLiteral("frmDoc"));
    setWindowTitle(QStringLiteral("Document Manager"));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { DocList_DblClick(); });
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
    // ImageList1 starts with the pictures of a folder document and of a missing one.
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    m_images.insert(QStringLiteral("!folder"), folderIcon);
    m_images.insert(QStringLiteral("!none"), style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        m_list->setPictureIcon(it.key(), it.value());
    // Form_Load
    Form_Refresh();
}

void frmDoc::DocList_DblClick()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!IsItemNode(selected))
        return;
    QString target = Document_GetItem(DocumentFile, TreeNodeNumber(selected)).toString();
    OpenDocument(this, target, QString());
}

// ---------------------------------------------------------------- opening

frmDoc* ShowDocumentManager()
{
    frmDoc* manager = SharedScreen<frmDoc>();
    ShowChildScreen(manager);
    return manager;
}

void RegisterDocuments()
{
    RegisterTool(QStringLiteral("ID_ReportManager"), [] { ShowDocumentManager(); });
}
