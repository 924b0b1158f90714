#pragma once
// The body shared by the managers of a library of items filed in folders (the courses, the
// documents): the tree or the simple list with its buttons, the open folders kept between
// uses, the selection handler with its status texts, renaming in place, and the pop-up menu
// ID_Folder with new folders and a clipboard of one entry. Each screen passes its texts and
// data procedures in a TreeManagerKind and keeps its own handler names.
#include "core/FolderODBC.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
namespace ctl {
class TreeView;
class TreeNode;
} // namespace ctl

// How a tree of items reads its nodes: "?" ItemRef (then "!" HRef inside a folder) for an
// item, "!" HRef for a folder.
bool IsItemNode(const ctl::TreeNode* node);
// The record key of a node: the number after its first character ("?12!3" gives 12).
qint32 TreeNodeNumber(const ctl::TreeNode* node);
// The item's first node in the order of adding, or nullptr.
ctl::TreeNode* FirstItemNode(const ctl::TreeView& tree, qint32 itemRef);
// Removes every node of the item.
void RemoveItemNodes(ctl::TreeView& tree, qint32 itemRef);

// A tool of the pop-up menu of one screen's own.
struct TreeMenuTool {
    const char* id;
    const char* caption;
    bool itemOnly = false;  // shown for an item only
    bool editRight = false; // enabled from level 3, as renaming is
};

// What the folder dialog opens on: a new folder (folderKey 0) or one to change.
struct TreeFolderOpening {
    qint32 folderKey = 0;
    qint32 parentKey = 0; // changing: the folder's parent, 0 the root level
    QString preselect;    // the node to tick and select: "!0" the root level, "!" HRef a folder
    QString name, description;
    bool readOnly = false;
    // The opener's tree, which gets the new folders' nodes.
    ctl::TreeView* openerTree = nullptr;
};

// What one manager shows and how it reaches its data.
struct TreeManagerKind {
    QString frameCaption;       // above the tree: "Available Course(s):"
    QString listName;           // the tree's objectName
    QString listAccessibleName; // the tree's name to a screen reader
    QString addCaption;         // AddBtn's caption
    QString stateFile;          // the open folders, in the program folder
    // Coming back from the simple list, the refresh saves the list's state (no folder open)
    // over the tree's, so the tree returns closed.
    bool listForgetsOpenFolders = false;
    // The selection handler's texts.
    QString messageTitle;       // of "... has been deleted."
    QString itemStatus;         // after a top-level item's text: " (Course)"
    QString itemInFolderStatus; // after an item's text in a folder
    QString itemDeleted;        // "Course has been deleted."
    // The pop-up menu: the screen's own tools before "New" and before "Edit" (each group
    // followed by a separator) and after "Paste on Root"; the captions of the item's entry
    // under "New" and of "Edit".
    QList<TreeMenuTool> leadTools, middleTools, pasteTools;
    const char* newItemCaption = "";
    const char* editCaption = "";
    QString itemDeletePrompt; // "Okay to delete course '" (the name and "'" follow)
    // The clipboard's texts.
    QString copyLinksQuestion; // "Copy all Course Links as well?"
    QString alreadyFiled;      // "Course already exists at this level"

    // The user's level in the screen's rights area: 2 adds, 3 edits, 9 deletes.
    std::function<qint16()> rights;
    std::function<bool(qint32 itemRef)> checkItem;
    std::function<bool(qint32 href)> checkFolder;
    std::function<QString(qint32 itemRef)> itemDescription;
    std::function<QString(qint32 href)> folderDescription;
    // The selection handler's look-up in one question: the description, or nothing when the
    // item (folder) is known to be gone. Without them, checkItem (checkFolder) and then the
    // description are asked in turn.
    std::function<std::optional<QString>(qint32 itemRef)> findItem;
    std::function<std::optional<QString>(qint32 href)> findFolder;
    // Sends findItem's (item) or findFolder's question ahead, for the node a fill is about to
    // select: its answer comes while the tree's nodes are made.
    std::function<void(bool item, qint32 number)> findAhead;
    // Clears the tree and fills it: every folder and each item under every folder it is filed
    // in, or each item once at the top level for the simple list.
    std::function<void(ctl::TreeView& tree, bool simpleList)> fill;
    // The queries fill reads, in its order: sent to the server before the window is made, so
    // that the server works on them meanwhile.
    std::function<QStringList(bool simpleList)> fillQueries;
    // Below 1 refuses the name (the procedure has said why).
    std::function<qint32(const QString& name, qint32 itemRef)> renameItem;
    std::function<qint32(const QString& label, qint32 href, qint32 parent)> renameFolder;
    // New HRef; 0 when parent has a folder of that label; -1 on failure.
    std::function<qint32(qint32 parent, const QString& label)> addFolder;
    // The new top folder's key; below 1 when refused or failed (said so).
    std::function<qint32(qint32 source, qint32 target, bool copyLinks)> moveFolder;
    std::function<qint32(qint32 source, qint32 target, bool copyLinks)> copyFolder;
    std::function<folders::LinkResult(qint32 itemRef, qint32 href)> addLink;
    std::function<bool(qint32 itemRef, qint32 href)> removeLink;
    // Files at the root the items left without a link, and shows them there.
    std::function<void(ctl::TreeView& tree)> repair;
    // The folder dialog: 1 or more when it saved, the label then in DialogResultText.
    std::function<int(const TreeFolderOpening& opening, QWidget* owner)> openFolderDialog;
    // False after a failure (reported).
    std::function<bool(qint32 itemRef)> deleteItem;
    // Deletes the folder, its sub-folders and each item filed nowhere else, and takes their
    // nodes from the tree; false after a failure (reported), the tree as it was.
    std::function<bool(ctl::TreeView& tree, ctl::TreeNode* folder)> deleteFolder;
};

