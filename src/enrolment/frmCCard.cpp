/*
 * Collects and checks the card behind a card payment, then writes it to a fast-enrolment row (mode
 * 2) or through the CardHandBack pointers. Edits raise m_warn, which the timer passes to the Ok
 * button's painting and the closing check consults. hold() runs the checks and stores the details;
 * Form_Unload() decides whether the dialog may close and zeroes the payment when the number does
 * not fit its type. A prefilled number lives in m_heldNumber while the box shows its mask, so code
 * that needs the number goes through CardNumber(). Form_Setup and setHandBack must come before
 * hold() or Form_Unload(), which read the mode and targets.
 */
#include "enrolment/frmCCard.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseODBC.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kAddrLimit = 255;
constexpr int kAmericanExpress = 3;

// Takes the ASCII digits alone: LuhnCheck subtracts u'0' from each character, and digits of other
// scripts would spoil its sum. Empty text passes, so a caller that needs at least one digit tests
// for that itself.
bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Length one of lengths, leading digits one of prefixes, and the check digit right.
bool fits(const QString& number, std::initializer_list<int> lengths, std::initializer_list<const char*> prefixes)
{
    if (!allDigits(number) || std::find(lengths.begin(), lengths.end(), number.size()) == lengths.end())
        return false;
    const bool led = std::any_of(prefixes.begin(), prefixes.end(),
                                 [&](const char* p) { return number.startsWith(QLatin1String(p)); });
    return led && LuhnCheck(number);
}

QDate firstOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

// Keys that move about or edit rather than type a character.
bool isEditingKey(const QKeyEvent* key)
{
    // Arrows and bare modifiers carry no text. Backspace, Tab, Enter, Esc and the Ctrl shortcuts
    // can carry a control character, so they are named one by one.
    return key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
           || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return
           || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || key->matches(QKeySequence::SelectAll)
           || key->matches(QKeySequence::Copy);
}

bool isDigitKey(const QKeyEvent* key)
{
    return key->text().size() == 1 && key->text()[0] >= u'0' && key->text()[0] <= u'9';
}

} // namespace

// Adds the digits from the last leftwards, doubling every second one and folding a two-digit
// product into its digit sum: 8 becomes 16, then 6 + 1 = 7. The total must be a multiple of ten:
// "59" gives 9 + 1 = 10 and passes, "58" gives 8 + 1 = 9 and fails.
bool LuhnCheck(const QString& digits)
{
    if (digits.isEmpty() || !allDigits(digits))
        return false;
    int total = 0;
    // The check digit, the rightmost, counts as it stands. Starting from that end keeps the
    // doubling right for odd and even lengths alike.
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i].unicode() - u'0';
        if (doubled) {
            d *= 2;
            if (d >= 10)
                d = d % 10 + 1;
        }
        total += d;
        doubled = !doubled;
    }
    return total % 10 == 0;
}

bool IsVisa(const QString& number)
{
    return fits(number, {13, 16}, {"4"});
}

bool IsMastercard(const QString& number)
{
    return fits(number, {16}, {"51", "52", "53", "54", "55"});
}

bool IsAmericanExpress(const QString& number)
{
    return fits(number, {15}, {"34", "37"});
}

bool IsDinersClub(const QString& number)
{
    return fits(number, {14}, {"30", "36", "38"});
}

// The same test as Diner's Club, so the number cannot tell the two apart; only the type chosen in
// the list does.
bool IsCarteBlanche(const QString& number)
{
    return IsDinersClub(number);
}

bool IsDiscover(const QString& number)
{
    return fits(number, {16}, {"6011"});
}

bool IsEnroute(const QString& number)
{
    return fits(number, {15}, {"2014", "2149"});
}

// A number led by 3088 also begins with the 30 of Diner's Club; the length, 16 against 14, keeps
// them apart.
bool IsJCB(const QString& number)
{
    return fits(number, {16}, {"3088", "3096", "3112", "3158", "3337", "3528"});
}

