// The course statement of a contact: its enrolments, what each cost and what is still owed.
#include "contacts/ContactODBC.h"

#include "contacts/ContactODBC_p.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/System.h"

#include <QLocale>

namespace {

const QString kBreak = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

// fee less percent per cent of it, rounded half away from zero to whole cents.
Currency discounted(Currency fee, Currency percent)
{
    // Both factors carry Currency's scale of ten thousand, so their product is held in 128 bits,
    // where a large fee cannot overflow as it could in 64.
    const __int128 hundredPercent = __int128(100) * Currency::Scale;
    const __int128 n = __int128(fee.raw()) * (hundredPercent - percent.raw());
    // n is in ten-thousandths times hundredPercent; a cent is 100 ten-thousandths.
    const __int128 d = hundredPercent * 100;
    // Integer division drops the fraction, so half of d is added first, and a negative n is
    // negated before and after so that it rounds the same way. A fee of 0.10 less 25 gives n =
    // 1000 * 750000 = 750000000 and d = 100000000, which is 7.5 cents and becomes 8, or 0.08.
    const __int128 cents = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return Currency::fromRaw(qint64(cents * 100));
}

// One enrolment copied out of its row, so that nothing depends on the recordset once it is closed.
struct Enrolment {
    QString title;
    qint32 courseRef = 0;
    Currency fee, discount, taxRate, cash, cheque, card;
    std::array<Currency, 5> vouchers{};
    QString concession, taxName;
};

} // namespace

