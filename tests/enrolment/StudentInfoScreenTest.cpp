/*
 * Drives the student account screen, frmStudentInfo, through its real widgets and compares the
 * boxes, the course list row and the database. A test usually stores an enrolment with account(),
 * opens the screen with open(), types or clicks, and then reads back with text(), stored() and
 * logged(). Saving is expected to update StudentsEnrolled and, when money was taken, to add a
 * Transactions row, plus a CreditCardTransaction row for a card. Message boxes and the card dialog
 * are answered by m_responder, which has to be primed before the step that raises them. Several
 * tests write through a second connection to check that the screen works from stored values and
 * not from those it loaded.
 */
#include "courses/CourseScreenSupport.h"

#include "core/RightsAreas.h"
#include "courses/data/CourseODBC_p.h"
#include "enrolment/frmCCard.h"
#include "enrolment/frmStudentInfo.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

using namespace coursetest;

namespace {

// Holds one course, one student and the list row the screen reports to. The enrolment itself is
// left to the tests, because its absence is a case of its own.
class StudentInfoScreenTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // The base class may leave the test without a usable database, and the inserts below need
        // one.
        if (!m_ready)
            return;
        m_course = course(QStringLiteral("Pottery"));
        m_student = contact(QStringLiteral("Smith"));
        m_list.setColumns({QStringLiteral("Contact"), QStringLiteral("Paid")});
        // Column 1, Paid, starts empty, so a status found there later was written by the screen.
        m_row = m_list.addItem(QStringLiteral("?%1").arg(m_student), QStringLiteral("Smith, Ann"));
    }
    void TearDown() override
    {
        // The default locale is shared by the whole process, so a test that sets another one would
        // change how later tests read and show amounts.
        QLocale::setDefault(QLocale::c());
        CourseScreenTest::TearDown();
    }
    // Stores the enrolment with cash as the one amount already paid; cheque, card and vouchers are
    // written as 0 rather than left null. The amounts are bound as text with a decimal point.
    void account(const char* fee, const char* discount, const char* cash, const char* taxRate = "0")
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
                            "TaxRate, ChequePaid, CCardPaid, Vouchers, Vouchers2, Vouchers3, Vouchers4, Vouchers5) "
                            "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0)"),
             {m_course, m_student, QString::fromLatin1(fee), QString::fromLatin1(discount), QString::fromLatin1(cash),
              QString::fromLatin1(taxRate)});
    }
    // As the course editor and the event editor open it.
    frmStudentInfo* open()
    {
        QDialog* loaded = LoadRegisteredScreen(QStringLiteral("frmStudentInfo"));
        auto* screen = dynamic_cast<frmStudentInfo*>(loaded);
        EXPECT_NE(screen, nullptr);
        // The row's text completes the title, giving "For Smith, Ann".
        screen->setWindowTitle(screen->windowTitle() + QLatin1Char(' ') + m_row->text());
        // The screen needs the row to write the paid status into its second column.
        screen->setItmx(m_row);
        screen->setExitBtnTag(m_course);
        Course_StudentInfo(*screen, m_course, m_student);
        // Cleared after Course_StudentInfo has filled the boxes, so that what counts as unsaved is
        // what the test does from here on.
        screen->setWarn(false);
        screen->show();
        return screen;
    }
    QString text(QWidget* screen, const char* box) { return child<QLineEdit>(screen, box)->text(); }
    QString notes(QWidget* screen) { return child<QPlainTextEdit>(screen, "Info")->toPlainText(); }
    // Types the notes line by line, Enter between the lines, and leaves the box with Tab.
    void typeNotes(QWidget* screen, const QStringList& lines)
    {
        auto* box = child<QPlainTextEdit>(screen, "Info");
        screen->activateWindow();
        // Keyboard focus needs an active window, and without it the focus check at the end would
        // mean nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen));
        box->setFocus();
        // The first key typed replaces the old text, so the lines are the whole note.
        box->selectAll();
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, lines[i]);
        }
        // Tab has to move the focus on and not put a tab character into the note.
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
    }
    // A column name cannot be bound as a parameter, so it is put into the statement text, while
    // the two keys are bound. The caller must pass a real column name.
    Currency stored(const char* column)
    {
        return Currency::fromVariant(
            value(QStringLiteral("SELECT %1 FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?")
                      .arg(QLatin1String(column)),
                  {m_course, m_student}));
    }
    qint64 logged(const char* table)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }

    // The card dialog, answered with a valid Visa card.
    void answerCard(const QString& number = QStringLiteral("4111111111111111"))
    {
        // The number is captured by value because the handler runs after answerCard has returned,
        // when the card dialog opens.
        m_responder.onModal(QStringLiteral("frmCCard"), [number](QDialog* d) {
            auto* card = static_cast<frmCCard*>(d);
            card->HolderName->setText(QStringLiteral("Ann Smith"));
            card->Addr->setPlainText(QStringLiteral("1 High St"));
            card->CCardNo->setText(number);
            card->Vcode->setText(QStringLiteral("123"));
            QTest::mouseClick(card->OkBtn, Qt::LeftButton);
            // A refused card is given up: cancelled without saving.
            if (card->isVisible()) {
                card->setWarn(false);
                QTest::mouseClick(card->ExitBtn, Qt::LeftButton);
            }
        });
    }

    qint32 m_course = 0;
    qint32 m_student = 0;
    ctl::ListView m_list;
    // Points at the row added to m_list in SetUp, and stays null when SetUp returns early.
    ctl::ListItem* m_row = nullptr;
};