class TreeManager : public QWidget {
    Q_OBJECT
public:
    // The first panel of the status bar: what is selected.
    QString StatusText() const;
    // "1" an item, "2" a folder: the kind of the last selection found in the database.
    QString KindTag() const { return m_kindTag; }

    void CheckView_Click();
    void ExpandBtn_Click();
    void CollaspeBtn_Click();
    void RefBtn_Click();
    virtual void AddBtn_Click() = 0;
    void AddCat_Click();
    // A folder opens the folder dialog, read-only below level 3; an item its own editor.
    void EditBtn_Click();
    // With level 9 and after the question, the item or the folder with its contents.
    void DelBtn_Click();
    // Opens the selected node's label for typing (F2, "Rename"), with level 3.
    void Rename();

    // The pop-up ID_Folder (its tools are QActions named by their tool IDs).
    QMenu& Menu() { return *m_menu; }
    QAction* Tool(const QString& toolId) const;
    QLineEdit& FindBox() { return *m_findBox; }
    void Menu_ToolClick(const QString& toolId);
    // Enter in the tool ID_Find searches the tree from the selected node on.
    void Menu_ToolKeyDown(const QString& toolId, int keyCode);

public slots:
    // Rebuilds the tree from the database; the main window runs it after a database switch.
    void Form_Refresh();

protected:
    TreeManager(TreeManagerKind kind, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;
    // Enables the buttons by the user's rights; a screen with more buttons adds to it.
    virtual void ApplyUserRights();
    // The editor of an item found in the database.
    virtual void editItem(ctl::TreeNode* node, qint32 itemRef) = 0;
    // The pop-up's own tools of a screen: made ready for the selected node, and run.
    virtual void prepareMenu(ctl::TreeNode* selected) {}
    virtual void ownTool(const QString& toolId) {}

    // The selection handler every action runs afterwards.
    void NodeClick(ctl::TreeNode* node);
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool AfterLabelEdit(ctl::TreeNode* node, QString& text);
    // The right button opens the pop-up ID_Folder prepared for the selected node, at globalPos
    // (the pointer); without it (the menu key) over the selected node.
    void MouseUp(Qt::MouseButton button, std::optional<QPoint> globalPos = std::nullopt);

    // A button of the screen's own, placed above "Simple List".
    QPushButton* addSideButton(const QString& name, const QString& caption);
    qint16 level() const { return m_kind.rights(); }
    bool simpleList() const;
    void setStatus(const QString& text);
    // Rebuilds the tree in the chosen view and selects as a refresh does, saving nothing.
    void refill();
    void selectFirstAndRefresh();
    // Selects node (nothing when nullptr) and runs the selection handler on it.
    void selectAndRefresh(ctl::TreeNode* node);
    void removeItemNodes(qint32 itemRef);
    bool mayRename() const;
    // The folder a new entry goes in by default: "!0" for a top-level item, the parent's key
    // for an item in a folder, a folder's own key.
    QString targetFolderKey(const ctl::TreeNode* node) const;
    void clearClipboard();
    // The folder of a node: its own for a folder, its parent for an item (0 the root level).
    qint32 folderOf(const ctl::TreeNode* node) const;
    // A paste into a folder deleted meanwhile takes nothing (a link or a folder there would
    // show nowhere): after the message its node goes and the clipboard stays.
    bool targetGone(qint32 target);

    const TreeManagerKind m_kind;
    ctl::TreeView* m_list = nullptr;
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
    QVBoxLayout* m_side = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_newMenu = nullptr;
    QLineEdit* m_findBox = nullptr;

    // What Cut or Copy chose: kept by value, as a rebuild or a delete replaces the nodes.
    struct ClipboardNode {
        QString key, text, picture, selectedPicture;
        int secondImage = 0;
        QString parentKey; // empty at the top level
        bool hadChildren = false;
    };
    std::optional<ClipboardNode> m_clipboard;
    QString m_kindTag;
    bool CutPending = false;
    bool CopyPending = false;
    // Set while the tree changes from code, so that its signals run no selection handler.
    bool m_inNodeClick = false;

private:
    // Set while rebuild fills the tree, whose first node it then selects.
    bool m_filling = false;
    void buildControls();
    void buildMenu();
    void rebuild();
    // Sends the queries of the fill to come (see TreeManagerKind::fillQueries).
    void sendFillAhead(bool simpleList);

    // Whether the record of a node's key ("?" an item, "!" a folder) is still stored.
    bool stored(const QString& key) const;
    void CutOrCopy(bool cut);
    void PasteInFolder();
    void PasteOnRoot();
    // The paste into target (0 the root level).
    void paste(qint32 target);
    void pasteFolder(qint32 target);
    void PasteItem(qint32 target);
    void DeleteLink();
    // A folder "New Folder" (then "New Folder (2)" ...) under the node's folder, or at the
    // root level when underNode is false; its label opened for typing.
    void NewFolder(ctl::TreeNode* node, bool underNode);
};
