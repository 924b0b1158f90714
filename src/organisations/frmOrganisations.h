#pragma once
// The organisation list window: every named organisation, opened, added and deleted from here.
#include "core/FormSupport.h"

#include <QDialog>

class QPushButton;
namespace ctl {
class ListView;
}

class frmOrganisations : public QDialog {
    Q_OBJECT
public:
    explicit frmOrganisations(QWidget* parent = nullptr);

    // Fills the list and applies the signed-in user's rights.
    void Form_Load();
    void AddBtn_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    void RefBtn_Click();

    ctl::ListView& MainList() { return *m_list.mainList; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyUserRights();
    void fill();

    ListScreenControls m_list;
    bool m_mayEdit = false;
};

// The security area of the organisation screens.
constexpr int OrganisationArea = 25;

// Opens an organisation editor of its own on organRef (0 for a new organisation), editable
// when asked and the user's rights allow; returns DialogResult after it has closed. When an
// editor is already open on organRef the user is told so instead, and 0 is returned.
int OpenOrganisationEditor(qint32 organRef, bool edit, QWidget* parent = nullptr);
// Registers the organisation list window on the main window's tool.
void RegisterOrganisations();