TEST_P(StudentInfoScreenTest, DiscountRulesWorkTheNetFeeFromTheFee)
{
    account("200", "0", "0");
    frmStudentInfo* screen = open();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("For Smith, Ann"));
    click(screen, "EditBtn");
    // 12.5 percent of 200 is 25, which leaves 175. With a tax rate of 0 the total due is the same
    // as the net fee.
    type(screen, "Discount", QStringLiteral("12.5"));
    EXPECT_EQ(text(screen, "Discount"), QStringLiteral("12.50"));
    EXPECT_EQ(text(screen, "NetFee"), QStringLiteral("175.00"));
    EXPECT_EQ(text(screen, "HardDiscount"), QStringLiteral("25.00"));
    EXPECT_EQ(text(screen, "TotalAmountDue"), QStringLiteral("175.00"));
    // Anything above 100 is held at 100, and the held value is shown without decimals, unlike a
    // typed value that was accepted.
    type(screen, "Discount", QStringLiteral("150"));
    EXPECT_EQ(text(screen, "Discount"), QStringLiteral("100"));
    EXPECT_EQ(text(screen, "NetFee"), QStringLiteral("0.00"));
    // Nothing owed: nothing more can be paid.
    EXPECT_TRUE(child<QGroupBox>(screen, "Frame1")->isHidden());
    // The rule also works backwards: 50 off a fee of 200 gives a discount of 25 percent. Money is
    // owed again, so the payment frame returns.
    type(screen, "HardDiscount", QStringLiteral("50"));
    EXPECT_EQ(text(screen, "Discount"), QStringLiteral("25.00"));
    EXPECT_EQ(text(screen, "NetFee"), QStringLiteral("150.00"));
    EXPECT_FALSE(child<QGroupBox>(screen, "Frame1")->isHidden());
}

struct FeeRuleCase {
    const char* fee;
    const char* box;
    const char* typed;
    const char* shown; // the box after leaving it
    const char* netFee;
    const char* totalDue;
};

