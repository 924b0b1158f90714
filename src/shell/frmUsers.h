#pragma once
// The user list, a child window of the main window: add users, set the rights of the
// selected users, delete them, set a password.
#include <QWidget>

class QPushButton;

namespace ctl {
class ListView;
} // namespace ctl

class frmUsers : public QWidget {
    Q_OBJECT
public:
    explicit frmUsers(QWidget* parent = nullptr);

    // Reloads the list; the main window calls it after a database switch.
    Q_INVOKABLE void Form_Refresh();

    ctl::ListView* MainList = nullptr;
    QPushButton* AddBtn = nullptr;
    // Its "Tag" property: " " when the user editor opens read-only.
    QPushButton* EditBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* SetPassBtn = nullptr;
    QPushButton* RefBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyUserRights();
    void AddBtn_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    void SetPassBtn_Click();
    void ExitBtn_Click();
};
