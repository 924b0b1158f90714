/*
 * Shows one student's account on a course, takes a new payment and lets entitled users correct the
 * figures. Leaving an amount box runs its rule, which brings the dependent figures into line and
 * ends in RecalcFee. OkBtn_Click saves through Course_RecordPayment, sending corrections as
 * differences from the stored amounts and the new payment as a log entry, and then acts on the
 * outcome. m_warn marks unsaved changes; writing to a box from code sets it too, so code that
 * loads stored figures clears it afterwards.
 */
#include "enrolment/frmStudentInfo.h"

#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/RightsAreas.h"
#include "core/System.h"
#include "courses/data/CourseModule.h"
#include "enrolment/MoneyBox.h"
#include "enrolment/frmCCard.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Only the exact full right counts; any other value that GetSecurityRight gives is treated as no
// right.
bool fullRight(qint16 area)
{
    return GetSecurityRight(area) == FullAccessRight;
}

// A box open for typing: unlocked, in the tab order, on the window background.
void setTyped(QLineEdit* box, bool amount)
{
    box->setReadOnly(false);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setPalette(QPalette());
    if (amount)
        box->setAlignment(Qt::AlignLeft);
}

} // namespace

frmStudentInfo::frmStudentInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStudentInfo"));
    setWindowTitle(QStringLiteral("For"));
    const QString symbol = QLatin1Char(' ') + GetSystemValue(SystemCurrencySymbol);
    auto* grid = new QGridLayout;
    int row = 0;
    // A figure with its label in the next row of the grid.
    const auto figure = [&](const QString& name, const QString& labelName, const QString& caption, int maxLength,
                            bool amount, bool withSymbol = true) {
        // maxLength holds a text figure; no limit cuts an amount the screen writes.
        QLineEdit* box = amount ? MakeAmountBox(this, name) : MakeTextBox(this, name, maxLength);
        ShowAsFigure(box, amount);
        QLabel* label = MakeLabel(this, labelName, caption + (withSymbol ? symbol : QString()), box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
        return box;
    };
    m_basicFee = figure(QStringLiteral("BasicFee"), QStringLiteral("LblCourseFee"), QStringLiteral("Course Fee"), 14,
                        true);
    m_discount = MakeAmountBox(this, QStringLiteral("Discount"), true);
    ShowAsFigure(m_discount, true);
    m_hardDiscount = MakeAmountBox(this, QStringLiteral("HardDiscount"));
    ShowAsFigure(m_hardDiscount, true);
    m_hardDiscount->setAccessibleName(QStringLiteral("Discount amount"));
    auto* discountRow = new QHBoxLayout;
    discountRow->addWidget(m_discount);
    discountRow->addWidget(MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("%")));
    auto* equals = MakeLabel(this, QStringLiteral("Label9"), QStringLiteral("="));
    equals->setAlignment(Qt::AlignCenter);
    discountRow->addWidget(equals);
    discountRow->addWidget(m_hardDiscount);
    grid->addWidget(MakeLabel(this, QStringLiteral("LblDiscount"), QStringLiteral("Discount") + symbol, m_discount),
                    row, 0);
    grid->addLayout(discountRow, row++, 1);
    m_concession = figure(QStringLiteral("Concession"), QStringLiteral("Label7"), QStringLiteral("Concession Type:"),
                          50, false, false);
    m_netFee = figure(QStringLiteral("NetFee"), QStringLiteral("LblNetFee"), QStringLiteral("Net Course Fee"), 14,
                      true);
    m_taxName = figure(QStringLiteral("TaxName"), QStringLiteral("Label4"), QStringLiteral("Tax Type:"), 20, false,
                       false);
    m_taxRate = figure(QStringLiteral("TaxRate"), QStringLiteral("Label5"), QStringLiteral("Tax Rate in %:"), 5, true,
                       false);
    m_totalAmountDue = figure(QStringLiteral("TotalAmountDue"), QStringLiteral("lblTotalDue"),
                              QStringLiteral("Course Fee Total"), 14, true);

    grid->addWidget(MakeLabel(this, QStringLiteral("Label11"), QStringLiteral("Previous Payments:")), row++, 0);
    m_cash = figure(QStringLiteral("Cash"), QStringLiteral("LblCashPayments"), QStringLiteral("Cash"), 14, true);
    m_cheque = figure(QStringLiteral("Cheque"), QStringLiteral("LblCheque"), QStringLiteral("Cheque"), 14, true);
    m_cCard = figure(QStringLiteral("CCard"), QStringLiteral("LblCCard"), QStringLiteral("Credit Card"), 14, true);
    // The figure helper hands back only the box, so the label is found again by name; it is needed
    // below for the voucher's real name.
    for (int i = 0; i < 5; ++i) {
        m_voucher[i] = figure(QStringLiteral("Voucher_%1").arg(i), QStringLiteral("LblVouchers_%1").arg(i),
                              QStringLiteral("Voucher %1").arg(i + 1), 14, true);
        m_lblVouchers[i] = findChild<QLabel*>(QStringLiteral("LblVouchers_%1").arg(i));
    }
    grid->addWidget(MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Grand Total:")), row++, 0);
    m_paid = figure(QStringLiteral("Paid"), QStringLiteral("LblTotal"), QStringLiteral("Total Paid"), 14, true);
    m_owed = figure(QStringLiteral("Owed"), QStringLiteral("LblOwed"), QStringLiteral("Amount Owed"), 14, true);

    // The new payment.
    m_frame1 = Named(new QGroupBox(QStringLiteral("New Payment"), this), QStringLiteral("Frame1"));
    auto* pay = new QGridLayout(m_frame1);
    pay->addWidget(MakeLabel(m_frame1, QStringLiteral("Label3"), QStringLiteral("Make Payment:")), 0, 0, 1, 2);
    int payRow = 1;
    const auto newPayment = [&](const QString& name, const QString& labelName, const QString& caption) {
        QLineEdit* box = MakeAmountBox(m_frame1, name);
        box->setText(MoneyText(Currency()));
        pay->addWidget(MakeLabel(m_frame1, labelName, caption, box), payRow, 0);
        pay->addWidget(box, payRow++, 1);
        return box;
    };
    m_payment = newPayment(QStringLiteral("Payment"), QStringLiteral("LblNewPayment_0"),
                           QStringLiteral("Cash") + symbol);
    m_chequePayment = newPayment(QStringLiteral("ChequePayment"), QStringLiteral("LblNewPayment_1"),
                                 QStringLiteral("Cheque") + symbol);
    m_cCardPayment = newPayment(QStringLiteral("CCardPayment"), QStringLiteral("LblNewPayment_2"),
                                QStringLiteral("Credit Card") + symbol);
    for (int i = 0; i < 5; ++i) {
        m_vPayment[i] = newPayment(QStringLiteral("VPayment_%1").arg(i), QStringLiteral("LblVouchersName_%1").arg(i),
                                   QStringLiteral("Voucher %1").arg(i + 1));
        m_lblVouchersName[i] = m_frame1->findChild<QLabel*>(QStringLiteral("LblVouchersName_%1").arg(i));
    }

    m_receipt = MakeTextBox(this, QStringLiteral("Receipt"), 20);
    // Locked until ApplyUserRights finds the payments right. RecalcFee also takes this lock as its
    // sign that the user may not take payments.
    m_receipt->setReadOnly(true);
    m_info = MakeNotesBox(this, QStringLiteral("Info"), 255);
    m_info->setReadOnly(true);
    // Room for four lines; more scroll.
    m_info->setFixedHeight(4 * m_info->fontMetrics().lineSpacing()
                           + 2 * (m_info->frameWidth() + qRound(m_info->document()->documentMargin())));
    auto* notes = new QGridLayout;
    notes->addWidget(MakeLabel(this, QStringLiteral("Label8"), QStringLiteral("Receipt No:"), m_receipt), 0, 0);
    notes->addWidget(m_receipt, 0, 1);
    notes->addWidget(MakeLabel(this, QStringLiteral("LblNotes"), QStringLiteral("Notes:"), m_info), 1, 0, Qt::AlignTop);
    notes->addWidget(m_info, 1, 1);

    m_okBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Update"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Overide"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Cancel"));
    // Without this the dialog could press one of the buttons on Enter while an amount is being
    // typed.
    for (QPushButton* b : {m_okBtn, m_editBtn, m_exitBtn})
        b->setAutoDefault(false);
    m_okBtn->hide();
    m_editBtn->hide();
    m_frame1->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_editBtn);
    buttons->addWidget(m_exitBtn);

    auto* columns = new QHBoxLayout;
    columns->addLayout(grid);
    columns->addWidget(m_frame1, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(notes);
    main->addLayout(buttons);

    // Every change of a figure, a new payment, the texts and the notes is an unsaved change.
    QList<QLineEdit*> changing{m_cash,    m_cheque,        m_cCard,        m_discount,   m_hardDiscount, m_taxRate,
                               m_payment, m_chequePayment, m_cCardPayment, m_concession, m_taxName,      m_receipt};
    for (int i = 0; i < 5; ++i)
        changing << m_voucher[i] << m_vPayment[i];
    for (QLineEdit* box : changing) {
        connect(box, &QLineEdit::textChanged, this, [this] { m_warn = true; });
        box->installEventFilter(this);
    }
    connect(m_info, &QPlainTextEdit::textChanged, this, [this] { m_warn = true; });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });

    // Form_Load: the voucher kinds in use, then the user's rights.
    for (int k = 0; k < 5; ++k) {
        // The five voucher names are settings that follow each other, so k = 2 reads the third. An
        // empty name hides that voucher's labels and boxes, yet RecalcFee still adds up a hidden
        // box.
        const QString name = GetSystemValue(SystemFirstVoucherName + k);
        if (name.isEmpty()) {
            for (QWidget* w : {static_cast<QWidget*>(m_lblVouchers[k]), static_cast<QWidget*>(m_lblVouchersName[k]),
                               static_cast<QWidget*>(m_vPayment[k]), static_cast<QWidget*>(m_voucher[k])})
                w->hide();
        } else {
            m_lblVouchers[k]->setText(name + symbol);
            m_lblVouchersName[k]->setText(name + symbol);
        }
    }
    ApplyUserRights();
    // Comes after everything that sets texts above, or the screen would open as already changed.
    m_warn = false;
    m_timer1->start();
}

