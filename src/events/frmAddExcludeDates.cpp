/*
 * Edits one range of excluded days in a dialog that is kept and used again for each opening.
 * Form_Load first wipes what the previous opening left, then the opener may fill in a stored
 * range, and showEvent notes the fields as they stand once that is done. From there edits just
 * raise m_warn, which the timer passes on to the look of the save button. Save chooses between
 * adding and updating by the button's "Tag", checks the order of the dates and leaves the outcome
 * in DialogResult and DialogResultText.
 */
#include "events/frmAddExcludeDates.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

QString PlainDateText(const QDate& date)
{
    return QString::number(date.day()) + QLatin1Char('/') + QString::number(date.month()) + QLatin1Char('/')
           + QString::number(date.year());
}

frmAddExcludeDates::frmAddExcludeDates(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmAddExcludeDates"));
    setWindowTitle(QStringLiteral("Exclusion Dates"));
    RefName = MakeTextBox(this, QStringLiteral("RefName"), 20);
    FromDate = Named(new ctl::DatePicker(this), QStringLiteral("FromDate"));
    ToDate = Named(new ctl::DatePicker(this), QStringLiteral("ToDate"));
    // Both ends must hold a date, because Save compares and converts them without a test for an
    // empty one.
    FromDate->setAllowEmpty(false);
    ToDate->setAllowEmpty(false);
    MakeAddExitButtons(this, AddBtn, CanBtn);
    LayOutEditor(this,
                 MakeFieldGrid({
                     {MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Reference ID:"), RefName), RefName},
                     {MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Exclude From:"), FromDate), FromDate},
                     {MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("To:"), ToDate), ToDate},
                 }),
                 AddBtn, CanBtn);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(RefName, &QLineEdit::textChanged, this, [this] { m_warn = true; });
    connect(FromDate, &ctl::DatePicker::valueChanged, this, [this] { m_warn = true; });
    connect(ToDate, &ctl::DatePicker::valueChanged, this, [this] { m_warn = true; });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    FromDate->installEventFilter(this);
    ToDate->installEventFilter(this);
    Form_Load();
}

void frmAddExcludeDates::Form_Load()
{
    // The dialog is shared, so the key of a range changed earlier must go, or Save would update
    // that range instead of adding a new one.
    AddBtn->setProperty("Tag", QString());
    AddBtn->setText(QStringLiteral("&Add"));
    // An opener that only shows a range hides this button, and the next opening needs it back, as
    // Save refuses while it is hidden.
    AddBtn->show();
    RefName->clear();
    RefName->setReadOnly(false);
    FromDate->setEnabled(true);
    ToDate->setEnabled(true);
    // eventFilter may have left a minimum from the last opening. It has to go before the values
    // are set: with a minimum of 10 May, a ToDate of 3 May could not be shown.
    ToDate->clearMinimumDate();
    const QDate today = QDate::currentDate();
    FromDate->setValue(today);
    ToDate->setValue(today);
    // Cleared after the dates and the reference are set, since their change signals raise it.
    m_warn = false;
    m_saved = false;
    Timer1->start();
}

// The limit is renewed both on leaving FromDate and on entering ToDate, so a start that was set by
// code, with FromDate never focused, counts too.
bool frmAddExcludeDates::eventFilter(QObject* watched, QEvent* event)
{
    // The end cannot be chosen before the start.
    if ((watched == FromDate && event->type() == QEvent::FocusOut)
        || (watched == ToDate && event->type() == QEvent::FocusIn))
        ToDate->setMinimumDate(FromDate->value());
    return QDialog::eventFilter(watched, event);
}

void frmAddExcludeDates::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_warn);
}

bool frmAddExcludeDates::Save()
{
    // A view-only opening has no save button, and no other way to save either.
    if (AddBtn->isHidden())
        return false;
    // The order is tested again here because the minimum on ToDate follows focus changes only.
    // Equal dates pass, as the range offered at opening, today to today, has to.
    const QDate from = FromDate->value();
    const QDate to = ToDate->value();
    // The generator would skip no day of such a range.
    if (to < from) {
        dlg::messageBox(QStringLiteral("An exclusion cannot end before it starts: choose a \"To:\" date on or "
                                       "after the \"Exclude From:\" date."),
                        dlg::OkOnly | dlg::Exclamation, windowTitle());
        DialogResult = 0;
        return false;
    }
    const ExclusionDateRow range = fieldsNow();
    const QString& reference = range.reference;
    const QString rangeKey = AddBtn->property("Tag").toString();
    const qint32 result = rangeKey.isEmpty() ? Course_AddExclusionDate(range.dateFrom, range.dateTo, reference)
                                             : Course_UpdateExclusionDate(rangeKey.toInt(), range, m_shown);
    // m_warn stays set after a failed save, so the edits still count as unsaved.
    if (result < 1) {
        DialogResult = 0;
        return false;
    }
    DialogResult = result;
    // For 24 December 2026 to 2 January 2027 the text ends in "24/12/2026 - 2/1/2027".
    DialogResultText = FormatCodedName(reference, PlainDateText(from) + QStringLiteral(" - ") + PlainDateText(to));
    // What was just stored becomes the state the next update is compared with.
    m_shown = range;
    m_warn = false;
    m_saved = true;
    return true;
}

ExclusionDateRow frmAddExcludeDates::fieldsNow() const
{
    return {RefName->text(), DateToLong(FromDate->value()), DateToLong(ToDate->value())};
}

// Spontaneous show events come from the window system, for instance when a minimised window
// returns. Taking the fields again then would make half-typed edits look like the stored range.
void frmAddExcludeDates::showEvent(QShowEvent* event)
{
    // The opener fills the range before showing it: a save compares with what is shown now.
    if (!event->spontaneous())
        m_shown = fieldsNow();
    EditorDialog::showEvent(event);
}

bool frmAddExcludeDates::hasUnsavedChanges() const
{
    return m_warn && !AddBtn->isHidden();
}

void RegisterExclusionDates()
{
    RegisterScreen(QStringLiteral("frmAddExcludeDates"), []() -> QDialog* {
        auto* dialog = SharedScreen<frmAddExcludeDates>();
        dialog->Form_Load();
        return dialog;
    });
}
