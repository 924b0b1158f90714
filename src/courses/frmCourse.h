#pragma once
// The course manager: the catalogue in its folder tree (or as one flat list), with the
// course editor and the folder dialog for adding and changing, and deleting as rights allow.
// A child window of the main window with one shared instance. Its pop-up menu renames,
// files, moves, copies and duplicates courses and folders through a clipboard of one entry.
#include "core/TreeManager.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

class frmCourse : public TreeManager {
    Q_OBJECT
public:
    explicit frmCourse(QWidget* parent = nullptr);

    ctl::TreeView& CourseList() { return *m_list; }

    // The selection handler every action runs afterwards.
    void CourseList_NodeClick(ctl::TreeNode* node) { NodeClick(node); }
    void AddBtn_Click();
    void AddCat_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    void CourseList_DblClick();

    // ---- renaming in place, the pop-up menu and the clipboard
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool CourseList_AfterLabelEdit(ctl::TreeNode* node, QString& text) { return AfterLabelEdit(node, text); }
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

protected:
    void ApplyUserRights() override;

private:
    void connectControls();
    void buildMenu();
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

    QPushButton* m_repBtn = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_newMenu = nullptr;
    QLineEdit* m_findBox = nullptr;
};

// The shared course manager, shown as a child window.
frmCourse* ShowCourseManager();
// Puts the course manager on the main window's tool ID_CourseManager.
void RegisterCourseManager();