QAbstractButton& frmStudentInfo::OkBtn()
{
    return *m_okBtn;
}

QAbstractButton& frmStudentInfo::EditBtn()
{
    return *m_editBtn;
}

void frmStudentInfo::setPaidTag(const QString& text)
{
    m_paid->setProperty("Tag", text);
}

void frmStudentInfo::setOwedTag(const QString& text)
{
    m_owed->setProperty("Tag", text);
}

// The course is kept as text in the button's Tag property and read back by CourseKey. A tag never
// set, or one that is no number, reads as 0, which OkBtn_Click takes as not enrolled.
void frmStudentInfo::setExitBtnTag(qint32 courseRef)
{
    m_exitBtn->setProperty("Tag", QString::number(courseRef));
}

qint32 frmStudentInfo::CourseKey() const
{
    return m_exitBtn->property("Tag").toString().toInt();
}

// The student comes from the list row when there is one, its key being one leading character and
// the number: a key X57 gives 57. Failing that the row key of m_rows is used, and with neither the
// result is 0.
qint32 frmStudentInfo::contactRef() const
{
    return m_itmx ? m_itmx->key().mid(1).toInt() : m_rows ? m_rowKey : 0;
}

// Updates the payment state in the list this screen works on, through whichever of the two forms
// is set; with neither it does nothing.
void frmStudentInfo::showPaidState(const QString& state)
{
    if (m_itmx)
        m_itmx->setSubItem(1, state);
    else if (m_rows)
        m_rows->setText(m_rows->findKey(m_rowKey), 1, state);
}

