/*
 * Lists the card payments of a chosen period and lets the user tick those to be marked as cleared.
 * Leaving either date box puts the dates in order and fills the list again through fill(). A tick
 * raises m_warn, which the timer passes to the Update button's painting and reject() consults
 * before closing. OkBtn_Click() hands the ticked payments on and lowers m_warn again, whether
 * pressed or run from the closing question.
 */
#include "enrolment/frmCreditCardLog.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/MiscModule.h"
#include "core/RightsAreas.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmCreditCardLog::frmCreditCardLog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreditCardLog"));
    setWindowTitle(QStringLiteral("Credit Card Payment History"));
    FromDate = Named(new ctl::DatePicker(this), QStringLiteral("FromDate"));
    ToDate = Named(new ctl::DatePicker(this), QStringLiteral("ToDate"));
    for (ctl::DatePicker* picker : {FromDate, ToDate}) {
        picker->setAllowEmpty(false);
        picker->setCalendarPopup(true);
        // Lets eventFilter see the focus leave a picker, which is what refreshes the list.
        picker->installEventFilter(this);
    }
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Show Credit Card transactions from:"), FromDate);
    Label2 = MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("and up to:"), ToDate);
    CreditView = Named(new ctl::ListView(this), QStringLiteral("CreditView"));
    CreditView->setCheckboxes(true);
    CreditView->setAccessibleName(QStringLiteral("Credit card payments"));
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Update"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));

    auto* period = new QHBoxLayout;
    period->addWidget(Label1);
    period->addWidget(FromDate);
    period->addWidget(Label2);
    period->addWidget(ToDate);
    period->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(period);
    main->addWidget(CreditView, 1);
    main->addLayout(buttons);
    resize(900, 420);

    connect(CreditView, &ctl::ListView::itemCheck, this, [this] { m_warn = true; });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });

    // Form_Load
    CreditView->setColumns({QStringLiteral("Transaction Date"), QStringLiteral("Amount Paid"),
                            QStringLiteral("Card Holder Name"), QStringLiteral("Card Holder Addr"),
                            QStringLiteral("Card Type"), QStringLiteral("Course"), QStringLiteral("Contact"),
                            QStringLiteral("Card Number")});
    const QDate today = QDate::currentDate();
    FromDate->setValue(today.addDays(-7));
    ToDate->setValue(today);
    // Needs the columns and both dates set above, since it reads the period from the pickers.
    fill();
    // Cleared after the fill, so nothing raised while the list was being built counts as the
    // user's change.
    m_warn = false;
    Timer1->start();
}

// Reads the period from the pickers at each call. Only a right of exactly 9 asks for whole card
// numbers; every other value passes false.
void frmCreditCardLog::fill()
{
    WaitCursor wait;
    // Whole card numbers only for those given them outright.
    const bool fullNumbers = GetSecurityRight(RightsArea::CardLogFullNumbers) == 9;
    CreditCard_History(*CreditView, DateToLong(FromDate->value()), DateToLong(ToDate->value()), fullNumbers);
}

// Orders the period before querying: 10 March to 3 March becomes 3 March to 10 March, so fill()
// gets the earlier date first.
void frmCreditCardLog::Dates_LostFocus()
{
    const QDate from = FromDate->value();
    const QDate to = ToDate->value();
    if (to < from) {
        FromDate->setValue(to);
        ToDate->setValue(from);
    }
    fill();
}

bool frmCreditCardLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == FromDate || watched == ToDate))
        Dates_LostFocus();
    // The event is passed on in every case; the pickers still need their own focus handling.
    return QDialog::eventFilter(watched, event);
}

void frmCreditCardLog::Timer1_Timer()
{
    PaintSaveButton(OkBtn, m_warn);
}

void frmCreditCardLog::OkBtn_Click()
{
    // The payment's number is the item's key without its first character: a key "K57" would give
    // 57. Whatever builds the keys must keep to that one-character prefix.
    for (ctl::ListItem* item : CreditView->items())
        if (item->isChecked())
            CreditCard_PaymentCleared(item->key().mid(1).toInt());
    m_warn = false;
}

void frmCreditCardLog::CanBtn_Click()
{
    reject();
}

// The one way out, for the Exit button as for Esc and the close box. Saving from the question runs
// the update, which lowers m_warn, so the callback reports success; a refusal returns with the
// timer still running.
void frmCreditCardLog::reject()
{
    if (!MayCloseEditor(m_warn, [this] {
            OkBtn_Click();
            return !m_warn;
        }))
        return;
    Timer1->stop();
    QDialog::reject();
}

void RegisterCreditCardLog()
{
    // The dialog is built afresh inside the callback, so each opening starts with the last seven
    // days and no ticks carried over.
    RegisterTool(QStringLiteral("ID_CreditCardPayments"), [] {
        frmCreditCardLog log;
        dlg::showModal(&log);
    });
}
