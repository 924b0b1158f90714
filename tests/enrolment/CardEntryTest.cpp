/*
 * Tests the entry of a payment card, first through free check functions with plain values and then
 * through the frmCCard dialog, driven by focus, keys and clicks. Form_Setup picks where an
 * accepted card goes: mode 1 hands it back through the pointers given to setHandBack, mode 2
 * writes it into a list row. Most dialog tests set the mode before filling the boxes and clicking
 * a button. The fixture's responder collects the message boxes, so a test can check which ones
 * came.
 */
#include "courses/CourseScreenSupport.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "enrolment/frmCCard.h"
#include "platform/controls/DatePicker.h"

#include <QPlainTextEdit>

using namespace coursetest;

namespace {

// A number of that length made of prefix, zeros and the digit that passes the check.
QString withCheckDigit(const QString& prefix, int length)
{
    // One place is kept for the check digit: prefix 4 and length 16 give a 4 and fourteen zeros,
    // fifteen characters in all.
    QString body = prefix + QString(length - 1 - prefix.size(), QLatin1Char('0'));
    // Under the Luhn rule exactly one last digit brings the sum to a multiple of ten. For 4 and
    // fourteen zeros the 4 is doubled to 8, so the loop stops at 2. The empty string comes back
    // only if LuhnCheck takes none of the ten.
    for (int d = 0; d <= 9; ++d)
        if (LuhnCheck(body + QString::number(d)))
            return body + QString::number(d);
    return QString();
}

// The same number with its last digit off by one: right length and lead, wrong check digit.
QString withWrongCheckDigit(const QString& prefix, int length)
{
    QString number = withCheckDigit(prefix, length);
    // Adds one to the last digit and turns 9 into 0, so the length stays the same. The last digit
    // isn't doubled, so any change to it spoils the sum. The number must not be empty, since
    // back() needs a character.
    number.back() = QChar(u'0' + (number.back().unicode() - u'0' + 1) % 10);
    return number;
}

TEST(CardChecksTest, LuhnTakesEverySecondDigitFromTheRightDoubled)
{
    EXPECT_TRUE(LuhnCheck(QStringLiteral("4111111111111111")));
    // An odd length shows that the doubling counts from the right. From there the digits add
    // 3+2+7+7+9+6+7+4+9+9+7 = 70, a multiple of ten; with 0 as the last digit the sum is 67.
    EXPECT_TRUE(LuhnCheck(QStringLiteral("79927398713")));
    EXPECT_FALSE(LuhnCheck(QStringLiteral("79927398710")));
    // The digits of an empty number add up to 0, which is a multiple of ten, so it has to be
    // refused separately.
    EXPECT_FALSE(LuhnCheck(QString()));
    EXPECT_FALSE(LuhnCheck(QStringLiteral("4111-1111")));
}

// The prefix and length say which number to build, and fits is the answer expected for it when its
// check digit is right.
struct CardCase {
    int type;
    const char* prefix;
    int length;
    bool fits;
};

class CardTypeTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardTypeTest, NumberFitsItsTypeByLengthLeadAndCheckDigit)
{
    const CardCase c = GetParam();
    const QString number = withCheckDigit(QLatin1String(c.prefix), c.length);
    EXPECT_EQ(CardNumberFits(c.type, number), c.fits) << number.toStdString();
    // The check digit counts wherever length and lead fit.
    EXPECT_FALSE(CardNumberFits(c.type, withWrongCheckDigit(QLatin1String(c.prefix), c.length)));
}

// Refused cases sit close to accepted ones: leads 50 and 56 lie just outside 51 and 55, and 2015
// comes right after 2014. Lead 36 with 14 digits fits both type 4 and type 5. Type 9 is refused a
// number that type 1 takes.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardTypeTest,
    ::testing::Values(CardCase{1, "4", 13, true}, CardCase{1, "4", 16, true}, CardCase{1, "4", 15, false},
                      CardCase{1, "5", 16, false}, CardCase{2, "51", 16, true}, CardCase{2, "55", 16, true},
                      CardCase{2, "50", 16, false}, CardCase{2, "56", 16, false}, CardCase{2, "51", 15, false},
                      CardCase{3, "34", 15, true}, CardCase{3, "37", 15, true}, CardCase{3, "35", 15, false},
                      CardCase{3, "34", 16, false}, CardCase{4, "30", 14, true}, CardCase{4, "36", 14, true},
                      CardCase{4, "38", 14, true}, CardCase{4, "31", 14, false}, CardCase{5, "36", 14, true},
                      CardCase{5, "37", 14, false}, CardCase{6, "6011", 16, true}, CardCase{6, "6012", 16, false},
                      CardCase{7, "2014", 15, true}, CardCase{7, "2149", 15, true}, CardCase{7, "2015", 15, false},
                      CardCase{8, "3528", 16, true}, CardCase{8, "3088", 16, true}, CardCase{8, "3530", 16, false},
                      CardCase{9, "4", 16, false}));

