/*
 * Edits settings that are stored as numbered system values. Form_Load fills the boxes and then
 * ApplyUserRights locks the ones the user may not change; OkBtn_Click writes back just the boxes
 * that are not read-only, so the read-only flag carries the permission from loading to saving. The
 * tax rate is converted between the stored and the user's number format in both directions. The
 * event filter turns focus and key events of the rate box and the voucher boxes into checks while
 * the user is still typing.
 */
#include "shell/frmDBOptions.h"

#include "core/RightsAreas.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr qint32 kCurrencySymbol = 2;
// The four reference labels take the consecutive numbers 3 to 6; the box index is added to this
// one.
constexpr qint32 kFirstRefID = 3;
// The five voucher labels take 10 to 14 in the same way, so the loops over both box arrays rely on
// the numbers staying consecutive.
constexpr qint32 kFirstVoucher = 10;
constexpr qint32 kTaxLabel = 16;
constexpr qint32 kTaxRate = 17;

// Areas asked of GetSecurityRight in ApplyUserRights; a level below FullAccessRight locks the
// boxes of that area.
constexpr qint16 kAreaCurrency = 95;
constexpr qint16 kAreaTax = 96;
constexpr qint16 kAreaRefIDs = 104;
constexpr qint16 kAreaVouchers = 105;
// Typing stops at this length; the formatted rate ("100.00") may be longer.
constexpr int kRateTypedLength = 5;

// Digits after the decimal point of a number text, 0 without one.
int decimalsIn(const QString& text, const QString& point)
{
    // For "17.50" and "." the point is at 2 and the size is 5, so 5 - 2 - 1 gives 2 decimals.
    const qsizetype at = text.indexOf(point);
    return at < 0 ? 0 : int(text.size() - at - point.size());
}

