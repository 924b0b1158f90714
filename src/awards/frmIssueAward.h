#pragma once
// Issuing awards: candidates chosen by assessment, by course or by hand are approved with an
// award and a date, and "&ISSUE" records each approved row with its audit row, one transaction
// a row; the recipients become the reports' current selection.
#include <QDialog>
#include <QList>
#include <array>

struct AwardNotIssued;

class QLabel;
class QPushButton;
class QRadioButton;
namespace ctl {
class ComboBox;
class DatePicker;
class ListView;
class ListItem;
} // namespace ctl

class frmIssueAward : public QDialog {
    Q_OBJECT
public:
    explicit frmIssueAward(QWidget* parent = nullptr);

    // ---- handlers (public for tests)
    void CertOpt_Click(int index);
    void ExamList_Click();
    void CourseList_Click();
    void IssueDate_Change();
    void SelectBtn_Click();
    void SelectAllBtn_Click();
    void ResetBtn_Click();
    void EnrollBtn_Click();
    void RemBtn_Click();
    void ClearBtn_Click();
    void OkBtn_Click();
    void CanBtn_Click();
    // The recipients of the latest issue run, each once, in order ("?" ContactRef).
    const QStringList& TempList() const { return m_tempList; }

    std::array<QRadioButton*, 3> CertOpt{};
    ctl::ComboBox *ExamList = nullptr, *CourseList = nullptr, *CertList = nullptr;
    ctl::DatePicker* IssueDate = nullptr;
    ctl::ListView *ContactInfo = nullptr, *AwardInfo = nullptr;
    std::array<QLabel*, 2> awardLabel{};
    QPushButton *SelectBtn = nullptr, *SelectAllBtn = nullptr, *ResetBtn = nullptr, *EnrollBtn = nullptr,
                *RemBtn = nullptr, *ClearBtn = nullptr, *OkBtn = nullptr, *CanBtn = nullptr;

public slots:
    // The close box and Esc: as "&Close", asking while approved rows wait.
    void reject() override;

private:
    int chosenOption() const;
    void fillAwards();
    void tickAll(bool ticked);
    // Issues one approved row, through the re-issue question where it was issued before;
    // true when it was issued.
    // Issues the row; one whose contact or award is gone is added to gone, to be told after the run.
    bool issueRow(const ctl::ListItem* row, QList<AwardNotIssued>& gone);
    bool mayClose();

    QStringList m_tempList;
    bool m_loading = true;
};

// The tool "ID_IssueAwards".
void RegisterIssueAwards();
