#pragma once
// Asked when a course is full: the keywords of the contact's waiting-list entry and the latest
// date he is willing to start, handed back in DialogResultText and DialogResult (-1: not put on
// the list).
#include <QDialog>

class QLineEdit;
class QPushButton;
namespace ctl {
class DatePicker;
}

class frmWaitList : public QDialog {
    Q_OBJECT
public:
    explicit frmWaitList(QWidget* parent = nullptr);

    void ExitBtn_Click();
    void CanBtn_Click();

    QLineEdit* Keywords = nullptr;
    ctl::DatePicker* LatestDate = nullptr;
    QPushButton* ExitBtn = nullptr;
    QPushButton* CanBtn = nullptr;
};

// "frmWaitList": a new one for each opening.
void RegisterWaitList();
