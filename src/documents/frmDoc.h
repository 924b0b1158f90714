#pragma once
// The Document Manager: the document library in its folder tree (or every document once as
// a simple list); a double click opens a document in its own program, names change in place.
// Its buttons and pop-up menu add, edit, delete and unlink documents and folders, and cut,
// copy and paste links and folders through a clipboard of one entry; local files dropped on
// the tree become documents. A child window of the main window with one shared instance.
#include "core/FileIcons.h"

#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
namespace ctl {
class TreeView;
class TreeNode;
} // namespace ctl

class frmDoc : public QWidget {
    Q_OBJECT
public:
    explicit frmDoc(QWidget* parent = nullptr);

    ctl::TreeView& DocList() { return *m_docList; }
    // The first panel of the status bar: what is selected.
    QString StatusText() const;
    // "1" a document, "2" a folder: the kind of the last selection found in the database.
    QString KindTag() const { return m_kindTag; }

    // The selection handler every action runs afterwards.
    void DocList_NodeClick(ctl::TreeNode* node);
    void DocList_DblClick();
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool DocList_AfterLabelEdit(ctl::TreeNode* node, QString& text);
    // Opens the selected node's label for typing (F2, "Rename"), with level 3 in the
    // documents area.
    void Rename();
    void CheckView_Click();
    void ExpandBtn_Click();
    void CollaspeBtn_Click();
    void RefBtn_Click();

    // ---- the commands
    void AddBtn_Click();
    void AddCat_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    // The right button opens the pop-up ID_Folder prepared for the selected node.
    void DocList_MouseUp(Qt::MouseButton button);
    void Menu_ToolClick(const QString& toolId);
    // Enter in the tool ID_Find searches the tree from the selected node on.
    void Menu_ToolKeyDown(const QString& toolId, int keyCode);
    // Local files dropped on the tree: each a document named by its path, filed in the
    // selected node's folder.
    void DocList_OLEDragDrop(const QStringList& paths);
    // The pop-up ID_Folder (its tools are QActions named by their tool IDs).
    QMenu& Menu() { return *m_menu; }
    QAction* Tool(const QString& toolId) const;
    QLineEdit& FindBox() { return *m_findBox; }

public slots:
    // Rebuilds the tree from the database; the main window runs it after a database switch.
    void Form_Refresh();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dragged over and dropped on the tree.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void ApplyUserRights();
    bool simpleList() const;
    void rebuild();
    void setStatus(const QString& text);
    void selectFirstAndRefresh();
    // Selects node (nothing when nullptr) and runs the selection handler on it.
    void selectAndRefresh(ctl::TreeNode* node);
    void removeDocumentNodes(qint32 reportRef);
    bool mayRename() const;
    // The folder a new item goes in by default: "!0" for a top-level document, the parent's
    // key for a document in a folder, a folder's own key.
    QString defaultFolderKey(const ctl::TreeNode* node) const;

    void CutOrCopy(bool cut);
    void PasteInFolder();
    void PasteAtRoot();
    // The paste into target (0 the root level).
    void paste(qint32 target);
    void pasteFolder(qint32 target);
    void pasteDocument(qint32 target);
    void DeleteLink();
    // A folder "New Folder" (then "New Folder (2)" ...) under the node's folder, or at the
    // root level when underNode is false; its label opened for typing.
    void NewFolder(ctl::TreeNode* node, bool underNode);
    void clearClipboard();

    ctl::TreeView* m_docList = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QStatusBar* m_statBar = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_addCat = nullptr;
    QPushButton* m_editBtn = nullptr;
    QPushButton* m_delBtn = nullptr;
    QPushButton* m_expandBtn = nullptr;
    QPushButton* m_collapseBtn = nullptr;
    QPushButton* m_refBtn = nullptr;
    QCheckBox* m_checkView = nullptr;
    QPushButton* m_exitBtn = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_newMenu = nullptr;
    QLineEdit* m_findBox = nullptr;
    // ImageList1: the pictures of the document types met so far, by "!" and type.
    ImageList m_images;

    // What Cut or Copy chose: kept by value, as a rebuild or a delete replaces the nodes.
    struct ClipboardNode {
        QString key, text, picture;
        int secondImage = 0;
        QString parentKey; // empty at the top level
        bool hadChildren = false;
    };
    std::optional<ClipboardNode> m_clipboard;

    QString m_kindTag;
    bool m_cutPending = false;
    bool m_copyPending = false;
    bool m_inNodeClick = false;
};

// The shared Document Manager, shown as a child window.
frmDoc* ShowDocumentManager();
// Puts the Document Manager on the main window's tool ID_ReportManager.
void RegisterDocuments();
