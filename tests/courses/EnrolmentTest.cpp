#include "CourseTestSupport.h"

#include "core/System.h"

using namespace coursetest;

namespace {

class EnrolmentTest : public CourseDbTest {
protected:
    // The settings cache is the fresh database's, not an earlier test's.
    void SetUp() override
    {
        CourseDbTest::SetUp();
        LoadSystemValues();
    }
    qint32 pricedCourse(const QString& title, const QString& fee, qint32 limit = 0)
    {
        const qint32 c = course(title);
        exec(QStringLiteral("UPDATE Courses SET Fee = ?, \"Limit\" = ? WHERE CourseRef = ?"), {fee, limit, c});
        return c;
    }
    qint32 concession(const QString& name, const QString& percentage, const QString& hardDiscount)
    {
        return insert(QStringLiteral("INSERT INTO Concessions (Name, Percentage, HardDiscount) VALUES (?, ?, ?) "
                                     "RETURNING ConcessionRef"),
                      {name, percentage, hardDiscount});
    }
    void holds(qint32 contactRef, qint32 concessionRef)
    {
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
             {contactRef, concessionRef});
    }
    Currency money(const QString& sql, const QVariantList& params = {})
    {
        return Currency::fromVariant(value(sql, params));
    }
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
};

struct Held {
    const char* name;
    const char* percentage;
    const char* hardDiscount;
};
struct FeeCase {
    const char* label;
    const char* fee;
    std::vector<Held> concessions;
    const char* discount;
    const char* concessionType;
};

TEST_P(EnrolmentTest, TheFeeRuleTakesTheBestConcessionCappedAt100)
{
    SetSystemValue(16, QStringLiteral("VAT"));
    SetSystemValue(17, QStringLiteral("17.456"));
    const FeeCase cases[] = {
        {"a fixed amount above the fee", "40", {{"Half", "0", "50"}}, "100", "Half"},
        {"the fixed amount beats the percentage", "100", {{"Five", "5", "0"}, {"Six", "0", "6"}}, "6", "Six"},
        {"a free course", "0", {{"Half", "50", "0"}}, "0", ""},
        {"of equal discounts the first", "100", {{"TenA", "10", "0"}, {"TenB", "10", "0"}}, "10", "TenA"},
        {"a percentage above 100", "100", {{"Over", "120", "0"}}, "100", "Over"},
        {"a fixed amount as a fraction", "30", {{"Third", "0", "10"}}, "33.3333", "Third"},
        {"no concession", "80", {}, "0", ""},
    };
    int n = 0;
    for (const FeeCase& k : cases) {
        SCOPED_TRACE(k.label);
        const qint32 c = pricedCourse(QStringLiteral("Course %1").arg(++n), QString::fromLatin1(k.fee));
        const qint32 who = contact(QStringLiteral("Student %1").arg(n));
        for (const Held& h : k.concessions)
            holds(who, concession(QString::fromLatin1(h.name) + QString::number(n), QString::fromLatin1(h.percentage),
                                  QString::fromLatin1(h.hardDiscount)));
        ASSERT_EQ(ADO_Course_EnrollStudent(c, who), EnrolOutcome::Enrolled);
        const QVariantList pair{c, who};
        EXPECT_EQ(
            money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair),
            m(k.fee));
        EXPECT_EQ(
            money(QStringLiteral("SELECT Discount FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair),
            m(k.discount));
        const QString type = QString::fromLatin1(k.concessionType);
        EXPECT_EQ(value(QStringLiteral("SELECT ConcessionType FROM StudentsEnrolled WHERE CourseRef = ? AND "
                                       "ContactRef = ?"),
                        pair)
                      .toString(),
                  type.isEmpty() ? type : type + QString::number(n));
        EXPECT_EQ(
            value(QStringLiteral("SELECT TaxName FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair)
                .toString(),
            QStringLiteral("VAT"));
        EXPECT_EQ(
            money(QStringLiteral("SELECT TaxRate FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair),
            m("17.46"));
        EXPECT_EQ(
            value(QStringLiteral("SELECT ReceiptNo FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair)
                .toString(),
            QStringLiteral("0"));
    }
}

TEST_P(EnrolmentTest, AnEnrolledContactIsLeftAlone)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    ASSERT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::Enrolled);
    exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = 25, Notes = 'kept'"));
    exec(QStringLiteral("UPDATE Courses SET Fee = 300"));
    holds(ann, concession(QStringLiteral("Half"), QStringLiteral("50"), QStringLiteral("0")));

    EXPECT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::AlreadyEnrolled);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled")), m("100"));
    EXPECT_EQ(money(QStringLiteral("SELECT Discount FROM StudentsEnrolled")), m("0"));
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled")), m("25"));
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentsEnrolled")).toString(), QStringLiteral("kept"));
}

TEST_P(EnrolmentTest, AFullCourseTakesNoMoreAndAnEmptyTaxIsZero)
{
    const qint32 c = pricedCourse(QStringLiteral("Small"), QStringLiteral("10"), 2);
    const qint32 a = contact(QStringLiteral("A")), b = contact(QStringLiteral("B")), d = contact(QStringLiteral("D"));
    EXPECT_EQ(ADO_Course_EnrollStudent(c, a), EnrolOutcome::Enrolled);
    EXPECT_EQ(ADO_Course_EnrollStudent(c, b), EnrolOutcome::Enrolled);
    EXPECT_EQ(ADO_Course_EnrollStudent(c, d), EnrolOutcome::Full);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {d}), 0);
    EXPECT_EQ(CourseFullText(2), QStringLiteral("This Course has a max limit of 2 enrollments."));
    EXPECT_EQ(money(QStringLiteral("SELECT TaxRate FROM StudentsEnrolled WHERE ContactRef = ?"), {a}), Currency());
    EXPECT_EQ(value(QStringLiteral("SELECT TaxName FROM StudentsEnrolled WHERE ContactRef = ?"), {a}).toString(),
              QString());
}

TEST_P(EnrolmentTest, AFailureWritesNothing)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO StudentsEnrolled"), responder);
    EXPECT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::Failed);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
}

TB_ENGINE_TESTS(EnrolmentTest);

} // namespace