TEST_P(StudentInfoScreenTest, FeeRulesHoldTheirBounds)
{
    account("200", "0", "0", "0");
    // A fixed discount of 250 is held at the fee of 200, which leaves nothing due. A tax rate of
    // 150 is held at 100 and doubles 200 to 400, and 17.5 percent on 100 gives 117.50. The fee of
    // 0 checks that a discount can be entered when there is nothing to take it from.
    for (const FeeRuleCase& c : {FeeRuleCase{"200", "HardDiscount", "250", "200.00", "0.00", "0.00"},
                                 FeeRuleCase{"200", "TaxRate", "150", "100", "200.00", "400.00"},
                                 FeeRuleCase{"100", "TaxRate", "17.5", "17.50", "100.00", "117.50"},
                                 FeeRuleCase{"0", "Discount", "50", "50.00", "0.00", "0.00"}}) {
        // There is no WHERE because the table holds just the row stored above. Resetting discount
        // and rate keeps one case from affecting the next.
        exec(QStringLiteral("UPDATE StudentsEnrolled SET BasicFee = ?, Discount = 0, TaxRate = 0"),
             {QString::fromLatin1(c.fee)});
        frmStudentInfo* screen = open();
        click(screen, "EditBtn");
        type(screen, c.box, QLatin1String(c.typed));
        EXPECT_EQ(text(screen, c.box), QLatin1String(c.shown)) << c.box << " " << c.typed;
        EXPECT_EQ(text(screen, "NetFee"), QLatin1String(c.netFee)) << c.box << " " << c.typed;
        EXPECT_EQ(text(screen, "TotalAmountDue"), QLatin1String(c.totalDue)) << c.box << " " << c.typed;
        // The edit is dropped on purpose; with the flag still set, closing would raise the
        // question about changed data.
        screen->setWarn(false);
        screen->close();
    }
}

// A paste into an amount box is taken as typing it is: what the box's rule refuses is left out.
TEST_P(StudentInfoScreenTest, APasteIntoAnAmountBoxMeetsItsTypingRule)
{
    account("100", "0", "0", "0");
    // Cash keeps the first nine digits. From the tax rate text, the percent sign, comma, letters
    // and spaces fall out, and the 20 joins on to 17.5 to make 17.520; the second point and the
    // final 5 are refused.
    const struct {
        const char* box;
        const char* pasted;
        const char* held;
    } cases[] = {
        {"Cash", "123456789012", "123456789"},
        {"TaxRate", "17.5%, or 20.5", "17.520"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        frmStudentInfo* screen = open();
        click(screen, "EditBtn");
        QLineEdit* box = child<QLineEdit>(screen, c.box);
        box->setFocus();
        box->selectAll();
        QGuiApplication::clipboard()->setText(QLatin1String(c.pasted));
        // Shift+Insert pastes through the keyboard path, as a person would, and replaces the
        // selected text.
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(box->text(), QLatin1String(c.held));
        screen->setWarn(false);
        screen->close();
    }
}

TEST_P(StudentInfoScreenTest, EnterInAnOverriddenPaidBoxFormatsAndRecomputes)
{
    account("100", "0", "0");
    frmStudentInfo* screen = open();
    click(screen, "EditBtn");
    QLineEdit* cash = child<QLineEdit>(screen, "Cash");
    cash->setFocus();
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("7"));
    // Return must do what leaving the box does: format the amount and work out Paid and Owed
    // again, here 100 less 7.
    QTest::keyClick(cash, Qt::Key_Return);
    EXPECT_EQ(cash->text(), QStringLiteral("7.00"));
    EXPECT_EQ(text(screen, "Paid"), QStringLiteral("7.00"));
    EXPECT_EQ(text(screen, "Owed"), QStringLiteral("93.00"));
    // Saved with no new payment: the record only, nothing logged.
    click(screen, "OkBtn");
    EXPECT_EQ(stored("AmountPaid"), m("7"));
    EXPECT_EQ(logged("Transactions"), 0);
    EXPECT_EQ(m_row->subItem(1), QStringLiteral("Part"));
}