TEST(CardChecksTest, EmptyNumberFitsNoType)
{
    // Types 1 to 8 all take some number in the table above, so a refusal here can't come from an
    // unknown type.
    for (int type = 1; type <= 8; ++type)
        EXPECT_FALSE(CardNumberFits(type, QString())) << type;
}

TEST(CardChecksTest, ExpiredOnlyOnceTheValidToMonthIsPast)
{
    // The day within the month doesn't count: on 12 December a card valid to 1 December still
    // passes, while one valid to 30 November has expired.
    const QDate today(2026, 12, 12);
    EXPECT_FALSE(CardExpired(QDate(2026, 12, 1), today));
    EXPECT_FALSE(CardExpired(QDate(2027, 1, 31), today));
    EXPECT_TRUE(CardExpired(QDate(2026, 11, 30), today));
    // Here the month is the same but the year is past, so comparing month numbers alone would let
    // this card through.
    EXPECT_TRUE(CardExpired(QDate(2025, 12, 31), today));
}

TEST(CardChecksTest, MaskShowsTheLastFourOnly)
{
    EXPECT_EQ(MaskCardNumber(QStringLiteral("4111111111111111")), QStringLiteral("xxxxxxxxxxxx1111"));
    // Leaving the last four open would show a four-digit number whole, so it is masked completely.
    // The mask keeps the number's length.
    EXPECT_EQ(MaskCardNumber(QStringLiteral("1234")), QStringLiteral("xxxx"));
    EXPECT_EQ(MaskCardNumber(QString()), QString());
}

// ---------------------------------------------------------------- the dialog, driven

class CardDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog = std::make_unique<frmCCard>();
        dialog->show();
        dialog->activateWindow();
        // Focus changes need an active window. If it doesn't become active, the failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    void TearDown() override
    {
        // A dialog still open after a refusal is ended directly, not through the exit button,
        // which can ask about changes.
        if (dialog->isVisible())
            dialog->done(0);
    }
    void fill(const QString& holder, const QString& address, const QString& number, const QString& code,
              const QString& type = QStringLiteral("Visa"))
    {
        // The type is set before the code is typed, because the number of digits the code box
        // takes depends on it. Empty arguments leave their boxes as they are.
        dialog->CardList->setListIndex(dialog->CardList->findText(type));
        if (!holder.isEmpty())
            type_(dialog->HolderName, holder);
        if (!address.isEmpty()) {
            dialog->Addr->setFocus();
            QTest::keyClicks(dialog->Addr, address);
        }
        if (!number.isEmpty())
            type_(dialog->CCardNo, number);
        if (!code.isEmpty())
            type_(dialog->Vcode, code);
    }
    // Selecting all first makes the new text replace the old. Key events are sent instead of
    // setting the text, so that the box's handling of each key is tested too.
    static void type_(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void ok() { QTest::mouseClick(dialog->OkBtn, Qt::LeftButton); }
    void setMonth(ctl::DatePicker* picker, const QDate& date) { picker->setValue(date); }

    // Members are destroyed in reverse order, so the responder, declared first, outlives the
    // dialog.
    dlg::Responder responder;
    std::unique_ptr<frmCCard> dialog;
    // This box and card are what setHandBack points the dialog at. The amount 15.50 shows
    // afterwards whether the dialog left it alone or reset it to 0.00.
    QLineEdit payment{QStringLiteral("15.50")};
    CardDetails card;
};

