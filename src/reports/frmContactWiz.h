#pragma once
// The contact report wizard: choose one of seven reports, the contacts, layout, name format
// and items, and Finish writes the page and opens it. The wizard stays open on its last page.
#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class SSWizardNavBar;
namespace ctl {
class ComboBox;
class ListView;
} // namespace ctl

class frmContactWiz : public QDialog {
    Q_OBJECT
public:
    explicit frmContactWiz(QWidget* parent = nullptr);

    // Run by the screen's loader before the opener chooses ConOpt.
    void Form_Load();
    void RepList_Click();
    void SSWizardNavBar1_OnNavButton(int index);
    void SetUpChoiceParameters();
    void SetUpOrgParameters();

    QLabel* Title = nullptr;
    QTabWidget* SSActiveTabs1 = nullptr;
    SSWizardNavBar* SSWizardNavBar1 = nullptr;
    ctl::ComboBox* RepList = nullptr;
    QCheckBox* HTMLopt = nullptr;
    std::array<QRadioButton*, 2> ConOpt{};
    std::array<QRadioButton*, 4> LayOpt{};
    std::array<QRadioButton*, 4> nameOpt{};
    ctl::ListView* Basic = nullptr;
    ctl::ListView* OrgDetails = nullptr;
    QProgressBar* ProgBar = nullptr;

    // Page bookkeeping: PagePath[1..PageCount] are page numbers 1 to 5.
    std::array<QString, 6> PageTitles;
    std::array<qint16, 6> PagePath{};
    qint16 PageCount = 0;
    qint16 CurrentPage = 1;
    std::array<QString, 4> AltRefLabels;
    QString CurrencySymbol;

private:
    void showPathPage();
    void updateButtons();
    void finish();
    int reportCode() const;
};

// Registers the screen "frmContactWiz" and the tool "ID_ContactReports".
void RegisterContactReportWizard();