TEST_P(StudentInfoScreenTest, StudentNotEnrolledIsShownWithNothingToPay)
{
    // No account() call comes first, so there is no enrolment row to load.
    frmStudentInfo* screen = open();
    EXPECT_EQ(notes(screen), QStringLiteral("This student as of current is not enrolled on this course!"));
    EXPECT_TRUE(child<QGroupBox>(screen, "Frame1")->isHidden());
    EXPECT_TRUE(child<QWidget>(screen, "OkBtn")->isHidden());
    EXPECT_TRUE(child<QWidget>(screen, "EditBtn")->isHidden());
    EXPECT_TRUE(child<QPlainTextEdit>(screen, "Info")->isReadOnly());
    // With no enrolment loaded the screen keeps a course key of 0, although it was opened for a
    // real course.
    EXPECT_EQ(screen->CourseKey(), 0);
}

TEST_P(StudentInfoScreenTest, OverrideRightAloneOpensOnlyThePaidSoFarBoxes)
{
    // Discounts and tax are closed off while the right to override paid amounts stays as the
    // fixture gives it. Edit then has to open the paid boxes and leave the discount, tax and fee
    // boxes read-only.
    rights({{RightsArea::CharacteristicDiscounts, '0'}, {RightsArea::TaxLabelAndRate, '0'}});
    account("100", "0", "10");
    frmStudentInfo* screen = open();
    click(screen, "EditBtn");
    for (const char* box : {"Cash", "Cheque", "CCard", "Voucher_0"})
        EXPECT_FALSE(child<QLineEdit>(screen, box)->isReadOnly()) << box;
    for (const char* box : {"Discount", "HardDiscount", "Concession", "TaxName", "TaxRate", "BasicFee"})
        EXPECT_TRUE(child<QLineEdit>(screen, box)->isReadOnly()) << box;
    // Edit is a toggle, so a second click locks the paid boxes again.
    click(screen, "EditBtn");
    EXPECT_TRUE(child<QLineEdit>(screen, "Cash")->isReadOnly());
}

TEST_P(StudentInfoScreenTest, WithoutPaymentRightsThereIsNoPaymentOrOverride)
{
    // With both areas set this way there is nothing left to save, so the payment frame and the OK
    // and Edit buttons are hidden and the receipt box is locked.
    rights({{RightsArea::Payments, '3'}, {RightsArea::OverridePaidAmounts, '3'}});
    account("100", "0", "10");
    frmStudentInfo* screen = open();
    EXPECT_TRUE(child<QGroupBox>(screen, "Frame1")->isHidden());
    EXPECT_TRUE(child<QWidget>(screen, "OkBtn")->isHidden());
    EXPECT_TRUE(child<QWidget>(screen, "EditBtn")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(screen, "Receipt")->isReadOnly());
}

TEST_P(StudentInfoScreenTest, PayingWhatIsOwedReadsYesAndCloses)
{
    account("100", "0", "60");
    frmStudentInfo* screen = open();
    // The 60 already paid and this 40 make exactly 100, the point at which Part turns into Yes.
    type(screen, "Payment", QStringLiteral("40"));
    click(screen, "OkBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(m_row->subItem(1), QStringLiteral("Yes"));
    EXPECT_EQ(stored("AmountPaid"), m("100"));
    EXPECT_EQ(logged("Transactions"), 1);
    // A cash payment must leave the card table alone.
    EXPECT_EQ(logged("CreditCardTransaction"), 0);
}

TEST_P(StudentInfoScreenTest, PayingAboveTheDueIsRefusedAndNothingStored)
{
    account("100", "0", "60");
    frmStudentInfo* screen = open();
    // 40 is owed, so this is one cent too much, the smallest excess there is.
    type(screen, "Payment", QStringLiteral("40.01"));
    click(screen, "OkBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Warning|Amount tendered exceeds the amount due\nNo Action Taken")});
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(stored("AmountPaid"), m("60"));
    EXPECT_EQ(logged("Transactions"), 0);
}

