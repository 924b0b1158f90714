#pragma once
// The course manager: the catalogue in its folder tree (or as one flat list), with the
// course editor and the folder dialog for adding and changing, and deleting as rights allow.
// A child window of the main window with one shared instance.
#include <QWidget>

class QCheckBox;
class QLabel;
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
    void setStatus(const QString& text);
    void selectFirstAndRefresh();
    void removeCourseNodes(qint32 courseRef);
    // "!0" for a top-level course, the parent's key for a course in a folder, a folder's own.
    QString targetFolderKey(const ctl::TreeNode* node) const;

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
