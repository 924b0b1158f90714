#pragma once
// Fast enrolment: contacts chosen in one list and courses ticked in a tree become rows of
// a pending list, priced by the fee rule, paid in the panel or by spreading totals over
// chosen rows, and enrolled row by row, each in its own transaction. Nothing is stored
// before "E&NROL"; closing with rows asks first.
#include "courses/data/EnrolmentViews.h"
#include "enrolment/MoneyBox.h"

#include <QDialog>
#include <QSet>
#include <array>
#include <functional>

class ContactListView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace ctl {
class ListItem;
class ListView;
class TreeNode;
class TreeView;
} // namespace ctl

class frmFastEnroll : public QDialog {
    Q_OBJECT
public:
    explicit frmFastEnroll(QWidget* parent = nullptr);

    // ---- the selection lists
    void AllCourseBtn_Click();
    void ClearCourseBtn_Click();
    void CheckView_Click();
    void NewCourseBtn_Click();
    void ViewCourseBtn_Click();
    void SelAllConBtn_Click();
    void ClearConBtn_Click();
    void NewConBtn_Click();
    void ViewConBtn_Click();
    void CourseList_NodeClick(ctl::TreeNode* node);

    // ---- the enrolment list
    void EnrollBtn_Click();
    void RemBtn_Click();
    void EnrolSelAll_Click();
    void EnrolClear_Click();
    void OkBtn_Click();
    void CanBtn_Click();

    // ---- the fee and payment panel and the totals
    void EnrollInfo_Click();
    void RecalcFee();
    Currency SumPayments();
    void TotalsAll();
    // "&Update": the selected rows' totals of each kind become the typed totals.
    void Command1_Click();

    ContactListView* ContactList = nullptr;
    ctl::TreeView* CourseList = nullptr;
    QCheckBox* CheckView = nullptr;
    QPushButton *AllCourseBtn = nullptr, *ClearCourseBtn = nullptr, *NewCourseBtn = nullptr, *ViewCourseBtn = nullptr;
    QPushButton *SelAllConBtn = nullptr, *ClearConBtn = nullptr, *NewConBtn = nullptr, *ViewConBtn = nullptr;
    QPushButton* EnrollBtn = nullptr;
    QCheckBox* Paidchk = nullptr;
    ctl::ListView* EnrollInfo = nullptr;
    QPushButton *RemBtn = nullptr, *EnrolSelAll = nullptr, *EnrolClear = nullptr, *OkBtn = nullptr, *CanBtn = nullptr;

    QTabWidget* PaymentTab = nullptr;
    QLineEdit *BasicFee = nullptr, *Discount = nullptr, *HardDiscount = nullptr, *Concession = nullptr,
              *NetFee = nullptr, *TaxName = nullptr, *TaxRate = nullptr, *TotalAmountDue = nullptr;
    QLineEdit* Receipt = nullptr;
    QPlainTextEdit* Info = nullptr;
    QCheckBox *ReceiptCheck = nullptr, *NotesCheck = nullptr;
    QLineEdit *Payment = nullptr, *ChequePayment = nullptr, *CCardPayment = nullptr;
    std::array<QLineEdit*, 5> VPayment{};
    std::array<QLabel*, 5> LblVouchersName{};
    std::array<QLabel*, 3> LblNewPayment{};
    QLineEdit *Paid = nullptr, *Owed = nullptr;

    QGroupBox* SelectedFrame = nullptr;
    QLineEdit *SCash = nullptr, *SCheque = nullptr, *SCCard = nullptr, *STotal = nullptr;
    std::array<QLineEdit*, 5> SVouchers{};
    std::array<QLabel*, 5> SVoucherLbl{};
    QPushButton* Command1 = nullptr;
    QGroupBox* AllFrame = nullptr;
    QLineEdit *TCash = nullptr, *TCheque = nullptr, *TCCard = nullptr, *TTotal = nullptr;
    std::array<QLineEdit*, 5> TVouchers{};
    std::array<QLabel*, 5> TVoucherLbl{};

public slots:
    // "&Close", Esc and the close box: asks while rows are listed.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLists();
    void buildPanel();
    void buildTotals(QGroupBox* frame, const QString& prefix, QLineEdit*& cash, QLineEdit*& cheque, QLineEdit*& card,
                     std::array<QLineEdit*, 5>& vouchers, std::array<QLabel*, 5>& labels, QLineEdit*& total);
    void Form_Load();
    void fillContacts();
    // The tree rebuilt in the view CheckView names, the remembered courses ticked again.
    void rebuildCourses(const QList<qint32>& ticked);
    QList<qint32> tickedCourses() const;
    // The ticked course nodes in the tree's order.
    QList<ctl::TreeNode*> tickedNodes() const;
    QList<qint32> selectedContacts() const;
    void selectContacts(const QList<qint32>& keys);
    void toggleSelectedTick();
    void setTick(ctl::TreeNode* node, bool ticked);
    void removeCourseNodes(qint32 courseRef);

    // Adds one pair's row; false when the pair is left out.
    void addEnrolmentRow(qint32 courseRef, const QString& courseText, qint32 contactRef, const QString& contactText);
    void addWaitingRow(qint32 courseRef, const QString& courseText, qint32 contactRef, const QString& contactText,
                       qint32 latestDate, const QString& keywords);
    // Enrolment rows of the course already listed.
    int listedEnrolments(qint32 courseRef) const;

    // The fee and payment panel's tabs and its two figures below them, with their captions.
    QList<QWidget*> panelParts() const;
    void showPanel(bool shown);
    // Discount, HardDiscount and NetFee from the row's fee and discount.
    void showFeeFigures(const FastEnrolRow& row);
    // The row the panel shows; nullptr when it shows none.
    ctl::ListItem* shownRow() const;
    void paymentLeft(QLineEdit* box);
    // Discount, HardDiscount or TaxRate left: reformatted and held to its limits, the net fee
    // and the other discount box following; the row keeps its own figures.
    void feeBoxLeft(QLineEdit* box);
    void cardLeft();
    void receiptLeft();
    void notesLeft();
    // Writes into the shown row, or with everyRow into every row but the waiting ones.
    void writeToRows(bool everyRow, const std::function<void(FastEnrolRow&)>& write);
    bool overPaid(QLineEdit* box);
    QList<QLineEdit*> paymentBoxes() const;
    QList<QLineEdit*> selectedTotalBoxes() const;
    // The rows of the list's focus-out work are done before a button acts on the list.
    void settleEdits();
    bool mayClose();

    QString m_shownKey;
    QSet<QString> m_ticked; // keys of the ticked course nodes
    bool m_suppressTick = false;
    bool m_closing = false;
    int m_hiddenVouchers = 0;
};

// "ID_FastEnroll": a fresh screen, modal, for each use.
void RegisterFastEnroll();
