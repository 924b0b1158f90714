// A student's account: the payment screen's fill, the update of the running totals, the
// payment and card logs and fast enrolment.
#include "courses/data/CourseODBC.h"

#include "core/DecodeDateFunc.h"
#include "core/System.h"
#include "courses/data/CourseODBC_p.h"
#include "platform/ado/Dialect.h"

#include <QDate>

using namespace coursedb;

namespace {

// Keeps the money side of an enrolment: eight running totals on the StudentsEnrolled row and,
// beside them, a Transactions row per logged payment with a CreditCardTransaction row for a card.
// recordPayment and enrolRow share one path: lock the stored row where there is one, test the new
// totals with overPays, write them, log the card, then log the transaction that carries the card
// row's key. The helpers open no transaction themselves; the ADO_ functions wrap them in
// RunInTransaction, so totals and logs are stored together. Amounts are bound by position, in the
// order splitValues and accountValues set.
const char* const kVoucherColumns[] = {"Vouchers", "Vouchers2", "Vouchers3", "Vouchers4", "Vouchers5"};

QString money(Currency c)
{
    return c.toLocaleText(2);
}

// An empty text binds as '' rather than NULL.
QString bound(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// System values of the voucher labels 1 to 5.
constexpr qint32 kFirstVoucherLabel = 10;

// The order is cash, cheque, card, then vouchers 1 to 5. addToTotals, logTransaction and
// updateTotals bind these by position, so a change here must be made in their column lists too.
QVariantList splitValues(const PaymentSplit& p)
{
    QVariantList out{p.cash.toVariant(), p.cheque.toVariant(), p.card.toVariant()};
    for (Currency v : p.vouchers)
        out << v.toVariant();
    return out;
}

// Declared ahead because enrolRow calls it, while its body stands at the end of the file.
void updateTotals(const StudentAccount& a, const std::optional<StudentAccount>& shown);

// The account's columns but its running totals, and the values of a for them.
const char* const kAccountColumns[] = {"BasicFee", "Discount", "ConcessionType", "ReceiptNo",
                                       "Notes",    "TaxName",  "TaxRate"};
// Value i belongs to column i of kAccountColumns, seven of each; a column added to one list needs
// its value at the same place in the other.
QVariantList accountValues(const StudentAccount& a)
{
    return {a.basicFee.toVariant(), a.discount.toVariant(), bound(a.concessionType), bound(a.receiptNo),
            bound(a.notes),         bound(a.taxName),       a.taxRate.toVariant()};
}

// The columns named where account differs from shown (none: all of them) written on the
// student's row.
void writeAccount(ado::Connection& db, qint32 courseRef, qint32 contactRef, const QList<const char*>& columns,
                  const QVariantList& now, const std::optional<QVariantList>& shown)
{
    // Pairs the lists by index, so columns, now and shown must be equally long. A fee shown as 100
    // and now 120 becomes the edit BasicFee, 100, 120.
    QList<ColumnEdit> edits;
    for (qsizetype i = 0; i < columns.size(); ++i)
        edits.append({columns[i], shown ? shown->at(i) : QVariant(), now[i]});
    updateChangedCells(db, {"StudentsEnrolled", "CourseRef"}, courseRef, {{"ContactRef", contactRef}}, edits);
}

// The fee, discount, tax and running totals of a StudentsEnrolled row.
void readAccountFigures(const ado::Recordset& rs, StudentAccount& out)
{
    // Reads by column name, so the caller's SELECT has to include all eleven columns used here.
    // The receipt number, notes, concession type and tax name in out are left as they were.
    const auto amount = [&](const char* column) { return Currency::fromVariant(rs.value(QLatin1String(column))); };
    out.basicFee = amount("BasicFee");
    out.discount = amount("Discount");
    out.taxRate = amount("TaxRate");
    out.paid.cash = amount("AmountPaid");
    out.paid.cheque = amount("ChequePaid");
    out.paid.card = amount("CCardPaid");
    for (int i = 0; i < 5; ++i)
        out.paid.vouchers[i] = amount(kVoucherColumns[i]);
}

// The student's row, locked against other payments until the transaction ends: its fee,
// discount, tax and running totals. False when the pair is not enrolled.
bool lockedAccount(ado::Connection& db, qint32 courseRef, qint32 contactRef, StudentAccount& out)
{
    // The lock comes before the SELECT: read first, the figures could be out of date by the time
    // the row is held. It needs a transaction opened by the caller. When no row is found, out is
    // not touched.
    ado::lockRowForUpdate(db, QStringLiteral("StudentsEnrolled"), QStringLiteral("CourseRef"), courseRef,
                          QStringLiteral("ContactRef"), contactRef);
    RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT BasicFee, Discount, TaxRate, AmountPaid, ChequePaid, CCardPaid, Vouchers, Vouchers2, "
                       "Vouchers3, Vouchers4, Vouchers5 FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
        {courseRef, contactRef});
    if (rs->eof())
        return false;
    out.courseRef = courseRef;
    out.contactRef = contactRef;
    readAccountFigures(*rs, out);
    return true;
}

// Adds each kind of added to the stored total in the statement that writes it, so that a
// payment taken meanwhile elsewhere is never overwritten; the other columns are set as given.
void addToTotals(ado::Connection& db, qint32 courseRef, qint32 contactRef, const PaymentSplit& added,
                 const QStringList& setColumns = {}, const QVariantList& setValues = {})
{
    // COALESCE makes an empty total count as zero. In SQL, NULL + 25 is NULL, so without it the
    // first payment on a fresh row would be lost.
    QString sql = QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = COALESCE(AmountPaid, 0) + ?, "
                                 "ChequePaid = COALESCE(ChequePaid, 0) + ?, CCardPaid = COALESCE(CCardPaid, 0) + ?");
    for (const char* column : kVoucherColumns)
        sql += QStringLiteral(", %1 = COALESCE(%1, 0) + ?").arg(QLatin1String(column));
    // These names become part of the SQL text while their values are bound. The caller that uses
    // them, enrolRow, passes the literal ReceiptNo.
    for (const QString& column : setColumns)
        sql += QStringLiteral(", %1 = ?").arg(column);
    sql += QStringLiteral(" WHERE CourseRef = ? AND ContactRef = ?");
    // The values follow the placeholders: eight amounts, then the extra columns, then the two keys
    // of the WHERE.
    db.execute(sql, splitValues(added) + setValues + QVariantList{courseRef, contactRef});
}

