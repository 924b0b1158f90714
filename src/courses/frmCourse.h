#pragma once
// The course manager: the catalogue in its folder tree (or as one flat list), with the
// course editor and the folder dialog for adding and changing, and deleting as rights allow.
// A child window of the main window with one shared instance. Its pop-up menu renames,
// files, moves, copies and duplicates courses and folders through a clipboard of one entry.
#include "core/TreeManager.h"

class QPushButton;

class frmCourse : public TreeManager {
    Q_OBJECT
public:
    explicit frmCourse(QWidget* parent = nullptr);

    ctl::TreeView& CourseList() { return *m_list; }

    // The selection handler every action runs afterwards.
    void CourseList_NodeClick(ctl::TreeNode* node) { NodeClick(node); }
    void AddBtn_Click() override;
    void CourseList_DblClick();

    // ---- renaming in place and the pop-up menu
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool CourseList_AfterLabelEdit(ctl::TreeNode* node, QString& text) { return AfterLabelEdit(node, text); }
    // The right button opens the pop-up ID_Folder prepared for the selected node.
    void CourseList_MouseUp(Qt::MouseButton button) { MouseUp(button); }
    void RepBtn_Click();

protected:
    void ApplyUserRights() override;
    // The course editor; what it saved shows under each folder of the course.
    void editItem(ctl::TreeNode* selected, qint32 courseRef) override;
    // "Paste Duplicate" and "Duplicate Options".
    void prepareMenu(ctl::TreeNode* selected) override;
    void ownTool(const QString& toolId) override;

private:
    void PasteDuplicate();

    QPushButton* m_repBtn = nullptr;
};

// The shared course manager, shown as a child window.
frmCourse* ShowCourseManager();
// Puts the course manager on the main window's tool ID_CourseManager.
void RegisterCourseManager();