// The number of a text typed in the user's format (or, failing that, in the stored one).
bool readNumber(const QString& text, double* value)
{
    bool ok = false;
    const QString t = text.trimmed();
    // The user's format is tried first, so it wins where both could read the text: with "." as
    // group separator, "1.234" is 1234.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    // A null value pointer asks only whether the text is a number, as TaxRate_Validate does.
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace

// Reads the text in the C locale and writes it in the user's format with as many decimals as were
// stored, so "17.50" becomes "17,50" in a comma locale and keeps its final zero.
QString ShownFromStoredNumber(const QString& stored)
{
    bool ok = false;
    const QString t = stored.trimmed();
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return stored;
    return QLocale().toString(v, 'f', decimalsIn(t, QStringLiteral(".")));
}

// The way back from ShownFromStoredNumber: the decimals typed are kept, while the user's point and
// group separators give way to the stored form.
QString StoredFromShownNumber(const QString& shown)
{
    const QString t = shown.trimmed();
    const QLocale locale;
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    int decimals = decimalsIn(t, locale.decimalPoint());
    if (!ok) {
        // The decimals are counted again with the point of the locale that read the text. If a
        // comma locale rejects "17.5", counting after "," would give 0 decimals and store "18".
        v = QLocale::c().toDouble(t, &ok);
        decimals = decimalsIn(t, QStringLiteral("."));
    }
    if (!ok)
        return shown;
    // The C locale writes no group separators.
    return QLocale::c().toString(v, 'f', decimals);
}

// Builds the three pages and hooks up the event filter, then loads the values; Form_Load needs
// every box to exist.
frmDBOptions::frmDBOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBOptions"));
    setWindowTitle(QStringLiteral("Database Options"));

    SSActiveTabs1 = new ctl::TabWidget(this);
    SSActiveTabs1->setObjectName(QStringLiteral("SSActiveTabs1"));

    auto* general = new QWidget(SSActiveTabs1);
    CSymbol = MakeTextBox(general, QStringLiteral("CSymbol"), 10);
    TaxLabel = MakeTextBox(general, QStringLiteral("TaxLabel"), 20);
    // The wide limit leaves the length check to TaxRate_KeyPress. A limit of 5 on the box itself
    // would cut the formatted "100.00", which has six characters.
    TaxRate = MakeTextBox(general, QStringLiteral("TaxRate"), 32767);
    auto* generalGrid = new QGridLayout(general);
    generalGrid->addWidget(MakeLabel(general, QStringLiteral("Label_0"), QStringLiteral("Currency Symbol:"), CSymbol),
                           0, 0);
    generalGrid->addWidget(CSymbol, 0, 1);
    generalGrid->addWidget(MakeLabel(general, QStringLiteral("Label_1"), QStringLiteral("Tax Label:"), TaxLabel), 1, 0);
    generalGrid->addWidget(TaxLabel, 1, 1);
    generalGrid->addWidget(MakeLabel(general, QStringLiteral("Label_2"), QStringLiteral("Tax Rate in %:"), TaxRate), 2,
                           0);
    generalGrid->addWidget(TaxRate, 2, 1);
    generalGrid->setRowStretch(3, 1);
    SSActiveTabs1->addTab(general, QStringLiteral("General Options"));

    auto* contact = new QWidget(SSActiveTabs1);
    auto* contactGrid = new QGridLayout(contact);
    auto* refNote = MakeLabel(contact, QStringLiteral("Label2"),
                              QStringLiteral("Specify Label (Only defined Alt Ref's will be displayed):"));
    contactGrid->addWidget(refNote, 0, 0, 1, 2);
    // Row 0 holds the note, so box i goes into row i + 1, which is also the number its caption
    // shows.
    for (int i = 0; i < 4; ++i) {
        RefID[i] = MakeTextBox(contact, QStringLiteral("RefID_%1").arg(i), 50);
        contactGrid->addWidget(MakeLabel(contact, QStringLiteral("RefLabel_%1").arg(i),
                                         QStringLiteral("Alt Ref ID %1:").arg(i + 1), RefID[i]),
                               i + 1, 0);
        contactGrid->addWidget(RefID[i], i + 1, 1);
    }
    contactGrid->setRowStretch(5, 1);
    SSActiveTabs1->addTab(contact, QStringLiteral("Contact Related Options"));

    auto* vouchers = new QWidget(SSActiveTabs1);
    auto* voucherGrid = new QGridLayout(vouchers);
    auto* voucherNote = new QLabel(QStringLiteral("Specify Label (Only defined Vouchers will be displayed):"),
                                   vouchers);
    voucherNote->setObjectName(QStringLiteral("Label3"));
    voucherGrid->addWidget(voucherNote, 0, 0, 1, 2);
    for (int i = 0; i < 5; ++i) {
        VoucherLabel[i] = MakeTextBox(vouchers, QStringLiteral("VoucherLabel_%1").arg(i), 20);
        voucherGrid->addWidget(MakeLabel(vouchers, QStringLiteral("VoucherCaption_%1").arg(i),
                                         QStringLiteral("Voucher %1:").arg(i + 1), VoucherLabel[i]),
                               i + 1, 0);
        voucherGrid->addWidget(VoucherLabel[i], i + 1, 1);
        // Lets eventFilter see when the box loses focus, which is when its label is compared with
        // the other four.
        VoucherLabel[i]->installEventFilter(this);
    }
    voucherGrid->setRowStretch(6, 1);
    SSActiveTabs1->addTab(vouchers, QStringLiteral("Voucher Labels"));

    TaxRate->installEventFilter(this);

    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&OK"));
    CancelBtn = MakeButton(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));
    // Enter belongs to the rate box (it formats the rate); no button takes it.
    for (QPushButton* b : {OkBtn, CancelBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSActiveTabs1);
    layout->addLayout(buttons);

    setTabOrder(CSymbol, TaxLabel);
    setTabOrder(TaxLabel, TaxRate);
    // Each step links a box to its successor, so the loop runs one time fewer than there are
    // boxes.
    for (int i = 0; i < 3; ++i)
        setTabOrder(RefID[i], RefID[i + 1]);
    for (int i = 0; i < 4; ++i)
        setTabOrder(VoucherLabel[i], VoucherLabel[i + 1]);

    connect(OkBtn, &QPushButton::clicked, this, &frmDBOptions::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    Form_Load();
}

// Overwrites every box with its stored value, so text left in a shared instance by a cancelled
// opening disappears.
void frmDBOptions::Form_Load()
{
    CSymbol->setText(GetSystemValue(kCurrencySymbol));
    TaxLabel->setText(GetSystemValue(kTaxLabel));
    TaxRate->setText(ShownFromStoredNumber(GetSystemValue(kTaxRate)));
    for (int i = 0; i < 4; ++i)
        RefID[i]->setText(GetSystemValue(kFirstRefID + i));
    for (int i = 0; i < 5; ++i)
        VoucherLabel[i]->setText(GetSystemValue(kFirstVoucher + i));
    ApplyUserRights();
}

void frmDBOptions::ApplyUserRights()
{
    // Set both ways: the shared instance may have been opened before by another user.
    CSymbol->setReadOnly(GetSecurityRight(kAreaCurrency) < FullAccessRight);
    // One area covers both tax boxes. OkBtn_Click depends on this, since it tests only the label's
    // box before storing both values.
    const bool taxLocked = GetSecurityRight(kAreaTax) < FullAccessRight;
    TaxLabel->setReadOnly(taxLocked);
    TaxRate->setReadOnly(taxLocked);
    const bool refLocked = GetSecurityRight(kAreaRefIDs) < FullAccessRight;
    for (QLineEdit* box : RefID)
        box->setReadOnly(refLocked);
    const bool voucherLocked = GetSecurityRight(kAreaVouchers) < FullAccessRight;
    for (QLineEdit* box : VoucherLabel)
        box->setReadOnly(voucherLocked);
}

// Stores the boxes the user may change, then closes. A locked box is skipped, so its stored value
// is not written again.
void frmDBOptions::OkBtn_Click()
{
    if (!CSymbol->isReadOnly())
        SetSystemValue(kCurrencySymbol, CSymbol->text());
    // The rate belongs to the label's area.
    if (!TaxLabel->isReadOnly()) {
        SetSystemValue(kTaxLabel, TaxLabel->text());
        // Back to the "." form before storing; a text that is no number is stored as typed.
        SetSystemValue(kTaxRate, StoredFromShownNumber(TaxRate->text()));
    }
    for (int i = 0; i < 4; ++i)
        if (!RefID[i]->isReadOnly())
            SetSystemValue(kFirstRefID + i, RefID[i]->text());
    for (int i = 0; i < 5; ++i)
        if (!VoucherLabel[i]->isReadOnly())
            SetSystemValue(kFirstVoucher + i, VoucherLabel[i]->text());
    accept();
}

// Returning true swallows an event. Focus changes are only observed and still reach the box; just
// a refused character in the rate box is held back.
bool frmDBOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving the window (a message box, another program) is no change of field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == TaxRate) {
                // The order matters: this turns an unreadable text into zero, so the limiting and
                // formatting that follow start from a number.
                TaxRate_Validate();
                TaxRate_LostFocus();
            } else {
                for (int i = 0; i < 5; ++i)
                    if (watched == VoucherLabel[i])
                        VoucherLabel_LostFocus(i);
            }
        }
    } else if (event->type() == QEvent::KeyPress && watched == TaxRate) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter formats the rate while the focus stays in the box, and the key then travels on
            // as usual.
            TaxRate_LostFocus();
            return false;
        }
        // Only typed characters are filtered; moving, deleting and shortcuts pass.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape
            || key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // Backspace is passed as character 8, the value TaxRate_KeyPress tests for, whatever text
        // the key event carries.
        const QChar c = key->key() == Qt::Key_Backspace ? QChar(8) : key->text().at(0);
        // The meanings are opposite: TaxRate_KeyPress returns true to accept a key, the filter
        // returns true to drop it.
        return !TaxRate_KeyPress(c);
    }
    return QDialog::eventFilter(watched, event);
}

