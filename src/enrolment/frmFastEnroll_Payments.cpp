// The fast-enrolment screen's fee and payment panel, the totals of the chosen and of all
// rows, and the spreading of typed totals over the chosen rows.
#include "enrolment/frmFastEnroll.h"

#include "core/FormSupport.h"
#include "courses/data/CourseModule.h"
#include "enrolment/PaymentSpread.h"
#include "enrolment/frmCCard.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The row's amount due: its net fee with its tax, as the enrolment will store it.
Currency dueOf(const FastEnrolRow& row)
{
    return AmountDue(row.fee, row.discount, row.taxRate);
}

// Flattens a split into one fixed order: cash, cheque, card, then the five vouchers. The box
// lists, the labels and the spreading index by it, so index 5 is the third voucher. A new order
// would have to be carried into setKinds, selectedTotalBoxes and TotalsAll as well.
PaymentKinds kindsOf(const PaymentSplit& paid)
{
    PaymentKinds out{paid.cash, paid.cheque, paid.card};
    for (int i = 0; i < 5; ++i)
        out[3 + i] = paid.vouchers[i];
    return out;
}

void setKinds(PaymentSplit& paid, const PaymentKinds& kinds)
{
    paid.cash = kinds[0];
    paid.cheque = kinds[1];
    paid.card = kinds[2];
    for (int i = 0; i < 5; ++i)
        paid.vouchers[i] = kinds[3 + i];
}

