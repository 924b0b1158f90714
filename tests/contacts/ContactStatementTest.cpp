// The contact's course statement, line by line, and its column helper.
#include "ContactTestSupport.h"

#include "contacts/frmAddContact.h"
#include "core/DecodeDateFunc.h"
#include "core/System.h"
#include "shell/UsersModule.h"

#include <QPlainTextEdit>

using namespace contacttest;

namespace {

// One call of PadToWidth and its result. An align of 1 keeps the start of the text and pads on the
// right; 2 keeps the end and pads on the left.
struct PadCase {
    const char* text;
    int width;
    int align;
    const char* expected;
};

TEST(PadToWidthTest, CutsOrPadsToTheWidth)
{
    // At width 4, "abcdef" becomes "abcd" with align 1 and "cdef" with align 2. Three cases give
    // an empty result: empty text, which is not padded to nine blanks, a width of 0, and an align
    // of 3.
    const PadCase cases[] = {
        {"abc", 5, 2, "  abc"}, {"abcdef", 4, 1, "abcd"}, {"abcdef", 4, 2, "cdef"}, {"abc", 5, 1, "abc  "},
        {"", 9, 2, ""},         {"abc", 5, 3, ""},        {"abc", 3, 2, "abc"},     {"abc", 0, 1, ""},
    };
    for (const PadCase& c : cases)
        EXPECT_EQ(PadToWidth(QString::fromUtf8(c.text), c.width, c.align), QString::fromUtf8(c.expected))
            << c.text << " " << c.width << " " << c.align;
}

// One enrolment's stored values.
struct Enrolled {
    // The values are bound as text, so 99.99 reaches the database as written and not through a
    // binary fraction. The cases fill the members by position, so their order matters; the fee has
    // no default and has to be given.
    const char* fee;
    const char* discount = "0";
    const char* taxRate = "0";
    const char* cash = "0";
    const char* concession = "";
    const char* taxName = "";
};

class ContactStatementTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // Kept before the early return below, because TearDown runs for a skipped test too and
        // hands this locale back.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        // A skip or fatal failure inside the base SetUp only returns from that function. Without
        // this test the inserts below would run all the same.
        if (IsSkipped() || HasFatalFailure())
            return;
        ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
        const qint32 ms = row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Ms"),
                              QStringLiteral("Designation_ID"));
        exec(QStringLiteral("UPDATE Contacts SET Cust_Designation = ? WHERE ContactRef = ?"), {ms, ann});
        cur = GetSystemValue(2);
        // LongToDateString makes the date from zero at run time, so no fixed day is written into
        // the expected header.
        qint32 today = 0;
        header = QStringLiteral("Course Details for Ms Ann Lee as at ") + LongToDateString(today)
                 + QStringLiteral("\r\n\r\n");
    }
    void TearDown() override
    {
        // The editor goes before the base TearDown, while the database fixture is still in place.
        // The rights and the default locale are global to the process and would otherwise reach
        // the tests that follow.
        m_editor.reset();
        CurrentSecurityRights.clear();
        QLocale::setDefault(m_locale);
        ContactDbTest::TearDown();
    }
    qint32 course(const QString& title)
    {
        return row(QStringLiteral("Courses"), QStringLiteral("Title"), title, QStringLiteral("CourseRef"));
    }
    // Enrols Ann, the only contact of this fixture. The bound values must keep the order of the
    // column list, where the cash paid comes before the concession and the tax name.
    void enrol(qint32 courseRef, const Enrolled& e)
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, TaxRate, "
                            "AmountPaid, ConcessionType, TaxName) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {courseRef, ann, QLatin1String(e.fee), QLatin1String(e.discount), QLatin1String(e.taxRate),
              QLatin1String(e.cash), QLatin1String(e.concession), QLatin1String(e.taxName)});
    }
    // Builds one expected money line: a tab, the label, the currency, a colon, the tabs and the
    // amount. The caller passes the amount already padded, normally to nine characters, as in "
    // 100.00".
    QString line(const QString& label, const QString& tabs, const char* amount) const
    {
        return QLatin1Char('\t') + label + cur + QStringLiteral(": ") + tabs + QLatin1String(amount)
               + QStringLiteral("\r\n");
    }

    QLocale m_locale;
    qint32 ann = 0;
    QString cur, header;
    std::unique_ptr<frmAddContact> m_editor;
};

// The discount comes off before tax: 100 less 10% is 90, 20% of 90 is 18, together 108, and 50 in
// cash leaves 58. The discount and tax lines carry no currency.
TEST_P(ContactStatementTest, FeeDiscountTaxAndCashGiveTheAmountOwing)
{
    enrol(course(QStringLiteral("Pottery")), {"100", "10", "20", "50", "Student", "VAT"});
    const QString expected = header + QStringLiteral("Pottery\r\n")
                             + line(QStringLiteral("Course Fee "), QStringLiteral("\t\t"), "   100.00")
                             + QStringLiteral("\tDiscount%: \t\t\t    10.00\t(Student)\r\n")
                             + QStringLiteral("\tVAT:           \t\t    18.00\t(20%)\r\n")
                             + line(QStringLiteral("Amount Due "), QStringLiteral("\t\t"), "   108.00")
                             + line(QStringLiteral("Amount Paid in Cash "), QStringLiteral("\t"), "    50.00")
                             + line(QStringLiteral("Amount Owing "), QStringLiteral("\t\t"), "    58.00")
                             + QStringLiteral("\r\n") + QStringLiteral("\r\nTotal Amount Owing ") + cur
                             + QStringLiteral(": \t\t    58.00\r\n");
    EXPECT_EQ(BuildContactStatement(ann), expected);
}

