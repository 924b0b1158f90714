#pragma once
// The card details of a card payment, checked (holder, address, code, expiry, the number
// against its card type) and handed back to the student's payment record or to a row of the
// fast-enrolment list. The verification code is checked here and goes no further.
#include "courses/data/EnrolmentViews.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
namespace ctl {
class DatePicker;
}

// ---- the number checks, by the card type's code in the type list (1 Visa ... 8 JCB)
bool LuhnCheck(const QString& digits);
bool IsVisa(const QString& number);
bool IsMastercard(const QString& number);
bool IsAmericanExpress(const QString& number);
bool IsDinersClub(const QString& number);
bool IsCarteBlanche(const QString& number);
bool IsDiscover(const QString& number);
bool IsEnroute(const QString& number);
bool IsJCB(const QString& number);
// The test of the type code; any other code fails.
bool CardNumberFits(qint32 cardType, const QString& number);
// The eight types in list order; the item data is the position from 1.
const QStringList& CardTypeNames();
// Expired only once the valid-to month is past.
bool CardExpired(const QDate& validTo, const QDate& today);

// Where a mode 1 opening hands the card back: the record's card details and its new card
// payment, which a failing number clears.
struct CardHandBack {
    CardDetails* card = nullptr;
    QLineEdit* payment = nullptr;
};

class frmCCard : public QDialog {
    Q_OBJECT
public:
    explicit frmCCard(QWidget* parent = nullptr);

    bool Warn() const { return m_warn; }
    void setWarn(bool warn) { m_warn = warn; }

    // Mode 1 hands the details to the payment record (setHandBack); mode 2 writes them into
    // row, a row of the fast-enrolment list, kept until the dialog closes.
    void Form_Setup(qint16 mode, ctl::ListItem* row = nullptr);
    void setHandBack(const CardHandBack& handBack) { m_handBack = handBack; }
    // Prefills the fields from card details held already: the number shows masked and
    // counts as held until something is typed over it. Warn is left to the opener.
    void Prefill(const CardDetails& card);

    void OkBtn_Click();
    void ExitBtn_Click();
    void Timer1_Timer();
    // Whether the number (typed, or held behind its mask) fits the chosen type.
    bool ValidateCardNumber() const;
    // The number the dialog would hand back.
    QString CardNumber() const;
    // The closing check of every way out, also for an opener that closes it unseen: asks
    // about unsaved changes (false: stay open), then clears the opener's card payment when
    // the number does not fit.
    bool Form_Unload();

    QLineEdit* HolderName = nullptr;
    ctl::ComboBox* CardList = nullptr;
    QLineEdit* CCardNo = nullptr;
    QPlainTextEdit* Addr = nullptr;
    ctl::DatePicker* ValidFrom = nullptr;
    ctl::DatePicker* ValidTo = nullptr;
    QLineEdit* IssueNo = nullptr;
    QLineEdit* Vcode = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QTimer* Timer1 = nullptr;
    std::array<QLabel*, 8> Label{};

public slots:
    // Esc, the close box and "&Cancel": the closing check, which may keep the dialog open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RequiredField_Change(int label, bool empty);
    void CardList_Click();
    void Dates_LostFocus();
    bool hold();

    bool m_warn = false;
    qint16 m_mode = 1;
    ctl::ListItem* m_row = nullptr;
    CardHandBack m_handBack;
    int VcodeLength = 3;
    QString m_heldNumber; // a prefilled number, shown masked
    bool m_masked = false;
    bool m_closed = false;
};