// A box leaving because another window took the focus is left when the user leaves it.
bool leftByUser(const QEvent* event)
{
    // The cast holds only for focus events, so callers test the type first. A message box or the
    // card dialog opening over a focused box gives the window reason, which keeps the box's
    // handler from starting a second time inside itself.
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

void frmFastEnroll::buildPanel()
{
    PaymentTab = Named(new ctl::TabWidget(this), QStringLiteral("PaymentTab"));
    // Hands back only the page's layout; the page itself is fetched as widget(0) to widget(3), in
    // the order of these calls. RecalcFee also counts on the cash page at index 2 and the vouchers
    // at index 3.
    const auto page = [this](const QString& name, const QString& caption) {
        auto* w = Named(new QWidget(PaymentTab), name);
        PaymentTab->addTab(w, caption);
        return new QGridLayout(w);
    };
    const auto figure = [](QGridLayout* grid, int row, QWidget* parent, const QString& name, const QString& labelName,
                           const QString& caption, int maxLength, bool amount) {
        // maxLength holds a text figure; no limit cuts an amount the screen writes.
        QLineEdit* box = amount ? MakeAmountBox(parent, name) : MakeTextBox(parent, name, maxLength);
        ShowAsFigure(box, amount);
        grid->addWidget(MakeLabel(parent, labelName, caption, box), row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    const auto entry = [](QGridLayout* grid, int row, QWidget* parent, const QString& name, const QString& labelName,
                          const QString& caption, QLabel** label = nullptr) {
        QLineEdit* box = MakeAmountBox(parent, name);
        box->setText(MoneyText(Currency()));
        QLabel* l = MakeLabel(parent, labelName, caption, box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1);
        if (label)
            *label = l;
        return box;
    };

    QGridLayout* general = page(QStringLiteral("General"), QStringLiteral("General"));
    QWidget* g = PaymentTab->widget(0);
    BasicFee = figure(general, 0, g, QStringLiteral("BasicFee"), QStringLiteral("LblCourseFee"),
                      QStringLiteral("Course Fee"), 14, true);
    Discount = MakeAmountBox(g, QStringLiteral("Discount"), true);
    ShowAsFigure(Discount, true);
    HardDiscount = MakeAmountBox(g, QStringLiteral("HardDiscount"));
    ShowAsFigure(HardDiscount, true);
    HardDiscount->setAccessibleName(QStringLiteral("Discount amount"));
    auto* discountRow = new QHBoxLayout;
    discountRow->addWidget(Discount);
    discountRow->addWidget(MakeLabel(g, QStringLiteral("Label4"), QStringLiteral("% =")));
    discountRow->addWidget(HardDiscount);
    general->addWidget(MakeLabel(g, QStringLiteral("LblDiscount"), QStringLiteral("Discount"), Discount), 1, 0);
    general->addLayout(discountRow, 1, 1);
    Concession = figure(general, 2, g, QStringLiteral("Concession"), QStringLiteral("Label5"),
                        QStringLiteral("Concession Type:"), 50, false);
    NetFee = figure(general, 3, g, QStringLiteral("NetFee"), QStringLiteral("LblNetFee"),
                    QStringLiteral("Net Course Fee"), 14, true);
    TaxName = figure(general, 4, g, QStringLiteral("TaxName"), QStringLiteral("Label6"), QStringLiteral("Tax Type:"),
                     20, false);
    TaxRate = figure(general, 5, g, QStringLiteral("TaxRate"), QStringLiteral("Label7"),
                     QStringLiteral("Tax Rate in %:"), 6, true);
    TotalAmountDue = figure(general, 6, g, QStringLiteral("TotalAmountDue"), QStringLiteral("lblTotalDue"),
                            QStringLiteral("Course Fee Total"), 14, true);

    QGridLayout* notes = page(QStringLiteral("ReceiptNotes"), QStringLiteral("Receipt Number/Notes"));
    QWidget* n = PaymentTab->widget(1);
    Receipt = MakeTextBox(n, QStringLiteral("Receipt"), 20);
    Info = MakeNotesBox(n, QStringLiteral("Info"), 255);
    ReceiptCheck = Named(new QCheckBox(QStringLiteral("Apply this Receipt to all transactions"), n),
                         QStringLiteral("ReceiptCheck"));
    NotesCheck = Named(new QCheckBox(QStringLiteral("Apply this Notes information to all transactions"), n),
                       QStringLiteral("NotesCheck"));
    ReceiptCheck->setChecked(true);
    NotesCheck->setChecked(true);
    notes->addWidget(MakeLabel(n, QStringLiteral("Label8"), QStringLiteral("Receipt No:"), Receipt), 0, 0);
    notes->addWidget(Receipt, 0, 1);
    notes->addWidget(ReceiptCheck, 1, 1);
    notes->addWidget(MakeLabel(n, QStringLiteral("Label9"), QStringLiteral("Notes:"), Info), 2, 0);
    notes->addWidget(Info, 2, 1);
    notes->addWidget(NotesCheck, 3, 1);

    QGridLayout* money = page(QStringLiteral("Payments"), QStringLiteral("Cash/Cheque/Credit Card"));
    QWidget* m = PaymentTab->widget(2);
    Payment = entry(money, 0, m, QStringLiteral("Payment"), QStringLiteral("LblNewPayment_0"), QStringLiteral("Cash"),
                    &LblNewPayment[0]);
    ChequePayment = entry(money, 1, m, QStringLiteral("ChequePayment"), QStringLiteral("LblNewPayment_1"),
                          QStringLiteral("Cheque"), &LblNewPayment[1]);
    CCardPayment = entry(money, 2, m, QStringLiteral("CCardPayment"), QStringLiteral("LblNewPayment_2"),
                         QStringLiteral("Credit Card"), &LblNewPayment[2]);

    QGridLayout* vouchers = page(QStringLiteral("Vouchers"), QStringLiteral("Voucher Payment"));
    QWidget* v = PaymentTab->widget(3);
    for (int i = 0; i < 5; ++i)
        VPayment[i] = entry(vouchers, i, v, QStringLiteral("VPayment_%1").arg(i),
                            QStringLiteral("LblVouchersName_%1").arg(i), QStringLiteral("Voucher %1").arg(i + 1),
                            &LblVouchersName[i]);

    auto* figures = new QGridLayout;
    // Paid and Owed belong to the dialog and not to a tab page, so they stay in view on each tab.
    // Hiding PaymentTab does not hide them, which is why panelParts names them and their labels.
    Paid = figure(figures, 0, this, QStringLiteral("Paid"), QStringLiteral("LblTotal"), QStringLiteral("Total Paid"),
                  14, true);
    Owed = figure(figures, 1, this, QStringLiteral("Owed"), QStringLiteral("LblOwed"), QStringLiteral("Amount Owed"),
                  14, true);
    auto* panel = new QVBoxLayout;
    panel->addWidget(PaymentTab);
    panel->addLayout(figures);

    SelectedFrame = Named(new QGroupBox(QStringLiteral("Selected Transactions:"), this),
                          QStringLiteral("SelectedFrame"));
    buildTotals(SelectedFrame, QStringLiteral("S"), SCash, SCheque, SCCard, SVouchers, SVoucherLbl, STotal);
    Command1 = MakeButton(SelectedFrame, QStringLiteral("Command1"), QStringLiteral("&Update"));
    // Enter in the totals boxes is handled by eventFilter; an auto-default button could be pressed
    // by the dialog as well.
    Command1->setAutoDefault(false);
    // The cast relies on buildTotals having given the frame a grid. Its nine entries, three kinds
    // of money, five vouchers and the grand total, fill rows 0 to 8, so the button goes in row 9.
    static_cast<QGridLayout*>(SelectedFrame->layout())->addWidget(Command1, 9, 1);
    AllFrame = Named(new QGroupBox(QStringLiteral("All Transactions:"), this), QStringLiteral("AllFrame"));
    buildTotals(AllFrame, QStringLiteral("T"), TCash, TCheque, TCCard, TVouchers, TVoucherLbl, TTotal);
    // The totals of all rows are worked out and locked. In the selected frame only STotal is
    // locked, as its other eight boxes are where the user types the amounts to spread.
    for (QLineEdit* box : AllFrame->findChildren<QLineEdit*>())
        ShowAsFigure(box, true);
    ShowAsFigure(STotal, true);

    // The panel and the selected rows' totals, never shown together, share one place, and
    // every part keeps its place while hidden: showing and hiding them as the list changes
    // moves nothing else, so the lists above are neither laid out nor painted again.
    auto* shared = new QGridLayout;
    shared->addLayout(panel, 0, 0);
    shared->addWidget(SelectedFrame, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(shared, 2);
    bottom->addWidget(AllFrame, 1, Qt::AlignTop);
    static_cast<QVBoxLayout*>(layout())->addLayout(bottom, 2);
    for (QWidget* w : panelParts() + QList<QWidget*>{SelectedFrame, AllFrame}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    for (QLineEdit* box : paymentBoxes() + selectedTotalBoxes() + QList<QLineEdit*>{Discount, HardDiscount, TaxRate})
        box->installEventFilter(this);
    Receipt->installEventFilter(this);
    Info->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    ctl::nameControlsFromLabels(this);
}

// Hands the boxes back through the references, so one routine serves both frames. The prefix keeps
// their object names apart: the cash boxes become SCash and TCash.
void frmFastEnroll::buildTotals(QGroupBox* frame, const QString& prefix, QLineEdit*& cash, QLineEdit*& cheque,
                                QLineEdit*& card, std::array<QLineEdit*, 5>& vouchers, std::array<QLabel*, 5>& labels,
                                QLineEdit*& total)
{
    auto* grid = new QGridLayout(frame);
    int row = 0;
    const auto add = [&](const QString& name, const QString& labelName, const QString& caption,
                         QLabel** label = nullptr) {
        QLineEdit* box = MakeAmountBox(frame, prefix + name);
        box->setText(MoneyText(Currency()));
        box->setAlignment(Qt::AlignRight);
        QLabel* l = MakeLabel(frame, prefix + labelName, caption, box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row++, 1);
        if (label)
            *label = l;
        return box;
    };
    cash = add(QStringLiteral("Cash"), QStringLiteral("CashLbl"), QStringLiteral("Total Cash"));
    cheque = add(QStringLiteral("Cheque"), QStringLiteral("ChequeLbl"), QStringLiteral("Total Cheque"));
    card = add(QStringLiteral("CCard"), QStringLiteral("CCardLbl"), QStringLiteral("Total Credit Card"));
    for (int i = 0; i < 5; ++i)
        vouchers[i] = add(QStringLiteral("Vouchers_%1").arg(i), QStringLiteral("VoucherLbl_%1").arg(i),
                          QStringLiteral("Voucher %1").arg(i + 1), &labels[i]);
    total = add(QStringLiteral("Total"), QStringLiteral("TotalLbl"), QStringLiteral("GRAND TOTAL"));
}

QList<QLineEdit*> frmFastEnroll::paymentBoxes() const
{
    QList<QLineEdit*> boxes{Payment, ChequePayment, CCardPayment};
    for (QLineEdit* v : VPayment)
        boxes << v;
    return boxes;
}

// In the order of kindsOf, so a box's place here is the kind it stands for. STotal is not among
// them, so it is neither read as a target nor filtered.
QList<QLineEdit*> frmFastEnroll::selectedTotalBoxes() const
{
    QList<QLineEdit*> boxes{SCash, SCheque, SCCard};
    for (QLineEdit* v : SVouchers)
        boxes << v;
    return boxes;
}

// Finds the panel's row by key each time instead of keeping a pointer to it. The key is empty
// while the list is empty, several rows or none are chosen, or the one chosen is waiting; the box
// handlers then get null and store nothing.
ctl::ListItem* frmFastEnroll::shownRow() const
{
    return m_shownKey.isEmpty() ? nullptr : EnrollInfo->findItem(m_shownKey);
}

// Call this before reading the rows. Moving the focus sends FocusOut at once, so eventFilter has
// run the box's handler, and perhaps the card dialog, before this returns.
void frmFastEnroll::settleEdits()
{
    // The box being typed in hands its text on as it loses the focus.
    QWidget* focused = focusWidget();
    if (focused && (qobject_cast<QLineEdit*>(focused) || focused == Info))
        EnrollInfo->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- refreshing from the list

void frmFastEnroll::EnrollInfo_Click()
{
    if (EnrollInfo->count() == 0) {
        SelectedFrame->hide();
        AllFrame->hide();
        showPanel(false);
        m_shownKey.clear();
        return;
    }
    AllFrame->show();
    PaymentSplit chosen;
    QList<ctl::ListItem*> selected;
    for (ctl::ListItem* item : EnrollInfo->items()) {
        if (!item->isSelected())
            continue;
        selected << item;
        const PaymentSplit p = FastEnrolRowOf(*item).paid;
        chosen.cash += p.cash;
        chosen.cheque += p.cheque;
        chosen.card += p.card;
        for (int i = 0; i < 5; ++i)
            chosen.vouchers[i] += p.vouchers[i];
    }
    // None chosen and several chosen take the same way: with none, the sums show as zero. One
    // chosen row goes to the panel instead.
    if (selected.size() != 1) {
        const PaymentKinds kinds = kindsOf(chosen);
        const QList<QLineEdit*> boxes = selectedTotalBoxes();
        for (int k = 0; k < kPaymentKinds; ++k)
            boxes[k]->setText(MoneyText(kinds[k]));
        STotal->setText(MoneyText(chosen.total()));
        showPanel(false);
        m_shownKey.clear();
        SelectedFrame->show();
    } else {
        ctl::ListItem* item = selected.first();
        const FastEnrolRow row = FastEnrolRowOf(*item);
        // A waiting row takes no payment, so it gets no panel and no shown key, which keeps the
        // box handlers from writing to it.
        if (row.waiting) {
            showPanel(false);
            m_shownKey.clear();
        } else {
            // Set before RecalcFee below, which looks the row up by this key to work out what is
            // due.
            m_shownKey = item->key();
            BasicFee->setText(MoneyText(row.fee));
            showFeeFigures(row);
            Concession->setText(row.concessionType);
            TaxName->setText(row.taxName);
            TaxRate->setText(MoneyText(row.taxRate));
            Info->blockSignals(true);
            Info->setPlainText(row.notes);
            Info->blockSignals(false);
            Receipt->setText(row.receiptNo);
            Payment->setText(MoneyText(row.paid.cash));
            ChequePayment->setText(MoneyText(row.paid.cheque));
            CCardPayment->setText(MoneyText(row.paid.card));
            for (int i = 0; i < 5; ++i)
                VPayment[i]->setText(MoneyText(row.paid.vouchers[i]));
            RecalcFee();
            SelectedFrame->hide();
            showPanel(true);
        }
    }
    TotalsAll();
}

// The discount amount is whatever the rounded net fee leaves of the fee. A fee of 33.33 less 10
// percent gives 29.997, so the net fee shows 30.00 and the discount 3.33.
void frmFastEnroll::showFeeFigures(const FastEnrolRow& row)
{
    // The net fee as AmountDue rounds it, so the discount, the net fee and the total add up.
    const Currency net = ::NetFee(row.fee, row.discount).rounded(2);
    Discount->setText(MoneyText(row.discount));
    HardDiscount->setText(MoneyText(row.fee - net));
    NetFee->setText(MoneyText(net));
}

// The labels have no member and are looked up by object name. showPanel uses the results without a
// null test, so a label renamed in buildPanel must be renamed here too.
QList<QWidget*> frmFastEnroll::panelParts() const
{
    return {PaymentTab, Paid, Owed, findChild<QWidget*>(QStringLiteral("LblTotal")),
            findChild<QWidget*>(QStringLiteral("LblOwed"))};
}

void frmFastEnroll::showPanel(bool shown)
{
    for (QWidget* w : panelParts())
        w->setVisible(shown);
}

// Needs the payment boxes to be filled first: what is paid comes from the boxes, even though what
// is due comes from the row. With 110.00 due and 60.00 in the boxes, 50.00 is owed.
void frmFastEnroll::RecalcFee()
{
    // The shown row's own figures decide what it owes; the boxes only show them.
    const ctl::ListItem* item = shownRow();
    const Currency due = item ? dueOf(FastEnrolRowOf(*item)) : TotalDue(MoneyValue(*NetFee), MoneyValue(*TaxRate));
    TotalAmountDue->setText(MoneyText(due));
    const Currency paid = SumPayments();
    Paid->setText(MoneyText(paid));
    const Currency owed = due - paid;
    Owed->setText(MoneyText(owed));
    // Money still owed opens the cash page, and the voucher page unless all five voucher kinds are
    // hidden. Once nothing is owed the tab only turns to General; the payment pages are not
    // hidden, so an amount can still be changed.
    if (owed > Currency()) {
        PaymentTab->setTabVisible(2, true);
        PaymentTab->setTabVisible(3, m_hiddenVouchers < 5);
    } else {
        PaymentTab->setCurrentIndex(0);
    }
}

// Not a pure sum: an empty cash, cheque or card box is filled with zero on the way. Both RecalcFee
// and overPaid read the amounts through here, so they judge what the boxes show and not what the
// row holds.
Currency frmFastEnroll::SumPayments()
{
    Currency sum;
    for (QLineEdit* v : VPayment)
        sum += MoneyValue(*v);
    for (QLineEdit* box : {Payment, ChequePayment, CCardPayment}) {
        if (box->text().isEmpty())
            box->setText(MoneyText(Currency()));
        sum += MoneyValue(*box);
    }
    return sum;
}

// Sums the rows' stored payments, not the boxes, so a changed amount must be written with
// SetFastEnrolRow before this is called.
void frmFastEnroll::TotalsAll()
{
    PaymentSplit all;
    for (const ctl::ListItem* item : EnrollInfo->items()) {
        const PaymentSplit p = FastEnrolRowOf(*item).paid;
        all.cash += p.cash;
        all.cheque += p.cheque;
        all.card += p.card;
        for (int i = 0; i < 5; ++i)
            all.vouchers[i] += p.vouchers[i];
    }
    const PaymentKinds kinds = kindsOf(all);
    QLineEdit* const boxes[] = {TCash,        TCheque,      TCCard,       TVouchers[0],
                                TVouchers[1], TVouchers[2], TVouchers[3], TVouchers[4]};
    for (int k = 0; k < kPaymentKinds; ++k)
        boxes[k]->setText(MoneyText(kinds[k]));
    TTotal->setText(MoneyText(all.total()));
}

// ---------------------------------------------------------------- the panel's boxes

bool frmFastEnroll::overPaid(QLineEdit* box)
{
    // Paying exactly what is due is allowed. With 100.00 due, 60.00 in cash and 50.00 typed as
    // cheque, the sum of 110.00 is too high: the cheque box goes to zero, not to the 40.00 that
    // would still fit.
    if (!(MoneyValue(*TotalAmountDue) < SumPayments()))
        return false;
    dlg::messageBox(QStringLiteral("Amount to high, please enter a different amount."), dlg::OkOnly | dlg::Exclamation,
                    QStringLiteral("Payment"));
    box->setText(MoneyText(Currency()));
    // Waits for the event loop because the focus may still be moving when this runs. With the box
    // as context, the call is dropped if the box is destroyed first. The cheque box does not get
    // the focus back.
    if (box != ChequePayment)
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
    return true;
}

// Stores a cash, cheque or voucher amount in the shown row. The card box has cardLeft instead, as
// its payment also needs card details.
void frmFastEnroll::paymentLeft(QLineEdit* box)
{
    ctl::ListItem* item = shownRow();
    if (!item)
        return;
    // Runs before the value is read: an amount that is too high is already zero by then, so the
    // row cannot get the refused one.
    overPaid(box);
    const Currency value = MoneyValue(*box);
    box->setText(MoneyText(value));
    FastEnrolRow row = FastEnrolRowOf(*item);
    if (box == Payment)
        row.paid.cash = value;
    else if (box == ChequePayment)
        row.paid.cheque = value;
    for (int i = 0; i < 5; ++i)
        if (box == VPayment[i])
            row.paid.vouchers[i] = value;
    SetFastEnrolRow(*item, row);
    RecalcFee();
    TotalsAll();
}

void frmFastEnroll::feeBoxLeft(QLineEdit* box)
{
    // The discount boxes of a shown row show its own figures, which its total is worked from:
    // worked again from a percent rounded for showing, the net fee would be a cent off it.
    if (const ctl::ListItem* item = shownRow(); item && box != TaxRate) {
        showFeeFigures(FastEnrolRowOf(*item));
        RecalcFee();
        return;
    }
    const Currency hundred = Currency::fromUnits(100);
    const Currency fee = MoneyValue(*BasicFee);
    box->setText(MoneyText(MoneyValue(*box)));
    const Currency value = MoneyValue(*box);
    const Currency limit = box == HardDiscount ? fee : hundred;
    if (value > limit)
        box->setText(box == HardDiscount ? MoneyText(fee) : QStringLiteral("100"));
    else if (value < Currency())
        box->setText(QStringLiteral("0"));
    if (fee > Currency() && box == Discount) {
        const Currency net = ::NetFee(fee, MoneyValue(*Discount)).rounded(2);
        NetFee->setText(MoneyText(net));
        HardDiscount->setText(MoneyText(fee - net));
    } else if (fee > Currency() && box == HardDiscount) {
        const Currency amount = MoneyValue(*HardDiscount);
        NetFee->setText(MoneyText(fee - amount));
        Discount->setText(MoneyText(Currency::percentage(amount, fee)));
    }
    RecalcFee();
}

// Stores the card amount first and then asks for the card details. The dialog works on the row
// itself and can clear its card payment, so afterwards the amount is read from the row again and
// not from value.
void frmFastEnroll::cardLeft()
{
    ctl::ListItem* item = shownRow();
    if (!item)
        return;
    overPaid(CCardPayment);
    const Currency value = MoneyValue(*CCardPayment);
    CCardPayment->setText(MoneyText(value));
    FastEnrolRow row = FastEnrolRowOf(*item);
    row.paid.card = value;
    SetFastEnrolRow(*item, row);
    if (value > Currency()) {
        frmCCard card(this);
        card.Form_Setup(2, item);
        card.Prefill(row.card);
        card.setWarn(false);
        dlg::showModal(&card);
    }
    // A card the dialog refused leaves no card payment.
    CCardPayment->setText(MoneyText(FastEnrolRowOf(*item).paid.card));
    RecalcFee();
    TotalsAll();
}

void frmFastEnroll::receiptLeft()
{
    writeToRows(ReceiptCheck->isChecked(), [this](FastEnrolRow& row) { row.receiptNo = Receipt->text(); });
}

void frmFastEnroll::notesLeft()
{
    writeToRows(NotesCheck->isChecked(), [this](FastEnrolRow& row) { row.notes = Info->toPlainText(); });
}

// Rows are handled as copies: each is read, changed by write and set back, so a writer touches
// only its own field. The shown row is written whether or not everyRow is set, and without a shown
// row nothing is written at all.
void frmFastEnroll::writeToRows(bool everyRow, const std::function<void(FastEnrolRow&)>& write)
{
    ctl::ListItem* shown = shownRow();
    if (!shown)
        return;
    for (ctl::ListItem* item : EnrollInfo->items()) {
        FastEnrolRow row = FastEnrolRowOf(*item);
        // Waiting rows keep their own texts.
        if (item != shown && (!everyRow || row.waiting))
            continue;
        write(row);
        SetFastEnrolRow(*item, row);
    }
}

// Sorts events by box: the notes, the receipt, the locked fee figures, then payment boxes and
// selection totals. Returning true swallows the event, so an Enter handled that way does not also
// reach the dialog.
bool frmFastEnroll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Info) {
        if (event->type() == QEvent::FocusOut && leftByUser(event))
            notesLeft();
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    // Of the money key answers only Enter is used here. Drop is ignored, so a receipt number can
    // hold characters an amount cannot. The Enter itself is passed on.
    if (box == Receipt) {
        if (event->type() == QEvent::FocusOut && leftByUser(event))
            receiptLeft();
        else if (event->type() == QEvent::KeyPress
                 && TypedMoneyKey(*box, *static_cast<QKeyEvent*>(event)) == MoneyKey::Enter)
            receiptLeft();
        return QDialog::eventFilter(watched, event);
    }
    if (box == Discount || box == HardDiscount || box == TaxRate) {
        // Locked figures: typing changes nothing, leaving (or Enter) reformats them.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        else if (event->type() == QEvent::FocusOut && leftByUser(event) && shownRow())
            feeBoxLeft(box);
        else if (event->type() == QEvent::KeyPress
                 && TypedMoneyKey(*box, *static_cast<QKeyEvent*>(event)) == MoneyKey::Enter) {
            if (shownRow())
                feeBoxLeft(box);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // The selection's totals are only typed here; they reach the rows when Command1_Click spreads
    // them, so leaving such a box stores nothing.
    const bool total = selectedTotalBoxes().contains(box);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Typing replaces the whole amount, after the click that gave the focus places the cursor.
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
        break;
    case QEvent::FocusOut:
        if (!leftByUser(event))
            break;
        ResetIfNoMoney(*box);
        if (total)
            break;
        if (box == CCardPayment)
            cardLeft();
        else
            paymentLeft(box);
        break;
    case QEvent::KeyPress: {
        const MoneyKey key = TypedMoneyKey(*box, *static_cast<QKeyEvent*>(event));
        if (key == MoneyKey::Drop)
            return true;
        if (key != MoneyKey::Enter)
            break;
        // Enter in a total starts the spreading as the button does. In the card box it only moves
        // the focus, which runs cardLeft through FocusOut; calling cardLeft here too would ask for
        // the card twice. A zero card amount keeps the focus where it is.
        if (total) {
            ResetIfNoMoney(*box);
            Command1_Click();
        } else if (box == CCardPayment) {
            // Leaving the box opens the card dialog.
            if (MoneyValue(*box) > Currency())
                EnrollInfo->setFocus(Qt::OtherFocusReason);
        } else {
            ResetIfNoMoney(*box);
            paymentLeft(box);
        }
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- spreading totals

void frmFastEnroll::Command1_Click()
{
    // An amount still being typed must have reached its row before the rows are read below. The
    // steps then are: pick the rows, settle the card details, spread, store and show again.
    settleEdits();
    QList<ctl::ListItem*> chosen;
    ctl::ListItem* cardItem = nullptr;
    for (ctl::ListItem* item : EnrollInfo->items()) {
        if (!item->isSelected())
            continue;
        chosen << item;
        // The last chosen row that is not waiting ends up here. Waiting rows stay in chosen, so
        // that its indices match those of rows further down.
        if (!FastEnrolRowOf(*item).waiting)
            cardItem = item;
    }
    // Only rows that take money take part; without one there is nothing to spread.
    if (!cardItem)
        return;

    // The card details of the last chosen row, asked for once, go on every chosen row.
    FastEnrolRow cardRow = FastEnrolRowOf(*cardItem);
    // The row's real card payment is put aside and a mark of one hundredth takes its place while
    // the dialog runs. A refused card shows as zero afterwards; without the mark, a row that had
    // no card payment would look refused as well.
    const Currency cardAmount = cardRow.paid.card;
    const Currency mark = Currency::fromRaw(Currency::Scale / 100);
    cardRow.paid.card = mark;
    SetFastEnrolRow(*cardItem, cardRow);
    // Card details are needed only if a card total was typed. Otherwise the mark stays untouched,
    // and the row does not count as refused.
    if (MoneyValue(*SCCard) > Currency()) {
        frmCCard card(this);
        card.Form_Setup(2, cardItem);
        card.Prefill(cardRow.card);
        card.setWarn(false);
        if (cardRow.card.entered())
            card.Form_Unload();
        else
            dlg::showModal(&card);
    }
    cardRow = FastEnrolRowOf(*cardItem);
    const bool refused = cardRow.paid.card == Currency();
    cardRow.paid.card = cardAmount;
    SetFastEnrolRow(*cardItem, cardRow);
    // Must come before the targets are read: with the card total at zero no card money is asked
    // for, while the other kinds are still spread.
    if (refused) {
        SCCard->setText(MoneyText(Currency()));
    } else {
        for (ctl::ListItem* item : chosen) {
            FastEnrolRow row = FastEnrolRowOf(*item);
            if (row.waiting)
                continue;
            row.card = cardRow.card;
            SetFastEnrolRow(*item, row);
        }
    }

    PaymentKinds targets{};
    const QList<QLineEdit*> boxes = selectedTotalBoxes();
    for (int k = 0; k < kPaymentKinds; ++k)
        targets[k] = MoneyValue(*boxes[k]);
    // One entry for each chosen row, in the same order, so rows[i] and chosen[i] stay the same
    // enrolment. Waiting rows go in with their flag.
    QList<SpreadRow> rows;
    for (const ctl::ListItem* item : chosen) {
        const FastEnrolRow row = FastEnrolRowOf(*item);
        rows << SpreadRow{dueOf(row), kindsOf(row.paid), row.waiting};
    }
    // Works on rows in place: their amounts are the new payments, and the result is what found no
    // room, by kind.
    const PaymentKinds ignored = SpreadPayments(rows, targets);
    for (int i = 0; i < chosen.size(); ++i) {
        if (rows[i].waiting)
            continue;
        // Reads the row fresh, so the card details set above are kept and only the payments
        // change.
        FastEnrolRow row = FastEnrolRowOf(*chosen[i]);
        setKinds(row.paid, rows[i].amounts);
        SetFastEnrolRow(*chosen[i], row);
    }

    QString lines;
    for (int k = 0; k < kPaymentKinds; ++k) {
        if (ignored[k] <= Currency())
            continue;
        const QLabel* label = k < 3 ? LblNewPayment[k] : LblVouchersName[k - 3];
        lines += label->text() + MoneyText(ignored[k]) + QLatin1Char('\r');
    }
    if (!lines.isEmpty())
        dlg::messageBox(QStringLiteral("The following payments where too high and have been ignored:\r\r") + lines,
                        dlg::OkOnly | dlg::Information, QStringLiteral("Boundary limits"));
    // Shows everything again from the rows, so the total boxes hold what was really placed and not
    // what was typed.
    EnrollInfo_Click();
}
