#pragma once
// Picks the field a file column feeds: DialogResult is the target's position (from 1), 0 for
// none or not imported, -1 for Cancel (the close box too); DialogResultText its label.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
namespace ctl {
class ComboBox;
}

class frmChangeMap : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeMap(QWidget* parent = nullptr);

    void ExitBtn_Click();
    void CanBtn_Click();

    QLabel* Label1 = nullptr;
    ctl::ComboBox* FieldList = nullptr;
    QCheckBox* ImportField = nullptr;
    QPushButton* ExitBtn = nullptr;
    QPushButton* CanBtn = nullptr;

public slots:
    void reject() override;
};