// Builds the text in one pass that may be repeated: the heading, the enrolments read into memory,
// then a block of lines for each with its dates and running balance. An empty string comes back
// both when no contact has this key and when the database work fails.
QString BuildContactStatement(qint32 contactRef)
{
    QString out;
    const bool ok = RunWithRetry(QStringLiteral("BuildContactStatement"), [&] {
        // A retry runs the whole lambda again, so text left by a broken attempt must go first or
        // it would appear twice.
        out.clear();
        // A contact whose title row is gone still has its courses.
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT Designation.Title AS Contact_Title, Contacts.Cust_Forename, Contacts.Cust_Surname "
                           "FROM Contacts LEFT JOIN Designation ON Designation.Designation_ID = "
                           "Contacts.Cust_Designation WHERE Contacts.ContactRef = ?"),
            {contactRef});
        if (rs->eof())
            return;
        const QString cur = GetSystemValue(2);
        QList<QString> voucherLabels;
        // The labels are gathered in the order of Enrolment::vouchers: the value numbered 10 + v
        // names voucher v.
        for (int n = 10; n <= 14; ++n)
            voucherLabels.append(GetSystemValue(n));
        qint32 today = 0;
        out = QStringLiteral("Course Details for ") + rs->text(QStringLiteral("Contact_Title")) + QLatin1Char(' ')
              + rs->text(QStringLiteral("Cust_Forename")) + QLatin1Char(' ') + rs->text(QStringLiteral("Cust_Surname"))
              + QStringLiteral(" as at ") + LongToDateString(today) + kBreak + kBreak;
        CloseRecordset(rs);

        // The rows are all read before any block is written, because the loop below reuses rs for
        // its dates query.
        QList<Enrolment> enrolments;
        rs = OpenRecordset(
            QStringLiteral("SELECT Courses.Title, StudentsEnrolled.CourseRef, BasicFee, Discount, ConcessionType, "
                           "TaxName, TaxRate, AmountPaid, ChequePaid, CCardPaid, Vouchers, Vouchers2, Vouchers3, "
                           "Vouchers4, Vouchers5 FROM StudentsEnrolled INNER JOIN Courses ON "
                           "StudentsEnrolled.CourseRef = Courses.CourseRef WHERE StudentsEnrolled.ContactRef = ? "
                           "ORDER BY Courses.Title, StudentsEnrolled.CourseRef"),
            {contactRef});
        for (; !rs->eof(); rs->moveNext()) {
            Enrolment e;
            // Captures rs by reference and so reads the row the loop currently stands on.
            const auto money = [&](const char* column) {
                return Currency::fromVariant(rs->value(QLatin1String(column)));
            };
            e.title = rs->text(QStringLiteral("Title"));
            e.courseRef = rs->integer(QStringLiteral("CourseRef"));
            e.fee = money("BasicFee");
            e.discount = money("Discount");
            e.taxRate = money("TaxRate");
            e.cash = money("AmountPaid");
            e.cheque = money("ChequePaid");
            e.card = money("CCardPaid");
            e.vouchers = {money("Vouchers"), money("Vouchers2"), money("Vouchers3"), money("Vouchers4"),
                          money("Vouchers5")};
            e.concession = rs->text(QStringLiteral("ConcessionType"));
            e.taxName = rs->text(QStringLiteral("TaxName"));
            enrolments.append(e);
        }
        CloseRecordset(rs);

        const Currency zero;
        Currency total;
        for (const Enrolment& e : enrolments) {
            QString dates;
            rs = OpenRecordset(QStringLiteral("SELECT COUNT(*) AS Events, MIN(EDate) AS First, MAX(EDate) AS Last "
                                              "FROM CourseEvents WHERE CourseRef = ?"),
                               {e.courseRef});
            // An aggregate without GROUP BY gives a row even when the course has no events, with a
            // count of 0 and NULL dates, so the count decides whether a date range is printed.
            if (!rs->eof() && rs->number(QStringLiteral("Events")) > 0)
                dates = QStringLiteral(" (") + LongToDateString(rs->value(QStringLiteral("First")))
                        + QStringLiteral(" to ") + LongToDateString(rs->value(QStringLiteral("Last")))
                        + QLatin1Char(')');
            CloseRecordset(rs);

            // The running balance: a fee of 200.00 less 10% is 180.00, 20% tax adds 36.00 to make
            // 216.00, and 150.00 paid leaves 66.00 owing.
            Currency fee = e.fee;
            out += e.title + dates + kBreak;
            out += kTab + QStringLiteral("Course Fee ") + cur + QStringLiteral(": ") + kTab + kTab + AmountColumn(fee)
                   + kBreak;
            if (e.discount > zero) {
                fee = discounted(fee, e.discount);
                out += kTab + QStringLiteral("Discount%: ") + kTab + kTab + kTab + AmountColumn(e.discount) + kTab
                       + QLatin1Char('(') + e.concession + QLatin1Char(')') + kBreak;
            }
            if (e.taxRate > zero) {
                // Tax is taken on the discounted fee, so this step has to follow the discount.
                const Currency tax = fee.percentOf(e.taxRate);
                fee += tax;
                out += kTab + PadToWidth(e.taxName + QLatin1Char(':'), 15, 1) + kTab + kTab + AmountColumn(tax) + kTab
                       + QLatin1Char('(') + RateText(e.taxRate) + QStringLiteral("%)") + kBreak;
            }
            // Without discount or tax the amount due equals the course fee already printed, so the
            // line is left out.
            if (e.taxRate > zero || e.discount > zero)
                out += kTab + QStringLiteral("Amount Due ") + cur + QStringLiteral(": ") + kTab + kTab
                       + AmountColumn(fee) + kBreak;
            // Here and for the payments below, only an amount above zero is deducted, and each
            // deduction prints its own line.
            if (e.cash > zero) {
                fee -= e.cash;
                out += kTab + QStringLiteral("Amount Paid in Cash ") + cur + QStringLiteral(": ") + kTab
                       + AmountColumn(e.cash) + kBreak;
            }
            if (e.cheque > zero) {
                fee -= e.cheque;
                out += kTab + QStringLiteral("Amount Paid by Cheque ") + cur + QLatin1Char(':') + AmountColumn(e.cheque)
                       + kBreak;
            }
            if (e.card > zero) {
                fee -= e.card;
                out += kTab + QStringLiteral("Amount Paid by Credit ") + cur + QStringLiteral(": ") + kTab
                       + AmountColumn(e.card) + kBreak;
            }
            for (int v = 0; v < 5; ++v) {
                if (e.vouchers[v] > zero) {
                    fee -= e.vouchers[v];
                    out += kTab + PadToWidth(voucherLabels[v] + QLatin1Char(' ') + cur + QStringLiteral(": "), 20, 1)
                           + kTab + AmountColumn(e.vouchers[v]) + kBreak;
                }
            }
            out += kTab + QStringLiteral("Amount Owing ") + cur + QStringLiteral(": ") + kTab + kTab + AmountColumn(fee)
                   + kBreak + kBreak;
            // An overpaid course has a negative balance and lowers the total: 66.00 and -20.00
            // give 46.00.
            total += fee;
        }
        if (total > zero)
            out += kBreak + QStringLiteral("Total Amount Owing ") + cur + QStringLiteral(": ") + kTab + kTab
                   + AmountColumn(total) + kBreak;
    });
    // Text built before a failure is dropped, so a partial statement is not returned.
    return ok ? out : QString();
}
