// The Document Manager's commands: the document dialog, its own tools of the pop-up menu, and
// files dropped from the desktop.
#include "documents/frmDoc.h"

#include "core/FormSupport.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/TreeHelpers.h"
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
#include <QUrl>

// ---------------------------------------------------------------- the buttons

void frmDoc::AddBtn_Click()
{
    // The rights may have changed since the button was enabled.
    if (level() < 2)
        return;
    // reportRef stays 0, which makes the dialog add a new document.
    DocumentOpening opening;
    if (ctl::TreeNode* selected = m_list->selectedNode())
        opening.preselect = targetFolderKey(selected);
    openDocumentDialog(opening);
}

void frmDoc::editItem(ctl::TreeNode* selected, qint32 reportRef)
{
    DocumentOpening opening;
    opening.reportRef = reportRef;
    opening.name = selected->text();
    // Level 2 is enough to add a document, but a stored one can be changed from level 3 on; below
    // that the dialog opens for reading.
    opening.readOnly = level() < 3;
    openDocumentDialog(opening);
}

void frmDoc::openDocumentDialog(const DocumentOpening& opening)
{
    const qint32 key = OpenDocumentDialog(opening, this);
    // The key has been copied by now; clearing the shared result keeps a later reader from taking
    // it for its own answer.
    DialogResult = 0;
    if (key <= 0)
        return;
    {
        // Marks a node click as in progress while the tree changes. The block ends before the call
        // below, so the flag has its old value again when the selection handler runs.
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Document_UpdateDocList(key, *m_list, simpleList(), m_images);
    }
    DocList_NodeClick(m_list->selectedNode());
}

// ---------------------------------------------------------------- the pop-up menu

void frmDoc::prepareMenu(ctl::TreeNode* selected)
{
    if (!IsItemNode(selected))
        return;
    QAction* run = Tool(QStringLiteral("ID_View"));
    run->setText(QStringLiteral("Run ") + selected->text());
    // The node's picture name is the key into the list; a name not in it gives an empty icon.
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
        // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        // Needs at least one local file and the right to add. A web link dragged from a browser
        // yields no path and is refused.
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
    // Checked here as well, because the drop event is passed on without a look at the rights.
    if (level() < 2)
        return;
    // Declared outside the loop: should the selection vanish between two files, the next is filed
    // where the last one was. 0 is the root level.
    qint32 folder = 0;
    for (const QString& path : paths) {
        const qint32 reportRef = Document_AddDoc_DragDrop(path, path, QString());
        // A file that could not be added is skipped and the rest go on: of three paths with the
        // second failing, the first and third are filed.
        if (reportRef <= 0)
            continue;
        if (ctl::TreeNode* selected = m_list->selectedNode())
            folder = folderOf(selected);
        // A folder deleted in the meantime must not receive a link, so the document goes to the
        // root level instead.
        const qint32 target = folder != 0 && Document_CheckFolder(folder) ? folder : 0;
        Document_AddDocRelations(reportRef, target);
        // Held for this one pass. The selection handler then runs once after the loop, not once
        // for each file.
        QScopedValueRollback<bool> quiet(m_inNodeClick, true);
        Document_UpdateDocList(reportRef, *m_list, simpleList(), m_images);
    }
    if (!paths.isEmpty())
        DocList_NodeClick(m_list->selectedNode());
}