// True when paying payment on top of totals would pass what the enrolment owes.
bool overPays(const StudentAccount& fees, const PaymentSplit& totals, const PaymentSplit& payment)
{
    // The totals passed in must already include the payment. With 100 due and 80 stored, a payment
    // of 20 gives 100 and is accepted, while 25 gives 105 and is refused. A zero payment is let
    // through whatever the totals, so corrections and unpaid enrolments are not blocked.
    return payment.total() != Currency() && AmountDue(fees.basicFee, fees.discount, fees.taxRate) < totals.total();
}

// One enrolment row: the pair enrolled with its account, or, when it is enrolled already, the
// row's payment added to what it holds unless that passes what it owes; then the payment logged.
EnrolOutcome enrolRow(const FastEnrolRow& row)
{
    // The course is taken before the contact, as in waitingRow, so that two runs at once ask for
    // them in the same order and do not wait on each other.
    const std::optional<qint32> places = lockCourse(row.courseRef);
    if (!places)
        return EnrolOutcome::NoCourse;
    if (!lockContact(row.contactRef))
        return EnrolOutcome::NoContact;
    ado::Connection& db = DBConnection();
    if (isEnrolled(row.courseRef, row.contactRef)) {
        StudentAccount stored;
        // Tested against the stored fee, discount and tax, not those of the list row: for a
        // student already enrolled, the row brings only its payment and receipt number.
        if (lockedAccount(db, row.courseRef, row.contactRef, stored)
            && overPays(stored, stored.paid + row.paid, row.paid))
            return EnrolOutcome::OverPaid;
        addToTotals(db, row.courseRef, row.contactRef, row.paid, {QStringLiteral("ReceiptNo")}, {bound(row.receiptNo)});
    } else {
        // A places value of zero or less means no limit. With 12 places and 12 enrolled the row is
        // refused as full. A student already enrolled skips this test, as no further place is
        // taken.
        if (*places > 0 && enrolledCount(row.courseRef) >= *places)
            return EnrolOutcome::Full;
        StudentAccount a;
        a.courseRef = row.courseRef;
        a.contactRef = row.contactRef;
        a.basicFee = row.fee;
        a.discount = row.discount;
        a.concessionType = row.concessionType;
        a.receiptNo = row.receiptNo;
        a.notes = row.notes;
        a.taxName = row.taxName;
        a.taxRate = row.taxRate;
        a.paid = row.paid;
        // a.paid already holds the row's payment, so it is passed as the totals unchanged; adding
        // row.paid again would count it twice.
        if (overPays(a, a.paid, row.paid))
            return EnrolOutcome::OverPaid;
        touchCourse(row.courseRef);
        // The insert gives the row just its keys. updateTotals then fills in the other columns
        // with an update, so the row must exist first, and nullopt makes it write them all.
        db.execute(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"),
                   {row.courseRef, row.contactRef});
        updateTotals(a, std::nullopt);
    }
    // Both branches meet here. A row with no payment is logged as well, unlike in recordPayment,
    // which returns before its log when nothing was paid.
    PaymentLog log;
    log.courseRef = row.courseRef;
    log.contactRef = row.contactRef;
    log.date = DateToLong(QDate::currentDate());
    log.receiptNo = row.receiptNo;
    log.paid = row.paid;
    // The card row is written first because the transaction row stores its key. The -1 that
    // logCardPayment gives for a missing key is turned into 0.
    if (row.paid.card > Currency() && row.card.entered())
        log.creditCardRef = qMax(
            0, logCardPayment(db, {row.courseRef, row.contactRef, log.date, row.paid.card, row.card}));
    logTransaction(db, log);
    return EnrolOutcome::Enrolled;
}

