#pragma once
// The contact search dialog: up to sixteen criteria, characteristic and attribute marks,
// a stoppable search, and its result viewed in the editor or copied to the opener's list.
#include "contacts/ContactSearchView.h"

#include <QDialog>
#include <array>

class ContactSearchResultView;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace ctl {
class FastListView;
class ListView;
class TreeNode;
} // namespace ctl

class frmSearchContact : public QDialog, public ContactSearchView {
    Q_OBJECT
public:
    explicit frmSearchContact(QWidget* parent = nullptr);
    // The opener's contact list, which Select fills.
    void Form_Setup(ctl::FastListView& target);

    // ---- ContactSearchView
    ctl::ComboBox& SearchDesList() override { return *Lookup[0]; }
    ctl::ComboBox& SearchCityList() override { return *Lookup[1]; }
    ctl::ComboBox& SearchCountyList() override { return *Lookup[2]; }
    ctl::ComboBox& SearchCountryList() override { return *Lookup[3]; }
    ctl::ComboBox& SearchEthnicList() override { return *Lookup[4]; }
    ctl::ComboBox& SearchOrgCityList() override { return *Lookup[5]; }
    ctl::ComboBox& SearchOrgCountyList() override { return *Lookup[6]; }
    ctl::ComboBox& SearchOrgCountryList() override { return *Lookup[7]; }
    ctl::ComboBox& SearchSexList() override { return *SexList; }
    QLineEdit& SearchForename() override { return *Text[0]; }
    QLineEdit& SearchSurname() override { return *Text[1]; }
    QLineEdit& SearchAddr1() override { return *Text[2]; }
    QLineEdit& SearchPostcode() override { return *Text[3]; }
    QLineEdit& SearchOrgAddr1() override { return *Text[4]; }
    QLineEdit& SearchOrgPostcode() override { return *Text[5]; }
    QLineEdit& AgeFrom() override { return *AgeFromBox; }
    QLineEdit& AgeTo() override { return *AgeToBox; }
    QAbstractButton& LblEquals(int index) override;
    QLabel& Label(int index) override { return *Labels[index]; }
    QRadioButton& Opt_AndOr(int index) override { return *AndOr[index]; }
    ctl::TreeView& SearchCharList() override { return *CharTree; }
    ctl::TreeView& AttribList() override { return *AttribTree; }
    ContactSearchResults& ContactInfo() override;
    void SearchProgress(int rowsRead) override;

    // ---- handlers
    void FindBtn_Click();
    void StopBtn_Click();
    void ClearBtn_Click();
    void ExitBtn_Click();
    void SelectBtn_Click();
    void ViewBtn_Click();
    void AgeTo_LostFocus();
    bool searching() const { return !m_busy.isEmpty(); }

    // ---- controls (each one's objectName is its member's name, "Name_index" in an array)
    QTabWidget* SSActiveTabs1 = nullptr;
    std::array<QWidget*, 3> TabFrame{};
    std::array<QLabel*, 19> Labels{};
    std::array<QToolButton*, 15> Equals{};
    std::array<ctl::ComboBox*, 8> Lookup{};
    std::array<QLineEdit*, 6> Text{};
    ctl::ComboBox* SexList = nullptr;
    QLineEdit *AgeFromBox = nullptr, *AgeToBox = nullptr;
    ctl::TreeView *CharTree = nullptr, *AttribTree = nullptr;
    QPushButton *FindBtn = nullptr, *StopBtn = nullptr, *ClearBtn = nullptr, *ExitBtn = nullptr, *ViewBtn = nullptr,
                *SelectBtn = nullptr;
    QProgressBar* Animation1 = nullptr;
    QGroupBox* frmLogic = nullptr;
    std::array<QRadioButton*, 2> AndOr{};
    ContactSearchResultView* ContactInfoView = nullptr;
    QWidget* ResultArea = nullptr;

public slots:
    // Esc and the close box: refused while a search runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildScreen();
    void Form_Load();
    void setExpanded(bool expanded);
    // The window grows, as far as the screen allows, until the results show their rows (and,
    // with fitWidth, their columns).
    void showResultRows(bool fitWidth);
    void Combo_Validate(ctl::ComboBox* combo);
    void Tree_MouseUp(ctl::TreeView* tree, bool& tag, Qt::MouseButton button);
    void Tree_KeyDown(ctl::TreeView* tree, int key);
    void cycleMark(ctl::TreeView* tree);

    ctl::FastListView* m_target = nullptr;
    QString m_busy;
    bool m_charListTag = false;
    bool m_attribListTag = false;
};

// Opens a new search on the opener's list of chosen contacts, which its Select fills, and shows
// it modal; true when a contact was saved in an editor opened from it.
bool SearchContactsInto(ctl::FastListView& chosen, QWidget* parent);
