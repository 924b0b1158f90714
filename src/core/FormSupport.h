#pragma once
// What the screens share: the warning colour, required-field labels and the OK/Cancel pair.
#include <QColor>
#include <QList>

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// NoTextCol holds red in its low byte, then green, then blue.
QColor ColourFromRGB(qint32 value);
qint32 RGBFromColour(const QColor& colour);

// Paints a required field's label in NoTextCol, or back in its window's text colour.
void SetLabelWarned(QLabel* label, bool warned);
bool IsLabelWarned(const QLabel* label);
// Names the warned labels (less their closing colon) in the "Form not complete" message,
// each line ended by lineEnd; true when one was warned.
bool ReportMissingFields(const QList<QLabel*>& labels, QChar lineEnd = u'\n');

// The hourglass pointer for the length of one operation.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// "&Ok" (OkBtn, the default) and "&Cancel" (CancelBtn) in a button box.
QDialogButtonBox* MakeOkCancelButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel);

// The user name and two password boxes of the user screens, each under its label
// "Label_0".."Label_2" in grid rows 0 to 2: 50 characters at most, passwords hidden.
void LayOutUserAndPasswords(QGridLayout* grid, QWidget* labelParent, QLineEdit* const (&boxes)[3],
                            QLabel* (&labels)[3], const char* const (&captions)[3]);
