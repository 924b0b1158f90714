// The Document Manager's commands: the buttons, the pop-up menu, the clipboard of one entry
// with its pastes, new folders named in place, and files dropped from the desktop.
#include "documents/frmDoc.h"

#include "core/FormSupport.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/TreeHelpers.h"
#include "courses/frmCategory.h"
#include "documents/DocumentModule.h"
#include "documents/frmAddDoc.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QUrl>

namespace {

const QString kFolderCopy = QStringLiteral("Folder Copy");

QString folderKey(qint32 href)
{
    return QLatin1Char('!') + QString::number(href);
}

} // namespace

// ---------------------------------------------------------------- the buttons

void frmDoc::AddBtn_Click()
{
    // The rights may have changed since the button was enabled.
    if (level() < 2)
        return;
    DocumentOpening opening;
    if (ctl::TreeNode* selected = m_list->selectedNode())
        opening.preselect = targetFolderKey(selected);
    const qint32 key = OpenDocumentDialog(opening, this);
    DialogResult = 0;
    if (key <= 0)
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Document_UpdateDocList(key, *m_list, simpleList(), m_images);
    }
    DocList_NodeClick(m_list->selectedNode());
}

void frmDoc::AddCat_Click()
{
    if (level() < 2 || simpleList())
        return;
    FolderOpening opening;
    opening.documents = true;
    ctl::TreeNode* selected = m_list->selectedNode();
    opening.preselect = selected ? targetFolderKey(selected) : QStringLiteral("!0");
    opening.openerTree = m_list;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        OpenFolderDialog(opening, this);
    }
    DialogResult = 0;
    if (m_list->nodeCount() > 0)
        DocList_NodeClick(m_list->selectedNode());
}

void frmDoc::EditBtn_Click()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint32 number = TreeNodeNumber(selected);
    const bool readOnly = level() < 3;
    // The node's own key decides: a stale kind must never send a document's number to a
    // folder procedure.
    if (IsItemNode(selected)) {
        if (!Document_CheckDoc(number)) {
            DocList_NodeClick(selected);
            return;
        }
        DocumentOpening opening;
        opening.reportRef = number;
        opening.name = selected->text();
        opening.readOnly = readOnly;
        const qint32 key = OpenDocumentDialog(opening, this);
        DialogResult = 0;
        if (key <= 0)
            return;
        {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            Document_UpdateDocList(key, *m_list, simpleList(), m_images);
        }
        DocList_NodeClick(m_list->selectedNode());
        return;
    }
    if (!Document_CheckFolder(number)) {
        DocList_NodeClick(selected);
        return;
    }
    FolderOpening opening;
    opening.documents = true;
    ctl::TreeNode* parent = selected->parentNode();
    opening.parentKey = parent ? TreeNodeNumber(parent) : 0;
    opening.preselect = parent ? parent->key() : QStringLiteral("!0");
    opening.folderKey = number;
    opening.name = selected->text();
    opening.description = Document_GetItem(FolderDescription, number).toString();
    opening.readOnly = readOnly;
    opening.openerTree = m_list;
    const qint32 result = OpenFolderDialog(opening, this);
    const QString label = DialogResultText;
    DialogResult = 0;
    if (result >= 1) {
        selected->setText(label);
        DocList_NodeClick(selected);
    }
}

