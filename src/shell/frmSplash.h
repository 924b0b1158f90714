#pragma once
// The first window of every run: artwork and version, and in sign-in mode the user name
// and password boxes.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* Picture1 = nullptr;
    QLabel* Picture2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void OkBtn_Click();
    void CancelBtn_Click();
    void Unload();
    bool inSignIn() const;
    void setTopmost(bool on);

    bool m_unloaded = false;
};

// Loads and shows the splash screen, modeless; in sign-in mode its timer is stopped and
// the six sign-in controls are shown.
void ShowSplash(bool signIn);
// Fills start-up's hooks: the sign-in check and the splash screen.
void RegisterShellSeams();