TEST_F(CardDialogTest, OpensWithVisaAndTheRequiredLabelsWarned)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Enter Credit Card Information"));
    EXPECT_EQ(dialog->CardList->currentText(), QStringLiteral("Visa"));
    EXPECT_EQ(dialog->CardList->count(), 8);
    EXPECT_TRUE(IsLabelWarned(dialog->Label[0]));
    EXPECT_TRUE(IsLabelWarned(dialog->Label[3]));
    EXPECT_TRUE(IsLabelWarned(dialog->Label[7]));
    EXPECT_FALSE(dialog->Warn());
    EXPECT_EQ(dialog->ValidTo->value(), QDate::currentDate().addYears(1));
    // Goes through the dialog's direct children and requires a name for screen readers on each
    // input box among them; labels and buttons are passed over.
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QDateEdit*>(w)) {
            EXPECT_FALSE(ctl::accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
        }
    }
}

TEST_F(CardDialogTest, ModeOneHandsBackTheMonthsWholeAndDropsTheCode)
{
    dialog->Form_Setup(1);
    dialog->setHandBack({&card, &payment});
    fill(QStringLiteral("Ann Smith"), QStringLiteral("1 High St"), QStringLiteral("4111111111111111"),
         QStringLiteral("123"));
    const QDate from = QDate::currentDate().addYears(-2);
    const QDate to = QDate::currentDate().addYears(2);
    // The 17th and the 5th lie inside their months, so that the result can show mode 1 widening
    // them to the first day of March and the last day of February.
    setMonth(dialog->ValidFrom, QDate(from.year(), 3, 17));
    setMonth(dialog->ValidTo, QDate(to.year(), 2, 5));
    ok();
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(u'\n').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(card.holderName, QStringLiteral("Ann Smith"));
    EXPECT_EQ(card.holderAddr, QStringLiteral("1 High St"));
    EXPECT_EQ(card.type, QStringLiteral("Visa"));
    EXPECT_EQ(card.number, QStringLiteral("4111111111111111"));
    EXPECT_EQ(card.validFrom, DateToLong(QDate(from.year(), 3, 1)));
    // The day before 1 March is 28 or 29 February, so the expected value is right in leap years
    // too.
    EXPECT_EQ(card.validTo, DateToLong(QDate(to.year(), 3, 1).addDays(-1)));
    EXPECT_EQ(payment.text(), QStringLiteral("15.50"));
}

// What to enter, and the title and opening words of the one message box that must follow.
struct RefusalCase {
    const char* holder;
    const char* number;
    const char* type;
    const char* code;
    int validToMonths; // from this month
    const char* title;
    const char* text;
};

// CardDialogTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in Test a second time.
class CardRefusalTest : public CardDialogTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CardRefusalTest, RefusesAndStaysOpen)
{
    const RefusalCase c = GetParam();
    dialog->Form_Setup(1);
    dialog->setHandBack({&card, &payment});
    fill(QLatin1String(c.holder), QStringLiteral("1 High St"), QLatin1String(c.number), QLatin1String(c.code),
         QLatin1String(c.type));
    const QDate month = QDate::currentDate().addMonths(c.validToMonths);
    // Three years before the end date keeps the two in order, so the swapping of reversed dates
    // plays no part.
    dialog->ValidFrom->setValue(month.addYears(-3));
    dialog->ValidTo->setValue(month);
    ok();
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].title, QLatin1String(c.title));
    EXPECT_TRUE(responder.messages()[0].text.startsWith(QLatin1String(c.text)))
        << responder.messages()[0].text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    // A refusal must hand nothing back, not even the fields that were filled in correctly.
    EXPECT_FALSE(card.entered());
    // No card number in any message.
    EXPECT_FALSE(responder.messages()[0].text.contains(QLatin1String(c.number)));
}

// In turn: no holder, a card that ran out last month, a number one digit short of the good Visa
// number used beside it, and that good number given as a Mastercard. The other entries are in
// order, so a single box is expected.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardRefusalTest,
    ::testing::Values(RefusalCase{"", "4111111111111111", "Visa", "123", 1, "Form not complete",
                                  "The followings fields must be completed:\n    Card Holders Name\n"},
                      RefusalCase{"Ann", "4111111111111111", "Visa", "123", -1, "Credit Card Error",
                                  "Credit Card has expired!"},
                      RefusalCase{"Ann", "411111111111113", "Visa", "123", 1, "Credit Card Error",
                                  "Invalid Credit Card Number for a Visa card."},
                      RefusalCase{"Ann", "4111111111111111", "Mastercard", "123", 1, "Credit Card Error",
                                  "Invalid Credit Card Number for a Mastercard card."}));

