/*
 * Checks the functions that list, show and update a student's course account and that record
 * attendance, against a database. The tests set up rows with SQL through the fixture's helpers,
 * call the functions under test, then read back either the filled controls or the stored rows. The
 * payment screen is stood in for by bare widgets handed over through StudentInfoView, so no form
 * is opened. Amounts go in as text or Currency, which lets the checks reach down to the fourth
 * decimal. One test plants a statement fault in the shared connection class and has to remove it
 * before it ends.
 */
#include "CourseTestSupport.h"

#include "core/System.h"

using namespace coursetest;

namespace {

// The student payment screen's controls as ADO_Course_StudentInfo fills them.
class FakeStudentInfo : public StudentInfoView {
public:
    // Children of a window, so that isHidden tells what the fill hid.
    FakeStudentInfo()
    {
        // A widget without a parent that was not yet shown reports isHidden as true, whatever the
        // fill did. As children of a window that is itself not shown, these three report false
        // until something hides them. The checks that frame1 and okBtn are not hidden depend on
        // this.
        frame1.setParent(&window);
        okBtn.setParent(&window);
        editBtn.setParent(&window);
    }
    QPlainTextEdit& Info() override { return info; }
    QLineEdit& Receipt() override { return receipt; }
    QLineEdit& Concession() override { return concession; }
    QLineEdit& BasicFee() override { return basicFee; }
    QLineEdit& Discount() override { return discount; }
    QLineEdit& TaxName() override { return taxName; }
    QLineEdit& TaxRate() override { return taxRate; }
    QLineEdit& Cash() override { return cash; }
    QLineEdit& Cheque() override { return cheque; }
    QLineEdit& CCard() override { return cCard; }
    // The index counts from 0 while the columns count from 1, so vouchers[2] shows Vouchers3 and
    // vouchers[4] shows Vouchers5. The range is not checked here: a caller has to stay below
    // VoucherCount, and that number has to match the size of the array.
    QLineEdit& Voucher(int index) override { return vouchers[index]; }
    int VoucherCount() const override { return 5; }
    QLineEdit& NetFee() override { return netFee; }
    QLineEdit& HardDiscount() override { return hardDiscount; }
    QLineEdit& TotalAmountDue() override { return total; }
    QLineEdit& Paid() override { return paid; }
    QLineEdit& Owed() override { return owed; }
    // Both tags are kept as plain strings, so a test can check that the tag and the visible box
    // carry the same amount.
    void setPaidTag(const QString& text) override { paidTag = text; }
    void setOwedTag(const QString& text) override { owedTag = text; }
    QGroupBox& Frame1() override { return frame1; }
    QAbstractButton& OkBtn() override { return okBtn; }
    QAbstractButton& EditBtn() override { return editBtn; }
    void setExitBtnTag(qint32 courseRef) override { exitTag = courseRef; }

    QPlainTextEdit info;
    QLineEdit receipt, concession, basicFee, discount, taxName, taxRate, cash, cheque, cCard, netFee, hardDiscount,
        total, paid, owed;
    QLineEdit vouchers[5];
    QString paidTag, owedTag;
    // Must stay declared before frame1 and the buttons. Members are destroyed in reverse order, so
    // the children go first and detach themselves from the window. Were the window destroyed
    // first, it would delete its children, which are members and not heap objects.
    QWidget window;
    QGroupBox frame1;
    QPushButton okBtn, editBtn;
    // Starts at -1 so that the 0 expected for a student who is not enrolled can only come from a
    // call to setExitBtnTag.
    qint32 exitTag = -1;
};

class StudentAccountTest : public CourseDbTest {
protected:
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
    // Writes the enrolment directly, so the amounts are as the test gives them and not worked out
    // by the functions under test. The discount and the tax rate are percentages; cash goes into
    // AmountPaid. Cheque and voucher columns are left to the table's defaults, and tests that need
    // them follow with an UPDATE.
    void account(qint32 courseRef, qint32 contactRef, const char* fee, const char* discount, const char* cash,
                 const char* taxRate = "0")
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
                            "TaxRate) VALUES (?, ?, ?, ?, ?, ?)"),
             {courseRef, contactRef, QString::fromLatin1(fee), QString::fromLatin1(discount), QString::fromLatin1(cash),
              QString::fromLatin1(taxRate)});
    }
};

