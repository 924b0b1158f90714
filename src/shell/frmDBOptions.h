#pragma once
// The options every copy of the program shares through the database: currency symbol,
// tax, the labels of the alternative reference fields and of the vouchers.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// Numbers in the System table are plain text with "." and no grouping ("17.50"), so a
// copy of the program in any locale reads them alike; screens show them in the user's
// format. Texts that are no number pass through unchanged.
QString ShownFromStoredNumber(const QString& stored);
QString StoredFromShownNumber(const QString& shown);

class frmDBOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmDBOptions(QWidget* parent = nullptr);
    // Reads the stored values and applies the user's rights; run at every opening.
    void Form_Load();

    QTabWidget* SSActiveTabs1 = nullptr;
    QLineEdit* CSymbol = nullptr;
    QLineEdit* TaxLabel = nullptr;
    QLineEdit* TaxRate = nullptr;
    QLineEdit* RefID[4] = {};
    QLineEdit* VoucherLabel[5] = {};
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyUserRights();
    void OkBtn_Click();
    // False when the key is dropped.
    bool TaxRate_KeyPress(QChar key);
    void TaxRate_Validate();
    void TaxRate_LostFocus();
    void VoucherLabel_LostFocus(int index);
};