// Call this after the boxes are filled. The discount is set before accountShown runs, since that
// asks discountToStore, and the snapshot is later handed to Course_RecordPayment along with the
// account to save.
void frmStudentInfo::setStoredFigures(Currency discount, const PaymentSplit& paid)
{
    m_exactDiscount = discount;
    m_storedPaid = paid;
    m_shownAccount = accountShown();
}

// Reads the account back from the boxes. The course and student references are not in a box and
// are added by OkBtn_Click.
StudentAccount frmStudentInfo::accountShown() const
{
    StudentAccount account;
    account.basicFee = MoneyValue(*m_basicFee);
    account.discount = discountToStore();
    account.concessionType = m_concession->text();
    account.receiptNo = m_receipt->text();
    account.notes = m_info->toPlainText();
    account.taxName = m_taxName->text();
    account.taxRate = MoneyValue(*m_taxRate);
    return account;
}

// The order matters: the correction step in OkBtn_Click uses 0 to 2 for cash, cheque and card and
// 3 to 7 for the vouchers.
QList<QLineEdit*> frmStudentInfo::paidBoxes() const
{
    QList<QLineEdit*> boxes{m_cash, m_cheque, m_cCard};
    for (QLineEdit* v : m_voucher)
        boxes << v;
    return boxes;
}