TEST_P(StudentAccountTest, TheListShowsEachStudentsPaymentStatus)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    // The last two rows show that a NULL voucher is not read as 0. With 0 in its place I-Unknown
    // would match C-Yes and J-UnknownFree would match F-Free, both Yes; with NULL they give No and
    // Part.
    const struct {
        const char* surname;
        const char* fee;
        const char* discount;
        const char* cash;
        const char* status;
        // Rows that stop after the status take these defaults, so only the split and unknown cases
        // need to spell out the extra columns.
        const char* cheque = "0";
        const char* vouchers5 = "0"; // none: NULL, an amount not known
    } cases[] = {
        {"A-No", "90", "0", "0", "No"},
        {"B-Credit", "90", "0", "100", "In Credit"},
        {"C-Yes", "90", "0", "90", "Yes"},
        {"D-Part", "90", "0", "40", "Part"},
        {"E-Third", "100", "33.333333", "66.67", "Yes"},
        {"F-Free", "0", "0", "0", "Yes"},
        {"G-Split", "90", "0", "40", "Yes", "30.25", "19.75"},
        {"H-SplitOver", "90", "0", "40", "In Credit", "30.25", "19.7501"},
        {"I-Unknown", "90", "0", "90", "No", "0", nullptr},
        {"J-UnknownFree", "0", "0", "0", "Part", "0", nullptr},
    };
    QStringList expected;
    for (const auto& k : cases) {
        const qint32 who = contact(QString::fromLatin1(k.surname));
        account(c, who, k.fee, k.discount, k.cash);
        // An empty QVariant is bound as NULL, which is how a nullptr in the table reaches
        // Vouchers5 as an unknown amount.
        exec(QStringLiteral("UPDATE StudentsEnrolled SET ChequePaid = ?, Vouchers5 = ? WHERE CourseRef = ? AND "
                            "ContactRef = ?"),
             {QString::fromLatin1(k.cheque), k.vouchers5 ? QVariant(QString::fromLatin1(k.vouchers5)) : QVariant(), c,
              who});
        // The first arg call fills %1 and leaves %2 and %3 for the second, which replaces both in
        // a single pass. The rows are expected in the order of the cases, which is also the
        // alphabetical order of the surnames.
        expected << QStringLiteral("?%1=%2, Ann|%3")
                        .arg(who)
                        .arg(QString::fromLatin1(k.surname), QString::fromLatin1(k.status));
    }
    ctl::ListView list;
    // Left in the list on purpose: the fill has to empty the list first, or this row would turn up
    // in the comparison below.
    list.addItem(QStringLiteral("?999"), QStringLiteral("stale"));
    ADO_Course_ShowEnrolledStudents(c, list);
    QStringList rows;
    for (ctl::ListItem* item : list.items())
        rows << item->key() + QLatin1Char('=') + item->text() + QLatin1Char('|') + item->subItem(1);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(list.selectedItem(), list.itemAt(1));
}

