#pragma once
// What the enrolment data access fills and reads on the screens of enrolment and payments:
// the student payment screen (frmStudentInfo), a row of the fast-enrolment list and the
// discount-change picker (frmPercent). The screens implement these over their own widgets.
#include "core/Currency.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaType>
#include <QPlainTextEdit>

#include <array>

// ---- a payment and its logs
// One payment split by kind, or a student's running totals of each kind.
struct PaymentSplit {
    Currency cash, cheque, card;
    std::array<Currency, 5> vouchers{};
    Currency total() const
    {
        Currency sum = cash + cheque + card;
        for (Currency v : vouchers)
            sum += v;
        return sum;
    }
    // Each kind gains the other's amount of that kind.
    PaymentSplit& operator+=(const PaymentSplit& o)
    {
        cash += o.cash;
        cheque += o.cheque;
        card += o.card;
        for (size_t i = 0; i < vouchers.size(); ++i)
            vouchers[i] += o.vouchers[i];
        return *this;
    }
    friend PaymentSplit operator+(PaymentSplit a, const PaymentSplit& b) { return a += b; }
};

// ---- the student payment screen
class StudentInfoView {
public:
    virtual ~StudentInfoView() = default;
    virtual QPlainTextEdit& Info() = 0;
    virtual QLineEdit& Receipt() = 0;
    virtual QLineEdit& Concession() = 0;
    virtual QLineEdit& BasicFee() = 0;
    virtual QLineEdit& Discount() = 0;
    virtual QLineEdit& TaxName() = 0;
    virtual QLineEdit& TaxRate() = 0;
    virtual QLineEdit& Cash() = 0;
    virtual QLineEdit& Cheque() = 0;
    virtual QLineEdit& CCard() = 0;
    // The five voucher boxes, index 0 to VoucherCount() - 1.
    virtual QLineEdit& Voucher(int index) = 0;
    virtual int VoucherCount() const = 0;
    virtual QLineEdit& NetFee() = 0;
    // The discount as an amount.
    virtual QLineEdit& HardDiscount() = 0;
    virtual QLineEdit& TotalAmountDue() = 0;
    virtual QLineEdit& Paid() = 0;
    virtual QLineEdit& Owed() = 0;
    // Paid and Owed keep their amount in their tags too.
    virtual void setPaidTag(const QString& text) = 0;
    virtual void setOwedTag(const QString& text) = 0;
    // "New Payment": the entry of a new payment.
    virtual QGroupBox& Frame1() = 0;
    virtual QAbstractButton& OkBtn() = 0;
    virtual QAbstractButton& EditBtn() = 0;
    // The course shown; 0 once the student is found not enrolled.
    virtual void setExitBtnTag(qint32 courseRef) = 0;
    // The opener's row of the student, whose payment state the screen updates after a
    // payment (itmx); the openers without such a row leave it unset.
    virtual void setItmx(ctl::ListItem* row) { (void)row; }
    // The same for an opener's fast list: its row of the student, keyed by the ContactRef.
    virtual void setStudentRow(ctl::FastListModel* rows, qint32 contactRef)
    {
        (void)rows;
        (void)contactRef;
    }
    // The screen's data-changed flag, cleared by the opener once the screen is filled.
    virtual void setWarn(bool warn) { (void)warn; }
    // The stored discount and running totals behind the boxes, which show them to two places:
    // what a payment adds to and an override corrects.
    virtual void setStoredFigures(Currency discount, const PaymentSplit& paid)
    {
        (void)discount;
        (void)paid;
    }
};

// The card details of a card payment. The verification code is checked by the card-entry
// dialog and never stored; the number is never shown in a list or message.
struct CardDetails {
    QString holderName, holderAddr, type, number, issueNo;
    qint32 validFrom = 0, validTo = 0; // YYYYMMDD
    bool entered() const { return !number.isEmpty(); }
};

// ---- a row of the fast-enrolment list
// The row's values travel with the list item, so no amount is read back from shown text and
// the card details stay off the key and the shown columns. The key is "?" CourseRef "!"
// ContactRef; the shown columns are those of the row: 1 course title, 2 fee, 3 discount,
// 4 tax, 5 to 12 cash, cheque, card, vouchers 1 to 5, 13 receipt, 14 notes, 15 to 17 card
// holder, address and type, 18 and 19 the card's dates, 20 its issue number, 21 keywords,
// 22 latest start date.
struct FastEnrolRow {
    qint32 courseRef = 0;
    qint32 contactRef = 0;
    bool waiting = false; // a waiting-list row
    Currency fee, discount;
    QString concessionType;
    QString taxName;
    Currency taxRate;
    PaymentSplit paid;
    QString receiptNo, notes;
    CardDetails card;
    QString keywords;      // waiting list
    qint32 latestDate = 0; // waiting list, YYYYMMDD; 0 for none
};
Q_DECLARE_METATYPE(FastEnrolRow)

// ---- the discount-change picker
class PercentPickerView {
public:
    virtual ~PercentPickerView() = default;
    virtual void addCourse(const QString& title, qint32 courseRef) = 0;
    virtual int courseCount() const = 0;
    // Shows the picker modal until the user applies or closes it.
    virtual void showPicker() = 0;
    // The CourseRefs chosen, in list order; none when the picker was closed without "&Apply".
    virtual QList<qint32> chosenCourses() const = 0;
};
