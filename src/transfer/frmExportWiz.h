#pragma once
// The export wizard: choose a set, tick its fields, name the file, and export it as CSV.
// The ticked fields of every set are remembered in export.tmp.
#include "shell/WizardFrame.h"
#include "transfer/CsvMap.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
namespace ctl {
class ComboBox;
class ListView;
} // namespace ctl

class frmExportWiz : public QDialog {
    Q_OBJECT
public:
    explicit frmExportWiz(QWidget* parent = nullptr);

    void SSWizardNavBar1_OnNavButton(int index);
    void Filename_Change();
    void BrowseBtn_Click();

    QLabel* Title = nullptr;
    QTabWidget* SSActiveTabs1 = nullptr;
    SSWizardNavBar* SSWizardNavBar1 = nullptr;
    ctl::ComboBox* ExportList = nullptr;
    QListWidget* ExportTypes = nullptr;
    ctl::ListView* ExportSel = nullptr;
    QLineEdit* Filename = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QCheckBox* SafeCells = nullptr;
    QProgressBar* ProgBar = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void FillExportSets(const QString& section);
    void FillExportFields(const QString& section, qint32 setNo);
    void ApplyFieldSelection(qint32 setNo);
    void StoreFieldSelection(qint32 setNo);
    void LoadSelections();
    void SaveSelections();
    void setButtons();
    void showStep(int step);
    qint32 chosenSet() const;

    WizardFrame m_frame;
    QStringList m_titles;
    QList<CsvSet> m_sets;
    int m_step = 0;
    QString m_selectText;
    bool m_saved = false;
};

// The tool "ID_Export" opens the wizard.
void RegisterExportWizard();
