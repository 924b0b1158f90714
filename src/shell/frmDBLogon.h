#pragma once
// The logon prompt for a database that refused the connection.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmDBLogon : public QDialog {
    Q_OBJECT
public:
    explicit frmDBLogon(QWidget* parent = nullptr);

    QGroupBox* fraLogin = nullptr;
    QLabel* lblStep3_2 = nullptr; // "&UID:"
    QLabel* lblStep3_3 = nullptr; // "&Password:"
    QLineEdit* txtUID = nullptr;
    QLineEdit* txtPWD = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    // Every way of accepting is the OK button's.
    void accept() override;

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
};

// Shows the prompt modal. OK leaves the typed values in DBUserID and DBPassword and sets
// DialogResult to 1; Cancel changes neither. The caller sets DialogResult to 0 first.
void ShowDBLogon();