bool CardNumberFits(qint32 cardType, const QString& number)
{
    // The codes are the positions in CardTypeNames counted from 1. A change to that order must be
    // made here and in kAmericanExpress too.
    switch (cardType) {
    case 1: return IsVisa(number);
    case 2: return IsMastercard(number);
    case 3: return IsAmericanExpress(number);
    case 4: return IsDinersClub(number);
    case 5: return IsCarteBlanche(number);
    case 6: return IsDiscover(number);
    case 7: return IsEnroute(number);
    case 8: return IsJCB(number);
    default: return false;
    }
}

const QStringList& CardTypeNames()
{
    // The name itself is stored as the card's type, and Prefill finds the list entry by it, so a
    // renamed entry no longer matches details saved under the old name.
    static const QStringList names{
        QStringLiteral("Visa"),         QStringLiteral("Mastercard"),    QStringLiteral("American Express"),
        QStringLiteral("Diner's Club"), QStringLiteral("Carte Blanche"), QStringLiteral("Discover"),
        QStringLiteral("Enroute"),      QStringLiteral("JCB"),
    };
    return names;
}

// Both dates drop to the first of their month, so the day never counts: valid to 10 March still
// passes on 31 March and fails from 1 April.
bool CardExpired(const QDate& validTo, const QDate& today)
{
    return firstOfMonth(validTo) < firstOfMonth(today);
}