// The box shows a rounded percent. An amount of 30.00 off a fee of 90.00 is a third, shown as
// 33.33; as long as that text stands, the finer value is stored, so the net fee does not drift.
Currency frmStudentInfo::discountToStore() const
{
    return m_discount->text() == MoneyText(m_exactDiscount) ? m_exactDiscount : MoneyValue(*m_discount);
}

void frmStudentInfo::showPaid(const PaymentSplit& paid)
{
    m_cash->setText(MoneyText(paid.cash));
    m_cheque->setText(MoneyText(paid.cheque));
    m_cCard->setText(MoneyText(paid.card));
    for (int i = 0; i < 5; ++i)
        m_voucher[i]->setText(MoneyText(paid.vouchers[i]));
}

QList<QLineEdit*> frmStudentInfo::newPaymentBoxes() const
{
    QList<QLineEdit*> boxes{m_payment, m_chequePayment, m_cCardPayment};
    for (QLineEdit* v : m_vPayment)
        boxes << v;
    return boxes;
}

// Only opens things and takes nothing back, so it can be called again; RecalcFee does so to bring
// the payment frame back when money is owed.
void frmStudentInfo::ApplyUserRights()
{
    if (fullRight(RightsArea::Payments)) {
        m_frame1->show();
        m_info->setReadOnly(false);
        m_receipt->setReadOnly(false);
        m_okBtn->show();
    }
    if (fullRight(RightsArea::OverridePaidAmounts))
        m_editBtn->show();
}

// Works total, paid and owed out from the boxes. A net fee of 100.00 at 10 percent tax makes
// 110.00 due; with 60.00 paid, 50.00 is owed. When nothing is owed the new-payment frame goes, and
// hiding it leaves its boxes' texts alone.
void frmStudentInfo::RecalcFee()
{
    // Only for those who take payments, on an enrolment.
    if (m_receipt->isReadOnly())
        return;
    const Currency due = TotalDue(MoneyValue(*m_netFee), MoneyValue(*m_taxRate));
    m_totalAmountDue->setText(MoneyText(due));
    Currency paid;
    for (QLineEdit* v : m_voucher)
        paid += MoneyValue(*v);
    paid += MoneyValue(*m_cash) + MoneyValue(*m_cheque) + MoneyValue(*m_cCard);
    m_paid->setText(MoneyText(paid));
    const Currency owed = MoneyValue(*m_totalAmountDue) - paid;
    m_owed->setText(MoneyText(owed));
    if (owed > Currency())
        ApplyUserRights();
    else
        m_frame1->hide();
}

// Chooses how a box is handled when it is left. The new-payment boxes get None, because they count
// only once OK is pressed and change no figure before that.
frmStudentInfo::Rule frmStudentInfo::ruleOf(QObject* box) const
{
    if (box == m_discount)
        return Rule::Percent;
    if (box == m_hardDiscount)
        return Rule::Amount;
    if (box == m_taxRate)
        return Rule::Tax;
    if (box == m_cash || box == m_cheque || box == m_cCard
        || std::find(m_voucher.begin(), m_voucher.end(), box) != m_voucher.end())
        return Rule::Paid;
    return Rule::None;
}

void frmStudentInfo::amountLeft(QLineEdit* box)
{
    switch (ruleOf(box)) {
    case Rule::Percent: percentRule(); break;
    case Rule::Amount: amountRule(); break;
    case Rule::Tax: taxRule(); break;
    case Rule::Paid:
        box->setText(MoneyText(MoneyValue(*box)));
        RecalcFee();
        break;
    case Rule::None: break;
    }
}

