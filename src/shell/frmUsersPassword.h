#pragma once
// Sets one user's password: typed twice, never shown.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmUsersPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmUsersPassword(QWidget* parent = nullptr);

    // Set by the opener: whose password (shown, disabled) and, in AddBtn's "Tag"
    // property, his UserID as text.
    QLineEdit* UserName = nullptr;
    QLineEdit* NewPass1 = nullptr;
    QLineEdit* NewPass2 = nullptr;
    QLabel* Label[3] = {};
    QPushButton* AddBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

private:
    void NewPass_Change(int index);
    void AddBtn_Click();
};
