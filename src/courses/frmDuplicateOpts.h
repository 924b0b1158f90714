#pragma once
// The parts of a course that "Paste Duplicate" copies: one tick box per bit of DuplicateOptions.
#include <QDialog>
#include <array>

class QCheckBox;
class QPushButton;

class frmDuplicateOpts : public QDialog {
    Q_OBJECT
public:
    explicit frmDuplicateOpts(QWidget* parent = nullptr);

    void ExitBtn_Click();
    void CanBtn_Click() { reject(); }

    // Box i stands for the bit of value 2 to the power i.
    std::array<QCheckBox*, 7> CopyChk{};
    QPushButton* ExitBtn = nullptr;
    QPushButton* CanBtn = nullptr;
};

// Shows a fresh dialog modal; DuplicateOptions changes only through its "&Ok".
void ShowDuplicateOptions(QWidget* parent = nullptr);