// Here the percent leads: 25 percent off a fee of 80.00 gives a net fee of 60.00 and an amount of
// 20.00. With a zero fee the net fee and the amount stay as they are. The percent is cut to 100
// before it is used.
void frmStudentInfo::percentRule()
{
    m_discount->setText(MoneyText(MoneyValue(*m_discount)));
    const Currency hundred = Currency::fromUnits(100);
    if (MoneyValue(*m_discount) > hundred)
        m_discount->setText(QStringLiteral("100"));
    m_exactDiscount = MoneyValue(*m_discount);
    const Currency fee = MoneyValue(*m_basicFee);
    if (fee > Currency()) {
        const Currency net = ::NetFee(fee, MoneyValue(*m_discount)).rounded(2);
        m_netFee->setText(MoneyText(net));
        m_hardDiscount->setText(MoneyText(fee - net));
    }
    RecalcFee();
}

// Here the amount leads, and may not exceed the fee. With a fee of 90.00, an amount of 30.00 gives
// a net fee of 60.00 and shows 33.33 percent.
void frmStudentInfo::amountRule()
{
    m_hardDiscount->setText(MoneyText(MoneyValue(*m_hardDiscount)));
    const Currency fee = MoneyValue(*m_basicFee);
    if (MoneyValue(*m_hardDiscount) > fee)
        m_hardDiscount->setText(MoneyText(fee));
    // A zero fee is skipped, as no percentage of it can be worked out.
    if (fee > Currency()) {
        const Currency amount = MoneyValue(*m_hardDiscount);
        m_netFee->setText(MoneyText(fee - amount));
        // The finer percent is kept here because the box shows it rounded; saving the box's text
        // would give back a slightly different amount.
        m_exactDiscount = Currency::percentage(amount, fee);
        m_discount->setText(MoneyText(m_exactDiscount));
    }
    RecalcFee();
}

void frmStudentInfo::taxRule()
{
    m_taxRate->setText(MoneyText(MoneyValue(*m_taxRate)));
    if (MoneyValue(*m_taxRate) > Currency::fromUnits(100))
        m_taxRate->setText(QStringLiteral("100"));
    RecalcFee();
}

// Opens the card dialog for an amount above zero. Through the hand-back pointers the dialog can
// set m_card and the box; both belong to this screen and outlive the dialog, which ends with this
// function.
void frmStudentInfo::CCardPayment_LostFocus()
{
    if (MoneyValue(*m_cCardPayment) <= Currency())
        return;
    frmCCard card(this);
    card.Form_Setup(1);
    card.setHandBack({&m_card, m_cCardPayment});
    card.Prefill(m_card);
    card.setWarn(false);
    dlg::showModal(&card);
}

bool frmStudentInfo::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The three text boxes take any characters, so they skip the money handling; so does a box
    // that is locked.
    const bool amount = box && box != m_concession && box != m_taxName && box != m_receipt;
    if (!amount || box->isReadOnly())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Typing replaces the whole amount (after the click that gave the focus places the cursor).
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut) {
        ResetIfNoMoney(*box);
        if (box == m_cCardPayment)
            CCardPayment_LostFocus();
        else
            amountLeft(box);
    } else if (event->type() == QEvent::KeyPress) {
        const Rule rule = ruleOf(box);
        const int limit = rule == Rule::Percent || rule == Rule::Tax ? 6 : 9;
        const MoneyKey key = TypedMoneyKey(*box, *static_cast<QKeyEvent*>(event), limit);
        if (rule == Rule::Percent || rule == Rule::Amount || rule == Rule::Tax)
            m_warn = true;
        // Enter is swallowed here, so the dialog does not act on it. In the card box it moves the
        // focus to the Update button, and the FocusOut opens the card dialog; a hidden button
        // could not take the focus.
        if (key == MoneyKey::Enter) {
            if (box == m_cCardPayment) {
                if (MoneyValue(*box) > Currency() && m_okBtn->isVisible())
                    m_okBtn->setFocus();
            } else if (rule != Rule::None) {
                ResetIfNoMoney(*box);
                amountLeft(box);
            }
            return true;
        }
        return key == MoneyKey::Drop;
    }
    return QDialog::eventFilter(watched, event);
}

