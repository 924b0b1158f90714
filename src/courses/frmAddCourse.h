#pragma once
// The course editor: a course's details, characteristics and folders, with its students,
// assessments and events shown on their tabs. Made anew for each opening; the opener sets
// the folder to file a new course in (CatList's tag), or fills a stored course through
// Course_ShowCourse, then runs Form_Setup and shows it modal.
#include "courses/data/CourseEditorView.h"
#include "courses/data/CourseODBC.h"
#include "core/ResourceTree.h"
#include "platform/controls/FastList.h"

#include <QDialog>
#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

class frmAddCourse : public QDialog, public CourseEditorView {
    Q_OBJECT
public:
    explicit frmAddCourse(QWidget* parent = nullptr);

    // CourseEditorView
    QString Caption() const override { return windowTitle(); }
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    bool DataChanged() const override { return m_dataChanged; }
    void setDataChanged(bool changed) override { m_dataChanged = changed; }
    QTabWidget& TabStrip1() override { return *m_tabs; }
    QAbstractButton& AddBtn() override;
    qint32 AddBtnTag() const override { return m_courseRef; }
    void setAddBtnTag(qint32 courseRef) override { m_courseRef = courseRef; }
    QLineEdit& Title() override { return *m_title; }
    QLineEdit& RefName() override { return *m_refName; }
    QPlainTextEdit& CourseDescript() override { return *m_descript; }
    QLineEdit& Fee() override { return *m_fee; }
    QLineEdit& Limit() override { return *m_limit; }
    void fieldsShown() override;
    ctl::ListView& AvailChar() override { return *m_availChar; }
    ctl::ListView& UsedChar() override { return *m_usedChar; }
    ctl::FastListView& Students() override { return *m_students; }
    QAbstractButton& InfoBtn() override;
    QAbstractButton& RemBtn() override;
    ctl::ComboBox& ExamList() override { return *m_examList; }
    QAbstractButton& AddSExamBtn() override;
    ctl::TreeView& MasterResourceList() override { return *m_master; }
    ctl::ComboBox& ShowEventList() override { return *m_showEventList; }

    // The folder tree; its tag names the folder node to preselect until Form_Setup.
    ctl::TreeView& CatList() { return *m_catList; }
    ctl::TreeView& ResourceList() { return *m_resourceList; }

    void Form_Setup() override;
    void setNewCourseFolder(const QString& folderKey) override { m_catList->setTag(folderKey); }
    void AddBtn_Click();
    void ExitBtn_Click() { reject(); }
    void Timer1_Timer();
    void Fee_LostFocus();
    void Limit_LostFocus();
    void AddCBtn_Click();
    void RemCBtn_Click();
    void ClearCBtn_Click();
    void NewCBtn_Click();

    // ---- students and assessments: written at once, not by the save
    void AddStudentBtn_Click();
    void RemBtn_Click();
    void Students_DblClick();
    void InfoBtn_Click() { Students_DblClick(); }
    void AddExamBtn_Click();
    void ExamList_Click();
    void AddSExamBtn_Click();
    void RemSExamBtn_Click();
    void StudentExam_DblClick();
    void ExamInfoBtn_Click() { StudentExam_DblClick(); }

    // ---- the event and resource tree
    void ShowEventList_Click();
    void FilterResourceTree();
    void ResourceList_Click();
    void SelectAllResourceBtn_Click();
    void ExpandBtn_Click();
    void CollaspeBtn_Click();
    void AddResourceBtn_Click();
    void DeleteResourceBtn_Click();
    void MiscResourceBtn_Click();
    void ViewResourceBtn_Click();
    // 255 nothing selected, 0 events, else the letter of the selected nodes' keys.
    int SelectedKind() const { return m_selectedKind; }

public slots:
    // Esc, the close box and Exit: the close question, which may keep the editor open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void ApplyUserRights();
    void Title_Change();
    void moveSelected(ctl::ListView& from, ctl::ListView& to);
    void toggleSelectedTick();
    void handBack();
    // Tree edits need the save button: a user who may not change the course changes nothing.
    bool mayChangeTrees() const;
    // A tree that does not hold every stored row is only looked at: a save would leave its
    // edits out. The Events tab says so.
    bool eventsIncomplete() const;
    bool mayChangeEvents() const;
    void showEventsState();
    void toggleResourceTick();
    // Asked before what rebuilds the trees from the database: false to stop.
    bool saveBeforeContinuing();
    // Both trees afresh from the database, shown through the current filter.
    void rebuildTrees();
    // Something written at once (students enrolled or removed, a contact's name) shows in the
    // tree only once it is read again: the next save reads it.
    void markTreeBehind() { m_treeBehind = true; }
    void studentButtons();
    // The course's columns as the fields hold them, read as the save reads them.
    CourseFields fieldsNow() const;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_refName = nullptr;
    QPlainTextEdit* m_descript = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_limit = nullptr;
    ctl::TreeView* m_catList = nullptr;
    ctl::ListView* m_availChar = nullptr;
    ctl::ListView* m_usedChar = nullptr;
    ctl::FastListView* m_students = nullptr;
    ctl::FastListView* m_studentExam = nullptr;
    ctl::ComboBox* m_examList = nullptr;
    ctl::ComboBox* m_showEventList = nullptr;
    ctl::TreeView* m_resourceList = nullptr;
    ctl::TreeView* m_master = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_exitBtn = nullptr;
    QPushButton* m_addCBtn = nullptr;
    QPushButton* m_remCBtn = nullptr;
    QPushButton* m_clearCBtn = nullptr;
    QPushButton* m_newCBtn = nullptr;
    QPushButton* m_addStudentBtn = nullptr;
    QPushButton* m_remBtn = nullptr;
    QPushButton* m_infoBtn = nullptr;
    QPushButton* m_addExamBtn = nullptr;
    QPushButton* m_addSExamBtn = nullptr;
    QPushButton* m_remSExamBtn = nullptr;
    QPushButton* m_examInfoBtn = nullptr;
    QPushButton* m_addResourceBtn = nullptr;
    QPushButton* m_deleteResourceBtn = nullptr;
    QPushButton* m_selectAllResourceBtn = nullptr;
    QPushButton* m_miscResourceBtn = nullptr;
    QPushButton* m_viewResourceBtn = nullptr;
    QPushButton* m_expandBtn = nullptr;
    QPushButton* m_collaspeBtn = nullptr;
    QLabel* m_eventsNote = nullptr;
    std::unique_ptr<restree::ResourceTree> m_tree;
    int m_selectedKind = restree::NothingSelected;
    bool m_inResourceClick = false;
    QTimer* m_timer1 = nullptr;
    // 0 "Course Name:", 1 "Description:", 2 the limit, 3 "Reference ID:", 6 the fee.
    std::array<QLabel*, 7> m_label{};

    qint32 m_courseRef = 0;
    // The course's columns as read or last saved: a save writes only those changed since.
    CourseFields m_shown;
    bool m_dataChanged = false;
    bool RecordSaved = false;
    bool m_savedThisOpening = false;
    bool m_loading = false;
    bool m_treeBehind = false;
    // An add whose COMMIT went unanswered, the course not yet looked for: the next save looks first.
    bool m_addInDoubt = false;
    // After such an add: the course's key when it is stored, 0 when not, -1 when it cannot be
    // looked for yet.
    qint32 storedAfterDoubt();
};
