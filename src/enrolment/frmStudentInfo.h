#pragma once
// One student's enrolment on one course: fee, discount, tax, what has been paid by each means
// and what is owed; a new payment is taken here and, with full rights, the discount, tax and
// paid-so-far figures are overridden. Filled by Course_StudentInfo; the payment's state goes
// back into the opener's row of the student (itmx).
#include "courses/data/CourseODBC.h"
#include "courses/data/EnrolmentViews.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <optional>

class QLabel;
class QTimer;
class QPushButton;

class frmStudentInfo : public QDialog, public StudentInfoView {
    Q_OBJECT
public:
    explicit frmStudentInfo(QWidget* parent = nullptr);

    ctl::ListItem* itmx() const { return m_itmx; }
    void setItmx(ctl::ListItem* row) override { m_itmx = row; }
    void setStudentRow(ctl::FastListModel* rows, qint32 contactRef) override
    {
        m_rows = rows;
        m_rowKey = contactRef;
    }
    bool Warn() const { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    // The card of this opening's card payment, as last confirmed in the card dialog; empty at
    // each opening, so no earlier payer's card is offered or logged.
    const CardDetails& Card() const { return m_card; }

    // ---- StudentInfoView
    QPlainTextEdit& Info() override { return *m_info; }
    QLineEdit& Receipt() override { return *m_receipt; }
    QLineEdit& Concession() override { return *m_concession; }
    QLineEdit& BasicFee() override { return *m_basicFee; }
    QLineEdit& Discount() override { return *m_discount; }
    QLineEdit& TaxName() override { return *m_taxName; }
    QLineEdit& TaxRate() override { return *m_taxRate; }
    QLineEdit& Cash() override { return *m_cash; }
    QLineEdit& Cheque() override { return *m_cheque; }
    QLineEdit& CCard() override { return *m_cCard; }
    QLineEdit& Voucher(int index) override { return *m_voucher[index]; }
    int VoucherCount() const override { return 5; }
    QLineEdit& NetFee() override { return *m_netFee; }
    QLineEdit& HardDiscount() override { return *m_hardDiscount; }
    QLineEdit& TotalAmountDue() override { return *m_totalAmountDue; }
    QLineEdit& Paid() override { return *m_paid; }
    QLineEdit& Owed() override { return *m_owed; }
    void setPaidTag(const QString& text) override;
    void setOwedTag(const QString& text) override;
    QGroupBox& Frame1() override { return *m_frame1; }
    QAbstractButton& OkBtn() override;
    QAbstractButton& EditBtn() override;
    void setExitBtnTag(qint32 courseRef) override;
    void setStoredFigures(Currency discount, const PaymentSplit& paid) override;

    // ---- the screen's own procedures
    void ApplyUserRights();
    void RecalcFee();
    // The payment action: takes the new payment (refused above the amount due), logs it with
    // its card part and saves the record, all or nothing; then closes. False when refused
    // or failed, the screen staying open with its changes.
    bool OkBtn_Click();
    void EditBtn_Click();
    void ExitBtn_Click();
    void Timer1_Timer();
    // The course in the tag of ExitBtn; 0 when there is no enrolment to update.
    qint32 CourseKey() const;

public slots:
    // Esc, the close box and "&Cancel": asks about unsaved changes, which may keep it open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Rule { None, Percent, Amount, Tax, Paid };
    void amountLeft(QLineEdit* box);
    void percentRule();
    void amountRule();
    void taxRule();
    void CCardPayment_LostFocus();
    qint32 contactRef() const;
    // The new payment's boxes: cash, cheque, card, then vouchers 1 to 5.
    QList<QLineEdit*> newPaymentBoxes() const;
    Rule ruleOf(QObject* box) const;
    // The paid-so-far boxes: cash, cheque, card, then vouchers 1 to 5.
    QList<QLineEdit*> paidBoxes() const;
    // The discount to store: the exact one behind the box while the box still shows it.
    Currency discountToStore() const;
    void showPaid(const PaymentSplit& paid);
    // After a save whose COMMIT went unanswered: the record as stored, the payment no longer
    // waiting to be taken, and the user told what the screen shows. False when it could not be
    // read yet; OK reads it before it writes anything.
    bool readAgainAfterDoubt();

    ctl::ListItem* m_itmx = nullptr;
    // Or the opener's fast list and the student's key in it.
    QPointer<ctl::FastListModel> m_rows;
    qint32 m_rowKey = 0;
    // Shows the payment state in the opener's row.
    void showPaidState(const QString& state);
    bool m_warn = false;
    CardDetails m_card;
    // Set while what the screen shows may no longer be what is stored (readAgainAfterDoubt).
    bool m_mustReadAgain = false;
    // What the boxes were filled from (setStoredFigures), and the discount as last worked out
    // to four places (the box shows two).
    PaymentSplit m_storedPaid;
    Currency m_exactDiscount;
    // The account as the boxes showed it when filled, which a save compares with.
    std::optional<StudentAccount> m_shownAccount;
    // The fee, discount, concession, tax, receipt and notes of the boxes as a save writes them.
    StudentAccount accountShown() const;

    QPlainTextEdit* m_info = nullptr;
    QLineEdit *m_receipt, *m_concession, *m_basicFee, *m_discount, *m_hardDiscount, *m_taxName, *m_taxRate, *m_netFee,
        *m_totalAmountDue, *m_cash, *m_cheque, *m_cCard, *m_paid, *m_owed;
    std::array<QLineEdit*, 5> m_voucher{};
    QLineEdit *m_payment, *m_chequePayment, *m_cCardPayment;
    std::array<QLineEdit*, 5> m_vPayment{};
    std::array<QLabel*, 5> m_lblVouchers{};
    std::array<QLabel*, 5> m_lblVouchersName{};
    QGroupBox* m_frame1;
    QPushButton *m_okBtn, *m_editBtn, *m_exitBtn;
    QTimer* m_timer1;
};

// "frmStudentInfo": loaded anew for each opening.
void RegisterStudentInfo();
