#pragma once
// Changes the password of the PostgreSQL login the program is connected with.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class frmDBPass : public QDialog {
    Q_OBJECT
public:
    explicit frmDBPass(QWidget* parent = nullptr);

    QTabWidget* SSTab1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr; // "Password:"
    QLineEdit* OldPass = nullptr;
    QLabel* Label3 = nullptr; // "New Password:"
    QLineEdit* NewPass1 = nullptr;
    QLabel* Label4 = nullptr; // "Confirm Password:"
    QLineEdit* NewPass2 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Set when the connection could not be reopened: the program must start over.
    bool RestartNeeded() const { return m_restart; }

private:
    void OkBtn_Click();
    // Reopens the program's connection after the change (or after it failed); false
    // when it cannot be reopened.
    bool reconnect();

    bool m_restart = false;
};

// Shows the dialog modal; when the connection could not be reopened afterwards, the
// main window closes and start-up runs again.
void ShowDBPass(QWidget* parent = nullptr);
