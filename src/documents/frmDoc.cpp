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
    kind.renameItem = Document_RenameDoc;
    kind.renameFolder = Document_RenameFolder;
    return kind;
}

frmDoc::frmDoc(QWidget* parent) : TreeManager(kind(this), parent)
{
    setObjectName(QStringLiteral("frmDoc"));
    setWindowTitle(QStringLiteral("Document Manager"));
    connectControls();
    buildMenu();
    // ImageList1 starts with the pictures of a folder document and of a missing one.
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    m_images.insert(QStringLiteral("!folder"), folderIcon);
    m_images.insert(QStringLiteral("!none"), style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        m_list->setPictureIcon(it.key(), it.value());
    // Form_Load
    Form_Refresh();
}

void frmDoc::connectControls()
{
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { DocList_DblClick(); });
    connect(m_list, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton b) { DocList_MouseUp(b); });
    connect(m_list, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_F2)
            Rename();
        else if (key == Qt::Key_Menu)
            DocList_MouseUp(Qt::RightButton);
    });
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_addCat, &QPushButton::clicked, this, [this] { AddCat_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { DelBtn_Click(); });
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