TEST_F(CardDialogTest, ValidToThisMonthPasses)
{
    dialog->Form_Setup(1);
    dialog->setHandBack({&card, &payment});
    fill(QStringLiteral("Ann"), QStringLiteral("1 High St"), QStringLiteral("5555555555554444"), QStringLiteral("321"),
         QStringLiteral("Mastercard"));
    // The current month is the last one in which a card still passes, whatever today's day is.
    dialog->ValidTo->setValue(QDate::currentDate());
    ok();
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(u'\n').toStdString();
    EXPECT_EQ(card.type, QStringLiteral("Mastercard"));
}

TEST_F(CardDialogTest, AmericanExpressTakesAFourDigitCodeOthersThree)
{
    dialog->CardList->setListIndex(dialog->CardList->findText(QStringLiteral("American Express")));
    // American Express allows four digits, so the fifth key has no effect.
    type_(dialog->Vcode, QStringLiteral("12345"));
    EXPECT_EQ(dialog->Vcode->text(), QStringLiteral("1234"));
    // A change of type doesn't cut the four digits already there; the limit of three acts on
    // typing, so the added 5 is refused and 1234 stays.
    dialog->CardList->setListIndex(0);
    QTest::keyClick(dialog->Vcode, Qt::Key_End);
    QTest::keyClicks(dialog->Vcode, QStringLiteral("5"));
    EXPECT_EQ(dialog->Vcode->text(), QStringLiteral("1234"));
    // The letter is dropped without using up a place, so the 7 after it still fits as the third
    // digit.
    type_(dialog->Vcode, QStringLiteral("98a7"));
    EXPECT_EQ(dialog->Vcode->text(), QStringLiteral("987"));
    type_(dialog->CCardNo, QStringLiteral("41x11"));
    EXPECT_EQ(dialog->CCardNo->text(), QStringLiteral("4111"));
}

TEST_F(CardDialogTest, LeavingTheDatesInReverseSwapsThem)
{
    const QDate early = QDate::currentDate().addYears(-1);
    const QDate late = QDate::currentDate().addYears(2);
    dialog->ValidFrom->setValue(late);
    dialog->ValidTo->setValue(early);
    // Setting the values doesn't swap them; leaving the date box does. So focus first goes into
    // ValidTo and then on to another box.
    dialog->ValidTo->setFocus();
    dialog->IssueNo->setFocus();
    EXPECT_EQ(dialog->ValidFrom->value(), early);
    EXPECT_EQ(dialog->ValidTo->value(), late);
}

