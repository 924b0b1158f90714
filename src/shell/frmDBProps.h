#pragma once
// The connected database's display name (system value 1) and the settings of the open
// connection, passwords left out.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ctl {
class ListView;
} // namespace ctl

class frmDBProps : public QDialog {
    Q_OBJECT
public:
    explicit frmDBProps(QWidget* parent = nullptr);

    // Fills the dialog afresh from the connection; the opener then puts the shown name
    // into DName (and disables it without a usable database).
    void Form_Load();

    QTabWidget* SSTab1 = nullptr;
    QLabel* Label1 = nullptr; // "Database Name:"
    QLineEdit* DName = nullptr;
    ctl::ListView* DBList = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* OkBtn = nullptr;

public slots:
    // Every way of closing stores the name while its box is enabled.
    void done(int result) override;

private:
    void OpenBtn_Click();
};

// True for a connection setting that holds a password, whatever its letter case.
bool IsPasswordSetting(const QString& key);