void frmDoc::DelBtn_Click()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (selected && level() == 9) {
        const qint32 number = TreeNodeNumber(selected);
        const QString text = selected->text();
        if (IsItemNode(selected)) {
            if (dlg::messageBox(QStringLiteral("Okay to delete document '") + text + QLatin1Char('\''),
                                dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                    == dlg::Yes
                && Document_DeleteDoc(number)) {
                removeItemNodes(number);
                selectFirstAndRefresh();
            }
        } else if (dlg::messageBox(QStringLiteral("Are you sure you want to remove '") + text
                                       + QStringLiteral("' and all its contents?"),
                                   dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                   == dlg::Yes) {
            WaitCursor wait;
            // The delete takes the documents filed only in the subtree; a failed one (already
            // reported) leaves the nodes showing what is stored.
            QSet<qint32> inside;
            QList<ctl::TreeNode*> below = selected->children();
            while (!below.isEmpty()) {
                ctl::TreeNode* n = below.takeLast();
                if (IsItemNode(n))
                    inside.insert(TreeNodeNumber(n));
                below += n->children();
            }
            if (Document_DeleteFolder(number)) {
                {
                    QScopedValueRollback<bool> quiet(m_inNodeClick, true);
                    m_list->removeNode(selected->key());
                }
                // The documents filed only there went with it, and so do their other nodes.
                for (qint32 reportRef : inside)
                    if (!Document_CheckDoc(reportRef))
                        removeItemNodes(reportRef);
                selectFirstAndRefresh();
            }
        }
    }
    clearClipboard();
}

// ---------------------------------------------------------------- the pop-up menu

void frmDoc::buildMenu()
{
    m_menu = Named(new QMenu(this), QStringLiteral("ID_Folder"));
    const auto tool = [this](QMenu* menu, const char* id, const char* caption) {
        AddMenuTool(menu, id, caption, [this](const QString& toolId) { Menu_ToolClick(toolId); });
    };
    tool(m_menu, "ID_View", "Run");
    tool(m_menu, "ID_Properties", "Properties");
    m_menu->addSeparator();
    m_newMenu = Named(m_menu->addMenu(QStringLiteral("New")), QStringLiteral("ID_NewMenu"));
    m_newMenu->menuAction()->setObjectName(QStringLiteral("ID_New"));
    tool(m_newMenu, "ID_NewRootFolder", "Root Folder");
    tool(m_newMenu, "ID_NewFolder", "Folder");
    m_newMenu->addSeparator();
    tool(m_newMenu, "ID_SubItem", "Document");
    m_menu->addSeparator();
    tool(m_menu, "ID_Cut", "Cut");
    tool(m_menu, "ID_Copy", "Copy");
    tool(m_menu, "ID_Paste", "Paste");
    tool(m_menu, "ID_PasteRoot", "Paste on Root");
    m_menu->addSeparator();
    tool(m_menu, "ID_Edit", "Edit");
    tool(m_menu, "ID_DeleteLink", "Delete Link");
    tool(m_menu, "ID_Delete", "Delete");
    tool(m_menu, "ID_Rename", "Rename");
    m_menu->addSeparator();
    // The text-entry tool: typing and Enter search the tree.
    m_findBox = AddFindTool(m_menu, [this] { Menu_ToolKeyDown(QStringLiteral("ID_Find"), Qt::Key_Return); });
    m_menu->addSeparator();
    tool(m_menu, "ID_Refresh", "Refresh");
}

QAction* frmDoc::Tool(const QString& toolId) const
{
    return m_menu->findChild<QAction*>(toolId);
}

void frmDoc::DocList_MouseUp(Qt::MouseButton button)
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (button != Qt::RightButton || simpleList() || !selected)
        return;
    // A right click selects without a click of its own: the kind must be the selected node's.
    DocList_NodeClick(selected);
    selected = m_list->selectedNode();
    if (!selected)
        return;
    const qint16 rights = level();
    const bool document = IsItemNode(selected);
    for (const char* id : {"ID_DeleteLink", "ID_View", "ID_Properties"})
        Tool(QLatin1String(id))->setVisible(document);
    if (document) {
        QAction* run = Tool(QStringLiteral("ID_View"));
        run->setText(QStringLiteral("Run ") + selected->text());
        run->setIcon(m_images.value(selected->picture()));
    }
    Tool(QStringLiteral("ID_Delete"))->setEnabled(m_delBtn->isEnabled());
    for (const char* id : {"ID_Rename", "ID_Copy", "ID_Cut", "ID_DeleteLink"})
        Tool(QLatin1String(id))->setEnabled(rights >= 3);
    // Each "New" entry needs the right to add, as its button does.
    for (const char* id : {"ID_NewRootFolder", "ID_NewFolder", "ID_SubItem"})
        Tool(QLatin1String(id))->setEnabled(rights >= 2);

    QAction* paste = Tool(QStringLiteral("ID_Paste"));
    const bool pending = m_cutPending || m_copyPending;
    Tool(QStringLiteral("ID_PasteRoot"))->setVisible(pending);
    ctl::TreeNode* parent = selected->parentNode();
    paste->setVisible(pending && !(document && !parent));
    if (paste->isVisible())
        paste->setText(QStringLiteral("Paste in ") + (document ? parent->text() : selected->text()));

    const QRect rect = m_list->visualItemRect(selected);
    m_menu->popup(m_list->viewport()->mapToGlobal(rect.center()));
}

void frmDoc::Menu_ToolClick(const QString& id)
{
    m_menu->hide();
    if (id == QLatin1String("ID_NewRootFolder"))
        NewFolder(m_list->selectedNode(), false);
    else if (id == QLatin1String("ID_NewFolder"))
        NewFolder(m_list->selectedNode(), true);
    else if (id == QLatin1String("ID_SubItem"))
        AddBtn_Click();
    else if (id == QLatin1String("ID_Cut"))
        CutOrCopy(true);
    else if (id == QLatin1String("ID_Copy"))
        CutOrCopy(false);
    else if (id == QLatin1String("ID_Paste"))
        PasteInFolder();
    else if (id == QLatin1String("ID_PasteRoot"))
        PasteAtRoot();
    else if (id == QLatin1String("ID_Edit"))
        EditBtn_Click();
    else if (id == QLatin1String("ID_Delete"))
        DelBtn_Click();
    else if (id == QLatin1String("ID_Rename"))
        Rename();
    else if (id == QLatin1String("ID_Refresh"))
        RefBtn_Click();
    else if (id == QLatin1String("ID_DeleteLink"))
        DeleteLink();
    else if (id == QLatin1String("ID_View"))
        DocList_DblClick();
    else if (id == QLatin1String("ID_Properties")) {
        if (ctl::TreeNode* selected = m_list->selectedNode(); IsItemNode(selected))
            ShowFileProperties(Document_GetItem(DocumentFile, TreeNodeNumber(selected)).toString(), this);
    }
}