bool frmDBOptions::TaxRate_KeyPress(QChar key)
{
    // What the box would hold: the typed character replaces the selection.
    const QString kept = TaxRate->text().remove(TaxRate->selectionStart(), TaxRate->selectedText().size());
    // With "17.50" in the box a sixth character does not fit, but with "50" selected only "17." is
    // kept and a digit goes in. Without a selection the removed length is 0, so the whole text
    // counts.
    const bool fits = kept.size() < kRateTypedLength;
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        return fits;
    // Backspace shortens the text, so it passes even when the box is full.
    if (key == QChar(8))
        return true;
    // The decimal point of the user's format, once.
    const QString point = QLocale().decimalPoint();
    // A second point is refused unless the first one is inside the selection being replaced.
    if (QString(key) == point)
        return fits && !kept.contains(point);
    return false;
}

// Replaces a text that neither number format can read, an empty one included, with zero at two
// decimals.
void frmDBOptions::TaxRate_Validate()
{
    if (!readNumber(TaxRate->text(), nullptr))
        TaxRate->setText(QLocale().toString(0.0, 'f', 2));
}

// Keeps the rate between 0 and 100: "120" becomes "100", while "7" becomes "7.00" in a locale with
// a point. Called on leaving the box and on Enter.
void frmDBOptions::TaxRate_LostFocus()
{
    const double value = ParseAmountField(TaxRate->text(), 2);
    if (value > 100)
        TaxRate->setText(QStringLiteral("100"));
    else if (value < 0)
        TaxRate->setText(QStringLiteral("0"));
    else
        TaxRate->setText(QLocale().toString(value, 'f', 2));
}

// Refuses a label that another voucher already has. The comparison is exact, so labels that differ
// only in letter case count as different.
void frmDBOptions::VoucherLabel_LostFocus(int index)
{
    QLineEdit* box = VoucherLabel[index];
    const QString text = box->text();
    // Empty means the voucher is not defined, and several may be left so.
    if (text.isEmpty())
        return;
    for (int i = 0; i < 5; ++i) {
        if (i == index || VoucherLabel[i]->text() != text)
            continue;
        dlg::messageBox(QStringLiteral("Vouchers must have unique names!"), dlg::OkOnly | dlg::Exclamation,
                        QStringLiteral("Voucher Names"));
        // The box just left gives way; the other one keeps the label.
        box->clear();
        // After the focus change under way has ended.
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
        // The first match is enough, so the user gets one message even if more boxes hold the same
        // text.
        return;
    }
}
