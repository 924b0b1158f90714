#pragma once
// Registers an existing database file as a system data source.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class frmRegisterDB : public QDialog {
    Q_OBJECT
public:
    explicit frmRegisterDB(QWidget* parent = nullptr);

    QTabWidget* tabRegister = nullptr;
    QLabel* Label_0 = nullptr; // "Data Source Name:"
    QLineEdit* DSN = nullptr;
    QLabel* Label_1 = nullptr; // "Description:"
    QLineEdit* Description = nullptr;
    QGroupBox* fraDatabase = nullptr;
    QLabel* DatabasePath = nullptr;
    QPushButton* SelectBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    // Escape and the Cancel button close without asking.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void DSN_Change();
    void SelectBtn_Click();
    void OkBtn_Click();
    void CancelBtn_Click();

    bool m_changed = false;
};

// Opens the dialog empty, modal.
void ShowRegisterDB(QWidget* parent = nullptr);