frmCCard::frmCCard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCCard"));
    setWindowTitle(QStringLiteral("Enter Credit Card Information"));

    HolderName = MakeTextBox(this, QStringLiteral("HolderName"), 50);
    CardList = MakeDropList(this, QStringLiteral("CardList"));
    CCardNo = MakeTextBox(this, QStringLiteral("CCardNo"), 16);
    Addr = Named(new QPlainTextEdit(this), QStringLiteral("Addr"));
    Addr->setTabChangesFocus(true);
    ValidFrom = Named(new ctl::DatePicker(this), QStringLiteral("ValidFrom"));
    ValidTo = Named(new ctl::DatePicker(this), QStringLiteral("ValidTo"));
    for (ctl::DatePicker* picker : {ValidFrom, ValidTo}) {
        picker->setAllowEmpty(false);
        picker->setDisplayFormat(QStringLiteral("MM/yy"));
    }
    IssueNo = MakeTextBox(this, QStringLiteral("IssueNo"), 10);
    Vcode = MakeTextBox(this, QStringLiteral("Vcode"), 5);

    // captions, fields and Label share one index. The calls of RequiredField_Change rely on it: 0
    // is the holder, 3 the address, 7 the code.
    static const char* const captions[8] = {"Card Holders Name:", "Card Type:", "Card Number:", "Card Holders Address:",
                                            "Valid From:",        "Valid To:",  "Issue No:",    "Verfication Code:"};
    QWidget* const fields[8] = {HolderName, CardList, CCardNo, Addr, ValidFrom, ValidTo, IssueNo, Vcode};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        Label[i] = MakeLabel(this, QStringLiteral("Label_%1").arg(i), QLatin1String(captions[i]), fields[i]);
        grid->addWidget(Label[i], i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    ctl::nameFromLabel(Addr);

    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Cancel"));
    OkBtn->setAutoDefault(false);
    ExitBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(ExitBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    for (int i = 0; i < CardTypeNames().size(); ++i)
        CardList->addEntry(CardTypeNames()[i], i + 1);

    connect(HolderName, &QLineEdit::textChanged, this,
            [this] { RequiredField_Change(0, HolderName->text().isEmpty()); });
    connect(Addr, &QPlainTextEdit::textChanged, this, [this] {
        // The address column holds 255 characters: typing or pasting beyond them is cut.
        if (Addr->toPlainText().size() > kAddrLimit) {
            // setPlainText fires textChanged again from inside this handler; the nested run finds
            // the text within the limit and cuts nothing more. Replacing the text moves the cursor
            // to the start, hence the move back to the end.
            QTextCursor end = Addr->textCursor();
            Addr->setPlainText(Addr->toPlainText().left(kAddrLimit));
            end.movePosition(QTextCursor::End);
            Addr->setTextCursor(end);
        }
        RequiredField_Change(3, Addr->toPlainText().isEmpty());
    });
    connect(Vcode, &QLineEdit::textChanged, this, [this] { RequiredField_Change(7, Vcode->text().isEmpty()); });
    connect(CCardNo, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Anything typed over a held number replaces it.
        if (m_masked && text != MaskCardNumber(m_heldNumber)) {
            m_masked = false;
            m_heldNumber.clear();
        }
        m_warn = true;
    });
    connect(CardList, &QComboBox::currentIndexChanged, this, [this] { CardList_Click(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    // The filter restricts the keys of the number and code boxes and tidies all four fields when
    // the focus leaves them.
    for (QWidget* w : {static_cast<QWidget*>(CCardNo), static_cast<QWidget*>(Vcode), static_cast<QWidget*>(ValidFrom),
                       static_cast<QWidget*>(ValidTo)})
        w->installEventFilter(this);
    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });

    // Form_Load
    const QDate today = QDate::currentDate();
    ValidFrom->setValue(today.addYears(-1));
    ValidTo->setValue(today.addYears(1));
    CardList->setListIndex(0);
    // Called directly as well, because the combo box signals only a change of index and the first
    // entry may already be current.
    CardList_Click();
    RequiredField_Change(0, true);
    RequiredField_Change(3, true);
    RequiredField_Change(7, true);
    // The set-up calls above raised m_warn; an untouched dialog must not count as changed.
    m_warn = false;
    Timer1->start();
}

void frmCCard::Form_Setup(qint16 mode, ctl::ListItem* row)
{
    m_mode = mode;
    m_row = mode == 2 ? row : nullptr;
}

void frmCCard::Prefill(const CardDetails& card)
{
    HolderName->setText(card.holderName);
    Addr->setPlainText(card.holderAddr);
    IssueNo->setText(card.issueNo);
    // A type that is not in the list leaves the current choice alone, just as a date of 0 leaves
    // the picker's default.
    const int type = CardList->findText(card.type);
    if (type >= 0)
        CardList->setListIndex(type);
    if (card.validFrom > 0)
        ValidFrom->setValue(LongToDate(card.validFrom));
    if (card.validTo > 0)
        ValidTo->setValue(LongToDate(card.validTo));
    // The mask is written while no number counts as held, so the box's change handler has nothing
    // to drop. Only then do the new number and its flag go in; an empty number leaves the box in
    // plain typing mode.
    m_masked = false;
    m_heldNumber.clear();
    CCardNo->setText(MaskCardNumber(card.number));
    if (!card.number.isEmpty()) {
        m_heldNumber = card.number;
        m_masked = true;
    }
}

void frmCCard::RequiredField_Change(int label, bool empty)
{
    SetLabelWarned(Label[label], empty);
    m_warn = true;
}

// Sets how many digits the key filter lets into the code box: 4 for American Express, 3 for the
// rest.
void frmCCard::CardList_Click()
{
    VcodeLength = CardList->currentData32() == kAmericanExpress ? 4 : 3;
}

// Swaps dates entered the wrong way round. Both are read before either is written, so neither is
// lost.
void frmCCard::Dates_LostFocus()
{
    const QDate from = ValidFrom->value();
    const QDate to = ValidTo->value();
    if (to < from) {
        ValidFrom->setValue(to);
        ValidTo->setValue(from);
    }
}

// m_warn changes in many places, none of which repaints the button; this tick brings it into line.
void frmCCard::Timer1_Timer()
{
    PaintSaveButton(OkBtn, m_warn);
}

QString frmCCard::CardNumber() const
{
    return m_masked ? m_heldNumber : CCardNo->text();
}

bool frmCCard::ValidateCardNumber() const
{
    return CardNumberFits(CardList->currentData32(), CardNumber());
}

bool frmCCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == ValidFrom || watched == ValidTo)
            Dates_LostFocus();
        // A pasted text that is no number goes when the box is left.
        if (watched == Vcode && !allDigits(Vcode->text()))
            Vcode->clear();
        // A masked number is exempt: clearing its box would make the change handler drop the held
        // number.
        if (watched == CCardNo && !m_masked && !allDigits(CCardNo->text()))
            CCardNo->clear();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || (watched != CCardNo && watched != Vcode))
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Clearing fires textChanged, which drops the held number and its mask. The key itself then
    // goes on to the empty box, so a typed digit becomes the first of the new number.
    if (watched == CCardNo && m_masked
        && (isDigitKey(key) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete))
        CCardNo->clear(); // typing starts a new number
    if (isEditingKey(key))
        return false;
    if (!isDigitKey(key))
        return true;
    // A full code box swallows further digits, unless a selection is there to be typed over.
    if (watched == Vcode)
        return Vcode->text().size() >= VcodeLength && !Vcode->hasSelectedText();
    return false;
}

