#pragma once
// The course report wizard: choose one of nine reports, the courses (remembered in course.dat),
// the sections and the period, and Finish writes the page and opens it. The wizard stays open
// on its last page.
#include <QDialog>
#include <QList>
#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class SSWizardNavBar;
namespace ctl {
class ComboBox;
class DatePicker;
class TreeView;
} // namespace ctl

class frmCourseWiz : public QDialog {
    Q_OBJECT
public:
    explicit frmCourseWiz(QWidget* parent = nullptr);

    void Form_Load();
    void RepList_Click();
    void SSWizardNavBar1_OnNavButton(int index);
    void AllBtn_Click();
    void ClearBtn_Click();
    void CheckView_Click();

    QLabel* Title = nullptr;
    QTabWidget* SSActiveTabs1 = nullptr;
    SSWizardNavBar* SSWizardNavBar1 = nullptr;
    ctl::ComboBox* RepList = nullptr;
    QCheckBox* HTMLopt = nullptr;
    ctl::TreeView* CourseList = nullptr;
    QPushButton* AllBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QCheckBox* CheckView = nullptr;
    QListWidget* RevList = nullptr;
    ctl::DatePicker* DateFrom = nullptr;
    ctl::DatePicker* DateTo = nullptr;
    QCheckBox* NoDates = nullptr;
    QProgressBar* ProgBar = nullptr;

    // Page bookkeeping: the tab (1 to 5) shown at each step.
    std::array<QString, 6> PageTitles;
    std::array<qint16, 6> PagePath{};
    qint16 CurrentPage = 0;
    QString CurrencySymbol;
    // The remembered subset: course keys each followed by ",".
    QString TickedCourseRefs;

private:
    void fillTree();
    void retick();
    void toggleSelectedTick();
    void showStep();
    void updateButtons();
    void finish();
    // The ticked courses in node order; rewrites TickedCourseRefs and course.dat.
    QList<qint32> collectSubset();
    int reportCode() const;
};

// Registers the screen "frmCourseWiz" and the tool "ID_CourseReports".
void RegisterCourseReportWizard();
