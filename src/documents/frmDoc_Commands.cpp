// The Document Manager's commands: the buttons, its own tools of the pop-up menu, and files
// dropped from the desktop.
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

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QUrl>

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

void frmDoc::prepareMenu(ctl::TreeNode* selected)
{
    if (!IsItemNode(selected))
        return;
    QAction* run = Tool(QStringLiteral("ID_View"));
    run->setText(QStringLiteral("Run ") + selected->text());
    run->setIcon(m_images.value(selected->picture()));
}

void frmDoc::ownTool(const QString& id)
{
    if (id == QLatin1String("ID_View")) {
        DocList_DblClick();
    } else if (id == QLatin1String("ID_Properties")) {
        if (ctl::TreeNode* selected = m_list->selectedNode(); IsItemNode(selected))
            ShowFileProperties(Document_GetItem(DocumentFile, TreeNodeNumber(selected)).toString(), this);
    }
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
            folder = folderOf(selected);
        const qint32 target = folder != 0 && Document_CheckFolder(folder) ? folder : 0;
        Document_AddDocRelations(reportRef, target);
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Document_UpdateDocList(reportRef, *m_list, simpleList(), m_images);
    }
    if (!paths.isEmpty())
        DocList_NodeClick(m_list->selectedNode());
}
