#pragma once
// The grade copy dialog: the assessments of a period, of one type or of every type, from which
// the assessment editor copies the ten grade bands; hands the chosen one's key back through
// DialogResult and writes nothing.
#include <QDialog>

class QPushButton;
namespace ctl {
class ComboBox;
class DatePicker;
class ListView;
} // namespace ctl

class frmCopyGrade : public QDialog {
    Q_OBJECT
public:
    explicit frmCopyGrade(QWidget* parent = nullptr);

    // ---- handlers (public for tests)
    void SubjectList_Click();
    // A date picker left: a start after the end swaps the two, then the list is filled.
    void Date_LostFocus();
    void AssessmentView_Click();
    void CopyBtn_Click();

    ctl::ComboBox* SubjectList = nullptr;
    ctl::DatePicker *FromDate = nullptr, *ToDate = nullptr;
    ctl::ListView* AssessmentView = nullptr;
    QPushButton *CopyBtn = nullptr, *CanBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
};
