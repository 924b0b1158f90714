#pragma once
// Contact Maintenance: the ten contact-side reference lists, each kept as the user's rights
// in its section allow.
#include "core/FormSupport.h"

#include <QDialog>

class QPushButton;
namespace ctl {
class ComboBox;
class ListView;
} // namespace ctl

class frmContactMain : public QDialog {
    Q_OBJECT
public:
    explicit frmContactMain(QWidget* parent = nullptr);

    // Shows the first section, "Characteristics", read afresh with the user's rights.
    void Form_Refresh();
    void SecList_Click();
    void AddBtn_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    void RefBtn_Click();

    ctl::ComboBox& SecList() { return *m_secList; }
    ctl::ListView& MainList() { return *m_list.mainList; }

private:
    void Form_Load();
    void SetButtonsByRights(int level);
    qint32 currentKind() const;
    QString sectionCaption() const;

    ctl::ComboBox* m_secList = nullptr;
    ListScreenControls m_list;
    bool m_viewOnly = true;
};

// Registers Contact Maintenance on the main window's tool ID_ContactMaintenance.
void RegisterContactMaintenance();