// Fractional fees, discounts and rates: the amount owed shown is what the check and the status
// work from, so paying exactly that is taken and reads "Yes" here and in the course's list.
TEST_P(StudentInfoScreenTest, PayingExactlyTheAmountOwedShownReadsYes)
{
    struct Case {
        const char* fee;
        const char* discount;
        const char* taxRate;
        const char* owed;
    };
    // The net fee is rounded to cents before tax is added. 125.10 less 12.5 percent is 109.4625,
    // taken as 109.46, and with 20 percent tax that is 131.352, shown as 131.35; rounding at the
    // end alone would give 131.36. In the same way 45.50 less 33 percent is 30.485, taken as
    // 30.49, which leads to 36.59 and not 36.58.
    const Case cases[] = {
        {"125.10", "12.5", "20", "131.35"},
        {"45.50", "33", "20", "36.59"},
        {"100", "33.3333", "0", "66.67"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.fee) + " less " + k.discount + "% with " + k.taxRate + "%");
        exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
        account(k.fee, k.discount, "0", k.taxRate);
        // Wipes the Yes of the case before, which would otherwise satisfy the check on the row
        // without the screen writing anything.
        m_row->setSubItem(1, QString());
        frmStudentInfo* screen = open();
        EXPECT_EQ(text(screen, "Owed"), QLatin1String(k.owed));
        type(screen, "Payment", QLatin1String(k.owed));
        click(screen, "OkBtn");
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        EXPECT_FALSE(screen->isVisible());
        EXPECT_EQ(m_row->subItem(1), QStringLiteral("Yes"));
        EXPECT_EQ(stored("AmountPaid"), m(k.owed));
        // The stored discount is kept to its four places, so the list agrees.
        EXPECT_EQ(stored("Discount"), m(k.discount));
        ctl::ListView students;
        Course_ShowEnrolledStudents(m_course, students);
        // The list works out the status from the stored record by itself, so it would differ from
        // the screen if the stored discount had lost decimals. One student is enrolled, and itemAt
        // counts from 1.
        EXPECT_EQ(students.itemAt(1)->subItem(1), QStringLiteral("Yes"));
        m_responder.clear();
    }
}

// Another copy of the program takes a payment while this screen is open: it counts against
// the due, and the screen goes on from the totals as stored.
TEST_P(StudentInfoScreenTest, APaymentTakenMeanwhileElsewhereCounts)
{
    account("100", "0", "0");
    frmStudentInfo* screen = open();
    {
        // A separate connection plays the other copy. It records a cheque of 20 and commits, and
        // the block closes it before the screen goes on.
        ado::Connection other;
        other.open(m_settings);
        StudentAccount theirs;
        theirs.courseRef = m_course;
        theirs.contactRef = m_student;
        theirs.basicFee = m("100");
        PaymentLog payment;
        payment.courseRef = m_course;
        payment.contactRef = m_student;
        payment.paid.cheque = m("20");
        ado::Transaction tx(other);
        ASSERT_EQ(coursedb::recordPayment(other, theirs, {}, payment, {}), PaymentOutcome::Recorded);
        tx.commit();
    }
    // 90 fits the 100 that the screen still shows as owed, but with the 20 stored elsewhere just
    // 80 is due. The refusal therefore proves that the check reads the database when OK is
    // clicked.
    type(screen, "Payment", QStringLiteral("90"));
    click(screen, "OkBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Warning|Amount tendered exceeds the amount due\nNo Action Taken")});
    EXPECT_TRUE(screen->isVisible());
    // After the refusal the boxes show the stored totals, including the cheque that this screen
    // did not take.
    EXPECT_EQ(text(screen, "Cheque"), QStringLiteral("20.00"));
    EXPECT_EQ(text(screen, "Owed"), QStringLiteral("80.00"));
    EXPECT_EQ(stored("AmountPaid"), m("0"));
    // The one logged payment is the other copy's; the refused one left no row.
    EXPECT_EQ(logged("Transactions"), 1);

    m_responder.clear();
    type(screen, "Payment", QStringLiteral("40"));
    click(screen, "OkBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(stored("AmountPaid"), m("40"));
    EXPECT_EQ(stored("ChequePaid"), m("20"));
    // The closed screen still exists, so its boxes can be read. Paid is the other copy's 20 plus
    // this 40, which shows that neither payment overwrote the other.
    EXPECT_EQ(text(screen, "Paid"), QStringLiteral("60.00"));
    EXPECT_EQ(m_row->subItem(1), QStringLiteral("Part"));
    EXPECT_EQ(logged("Transactions"), 2);
}

