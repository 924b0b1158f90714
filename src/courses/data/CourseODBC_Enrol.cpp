// Enrolment: the fee rule, enrolling and removing students, places left.
#include "courses/data/CourseODBC.h"

#include "core/System.h"
#include "courses/data/CourseODBC_p.h"
#include "platform/ado/Dialect.h"

using namespace coursedb;

namespace {

// System values of the tax at enrolment.
constexpr qint32 kTaxLabel = 16;
constexpr qint32 kTaxRate = 17;

const Currency kHundred = Currency::fromUnits(100);

} // namespace

namespace coursedb {

EnrolmentFee feeRule(qint32 courseRef, qint32 contactRef)
{
    EnrolmentFee out;
    out.concessionType = QString(""); // bound as '' rather than NULL
    out.fee = Currency::fromVariant(
        DBConnection().scalar(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {courseRef}));
    if (out.fee <= Currency())
        return out;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT Concessions.Name, Concessions.Percentage, "
                                                   "Concessions.HardDiscount FROM Concessions INNER JOIN "
                                                   "ContactConcession ON Concessions.ConcessionRef = "
                                                   "ContactConcession.ConcessionRef WHERE ContactConcession.ContactRef "
                                                   "= ? ORDER BY Concessions.ConcessionRef"),
                                    {contactRef});
    for (; !rs->eof(); rs->moveNext()) {
        // Strictly greater: of equal discounts the first read keeps it, and within one
        // concession the fixed amount is weighed before the percentage. No discount passes
        // 100 %, so no net fee is negative.
        const Currency hard = Currency::fromVariant(rs->value(QStringLiteral("HardDiscount")));
        if (hard > Currency()) {
            const Currency asPercent = qMin(Currency::percentage(hard, out.fee), kHundred);
            if (asPercent > out.discount) {
                out.discount = asPercent;
                out.concessionType = rs->text(QStringLiteral("Name"));
            }
        }
        const Currency percent = qMin(Currency::fromVariant(rs->value(QStringLiteral("Percentage"))), kHundred);
        if (percent > out.discount) {
            out.discount = percent;
            out.concessionType = rs->text(QStringLiteral("Name"));
        }
    }
    return out;
}

QString taxName()
{
    const QString label = GetSystemValue(kTaxLabel);
    return label.isNull() ? QString("") : label;
}

Currency taxRate()
{
    bool ok = false;
    const Currency rate = Currency::fromText(GetSystemValue(kTaxRate), &ok);
    return ok ? rate.rounded(2) : Currency();
}

qint32 lockCourse(qint32 courseRef, qint32 limit)
{
    ado::lockRowForUpdate(DBConnection(), QStringLiteral("Courses"), QStringLiteral("CourseRef"), courseRef);
    if (limit > 0)
        return limit;
    return DBConnection()
        .scalar(QStringLiteral("SELECT \"Limit\" FROM Courses WHERE CourseRef = ?"), {courseRef})
        .toInt();
}

qint32 enrolledCount(qint32 courseRef)
{
    return DBConnection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {courseRef})
        .toInt();
}

bool isEnrolled(qint32 courseRef, qint32 contactRef)
{
    return DBConnection()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                       {courseRef, contactRef})
               .toInt()
           > 0;
}

EnrolOutcome enrolStudent(qint32 courseRef, qint32 contactRef, qint32 limit)
{
    const qint32 places = lockCourse(courseRef, limit);
    if (isEnrolled(courseRef, contactRef))
        return EnrolOutcome::AlreadyEnrolled;
    if (places > 0 && enrolledCount(courseRef) >= places)
        return EnrolOutcome::Full;
    const EnrolmentFee fee = feeRule(courseRef, contactRef);
    DBConnection().execute(
        QStringLiteral(
            "INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
            "ConcessionType, ReceiptNo, Vouchers, TaxName, TaxRate) VALUES (?, ?, ?, ?, 0, ?, '0', 0, ?, ?)"),
        {courseRef, contactRef, fee.fee.toVariant(), fee.discount.toVariant(), fee.concessionType, taxName(),
         taxRate().toVariant()});
    return EnrolOutcome::Enrolled;
}

} // namespace coursedb

QString CourseFullText(qint32 limit)
{
    return QStringLiteral("This Course has a max limit of ") + QString::number(limit) + QStringLiteral(" enrollments.");
}

EnrolOutcome ADO_Course_EnrollStudent(qint32 courseRef, qint32 contactRef)
{
    EnrolOutcome outcome = EnrolOutcome::Failed;
    if (!RunInTransaction(QStringLiteral("ADO_Course_EnrollStudent"),
                          [&] { outcome = enrolStudent(courseRef, contactRef); }))
        return EnrolOutcome::Failed;
    return outcome;
}