// Ann's figures can be followed by hand. 150 less 10% is a discount of 15.00 and a net fee of
// 135.00; 17.5% tax makes 158.625, rounded to 158.63. She has paid 20 + 10 + 5.50 = 35.50, which
// leaves 123.13 owed, so the payment frame stays visible.
TEST_P(StudentAccountTest, ThePaymentScreenShowsTheAccountAndOffersPaymentOnlyWhenOwed)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    account(c, ann, "150", "10", "20", "17.5");
    exec(QStringLiteral("UPDATE StudentsEnrolled SET ChequePaid = 10, Vouchers3 = 5.5, ConcessionType = 'Student', "
                        "TaxName = 'VAT', ReceiptNo = 'R1', Notes = 'note' WHERE ContactRef = ?"),
         {ann});
    account(c, bob, "100", "33.333333", "66.67");

    FakeStudentInfo form;
    ADO_Course_StudentInfo(form, c, ann);
    EXPECT_EQ(form.info.toPlainText(), QStringLiteral("note"));
    EXPECT_EQ(form.receipt.text(), QStringLiteral("R1"));
    EXPECT_EQ(form.concession.text(), QStringLiteral("Student"));
    EXPECT_EQ(form.taxName.text(), QStringLiteral("VAT"));
    EXPECT_EQ(form.basicFee.text(), QStringLiteral("150.00"));
    EXPECT_EQ(form.discount.text(), QStringLiteral("10.00"));
    EXPECT_EQ(form.taxRate.text(), QStringLiteral("17.50"));
    EXPECT_EQ(form.netFee.text(), QStringLiteral("135.00"));
    EXPECT_EQ(form.hardDiscount.text(), QStringLiteral("15.00"));
    EXPECT_EQ(form.total.text(), QStringLiteral("158.63"));
    EXPECT_EQ(form.vouchers[2].text(), QStringLiteral("5.50"));
    EXPECT_EQ(form.paid.text(), QStringLiteral("35.50"));
    EXPECT_EQ(form.paidTag, QStringLiteral("35.50"));
    EXPECT_EQ(form.owed.text(), QStringLiteral("123.13"));
    EXPECT_EQ(form.owedTag, QStringLiteral("123.13"));
    EXPECT_FALSE(form.frame1.isHidden());

    // A fresh form, so that nothing hidden or filled for Ann can affect the result for Bob. His
    // 66.67 covers the rounded net fee exactly, so nothing is owed and the payment frame is
    // hidden, while the OK button remains.
    FakeStudentInfo settled;
    ADO_Course_StudentInfo(settled, c, bob);
    EXPECT_EQ(settled.netFee.text(), QStringLiteral("66.67"));
    EXPECT_EQ(settled.owed.text(), QStringLiteral("0.00"));
    EXPECT_TRUE(settled.frame1.isHidden());
    EXPECT_FALSE(settled.okBtn.isHidden());
}

TEST_P(StudentAccountTest, ARemovedStudentIsShownAsNotEnrolled)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    FakeStudentInfo form;
    // A marker text: the fill for a student without an enrolment sets the owed and voucher boxes
    // to 0.00 but leaves the net fee box alone, so this text has to survive.
    form.netFee.setText(QStringLiteral("kept"));
    // The contact exists but has no row in StudentsEnrolled, and that is what brings up the
    // message and hides the controls.
    ADO_Course_StudentInfo(form, c, contact(QStringLiteral("Gone")));
    EXPECT_EQ(form.info.toPlainText(), QStringLiteral("This student as of current is not enrolled on this course!"));
    EXPECT_TRUE(form.info.isReadOnly());
    EXPECT_TRUE(form.receipt.isReadOnly());
    EXPECT_TRUE(form.frame1.isHidden());
    EXPECT_TRUE(form.okBtn.isHidden());
    EXPECT_TRUE(form.editBtn.isHidden());
    EXPECT_EQ(form.exitTag, 0);
    EXPECT_EQ(form.owed.text(), QStringLiteral("0.00"));
    EXPECT_EQ(form.vouchers[4].text(), QStringLiteral("0.00"));
    EXPECT_EQ(form.netFee.text(), QStringLiteral("kept"));
}