TEST_F(CardDialogTest, ClosedWithABadNumberClearsTheRecordsCardPayment)
{
    dialog->Form_Setup(1);
    dialog->setHandBack({&card, &payment});
    type_(dialog->CCardNo, QStringLiteral("4111"));
    // Typing marked the dialog as changed. Clearing the mark lets the exit button close it without
    // a question.
    dialog->setWarn(false);
    QTest::mouseClick(dialog->ExitBtn, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // An amount may not stay on the record without a valid card behind it, so 15.50 becomes 0.00
    // and no card is handed back.
    EXPECT_EQ(payment.text(), QStringLiteral("0.00"));
    EXPECT_FALSE(card.entered());
}

TEST_F(CardDialogTest, ClosingWithChangesAsksAndCancelStays)
{
    type_(dialog->HolderName, QStringLiteral("Ann"));
    // The answer has to be in place before the click, because the question comes up while the
    // click is being handled.
    responder.answerMessage(dlg::Cancel);
    QTest::mouseClick(dialog->ExitBtn, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(shown(responder),
              QStringList{QStringLiteral("Warning|Some of the data has changed.\nOkay to update before exiting?")});
}

TEST_F(CardDialogTest, HeldNumberShowsMaskedCountsAsHeldAndTypingReplacesIt)
{
    dialog->Form_Setup(1);
    dialog->setHandBack({&card, &payment});
    CardDetails held;
    held.holderName = QStringLiteral("Ann");
    held.holderAddr = QStringLiteral("1 High St");
    held.type = QStringLiteral("Visa");
    held.number = QStringLiteral("4111111111111111");
    held.validTo = DateToLong(QDate::currentDate().addYears(1));
    dialog->Prefill(held);
    dialog->setWarn(false);
    EXPECT_EQ(dialog->CCardNo->text(), QStringLiteral("xxxxxxxxxxxx1111"));
    // The text in the box is a mask and no card number, so the check has to go by the held number
    // behind it. OK then hands back that number, not the mask.
    EXPECT_TRUE(dialog->ValidateCardNumber());
    type_(dialog->Vcode, QStringLiteral("123"));
    ok();
    EXPECT_EQ(card.number, QStringLiteral("4111111111111111"));

    // Typing over the mask starts a new number.
    auto again = std::make_unique<frmCCard>();
    again->show();
    again->Prefill(held);
    again->CCardNo->setFocus();
    // Unlike type_, this selects nothing first, so it is up to the dialog to clear the mask at the
    // first key. The held number is given up with it, and 42 is judged on its own and refused.
    QTest::keyClicks(again->CCardNo, QStringLiteral("42"));
    EXPECT_EQ(again->CCardNo->text(), QStringLiteral("42"));
    EXPECT_EQ(again->CardNumber(), QStringLiteral("42"));
    EXPECT_FALSE(again->ValidateCardNumber());
    again->done(0);
}

TEST_F(CardDialogTest, ModeTwoWritesTheCardIntoABareRowWithThePickersOwnDays)
{
    ctl::ListView list;
    // Nothing but the key is stored in this row; course 7 and contact 9 are read from ?7!9.
    ctl::ListItem* item = list.addItem(QStringLiteral("?7!9"), QStringLiteral("Course"));
    dialog->Form_Setup(2, item);
    fill(QStringLiteral("Ann"), QStringLiteral("1 High St"), QStringLiteral("378282246310005"), QStringLiteral("1234"),
         QStringLiteral("American Express"));
    const QDate from = QDate::currentDate().addYears(-1).addDays(3);
    const QDate to = QDate::currentDate().addYears(3).addDays(5);
    dialog->ValidFrom->setValue(from);
    dialog->ValidTo->setValue(to);
    ok();
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(u'\n').toStdString();
    const FastEnrolRow row = FastEnrolRowOf(*item);
    EXPECT_EQ(row.courseRef, 7);
    EXPECT_EQ(row.contactRef, 9);
    EXPECT_EQ(row.card.number, QStringLiteral("378282246310005"));
    EXPECT_EQ(row.card.type, QStringLiteral("American Express"));
    // Mode 2 keeps the exact days picked, where mode 1 widens them to whole months.
    EXPECT_EQ(row.card.validFrom, DateToLong(from));
    EXPECT_EQ(row.card.validTo, DateToLong(to));
    EXPECT_EQ(item->subItem(15), QStringLiteral("Ann"));
    EXPECT_EQ(item->subItem(17), QStringLiteral("American Express"));
    // The number stays off the shown columns and the key.
    EXPECT_EQ(item->key(), QStringLiteral("?7!9"));
    for (int i = 0; i < item->columnCount(); ++i)
        EXPECT_FALSE(item->subItem(i).contains(QStringLiteral("378282246310005")));
}

TEST_F(CardDialogTest, ModeTwoClosedWithABadNumberClearsTheRowsCardAmount)
{
    ctl::ListView list;
    ctl::ListItem* item = list.addItem(QStringLiteral("?7!9"), QStringLiteral("Course"));
    // The row is read, changed in one amount and stored again, so its other fields keep their
    // values.
    FastEnrolRow row = FastEnrolRowOf(*item);
    row.paid.card = Currency::fromText(QStringLiteral("25.50"));
    SetFastEnrolRow(*item, row);
    dialog->Form_Setup(2, item);
    // No number is typed in this test: an empty one counts as bad too.
    dialog->setWarn(false);
    QTest::mouseClick(dialog->ExitBtn, Qt::LeftButton);
    // The amount is held both in shown column 7 and in the row's own data, and the two must be
    // cleared together.
    EXPECT_EQ(item->subItem(7), QStringLiteral("0.00"));
    EXPECT_EQ(FastEnrolRowOf(*item).paid.card, Currency());
}

} // namespace