TEST_P(StudentInfoScreenTest, CashAndCardAreLoggedExactlyWithTheCardRowsKey)
{
    account("100", "0", "0");
    // Must come before the card amount is typed, because leaving that box opens the card dialog.
    answerCard();
    frmStudentInfo* screen = open();
    type(screen, "Payment", QStringLiteral("20"));
    type(screen, "CCardPayment", QStringLiteral("15.50"));
    EXPECT_EQ(screen->Card().number, QStringLiteral("4111111111111111"));
    click(screen, "OkBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
    EXPECT_EQ(m_row->subItem(1), QStringLiteral("Part"));
    EXPECT_EQ(stored("AmountPaid"), m("20"));
    EXPECT_EQ(stored("CCardPaid"), m("15.50"));
    ASSERT_EQ(logged("CreditCardTransaction"), 1);
    // The key the database gave the card row has to turn up again in the Transactions row, since
    // it is the link between the two.
    const qint32 cardKey = value(QStringLiteral("SELECT CreditCardRef FROM CreditCardTransaction")).toInt();
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT AmountPaid FROM CreditCardTransaction"))), m("15.50"));
    // The security code was typed into the dialog but must not reach the table.
    EXPECT_EQ(value(QStringLiteral("SELECT VCode FROM CreditCardTransaction")).toString(), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT CardNumber FROM CreditCardTransaction")).toString(),
              QStringLiteral("4111111111111111"));
    ASSERT_EQ(logged("Transactions"), 1);
    // Cash and card taken with one OK share one Transactions row, with the amounts in separate
    // columns.
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT MoneyPaid FROM Transactions"))), m("20"));
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT ChequePaid FROM Transactions"))), m("0"));
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT CCardPaid FROM Transactions"))), m("15.50"));
    EXPECT_EQ(value(QStringLiteral("SELECT CreditCardRef FROM Transactions")).toInt(), cardKey);
}

TEST_P(StudentInfoScreenTest, CardDialogClosedWithABadNumberTakesNoCardPayment)
{
    account("100", "0", "0");
    // The last digit is changed from 1 to 2, so the number no longer passes the card check digit
    // test.
    answerCard(QStringLiteral("4111111111111112"));
    frmStudentInfo* screen = open();
    // Answers the error message that the dialog raises; answerCard then cancels the dialog.
    m_responder.answerMessage(dlg::Ok);
    type(screen, "CCardPayment", QStringLiteral("25"));
    // value(0) gives an empty string if no message came, so the check fails without reading past
    // the end of the list.
    EXPECT_EQ(shown(m_responder).value(0),
              QStringLiteral("Credit Card Error|Invalid Credit Card Number for a Visa card."));
    // The 25 must go as well, or a card amount would remain with no card behind it.
    EXPECT_EQ(text(screen, "CCardPayment"), QStringLiteral("0.00"));
    EXPECT_FALSE(screen->Card().entered());
}

TEST_P(StudentInfoScreenTest, AmountsFollowTheLocaleAndStayExact)
{
    account("100.30", "0", "10.40");
    // Set before open(), because the boxes are filled in the locale that is current at that
    // moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    frmStudentInfo* screen = open();
    EXPECT_EQ(text(screen, "Owed"), QStringLiteral("89,90"));
    type(screen, "Payment", QStringLiteral("89,90"));
    click(screen, "OkBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
    // 10.40 and 89.90 have to add up to exactly 100.30. Binary fractions could miss it by a trace,
    // and the status would then not read Yes.
    EXPECT_EQ(stored("AmountPaid"), m("100.30"));
    EXPECT_EQ(m_row->subItem(1), QStringLiteral("Yes"));
}

TEST_P(StudentInfoScreenTest, GroupedAmountsReadWhole)
{
    account("2000", "0", "0");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    frmStudentInfo* screen = open();
    // The due is shown with a grouping comma. If reading it back stopped at the comma, 2 would be
    // due and the payment of 1500 would be refused.
    EXPECT_EQ(text(screen, "Owed"), QStringLiteral("2,000.00"));
    type(screen, "Payment", QStringLiteral("1500"));
    click(screen, "OkBtn");
    EXPECT_EQ(stored("AmountPaid"), m("1500"));
}

TEST_P(StudentInfoScreenTest, AFailureAtTheRecordLeavesNoLogAndTheScreenOpen)
{
    account("100", "0", "0");
    answerCard();
    frmStudentInfo* screen = open();
    type(screen, "Payment", QStringLiteral("20"));
    type(screen, "CCardPayment", QStringLiteral("12.50"));
    // Makes the update of the student's record fail, so any log rows written in the same save have
    // to be undone with it.
    failStatementsStartingWith(QStringLiteral("UPDATE StudentsEnrolled"), m_responder);
    click(screen, "OkBtn");
    // The injector is static and would go on failing statements on other connections, including
    // the second attempt below.
    ado::Connection::setFaultInjector({});
    EXPECT_TRUE(screen->isVisible());
    // The payment is still unsaved, so the screen must go on treating it as a change.
    EXPECT_TRUE(screen->Warn());
    EXPECT_EQ(logged("CreditCardTransaction"), 0);
    EXPECT_EQ(logged("Transactions"), 0);
    EXPECT_EQ(stored("AmountPaid"), m("0"));
    // The paid total must not move ahead of the database, or the second attempt would start from
    // money that was not stored.
    EXPECT_EQ(text(screen, "Cash"), QStringLiteral("0.00"));
    EXPECT_EQ(m_row->subItem(1), QString());
    // Taken again once the database answers: logged once.
    m_responder.clear();
    // The amounts and the card details are still held from the first attempt, so OK is enough and
    // the card dialog is not answered again.
    click(screen, "OkBtn");
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(logged("CreditCardTransaction"), 1);
    EXPECT_EQ(stored("CCardPaid"), m("12.50"));
}

// Another copy changes one column of the student's row while the screen is open; the person
// changes another and saves: both stand.
TEST_P(StudentInfoScreenTest, ASaveWritesOnlyWhatThePersonChanged)
{
    // A case names the column and value that the other copy writes, then the box the person types
    // into and the column where that should arrive. The two columns differ within a case, so a
    // save that wrote the whole row back would undo the other copy's value.
    const struct {
        const char* what;
        const char* otherColumn;
        QString otherValue;
        const char* box;
        QString typed;
        const char* personColumn;
    } cases[] = {
        {"another copy changes the notes, the person the discount", "Notes", QStringLiteral("Invoice the firm"),
         "Discount", QStringLiteral("10"), "Discount"},
        {"another copy changes the fee, the person the receipt", "BasicFee", QStringLiteral("150"), "Receipt",
         QStringLiteral("R7"), "ReceiptNo"},
        {"another copy changes the tax name, the person the concession", "TaxName", QStringLiteral("VAT"), "Concession",
         QStringLiteral("Student"), "ConcessionType"},
        {"another copy changes the receipt, the person the tax name", "ReceiptNo", QStringLiteral("R9"), "TaxName",
         QStringLiteral("GST"), "TaxName"},
        {"another copy changes the tax rate, the person the discount", "TaxRate", QStringLiteral("20"), "Discount",
         QStringLiteral("5"), "Discount"},
    };
    const auto storedText = [&](const char* column) {
        return value(QStringLiteral("SELECT %1 FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?")
                         .arg(QLatin1String(column)),
                     {m_course, m_student})
            .toString();
    };
    // Amounts are compared as Currency because the database may return 10 with a different number
    // of decimals; the other columns are compared as text.
    const auto holds = [&](const char* column, const QString& text) {
        const bool amount = QLatin1String(column) == QLatin1String("BasicFee")
                            || QLatin1String(column) == QLatin1String("Discount")
                            || QLatin1String(column) == QLatin1String("TaxRate");
        return amount ? stored(column) == Currency::fromText(text) : storedText(column) == text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
        account("100", "0", "0");
        // Opened before the other copy writes, so the screen holds the old value of that column
        // when it saves.
        frmStudentInfo* screen = open();
        {
            ado::Connection other;
            other.open(m_settings);
            other.execute(QStringLiteral("UPDATE StudentsEnrolled SET %1 = ? WHERE CourseRef = ? AND ContactRef = ?")
                              .arg(QLatin1String(c.otherColumn)),
                          {c.otherValue, m_course, m_student});
            other.close();
        }
        click(screen, "EditBtn");
        type(screen, c.box, c.typed);
        click(screen, "OkBtn");
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        EXPECT_FALSE(screen->isVisible());
        EXPECT_TRUE(holds(c.otherColumn, c.otherValue)) << storedText(c.otherColumn).toStdString();
        EXPECT_TRUE(holds(c.personColumn, c.typed)) << storedText(c.personColumn).toStdString();
        // Drops the closed screen, so the next case loads a new one and no box keeps the previous
        // case's text.
        UnloadScreens();
        m_responder.clear();
    }
}

TEST_P(StudentInfoScreenTest, EditingOnlyTheNotesAsksBeforeClosing)
{
    account("100", "0", "0");
    frmStudentInfo* screen = open();
    // The notes can be typed without clicking Edit first.
    typeNotes(screen, {QStringLiteral("Paid by his firm")});
    // Yes has to save the note and then close; the later check on Transactions shows that such a
    // save is not logged as a payment.
    m_responder.answerMessage(dlg::Yes);
    click(screen, "ExitBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Warning|Some of the data has changed.\nOkay to update before exiting?")});
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentsEnrolled")).toString(),
              QStringLiteral("Paid by his firm"));
    EXPECT_EQ(logged("Transactions"), 0);
}