// Works as a switch between typing and figures. The cash box tells the present state: it is
// switched on each call, whatever the other rights, and read before anything changes.
void frmStudentInfo::EditBtn_Click()
{
    const bool open = m_cash->isReadOnly();
    const auto apply = [open](QLineEdit* box, bool amount) {
        if (open)
            setTyped(box, amount);
        else
            ShowAsFigure(box, amount);
    };
    if (fullRight(RightsArea::CharacteristicDiscounts)) {
        apply(m_discount, true);
        apply(m_hardDiscount, true);
        apply(m_concession, false);
    }
    if (fullRight(RightsArea::TaxLabelAndRate)) {
        apply(m_taxName, false);
        apply(m_taxRate, false);
    }
    for (QLineEdit* box : {m_cash, m_cheque, m_cCard})
        apply(box, true);
    for (QLineEdit* box : m_voucher)
        apply(box, true);
}

// Loads the record afresh when a save may or may not have gone through. Returns true only when the
// screen shows stored figures again.
bool frmStudentInfo::readAgainAfterDoubt()
{
    const qint32 courseRef = CourseKey();
    const qint32 student = contactRef();
    // Stays set when the reading fails, so the next OK comes back here instead of saving.
    m_mustReadAgain = !ReadAgainAfterDoubt([&] { Course_StudentInfo(*this, courseRef, student); });
    if (m_mustReadAgain) {
        dlg::messageBox(QStringLiteral("The record could not be read again yet, so it may not show what is stored. "
                                       "OK reads it again before anything is saved."),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Warning"));
        return false;
    }
    // The payment typed may be among the amounts paid now: it is taken again only if retyped.
    for (QLineEdit* box : newPaymentBoxes())
        box->setText(MoneyText(Currency()));
    RecalcFee();
    // Clearing the boxes and RecalcFee have raised the mark, though nothing here is unsaved.
    m_warn = false;
    if (CourseKey() != 0)
        showPaidState(PaymentStatus(MoneyValue(*m_paid), MoneyValue(*m_totalAmountDue)));
    dlg::messageBox(QStringLiteral("The record has been read again and shows what is stored: %1 paid, %2 still "
                                   "owed. Take the payment again only if it is not among the amounts paid.")
                        .arg(m_paid->text(), m_owed->text()),
                    dlg::OkOnly | dlg::Information, QStringLiteral("Warning"));
    return true;
}

// Checks, saves and closes. True means the screen was closed; each false leaves it open, either to
// try again or showing figures read afresh.
bool frmStudentInfo::OkBtn_Click()
{
    // Nothing is written over figures that may not be the stored ones.
    if (m_mustReadAgain) {
        readAgainAfterDoubt();
        return false;
    }
    PaymentSplit payment;
    QList<QLineEdit*> boxes = newPaymentBoxes();
    for (QLineEdit* box : boxes)
        box->setText(MoneyText(MoneyValue(*box)));
    payment.cash = MoneyValue(*m_payment);
    payment.cheque = MoneyValue(*m_chequePayment);
    payment.card = MoneyValue(*m_cCardPayment);
    for (int i = 0; i < 5; ++i)
        payment.vouchers[i] = MoneyValue(*m_vPayment[i]);
    const auto refuse = [] {
        dlg::messageBox(OverPaymentText() + QStringLiteral("\nNo Action Taken"), dlg::OkOnly,
                        QStringLiteral("Warning"));
        return false;
    };

    // What the screen shows as paid so far; an override of it is a correction of the stored total.
    PaymentSplit shown;
    shown.cash = MoneyValue(*m_cash);
    shown.cheque = MoneyValue(*m_cheque);
    shown.card = MoneyValue(*m_cCard);
    for (int i = 0; i < 5; ++i)
        shown.vouchers[i] = MoneyValue(*m_voucher[i]);
    const Currency due = TotalDue(MoneyValue(*m_netFee), MoneyValue(*m_taxRate));
    const bool paying = payment.total() != Currency();
    // Paying exactly what is left is allowed: with 110.00 due and 60.00 paid, 50.00 passes and
    // 50.01 is refused. Without a new payment the test is skipped, so a correction alone can be
    // saved.
    if (paying && due < shown.total() + payment.total())
        return refuse();

    const qint32 courseRef = CourseKey();
    // Course 0 has no account, so everything up to the closing is skipped.
    if (courseRef != 0) {
        StudentAccount account = accountShown();
        account.courseRef = courseRef;
        account.contactRef = contactRef();
        PaymentSplit corrections;
        const QList<QLineEdit*> paid = paidBoxes();
        // A correction is the difference to add to the stored amount: 40.00 changed to 55.00 gives
        // 15.00, changed to 30.00 gives -10.00. An untouched text gives zero, so rounding for
        // display cannot turn into a correction.
        const auto correction = [&](int kind, Currency stored) {
            return paid[kind]->text() == MoneyText(stored) ? Currency() : MoneyValue(*paid[kind]) - stored;
        };
        corrections.cash = correction(0, m_storedPaid.cash);
        corrections.cheque = correction(1, m_storedPaid.cheque);
        corrections.card = correction(2, m_storedPaid.card);
        for (int i = 0; i < 5; ++i)
            corrections.vouchers[i] = correction(3 + i, m_storedPaid.vouchers[i]);
        PaymentLog log;
        log.courseRef = courseRef;
        log.contactRef = account.contactRef;
        log.date = DateToLong(QDate::currentDate());
        log.receiptNo = account.receiptNo;
        log.paid = payment;
        PaymentSplit stored;
        switch (Course_RecordPayment(account, corrections, log, m_card, &stored, m_shownAccount)) {
        case PaymentOutcome::Failed:
            // Nothing was written: the screen stays as it was, the payment still to take.
            m_warn = true;
            return false;
        case PaymentOutcome::MayBeStored:
            // Shown as it was, a second OK would take the payment again.
            readAgainAfterDoubt();
            return false;
        case PaymentOutcome::NotEnrolled:
            dlg::messageBox(QStringLiteral("This student as of current is not enrolled on this course!"), dlg::OkOnly,
                            QStringLiteral("Warning"));
            // Shows what the course data now holds for this student; filling the boxes can raise
            // the mark, so it is cleared after.
            Course_StudentInfo(*this, courseRef, account.contactRef);
            m_warn = false;
            return false;
        case PaymentOutcome::OverPaid: {
            // Others' payments came first: the totals as they now stand, with this screen's corrections.
            m_storedPaid = stored;
            showPaid(stored + corrections);
            RecalcFee();
            return refuse();
        }
        case PaymentOutcome::Recorded: break;
        }
        m_storedPaid = stored;
        showPaid(stored);
        RecalcFee();
        showPaidState(PaymentStatus(stored.total(), AmountDue(account.basicFee, account.discount, account.taxRate)));
    }
    // A student not enrolled has no record to pay into: nothing is logged for him.
    m_warn = false;
    // The list rows are let go and the timer stopped before closing; accept is called on the base
    // class, so reject and its question do not run.
    m_timer1->stop();
    m_itmx = nullptr;
    m_rows = nullptr;
    QDialog::accept();
    return true;
}

// Runs from m_timer1 and repaints the button from m_warn, so setting the mark is enough.
void frmStudentInfo::Timer1_Timer()
{
    PaintSaveButton(m_okBtn, m_warn);
}

void frmStudentInfo::ExitBtn_Click()
{
    reject();
}

// Cancel, Escape and the window's own close button come through here.
void frmStudentInfo::reject()
{
    if (m_warn) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return;
        // A refused or failed save leaves the screen open, since this returns whatever OkBtn_Click
        // answered. Any answer but Cancel and Yes drops the changes and goes on to close.
        if (answer == dlg::Yes) {
            // The payment action closes the screen when it is done.
            OkBtn_Click();
            return;
        }
    }
    m_timer1->stop();
    m_itmx = nullptr;
    m_rows = nullptr;
    QDialog::reject();
}

void RegisterStudentInfo()
{
    RegisterScreen(QStringLiteral("frmStudentInfo"), []() -> QDialog* { return ReloadedScreen<frmStudentInfo>(); });
}