// Checks first, stores after: a failed check returns false with nothing written and m_warn as it
// was. Also serves as the save step of the closing question.
bool frmCCard::hold()
{
    if (ReportMissingFields({Label.begin(), Label.end()}))
        return false;
    if (CardExpired(ValidTo->value(), QDate::currentDate())) {
        dlg::messageBox(QStringLiteral("Credit Card has expired!"), dlg::OkOnly, QStringLiteral("Credit Card Error"));
        return false;
    }
    if (!ValidateCardNumber()) {
        dlg::messageBox(QStringLiteral("Invalid Credit Card Number for a ") + CardList->currentText()
                            + QStringLiteral(" card."),
                        dlg::OkOnly, QStringLiteral("Credit Card Error"));
        return false;
    }
    CardDetails card;
    card.holderName = HolderName->text();
    card.holderAddr = Addr->toPlainText();
    card.type = CardList->currentText();
    card.number = CardNumber();
    card.issueNo = IssueNo->text();
    if (m_mode == 2) {
        // The row keeps the pickers' own days.
        card.validFrom = DateToLong(ValidFrom->value());
        card.validTo = DateToLong(ValidTo->value());
        if (m_row) {
            // The row is read whole, given its new card and written back, so its other figures,
            // the payments among them, survive.
            FastEnrolRow row = FastEnrolRowOf(*m_row);
            row.card = card;
            SetFastEnrolRow(*m_row, row);
        }
    } else {
        // Valid from the first day of the first month to the last day of the last.
        card.validFrom = DateToLong(firstOfMonth(ValidFrom->value()));
        // Going to the next month's first day and back one finds the last day whatever the month's
        // length: 10 February 2024 gives 1 February, 1 March, then 29 February.
        card.validTo = DateToLong(firstOfMonth(ValidTo->value()).addMonths(1).addDays(-1));
        if (m_handBack.card)
            *m_handBack.card = card;
    }
    // Cleared before OkBtn_Click goes on to Form_Unload, so the closing check sees no unsaved
    // changes.
    m_warn = false;
    return true;
}

void frmCCard::OkBtn_Click()
{
    if (hold() && Form_Unload()) {
        Timer1->stop();
        QDialog::accept();
    }
}

void frmCCard::ExitBtn_Click()
{
    reject();
}

void frmCCard::reject()
{
    if (!Form_Unload())
        return;
    Timer1->stop();
    QDialog::reject();
}

// Runs its course once; after that m_closed lets later calls through without asking again or
// touching the payment.
bool frmCCard::Form_Unload()
{
    if (m_closed)
        return true;
    // Comes before the payment is cleared, so a refused close leaves the opener's figures alone.
    // Saving from here goes through hold() and all its checks.
    if (!MayCloseEditor(m_warn, [this] { return hold(); }))
        return false;
    // A card payment without a card that fits its type is no card payment.
    if (!ValidateCardNumber()) {
        if (m_mode == 2 && m_row) {
            FastEnrolRow row = FastEnrolRowOf(*m_row);
            row.paid.card = Currency();
            SetFastEnrolRow(*m_row, row);
        } else if (m_mode == 1 && m_handBack.payment) {
            m_handBack.payment->setText(Currency().toLocaleText(2));
        }
    }
    m_row = nullptr;
    m_closed = true;
    return true;
}
