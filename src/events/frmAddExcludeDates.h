#pragma once
// "Exclusion Dates": adds one stored exclusion range or changes one. The opener puts the
// range key in AddBtn's "Tag" (empty: a new range), the fields of a range being changed, and
// clears Warn; afterwards DialogResult holds the saved range's key (0 when nothing was saved)
// and DialogResultText its list text.
#include "core/EditorDialog.h"
#include "courses/data/CourseModule.h"

#include <optional>

class QLineEdit;
class QPushButton;
class QTimer;
namespace ctl {
class DatePicker;
}

class frmAddExcludeDates : public EditorDialog {
    Q_OBJECT
    // Unsaved changes; openers reach it by name through the screen registry.
    Q_PROPERTY(bool Warn READ Warn WRITE setWarn)
public:
    explicit frmAddExcludeDates(QWidget* parent = nullptr);

    bool Warn() const { return m_warn; }
    void setWarn(bool warn) { m_warn = warn; }

    // Each opening starts here: a new range from today to today, nothing saved yet.
    void Form_Load();
    void Timer1_Timer();

    QLineEdit* RefName = nullptr;
    ctl::DatePicker* FromDate = nullptr;
    ctl::DatePicker* ToDate = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool Save() override;
    bool hasUnsavedChanges() const override;
    QTimer* editorTimer() const override { return Timer1; }

    ExclusionDateRow fieldsNow() const;

    bool m_warn = false;
    // The range as shown at opening or last saved; a save writes only what differs.
    std::optional<ExclusionDateRow> m_shown;
};

// Day, month and year as plain numbers: 2/1/2027.
QString PlainDateText(const QDate& date);

// Registers the dialog for the openers of other screens (LoadRegisteredScreen).
void RegisterExclusionDates();
