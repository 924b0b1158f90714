#pragma once
// "Exclusion Dates": adds one stored exclusion range or changes one. The opener puts the
// range key in AddBtn's "Tag" (empty: a new range), the fields of a range being changed, and
// clears Warn; afterwards DialogResult holds the saved range's key (0 when nothing was saved)
// and DialogResultText its list text.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;
namespace ctl {
class DatePicker;
}

class frmAddExcludeDates : public QDialog {
    Q_OBJECT
    // Unsaved changes; openers reach it by name through the screen registry.
    Q_PROPERTY(bool Warn READ Warn WRITE setWarn)
public:
    explicit frmAddExcludeDates(QWidget* parent = nullptr);

    bool Warn() const { return m_warn; }
    void setWarn(bool warn) { m_warn = warn; }

    // Each opening starts here: a new range from today to today, nothing saved yet.
    void Form_Load();
    void AddBtn_Click();
    void CanBtn_Click();
    void Timer1_Timer();

    QLineEdit* RefName = nullptr;
    ctl::DatePicker* FromDate = nullptr;
    ctl::DatePicker* ToDate = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // Esc, the close box and Exit: the close question, which may keep the dialog open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Save();

    bool m_warn = false;
    bool m_saved = false;
};

// Day, month and year as plain numbers: 2/1/2027.
QString PlainDateText(const QDate& date);

// Registers the dialog for the openers of other screens (LoadRegisteredScreen).
void RegisterExclusionDates();