void frmDoc::Menu_ToolKeyDown(const QString& id, int keyCode)
{
    if (id != QLatin1String("ID_Find") || (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter))
        return;
    ctl::TreeNode* before = m_list->selectedNode();
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        SelectNodeByText(m_list, m_findBox->text());
    }
    m_menu->hide();
    if (m_list->selectedNode() != before)
        DocList_NodeClick(m_list->selectedNode());
}

// ---------------------------------------------------------------- the clipboard

void frmDoc::CutOrCopy(bool cut)
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected || level() < 3)
        return;
    const qint32 number = TreeNodeNumber(selected);
    if (IsItemNode(selected) ? !Document_CheckDoc(number) : !Document_CheckFolder(number)) {
        DocList_NodeClick(selected);
        return;
    }
    m_cutPending = cut;
    m_copyPending = !cut;
    m_clipboard = ClipboardNode{
        selected->key(),           selected->text(),
        selected->picture(),       selected->selectedPicture(),
        selected->secondImage(),   selected->parentNode() ? selected->parentNode()->key() : QString(),
        selected->childCount() > 0};
}

void frmDoc::PasteInFolder()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!selected)
        return;
    if (IsItemNode(selected) && !selected->parentNode())
        return; // a top-level document has no folder to paste in
    paste(IsItemNode(selected) ? TreeNodeNumber(selected->parentNode()) : TreeNodeNumber(selected));
}

void frmDoc::PasteAtRoot()
{
    paste(0);
}

void frmDoc::paste(qint32 target)
{
    if (!m_clipboard || (!m_cutPending && !m_copyPending) || level() < 3)
        return;
    // A target folder deleted meanwhile takes nothing: its node goes, the clipboard stays.
    if (target != 0 && !Document_CheckFolder(target)) {
        dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information,
                        QStringLiteral("Document"));
        {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            if (m_list->findNode(folderKey(target)))
                m_list->removeNode(folderKey(target));
        }
        selectFirstAndRefresh();
        return;
    }
    if (m_clipboard->key.startsWith(QLatin1Char('?')))
        pasteDocument(target);
    else
        pasteFolder(target);
}

void frmDoc::pasteFolder(qint32 target)
{
    const qint32 source = LeadingNumber(m_clipboard->key.mid(1));
    if (!Document_CheckFolder(source)) {
        DocList_NodeClick(m_list->selectedNode());
        clearClipboard();
        return;
    }
    qint32 copy = -1;
    if (m_cutPending) {
        // A move carries the document links along, so no document loses its folder.
        WaitCursor wait;
        copy = Document_MoveFolder(source, target);
    } else {
        const ctl::TreeNode* node = m_list->findNode(m_clipboard->key);
        const bool hasChildren = node ? node->childCount() > 0 : m_clipboard->hadChildren;
        const bool links = hasChildren
                           && dlg::messageBox(QStringLiteral("Copy all Document Links as well?"),
                                              dlg::YesNo | dlg::Question, kFolderCopy)
                                  == dlg::Yes;
        WaitCursor wait;
        copy = Document_CopyFolder(source, target, links);
    }
    DialogResult = 0;
    if (copy < 1)
        return; // refused or failed, and said so: the clipboard stays for another place
    clearClipboard();
    WaitCursor wait;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Document_ShowFolders(*m_list, false, false);
        Document_FillDocList(*m_list, false, m_images);
        ExpandAllNodes(m_list);
    }
    if (ctl::TreeNode* made = m_list->findNode(folderKey(copy)))
        selectAndRefresh(made);
}

