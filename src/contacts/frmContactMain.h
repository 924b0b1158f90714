#pragma once
// Contact Maintenance: the ten contact-side reference lists, each kept as the user's rights
// in its section allow.
#include "core/MaintenanceScreen.h"

class frmContactMain : public MaintenanceScreen {
    Q_OBJECT
public:
    explicit frmContactMain(QWidget* parent = nullptr);

    // Shows the first section, "Characteristics", read afresh with the user's rights.
    void Form_Refresh();
    void SecList_Click() override;
    void AddBtn_Click() override;
    void EditBtn_Click() override;
    void DelBtn_Click() override;
    void RefBtn_Click() override;

private:
    void SetButtonsByRights(int level);
};

// Registers Contact Maintenance on the main window's tool ID_ContactMaintenance.
void RegisterContactMaintenance();
