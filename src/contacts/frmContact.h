#pragma once
// The contact manager: every contact at hand, narrowed by characteristic or found by the
// start of its name, a working selection handed to the editor, the search and the report
// wizard, and characteristics applied to the whole selection. A child window of the main
// window with one shared instance.
#include "contacts/ContactPanes.h"

#include <QWidget>
#include <functional>

class ContactListView;
class QKeyEvent;
class QLineEdit;
class QPushButton;
namespace ctl {
class ComboBox;
class FastListView;
} // namespace ctl

class frmContact : public QWidget, private ContactPanes {
    Q_OBJECT
public:
    explicit frmContact(QWidget* parent = nullptr);

    // The list controls, for the screens that work with the manager's lists.
    ContactListView& availableList() { return *ContactList2; }
    ctl::FastListView& selectionList() { return *ContactInfo; }

public slots:
    // Refills the characteristic lists (and with them the available list), empties the
    // selection list and applies the user's rights. The main window runs it after a
    // database switch.
    void Form_Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void refillCharacteristicLists();
    void ConcessionList_Click();
    void SearchBox_Change();
    void AddBtn_Click() override;
    void ViewBtn_Click();
    void ContactList2_DblClick();
    void DelCBtn_Click();
    void FindBtn_Click();
    void RepBtn_Click();
    void RefBtn_Click() override;
    void AddCBtn_Click() override;
    void RemCBtn_Click() override;
    void ClearCBtn_Click();
    void ContactInfo_Click();
    void ExitBtn_Click();
    void applyRights();
    void writeSelection();
    void showMenu(bool overAvailable, const QPoint& globalPos);
    void selectAll() override;
    // Applying characteristics
    bool CharList_KeyPress(const QKeyEvent& key);
    void CharList_Validate();
    void AddToConBtn_Click();

    ContactListView* ContactList2 = nullptr;
    ctl::FastListView* ContactInfo = nullptr;
    ctl::ComboBox* ConcessionList = nullptr;
    ctl::ComboBox* CharList = nullptr;
    QPushButton* AddToConBtn = nullptr;
    QLineEdit* SearchBox = nullptr;
    QPushButton* DelCBtn = nullptr;
    QPushButton* RepBtn = nullptr;

    // Set while the characteristic lists are rebuilt from code, so that the filter list's
    // intermediate choices do not each refill the available list.
    bool m_refilling = false;
    bool m_validating = false;
};

// Sets the main window's Contact Manager tool (which also shows the manager at start-up).
void RegisterContactManager();
// The shared instance, made on first use, shown as a child window of the main window.
frmContact* ShowContactManager();
