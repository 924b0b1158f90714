// A student's account: the payment screen's fill, the update of the running totals, the
// payment and card logs and fast enrolment.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"

using namespace coursedb;

namespace {

const char* const kVoucherColumns[] = {"Vouchers", "Vouchers2", "Vouchers3", "Vouchers4", "Vouchers5"};

QString money(Currency c)
{
    return c.toLocaleText(2);
}

// An empty text binds as '' rather than NULL.
QString bound(const QString& text)
{
    return text.isNull() ? QString("") : text;
}

} // namespace

void ADO_Course_StudentInfo(StudentInfoView& form, qint32 courseRef, qint32 contactRef)
{
    RunWithRetry(QStringLiteral("ADO_Course_StudentInfo"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT * FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
            {courseRef, contactRef});
        const Currency zero;
        if (rs->eof()) {
            for (QLineEdit* box : {&form.BasicFee(), &form.Discount(), &form.HardDiscount(), &form.TaxRate(),
                                   &form.Cash(), &form.Cheque(), &form.CCard(), &form.Paid(), &form.Owed()})
                box->setText(money(zero));
            for (int i = 0; i < form.VoucherCount(); ++i)
                form.Voucher(i).setText(money(zero));
            form.Frame1().setVisible(false);
            form.OkBtn().setVisible(false);
            form.EditBtn().setVisible(false);
            form.Info().setText(QStringLiteral("This student as of current is not enrolled on this course!"));
            form.Info().setReadOnly(true);
            form.Receipt().setReadOnly(true);
            form.setExitBtnTag(0);
            return;
        }
        const auto amount = [&](const char* column) { return Currency::fromVariant(rs->value(QLatin1String(column))); };
        StudentAccount a;
        a.basicFee = amount("BasicFee");
        a.discount = amount("Discount");
        a.taxRate = amount("TaxRate");
        a.paid.cash = amount("AmountPaid");
        a.paid.cheque = amount("ChequePaid");
        a.paid.card = amount("CCardPaid");
        for (int i = 0; i < 5; ++i)
            a.paid.vouchers[i] = amount(kVoucherColumns[i]);

        form.Info().setText(rs->text(QStringLiteral("Notes")));
        form.Receipt().setText(rs->text(QStringLiteral("ReceiptNo")));
        form.Concession().setText(rs->text(QStringLiteral("ConcessionType")));
        form.TaxName().setText(rs->text(QStringLiteral("TaxName")));
        form.BasicFee().setText(money(a.basicFee));
        form.Discount().setText(money(a.discount));
        form.TaxRate().setText(money(a.taxRate));
        form.Cash().setText(money(a.paid.cash));
        form.Cheque().setText(money(a.paid.cheque));
        form.CCard().setText(money(a.paid.card));
        for (int i = 0; i < qMin(5, form.VoucherCount()); ++i)
            form.Voucher(i).setText(money(a.paid.vouchers[i]));

        // The same account every list and report shows: due rounded once to cents.
        const Currency net = NetFee(a.basicFee, a.discount);
        const Currency due = TotalDue(net, a.taxRate);
        const Currency paid = a.paid.total();
        const Currency owed = due - paid;
        form.NetFee().setText(money(net));
        form.HardDiscount().setText(money(a.basicFee - net));
        form.TotalAmountDue().setText(money(due));
        form.Paid().setText(money(paid));
        form.setPaidTag(money(paid));
        form.Owed().setText(money(owed));
        form.setOwedTag(money(owed));
        if (owed <= zero)
            form.Frame1().setVisible(false);
    });
}

bool ADO_Course_UpdateStudent(const StudentAccount& a)
{
    return RunWithRetry(QStringLiteral("ADO_Course_UpdateStudent"), [&] {
        DBConnection().execute(
            QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = ?, BasicFee = ?, Discount = ?, Vouchers = ?, "
                           "Vouchers2 = ?, Vouchers3 = ?, Vouchers4 = ?, Vouchers5 = ?, ChequePaid = ?, CCardPaid = ?, "
                           "ConcessionType = ?, ReceiptNo = ?, Notes = ?, TaxName = ?, TaxRate = ? "
                           "WHERE CourseRef = ? AND ContactRef = ?"),
            {a.paid.cash.toVariant(), a.basicFee.toVariant(), a.discount.toVariant(), a.paid.vouchers[0].toVariant(),
             a.paid.vouchers[1].toVariant(), a.paid.vouchers[2].toVariant(), a.paid.vouchers[3].toVariant(),
             a.paid.vouchers[4].toVariant(), a.paid.cheque.toVariant(), a.paid.card.toVariant(),
             bound(a.concessionType), bound(a.receiptNo), bound(a.notes), bound(a.taxName), a.taxRate.toVariant(),
             a.courseRef, a.contactRef});
    });
}