void frmDoc::pasteDocument(qint32 target)
{
    const qint32 reportRef = LeadingNumber(m_clipboard->key.mid(1));
    if (!Document_CheckDoc(reportRef)) {
        DocList_NodeClick(m_list->selectedNode());
        clearClipboard();
        return;
    }
    const folders::LinkResult linked = Document_AddDocRelations(reportRef, target);
    if (linked == folders::LinkResult::AlreadyFiled) {
        dlg::messageBox(QStringLiteral("Document already exists at this level"), dlg::OkOnly | dlg::Information);
        return;
    }
    if (linked != folders::LinkResult::Added)
        return; // the failure was reported
    const QString parentKey = target == 0 ? QString() : folderKey(target);
    const QString key = QLatin1Char('?') + QString::number(reportRef) + parentKey;
    ctl::TreeNode* node = nullptr;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        if (parentKey.isEmpty() || m_list->findNode(parentKey)) {
            ctl::NodeSpec spec;
            spec.parentKey = parentKey;
            spec.key = key;
            spec.text = m_clipboard->text;
            spec.picture = m_clipboard->picture;
            spec.selectedPicture = m_clipboard->selectedPicture;
            spec.secondImage = m_clipboard->secondImage;
            m_list->addNodes({spec});
            node = m_list->findNode(key);
        }
    }
    if (m_copyPending) {
        m_copyPending = false;
    } else {
        m_cutPending = false;
        // Exactly the link the cut node stood for goes.
        const qint32 from = m_clipboard->parentKey.isEmpty() ? 0 : LeadingNumber(m_clipboard->parentKey.mid(1));
        if (from != target && Document_RemoveDocRelations(reportRef, from)) {
            QScopedValueRollback<bool> quiet(m_inNodeClick, true);
            if (m_list->findNode(m_clipboard->key))
                m_list->removeNode(m_clipboard->key);
        }
    }
    if (node)
        selectAndRefresh(node);
    else
        RefBtn_Click();
}

void frmDoc::DeleteLink()
{
    ctl::TreeNode* selected = m_list->selectedNode();
    if (!IsItemNode(selected) || level() < 3)
        return;
    const qint32 reportRef = TreeNodeNumber(selected);
    const qint32 folder = selected->parentNode() ? TreeNodeNumber(selected->parentNode()) : 0;
    if (!Document_RemoveDocRelations(reportRef, folder))
        return;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        m_list->removeNode(selected->key());
        Document_RepairDocList(*m_list, m_images);
    }
    for (ctl::TreeNode* n : m_list->nodesInAddOrder())
        if (IsItemNode(n) && TreeNodeNumber(n) == reportRef) {
            selectAndRefresh(n);
            return;
        }
}

void frmDoc::NewFolder(ctl::TreeNode* node, bool underNode)
{
    if (level() < 2)
        return;
    qint32 parent = 0;
    if (underNode && node) {
        if (IsItemNode(node))
            parent = node->parentNode() ? TreeNodeNumber(node->parentNode()) : 0;
        else
            parent = TreeNodeNumber(node);
    }
    // A folder deleted meanwhile gets no sub-folder: the selection handler says it has gone.
    if (parent != 0 && !Document_CheckFolder(parent)) {
        DocList_NodeClick(m_list->selectedNode());
        return;
    }
    QString name;
    const qint32 href = folders::AddNewFolder(
        [parent](const QString& label) { return Document_AddFolder(parent, label, QString()); }, name);
    if (href <= 0)
        return;
    ctl::TreeNode* made = nullptr;
    {
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        const QString parentKey = parent == 0 ? QString() : folderKey(parent);
        if (parentKey.isEmpty() || m_list->findNode(parentKey))
            made = parent == 0 ? m_list->addNode(QString(), folderKey(href), name, QStringLiteral("rootclosed"),
                                                 QStringLiteral("rootopen"))
                               : m_list->addNode(parentKey, folderKey(href), name, QStringLiteral("closed"),
                                                 QStringLiteral("open"));
    }
    if (!made)
        return;
    selectAndRefresh(made);
    Rename();
}

// ---------------------------------------------------------------- dropped files

bool frmDoc::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    const auto localFiles = [](const QMimeData* data) {
        QStringList paths;
        if (data)
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
        return paths;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!localFiles(drag->mimeData()).isEmpty() && level() >= 2) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localFiles(drop->mimeData());
        drop->acceptProposedAction();
        DocList_OLEDragDrop(paths);
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

void frmDoc::DocList_OLEDragDrop(const QStringList& paths)
{
    if (level() < 2)
        return;
    qint32 folder = 0;
    for (const QString& path : paths) {
        const qint32 reportRef = Document_AddDoc_DragDrop(path, path, QString());
        if (reportRef <= 0)
            continue;
        if (ctl::TreeNode* selected = m_list->selectedNode())
            folder = LeadingNumber(targetFolderKey(selected).mid(1));
        const qint32 target = folder != 0 && Document_CheckFolder(folder) ? folder : 0;
        Document_AddDocRelations(reportRef, target);
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Document_UpdateDocList(reportRef, *m_list, simpleList(), m_images);
    }
    if (!paths.isEmpty())
        DocList_NodeClick(m_list->selectedNode());
}
