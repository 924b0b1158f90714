#pragma once
// The assessment editor: an assessment's definition, its ten grade bands and, once its last
// day has passed, its candidates' results, all saved as one change. Filled by Course_ShowExam;
// the record's key is the "Tag" text of AddBtn ("" for a new assessment).
#include "core/EditorDialog.h"
#include "courses/data/ExamEditorView.h"

#include <QSet>

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
struct ExamSave;

class frmExam : public EditorDialog, public ExamEditorView {
    Q_OBJECT
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
public:
    explicit frmExam(QWidget* parent = nullptr);

    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }
    // The user's rights over a stored assessment, after the filler.
    Q_INVOKABLE void Form_Security();

    // ---- ExamEditorView
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    QLineEdit& ExamName() override { return *m_examName; }
    QLineEdit& RefName() override { return *m_refName; }
    QLineEdit& ResultFormat() override { return *m_resultFormat; }
    QLineEdit& Notes() override { return *m_notes; }
    ctl::ComboBox& ExamNameList() override { return *m_lists[0]; }
    ctl::ComboBox& ExamTypeList() override { return *m_lists[1]; }
    ctl::ComboBox& AwardList() override { return *m_lists[2]; }
    ctl::ComboBox& VenueList() override { return *m_lists[3]; }
    ctl::DatePicker& DateFrom() override { return *m_dateFrom; }
    ctl::DatePicker& DateTo() override { return *m_dateTo; }
    QLineEdit& ScoreText(int band) override { return *m_scores[band]; }
    QLineEdit& GradeText(int band) override { return *m_grades[band]; }
    void showResultsTab() override;
    ctl::FastListView& ResultInfo() override { return *m_resultInfo; }
    QGroupBox& Frame5() override { return *m_frame5; }
    QLineEdit& ExamResult() override { return *m_examResult; }
    QLineEdit& EstResult() override { return *m_estResult; }
    QLineEdit& Grade() override { return *m_grade; }
    void ExamShown() override;

    // ---- handlers (public for the openers and for tests)
    void EditBtn_Click();
    void CopyBtn_Click();
    void UpdateBtn_Click();
    void ResultInfo_Click();
    void Timer1_Timer();
    bool ResultsVisible() const;
    // The stored assessment's key; 0 for a new one.
    qint32 ExamKey() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool Save() override;
    bool hasUnsavedChanges() const override { return m_dataChanged; }
    // The rights let the save write the definition or the results.
    bool maySave() const override;
    QTimer* editorTimer() const override { return m_timer1; }

private:
    void buildScreen();
    void ExamName_Change();
    void DateFrom_Change();
    void SSActiveTabs1_Click(int tab);
    void CheckList(int list);
    bool AwardAdded(qint32 awardRef, const QString& typed);
    void lookUpGrade();
    // The candidate row selected (the current one first), or -1.
    int selectedRow() const;
    void loadRow(int row);
    void lockDefinition(bool locked);
    void showResultEntry();
    ExamSave gather() const;

    bool m_dataChanged = false;
    // The stored assessment as shown (or last saved), read out by gather(), with the
    // candidates' rows the person changed as they were before; none for a new one.
    std::shared_ptr<ExamSave> m_shown;
    // The candidates' rows the person changed, the only ones a save writes.
    QSet<int> m_changedRows;
    bool m_overridden = false;
    bool m_checking = false; // a list's check is running (its question takes the focus)
    QTabWidget* m_tabs = nullptr;
    QLineEdit *m_examName, *m_refName, *m_resultFormat, *m_notes;
    std::array<ctl::ComboBox*, 4> m_lists{};
    ctl::DatePicker *m_dateFrom, *m_dateTo;
    std::array<QLineEdit*, 10> m_scores{}, m_grades{};
    std::array<QLabel*, 10> m_label{};
    QLabel *m_label6, *m_label7;
    ctl::FastListView* m_resultInfo;
    QGroupBox* m_frame5;
    QLineEdit *m_examResult, *m_estResult, *m_grade;
    QPushButton *m_copyBtn, *m_updateBtn, *m_addBtn, *m_editBtn, *m_canBtn;
    QTimer* m_timer1;
};

// The screens of assessments and awards: "frmExam", "frmAward", "frmCopyGrade",
// "frmSelectExams" and "frmExamInfo", each loaded anew for every opening, and the tools
// "ID_AwardBoard" and "ID_IssueAwards".
void RegisterExamScreens();