// The notes take several lines, and keep them through a save and the next opening.
TEST_P(StudentInfoScreenTest, ANoteOfTwoLinesIsKept)
{
    account("100", "0", "0");
    frmStudentInfo* screen = open();
    const QStringList lines{QStringLiteral("Paid by his firm"), QStringLiteral("Invoice to J. Lee, ref 42")};
    typeNotes(screen, lines);
    EXPECT_EQ(notes(screen), lines.join(u'\n'));
    click(screen, "OkBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentsEnrolled")).toString(), lines.join(u'\n'));

    // Opens the screen again from the stored note, so the checks below cover loading and not just
    // what was typed.
    screen = open();
    auto* box = child<QPlainTextEdit>(screen, "Info");
    EXPECT_EQ(box->toPlainText(), lines.join(u'\n'));
    // Both lines are in sight.
    EXPECT_GE(box->viewport()->height(), 2 * box->fontMetrics().lineSpacing());
    // The stored line break has to come back as a real one, which makes two text blocks.
    EXPECT_EQ(box->document()->blockCount(), 2);
    // A maximum of 0 means there is nothing to scroll to, so neither line is hidden.
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
}

TEST_P(StudentInfoScreenTest, TypingIntoAPaymentBoxTakesOnlyAnAmount)
{
    account("100", "0", "0");
    frmStudentInfo* screen = open();
    // Typed key by key, the second point and the x are refused, and the digits that remain read
    // 12.53.
    type(screen, "Payment", QStringLiteral("12.5.3x"));
    EXPECT_EQ(text(screen, "Payment"), QStringLiteral("12.53"));
    QLineEdit* payment = child<QLineEdit>(screen, "Payment");
    payment->setFocus();
    // setText puts the text in without key presses, so the typing rule does not see it. The rule
    // that runs on leaving the box then has to deal with text that is no amount, and it turns it
    // into 0.00.
    payment->setText(QStringLiteral("1.2.3"));
    child<QLineEdit>(screen, "ChequePayment")->setFocus();
    EXPECT_EQ(text(screen, "Payment"), QStringLiteral("0.00"));
}

TB_ENGINE_TESTS(StudentInfoScreenTest);

} // namespace