// Puts the pair on the waiting list without looking at places or payments. It answers Enrolled for
// success, which is what lets ADO_Course_FastEnroll take the row off its list.
EnrolOutcome waitingRow(const FastEnrolRow& row)
{
    if (!lockCourse(row.courseRef))
        return EnrolOutcome::NoCourse;
    if (!lockContact(row.contactRef))
        return EnrolOutcome::NoContact;
    ado::Connection& db = DBConnection();
    // Removing an earlier entry first means a second request replaces the keywords and latest date
    // instead of adding another row for the same pair.
    db.execute(QStringLiteral("DELETE FROM WaitingList WHERE CourseRef = ? AND ContactRef = ?"),
               {row.courseRef, row.contactRef});
    db.execute(QStringLiteral("INSERT INTO WaitingList (CourseRef, ContactRef, Keywords, LatestDate) "
                              "VALUES (?, ?, ?, ?)"),
               {row.courseRef, row.contactRef, bound(row.keywords), row.latestDate});
    return EnrolOutcome::Enrolled;
}

} // namespace

QString OverPaymentText()
{
    return QStringLiteral("Amount tendered exceeds the amount due");
}

void coursedb::logTransaction(ado::Connection& db, const PaymentLog& log)
{
    QVariantList values{log.courseRef, log.contactRef, log.date, bound(log.receiptNo)};
    const QVariantList split = splitValues(log.paid);
    // CreditCardRef stands between the card amount and the vouchers in the column list, hence the
    // cut after the third amount. The count is 4 + 3 + 1 + 5 + 5 = 18, one for each placeholder.
    values << split.mid(0, 3) << log.creditCardRef << split.mid(3);
    // The voucher labels, system values 10 to 14, are copied into the row, so an old payment keeps
    // the names in force when it was logged.
    for (int i = 0; i < 5; ++i)
        values << bound(GetSystemValue(kFirstVoucherLabel + i));
    db.execute(
        QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef, DateTrn, ReceiptNo, MoneyPaid, ChequePaid, "
                       "CCardPaid, CreditCardRef, VouchersPaid, Vouchers2Paid, Vouchers3Paid, Vouchers4Paid, "
                       "Vouchers5Paid, Vouchers1Label, Vouchers2Label, Vouchers3Label, Vouchers4Label, Vouchers5Label) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        values);
}

qint32 coursedb::logCardPayment(ado::Connection& db, const CardPaymentLog& log)
{
    // The verification code has done its work in the card-entry dialog: it is never kept.
    const QVariant key = db.insertReturning(
        QStringLiteral(
            "INSERT INTO CreditCardTransaction (CourseRef, ContactRef, DateTrn, AmountPaid, "
            "CardHolderName, CardHolderAddr, CardType, CardNumber, CardValidFrom, CardValidTo, CardIssueNo, "
            "PaymentCleared, VCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '') RETURNING CreditCardRef"),
        {log.courseRef, log.contactRef, log.date, log.amount.toVariant(), bound(log.card.holderName),
         bound(log.card.holderAddr), bound(log.card.type), bound(log.card.number), log.card.validFrom, log.card.validTo,
         bound(log.card.issueNo)});
    // An insert that hands back no key gives -1. Callers that store the result as a reference
    // raise it to 0 first.
    return key.isValid() ? key.toInt() : -1;
}

bool ADO_Course_Log_Transaction(const PaymentLog& log)
{
    return RunInTransaction(QStringLiteral("ADO_Course_Log_Transaction"), [&] { logTransaction(DBConnection(), log); });
}

qint32 ADO_Course_Log_CreditCardTransaction(const CardPaymentLog& log)
{
    qint32 key = -1;
    RunInTransaction(QStringLiteral("ADO_Course_Log_CreditCardTransaction"),
                     [&] { key = logCardPayment(DBConnection(), log); });
    return key;
}

// Must run inside the caller's transaction, since it locks a row and then writes up to three
// tables. Totals are keyed by account and log rows by payment, so both must name the same course
// and contact.
PaymentOutcome coursedb::recordPayment(ado::Connection& db, const StudentAccount& account,
                                       const PaymentSplit& corrections, const PaymentLog& payment,
                                       const CardDetails& card, PaymentSplit* stored,
                                       const std::optional<StudentAccount>& shown)
{
    StudentAccount before;
    if (!lockedAccount(db, account.courseRef, account.contactRef, before))
        return PaymentOutcome::NotEnrolled;
    // Corrections and payment both move the totals, but only the payment is logged. With 50 cash
    // stored, a correction of -10 and a payment of 30, the total becomes 70 and the log shows 30.
    const PaymentSplit added = corrections + payment.paid;
    const PaymentSplit after = before.paid + added;
    // Filled before the over-payment test, so a refused caller still learns what the row holds. It
    // is replaced by the new totals once they are written.
    if (stored)
        *stored = before.paid;
    // What the person left as shown counts as stored, whatever another copy made it.
    StudentAccount fees = account;
    // These figures serve the test alone. If the fee was shown as 100 and left so while the row
    // now says 120, then 120 is used; if it was changed to 90, then 90 is used. Without shown, the
    // account's own figures stand.
    if (shown) {
        if (account.basicFee == shown->basicFee)
            fees.basicFee = before.basicFee;
        if (account.discount == shown->discount)
            fees.discount = before.discount;
        if (account.taxRate == shown->taxRate)
            fees.taxRate = before.taxRate;
    }
    // The refusal comes before the first write, so returning here leaves the row unchanged.
    if (overPays(fees, after, payment.paid))
        return PaymentOutcome::OverPaid;
    addToTotals(db, account.courseRef, account.contactRef, added);
    // kAccountColumns leaves out the running totals on purpose: addToTotals has just raised them,
    // and setting them here would undo that.
    writeAccount(db, account.courseRef, account.contactRef,
                 QList<const char*>(std::begin(kAccountColumns), std::end(kAccountColumns)), accountValues(account),
                 shown ? std::optional(accountValues(*shown)) : std::nullopt);
    if (stored)
        *stored = after;
    if (payment.paid.total() == Currency())
        return PaymentOutcome::Recorded;
    PaymentLog log = payment;
    // Any reference the caller passed in is dropped, so the log names a card row only if one is
    // written below.
    log.creditCardRef = 0;
    if (payment.paid.card > Currency() && card.entered())
        log.creditCardRef = qMax(
            0, logCardPayment(db, {payment.courseRef, payment.contactRef, payment.date, payment.paid.card, card}));
    logTransaction(db, log);
    return PaymentOutcome::Recorded;
}

PaymentOutcome ADO_Course_RecordPayment(const StudentAccount& account, const PaymentSplit& corrections,
                                        const PaymentLog& payment, const CardDetails& card, PaymentSplit* stored,
                                        const std::optional<StudentAccount>& shown)
{
    PaymentOutcome outcome = PaymentOutcome::Failed;
    PaymentSplit totals;
    // The totals are collected in a local and reach the caller only after the transaction has
    // succeeded. On failure, ChangeMayBeStored separates a change that may have been kept from a
    // plain failure.
    if (!RunInTransaction(QStringLiteral("ADO_Course_RecordPayment"), [&] {
            outcome = recordPayment(DBConnection(), account, corrections, payment, card, &totals, shown);
        }))
        return ChangeMayBeStored() ? PaymentOutcome::MayBeStored : PaymentOutcome::Failed;
    if (stored)
        *stored = totals;
    return outcome;
}

// Each row has its own transaction, so rows already enrolled stay enrolled when a later one fails
// or finds its course full.
EnrolOutcome ADO_Course_FastEnroll(ctl::ListView& list, QList<FastEnrolRefusal>* passedOver)
{
    // Rows refused for over-payment, or for a course or contact deleted meanwhile, stay at the
    // top of the list, passed over.
    int next = 1;
    EnrolOutcome first = EnrolOutcome::Enrolled;
    while (next <= list.count()) {
        ctl::ListItem* item = list.itemAt(next);
        const FastEnrolRow row = FastEnrolRowOf(*item);
        EnrolOutcome outcome = EnrolOutcome::Failed;
        const bool done = RunInTransaction(QStringLiteral("ADO_Course_FastEnroll"),
                                           [&] { outcome = row.waiting ? waitingRow(row) : enrolRow(row); });
        if (!done)
            return EnrolOutcome::Failed;
        if (outcome == EnrolOutcome::OverPaid || outcome == EnrolOutcome::NoCourse
            || outcome == EnrolOutcome::NoContact) {
            // The first refusal is remembered and returned at the end, even if later rows go
            // through.
            if (first == EnrolOutcome::Enrolled)
                first = outcome;
            if (passedOver)
                passedOver->append({item, outcome});
            ++next;
            continue;
        }
        // A full course ends the run at once, leaving this row and those below it in the list.
        if (outcome != EnrolOutcome::Enrolled)
            return outcome;
        // next stays put, because the following row moves up into this place. With three rows and
        // the second over-paid, row one is removed at 1, row two is passed over, row three is
        // removed at 2, and the result is OverPaid.
        list.removeItem(item->key());
    }
    return first;
}

void ADO_Course_StudentInfo(StudentInfoView& form, qint32 courseRef, qint32 contactRef)
{
    RunWithRetry(QStringLiteral("ADO_Course_StudentInfo"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT * FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
            {courseRef, contactRef});
        const Currency zero;
        // With no such enrolment the amounts show zero, the text boxes become read-only and the
        // editing buttons are hidden, so nothing can be saved for a missing row.
        if (rs->eof()) {
            for (QLineEdit* box : {&form.BasicFee(), &form.Discount(), &form.HardDiscount(), &form.TaxRate(),
                                   &form.Cash(), &form.Cheque(), &form.CCard(), &form.Paid(), &form.Owed()})
                box->setText(money(zero));
            for (int i = 0; i < form.VoucherCount(); ++i)
                form.Voucher(i).setText(money(zero));
            form.Frame1().setVisible(false);
            form.OkBtn().setVisible(false);
            form.EditBtn().setVisible(false);
            form.Info().setPlainText(QStringLiteral("This student as of current is not enrolled on this course!"));
            form.Info().setReadOnly(true);
            form.Receipt().setReadOnly(true);
            form.setExitBtnTag(0);
            return;
        }
        StudentAccount a;
        readAccountFigures(*rs, a);

        form.Info().setPlainText(rs->text(QStringLiteral("Notes")));
        form.Receipt().setText(rs->text(QStringLiteral("ReceiptNo")));
        form.Concession().setText(rs->text(QStringLiteral("ConcessionType")));
        form.TaxName().setText(rs->text(QStringLiteral("TaxName")));
        form.BasicFee().setText(money(a.basicFee));
        form.Discount().setText(money(a.discount));
        form.TaxRate().setText(money(a.taxRate));
        form.Cash().setText(money(a.paid.cash));
        form.Cheque().setText(money(a.paid.cheque));
        form.CCard().setText(money(a.paid.card));
        // The account has five voucher amounts, and the form may have fewer boxes.
        for (int i = 0; i < qMin(5, form.VoucherCount()); ++i)
            form.Voucher(i).setText(money(a.paid.vouchers[i]));
        form.setStoredFigures(a.discount, a.paid);

        // The same account every list and check works from (AmountDue).
        const Currency net = NetFee(a.basicFee, a.discount).rounded(2);
        const Currency due = AmountDue(a.basicFee, a.discount, a.taxRate);
        const Currency paid = a.paid.total();
        const Currency owed = due - paid;
        form.NetFee().setText(money(net));
        // Shows the discount as money, taken from the rounded net fee so that the two boxes add up
        // to the basic fee: 200 with a net fee of 180 shows 20.
        form.HardDiscount().setText(money(a.basicFee - net));
        form.TotalAmountDue().setText(money(due));
        form.Paid().setText(money(paid));
        form.setPaidTag(money(paid));
        form.Owed().setText(money(owed));
        form.setOwedTag(money(owed));
        // Also covers an over-paid account, where owed is negative.
        if (owed <= zero)
            form.Frame1().setVisible(false);
    });
}

