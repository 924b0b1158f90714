#pragma once
// The options of this installation: reference texts in lists and the warning colour.
#include <QColor>
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// NoTextCol holds red in its low byte, then green, then blue.
QColor ColourFromRGB(qint32 value);
qint32 RGBFromColour(const QColor& colour);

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
