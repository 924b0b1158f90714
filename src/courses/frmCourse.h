#pragma once
// The course manager: the catalogue in its folder tree (or as one flat list), with the
// course editor and the folder dialog for adding and changing, and deleting as rights allow.
// A child window of the main window with one shared instance. Its pop-up menu renames,
// files, moves, copies and duplicates courses and folders through a clipboard of one entry.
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

class frmCourse : public QWidget {
    Q_OBJECT
public:
    explicit frmCourse(QWidget* parent = nullptr);

    ctl::TreeView& CourseList() { return *m_courseList; }
    // The first panel of the status bar: what is selected.
    QString StatusText() const;

    // The selection handler every action runs afterwards.
    void CourseList_NodeClick(ctl::TreeNode* node);
    void CheckView_Click();
    void ExpandBtn_Click();
    void CollaspeBtn_Click();
    void RefBtn_Click();
    void AddBtn_Click();
    void AddCat_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    void CourseList_DblClick();

    // ---- renaming in place, the pop-up menu and the clipboard
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool CourseList_AfterLabelEdit(ctl::TreeNode* node, QString& text);
    // The right button opens the pop-up ID_Folder prepared for the selected node.
    void CourseList_MouseUp(Qt::MouseButton button);
    void Menu_ToolClick(const QString& toolId);
    // Enter in the tool ID_Find searches the tree from the selected node on.
    void Menu_ToolKeyDown(const QString& toolId, int keyCode);
    void RepBtn_Click();
    // The pop-up ID_Folder (its tools are QActions named by their tool IDs).
    QMenu& Menu() { return *m_menu; }
    QAction* Tool(const QString& toolId) const;
    QLineEdit& FindBox() { return *m_findBox; }

public slots:
    // Rebuilds the tree from the database; the main window runs it after a database switch.
    void Form_Refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void ApplyUserRights();
    bool simpleList() const;
    void rebuild();
    // Rebuilds the tree in the chosen view and selects as a refresh does, saving nothing.
    void refill();
    void setStatus(const QString& text);
    void selectFirstAndRefresh();
    void removeCourseNodes(qint32 courseRef);
    // "!0" for a top-level course, the parent's key for a course in a folder, a folder's own.
    QString targetFolderKey(const ctl::TreeNode* node) const;

    void buildMenu();
    bool mayRename() const;
    void Rename();
    void CutOrCopy(bool cut);
    void PasteItem();
    void PasteOnRoot();
    // The paste into target (0 the root level).
    void paste(qint32 target);
    void pasteFolder(qint32 target);
    void pasteCourse(qint32 target);
    void DeleteLink();
    // A folder "New Folder" (then "New Folder (2)" ...) under the node's folder, or at the
    // root level when underNode is false; its label opened for typing.
    void NewFolder(ctl::TreeNode* node, bool underNode);
    void PasteDuplicate();
    void clearClipboard();
    // Selects node (nothing when nullptr) and runs the selection handler on it.
    void selectAndRefresh(ctl::TreeNode* node);

    ctl::TreeView* m_courseList = nullptr;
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
    QPushButton* m_repBtn = nullptr;
    QCheckBox* m_checkView = nullptr;
    QPushButton* m_exitBtn = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_newMenu = nullptr;
    QLineEdit* m_findBox = nullptr;

    // What Cut or Copy chose: kept by value, as a rebuild replaces the nodes.
    struct ClipboardNode {
        QString key, text, picture, selectedPicture;
        QString parentKey; // empty at the top level
        bool hadChildren = false;
    };
    std::optional<ClipboardNode> m_clipboard;

    // The kind of the last selection found in the database: "1" a course, "2" a folder.
    QString m_kindTag;
    bool m_cutPending = false;
    bool m_copyPending = false;
    bool m_inNodeClick = false;
};

// The shared course manager, shown as a child window.
frmCourse* ShowCourseManager();
// Puts the course manager on the main window's tool ID_CourseManager.
void RegisterCourseManager();
