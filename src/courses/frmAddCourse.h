#pragma once
// The course editor: a course's details, characteristics and folders, with its students,
// assessments and events shown on their tabs. Made anew for each opening; the opener sets
// the folder to file a new course in (CatList's tag), or fills a stored course through
// Course_ShowCourse, then runs Form_Setup and shows it modal.
#include "courses/data/CourseEditorView.h"

#include <QDialog>
#include <array>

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
    ctl::ListView& AvailChar() override { return *m_availChar; }
    ctl::ListView& UsedChar() override { return *m_usedChar; }
    ctl::ListView& Students() override { return *m_students; }
    QAbstractButton& InfoBtn() override;
    QAbstractButton& RemBtn() override;
    ctl::ComboBox& ExamList() override { return *m_examList; }
    QAbstractButton& AddSExamBtn() override;
    ctl::TreeView& MasterResourceList() override { return *m_master; }
    ctl::ComboBox& ShowEventList() override { return *m_showEventList; }

    // The folder tree; its tag names the folder node to preselect until Form_Setup.
    ctl::TreeView& CatList() { return *m_catList; }
    ctl::TreeView& ResourceList() { return *m_resourceList; }

    void Form_Setup();
    void AddBtn_Click();
    void ExitBtn_Click() { reject(); }
    void Timer1_Timer();
    void Fee_LostFocus();
    void Limit_LostFocus();
    void AddCBtn_Click();
    void RemCBtn_Click();
    void ClearCBtn_Click();
    void NewCBtn_Click();
    void ShowEventList_Click();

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
    void FilterResourceTree();
    void handBack();

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_refName = nullptr;
    QPlainTextEdit* m_descript = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_limit = nullptr;
    ctl::TreeView* m_catList = nullptr;
    ctl::ListView* m_availChar = nullptr;
    ctl::ListView* m_usedChar = nullptr;
    ctl::ListView* m_students = nullptr;
    ctl::ListView* m_studentExam = nullptr;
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
    QTimer* m_timer1 = nullptr;
    // 0 "Course Name:", 1 "Description:", 2 the limit, 3 "Reference ID:", 6 the fee.
    std::array<QLabel*, 7> m_label{};

    qint32 m_courseRef = 0;
    bool m_dataChanged = false;
    bool m_recordSaved = false;
    bool m_savedThisOpening = false;
    bool m_loading = false;
};
