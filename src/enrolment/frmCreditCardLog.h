#pragma once
// The card payments of a period, of which the user ticks those to mark as cleared.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
namespace ctl {
class DatePicker;
class ListView;
} // namespace ctl

class frmCreditCardLog : public QDialog {
    Q_OBJECT
public:
    explicit frmCreditCardLog(QWidget* parent = nullptr);

    void OkBtn_Click();
    void CanBtn_Click();
    void Timer1_Timer();
    // Leaving either picker: the period in order, listed anew.
    void Dates_LostFocus();

    QLabel* Label1 = nullptr;
    ctl::DatePicker* FromDate = nullptr;
    QLabel* Label2 = nullptr;
    ctl::DatePicker* ToDate = nullptr;
    ctl::ListView* CreditView = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // Esc, the close box and "E&xit": asks about ticks not yet marked, which may keep it open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();

    bool m_warn = false;
};

// The tool "ID_CreditCardPayments" shows the log modal.
void RegisterCreditCardLog();