TEST_P(StudentAccountTest, AnUpdateWritesTheAccountAsTyped)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    account(c, ann, "100", "0", "0");
    // A second account on the same course, with the same fee. It shows that the update picks its
    // row by contact as well as by course: Bob's fee must still be 100 at the end.
    account(c, bob, "100", "0", "0");
    StudentAccount a;
    a.courseRef = c;
    a.contactRef = ann;
    a.basicFee = m("120.5");
    // Four decimals, to show that a typed discount is stored whole and not cut to 12.35 on the
    // way.
    a.discount = m("12.3456");
    // The apostrophes would end an SQL string early if the text were pasted into the statement, so
    // they have to come back unchanged.
    a.concessionType = QStringLiteral("O'Brien's");
    a.receiptNo = QStringLiteral("O'Brien");
    a.taxName = QStringLiteral("Tax @ home");
    a.taxRate = m("17.5");
    a.paid.cash = m("10.01");
    a.paid.vouchers[4] = m("2.5");
    ASSERT_TRUE(ADO_Course_UpdateStudent(a));
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiptNo FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}).toString(),
              QStringLiteral("O'Brien"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT ConcessionType FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}).toString(),
        QStringLiteral("O'Brien's"));
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}).toString(),
              QStringLiteral(""));
    EXPECT_EQ(Currency::fromVariant(
                  value(QStringLiteral("SELECT Discount FROM StudentsEnrolled WHERE ContactRef = ?"), {ann})),
              m("12.3456"));
    EXPECT_EQ(Currency::fromVariant(
                  value(QStringLiteral("SELECT Vouchers5 FROM StudentsEnrolled WHERE ContactRef = ?"), {ann})),
              m("2.5"));
    EXPECT_EQ(Currency::fromVariant(
                  value(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE ContactRef = ?"), {bob})),
              m("100"));
}

TEST_P(StudentAccountTest, AttendanceIsRecordedOnceAndFollowsThePicker)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 first = event(c, 1, 20250101), second = event(c, 2, 20250108);
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray")),
                 gone = contact(QStringLiteral("Zed"));
    account(c, ann, "90", "0", "0");
    account(c, bob, "90", "0", "90");
    EXPECT_TRUE(ADO_Course_StudentAttended(c, first, ann));
    // Repeating the call still reports success but adds no second row, so a caller may record the
    // same attendance again without checking first.
    EXPECT_TRUE(ADO_Course_StudentAttended(c, first, ann));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord")), 1);

    // The picker's list: Bob and a contact no longer enrolled.
    ctl::FastListModel chosen;
    // The picker's list replaces the attendance of this event as a whole. Ann, recorded just
    // above, is missing from it and loses her row, while Bob and Zed gain one.
    EXPECT_TRUE(Course_Attended(c, first, tbtest::choose(chosen, {bob, gone})));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE ContactRef = 0")), 0);
    // Ann attends the second event only. She must therefore show unticked in the first event's
    // list, and this row must outlast the clearing of the first event further down.
    attended(c, ann, second);

    ctl::ListView list;
    list.setCheckboxes(true);
    ADO_Course_ShowAttendedStudents(c, first, list);
    QStringList rows;
    for (ctl::ListItem* item : list.items())
        rows << item->key() + QLatin1Char('=') + item->text() + QLatin1Char('|') + item->subItem(1)
                    + (item->isChecked() ? QStringLiteral("|ticked") : QString());
    // Enrolled students come first with their payment status, ticked or not. A contact who
    // attended without being enrolled follows under a key that begins with ! instead of ?, with
    // Not Enrolled in place of the status.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("?%1=Lee, Ann|No").arg(ann),
                                 QStringLiteral("?%1=Ray, Ann|Yes|ticked").arg(bob),
                                 QStringLiteral("!%1=Zed, Ann|Not Enrolled|ticked").arg(gone)}));

    // An empty list clears that event only.
    EXPECT_TRUE(Course_Attended(c, first, ctl::FastListModel()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {first}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {second}), 1);
}

// Replacing the attendance means taking Ann out and putting Bob in. When the insert fails the
// whole change has to be undone, otherwise the event would be left with nobody.
TEST_P(StudentAccountTest, AFailedAttendanceSyncLeavesTheOldAttendance)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 ev = event(c, 1, 20250101);
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    // Stored before the fault is set up, since the fault is aimed at inserts into this same table.
    attended(c, ann, ev);
    ctl::FastListModel chosen;
    tbtest::choose(chosen, {bob});
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO AttendanceRecord"), responder);
    EXPECT_FALSE(Course_Attended(c, ev, chosen));
    // The injector is static state of the connection class and would carry over into later tests.
    // The check above is an EXPECT and not an ASSERT, so a wrong result there does not skip this
    // reset.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE ContactRef = ?"), {ann}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE ContactRef = ?"), {bob}), 0);
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so the fixture has to
// be named here for its tests to run.
TB_ENGINE_TESTS(StudentAccountTest);

} // namespace