// A single enrolment: a line the statement must hold, and whether a total follows.
struct StatementCase {
    const char* name;
    Enrolled enrolment;
    const char* label;
    const char* tabs;
    const char* amount;
    bool total;
};

// Each case checks one line and the presence of the total. 12.5% off 99.99 leaves 87.49125, shown
// as 87.49. Paying 50 on a fee of 30 gives -20.00 and no total, and neither does a zero balance.
// 1234567.89 takes ten characters and is shown whole although the column is nine wide.
TEST_P(ContactStatementTest, AmountsAreRoundedSignedAndNeverCut)
{
    const StatementCase cases[] = {
        {"discount rounded to cents", {"99.99", "12.5"}, "Amount Due ", "\t\t", "    87.49", true},
        {"below one without a zero", {"0.75"}, "Course Fee ", "\t\t", "      .75", true},
        {"overpaid", {"30", "0", "0", "50"}, "Amount Owing ", "\t\t", "   -20.00", false},
        {"seven digits whole", {"1234567.89"}, "Course Fee ", "\t\t", "1234567.89", true},
        {"nothing owed", {"0"}, "Amount Owing ", "\t\t", "      .00", false},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the enrolment of the round before, so that the statement holds one course and
        // any total comes from this case alone.
        exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
        enrol(course(QString::fromUtf8(c.name)), c.enrolment);
        const QString statement = BuildContactStatement(ann);
        EXPECT_TRUE(statement.startsWith(header + QString::fromUtf8(c.name) + QStringLiteral("\r\n")));
        EXPECT_TRUE(statement.contains(line(QLatin1String(c.label), QLatin1String(c.tabs), c.amount)))
            << statement.toStdString();
        EXPECT_EQ(statement.contains(QStringLiteral("Total Amount Owing")), c.total) << statement.toStdString();
        EXPECT_EQ(statement.contains(QStringLiteral("VAT")), false);
    }
}

TEST_P(ContactStatementTest, HeaderAloneWithoutEnrolmentsAndEventDatesInOrder)
{
    EXPECT_EQ(BuildContactStatement(ann), header);
    const qint32 pottery = course(QStringLiteral("Pottery"));
    enrol(pottery, {"10"});
    // Stored out of order on purpose: the heading must take the earliest and latest dates, 3
    // February and 17 March, not the first and last rows.
    for (int date : {20250317, 20250203, 20250301})
        exec(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EDate) VALUES (?, ?)"), {pottery, date});
    EXPECT_TRUE(
        BuildContactStatement(ann).startsWith(header + QStringLiteral("Pottery (03/02/2025 to 17/03/2025)\r\n")));
    // A contact whose title row is gone still gets its statement.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Designation = 999 WHERE ContactRef = ?"), {ann});
    EXPECT_TRUE(BuildContactStatement(ann).contains(QStringLiteral("Pottery (03/02/2025 to 17/03/2025)")));
    // With the title row gone its text is empty but the blank after it stays, hence the two blanks
    // before Ann. A key that belongs to no contact gives an empty string, not a bare header.
    EXPECT_TRUE(BuildContactStatement(ann).startsWith(QStringLiteral("Course Details for  Ann Lee as at ")));
    EXPECT_EQ(BuildContactStatement(ann + 1000), QString());
}

TEST_P(ContactStatementTest, SelectingTheCoursesTabBuildsTheStatement)
{
    enrol(course(QStringLiteral("Pottery")), {"100"});
    m_editor = std::make_unique<frmAddContact>();
    // Loading and showing the form must leave the text empty, since the statement is built only
    // when its tab, index 5, is chosen.
    Contact_ShowContact(*m_editor, ann);
    m_editor->show();
    auto* text = m_editor->findChild<QPlainTextEdit*>(QStringLiteral("CoursesText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().isEmpty());
    m_editor->SSActiveTabs1().setCurrentIndex(5);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Pottery")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Total Amount Owing")));
    // The amounts are lined up with blanks, which works only in a fixed-pitch font. The first test
    // reads what the font asks for, the second what the system really supplied.
    EXPECT_TRUE(text->font().fixedPitch() || QFontInfo(text->font()).fixedPitch());
    // Rebuilt from the database each time the tab is chosen.
    exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
    // Choosing the tab that is already current sends no change signal, so the test has to leave it
    // before coming back.
    m_editor->SSActiveTabs1().setCurrentIndex(4);
    m_editor->SSActiveTabs1().setCurrentIndex(5);
    EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("Pottery")));
}

TB_ENGINE_TESTS(ContactStatementTest);

} // namespace