// Sets the running totals outright instead of adding to them. Passing shown limits the write to
// figures the person changed, so a payment taken elsewhere in the meantime is kept unless that
// same total was edited.
bool ADO_Course_UpdateStudent(const StudentAccount& a, const std::optional<StudentAccount>& shown)
{
    return RunInTransaction(QStringLiteral("ADO_Course_UpdateStudent"), [&] {
        touchCourse(a.courseRef, false);
        updateTotals(a, shown);
    });
}

namespace {

void updateTotals(const StudentAccount& a, const std::optional<StudentAccount>& shown)
{
    // The running totals are set as given here, beside the other columns.
    QList<const char*> columns{"AmountPaid", "ChequePaid", "CCardPaid"};
    // Columns and values must line up: three amounts, five vouchers and seven account columns,
    // against the eight of splitValues followed by the seven of accountValues.
    columns += QList<const char*>(std::begin(kVoucherColumns), std::end(kVoucherColumns));
    columns += QList<const char*>(std::begin(kAccountColumns), std::end(kAccountColumns));
    const auto values = [](const StudentAccount& account) {
        return splitValues(account.paid) + accountValues(account);
    };
    writeAccount(DBConnection(), a.courseRef, a.contactRef, columns, values(a),
                 shown ? std::optional(values(*shown)) : std::nullopt);
}

} // namespace
