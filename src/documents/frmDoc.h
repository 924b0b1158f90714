#pragma once
// The Document Manager: the document library in its folder tree (or every document once as
// a simple list); a double click opens a document in its own program, names change in place.
// Its buttons and pop-up menu add, edit, delete and unlink documents and folders, and cut,
// copy and paste links and folders through a clipboard of one entry; local files dropped on
// the tree become documents. A child window of the main window with one shared instance.
#include "core/FileIcons.h"
#include "core/TreeManager.h"

struct DocumentOpening;

class frmDoc : public TreeManager {
    Q_OBJECT
public:
    explicit frmDoc(QWidget* parent = nullptr);

    ctl::TreeView& DocList() { return *m_list; }

    // The selection handler every action runs afterwards.
    void DocList_NodeClick(ctl::TreeNode* node) { NodeClick(node); }
    void DocList_DblClick();
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool DocList_AfterLabelEdit(ctl::TreeNode* node, QString& text) { return AfterLabelEdit(node, text); }

    // ---- the commands
    void AddBtn_Click() override;
    // The right button opens the pop-up ID_Folder prepared for the selected node.
    void DocList_MouseUp(Qt::MouseButton button) { MouseUp(button); }
    // Local files dropped on the tree: each a document named by its path, filed in the
    // selected node's folder.
    void DocList_OLEDragDrop(const QStringList& paths);

protected:
    // Files dragged over and dropped on the tree.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // "Run" with the document's name and picture, and "Properties".
    void prepareMenu(ctl::TreeNode* selected) override;
    void ownTool(const QString& toolId) override;
    // The document dialog; what it saved shows under each folder of the document.
    void editItem(ctl::TreeNode* selected, qint32 reportRef) override;

private:
    // The document library's texts and procedures for the shared tree manager; self is only
    // kept, as it is not yet made.
    static TreeManagerKind kind(frmDoc* self);
    void openDocumentDialog(const DocumentOpening& opening);

    // ImageList1: the pictures of the document types met so far, by "!" and type.
    ImageList m_images;
};

// ImageList1 of a document tree as it starts: the pictures of a folder document and of a
// missing one, which tree shows by those names.
void StartDocumentPictures(ImageList& images, ctl::TreeView& tree);
// Clears the tree and fills it: every folder and each document under every folder it is
// filed in, or each document once for the simple list.
void FillDocumentTree(ctl::TreeView& tree, bool simpleList, ImageList& images);

// The shared Document Manager, shown as a child window.
frmDoc* ShowDocumentManager();
// Puts the Document Manager on the main window's tool ID_ReportManager.
void RegisterDocuments();
