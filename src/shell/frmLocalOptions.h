#pragma once
// The options of this installation: reference texts in lists and the warning colour.
#include "core/FormSupport.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmLocalOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmLocalOptions(QWidget* parent = nullptr);
    // Shows the current global values; run at every opening.
    void Form_Load();
    QColor WarnColourValue() const { return m_colour; }

private:
    void setSwatch(const QColor& colour);
    void WarnColour_Click();
    void OkBtn_Click();

    QCheckBox* ShowIDs = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* WarnColour = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QColor m_colour;
};
