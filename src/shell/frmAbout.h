#pragma once
// The About box: program and database versions and the maker's notices.
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

private:
    void SysInfoBtn_Click();

    QLabel* Label1 = nullptr;
    QPushButton* SysInfoBtn = nullptr;
    QPushButton* OkBtn = nullptr;
};
