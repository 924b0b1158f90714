#pragma once
// The import wizard: choose a set and a file, check which column feeds which field, and
// import the file into contacts or organisations.
#include "shell/WizardFrame.h"
#include "transfer/CsvMap.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
namespace ctl {
class ComboBox;
class ListItem;
class ListView;
class TreeView;
} // namespace ctl

class frmImportWiz : public QDialog {
    Q_OBJECT
public:
    explicit frmImportWiz(QWidget* parent = nullptr);

    void SSWizardNavBar1_OnNavButton(int index);
    void Filename_Change();
    void BrowseBtn_Click();
    void ImportSel_ItemCheck(ctl::ListItem* row);
    void ImportSel_DblClick();
    void MapBtn_Click();
    // The target a row is mapped to ("*3-CUST_SURNAME"), or "" when it has none.
    static QString MappingKey(const ctl::ListItem* row);

    QLabel* Title = nullptr;
    QTabWidget* SSActiveTabs1 = nullptr;
    SSWizardNavBar* SSWizardNavBar1 = nullptr;
    QListWidget* ImportTypes = nullptr;
    ctl::ComboBox* ImportList = nullptr;
    QLineEdit* Filename = nullptr;
    QPushButton* BrowseBtn = nullptr;
    ctl::ListView* ImportSel = nullptr;
    QPushButton* MapBtn = nullptr;
    QProgressBar* ProgBar = nullptr;
    ctl::TreeView* ImportKey = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void FillImportSets(const QString& section);
    void FillImportFields(const QString& section, qint32 setNo);
    void mapAutomatically();
    // The titles of the set's required fields (starred), in the set's order.
    QStringList requiredFields() const;
    void rekey(ctl::ListItem* row, const QString& nodeKey);
    void rekeyByLabel(ctl::ListItem* row);
    void showCurrentPage();
    void setButtons();
    int currentPageNumber() const { return m_pagePath[m_currentPage]; }

    WizardFrame m_frame;
    QStringList m_pageTitles;
    int m_pagePath[7] = {1, 0, 0, 0, 0, 0, 0};
    int m_currentPage = 0;
    QList<CsvSet> m_sets;
    QString TargetTable, m_keyColumn, m_selectText;
};

// The tool "ID_Import" opens the wizard.
void RegisterImportWizard();
