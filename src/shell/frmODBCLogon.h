#pragma once
// Choosing the database the program works on: keep the current one, a system data
// source, a SQLite file or a PostgreSQL database. It only writes the choice into the
// connection settings; the opener connects.
#include <QDialog>
#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ctl {
class ListItem;
class ListView;
} // namespace ctl

// True when the system data-source file exists and the desktop can open it.
bool CanOpenDataSourceFile();

class frmODBCLogon : public QDialog {
    Q_OBJECT
public:
    explicit frmODBCLogon(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    // 0 keep, 1 data source, 2 SQLite file, 3 PostgreSQL.
    std::array<QRadioButton*, 4> Opt{};
    ctl::ListView* ODBClist = nullptr;
    QPushButton* ODBCAdminBtn = nullptr;
    QPushButton* Command1 = nullptr;
    QGroupBox* frmAccess = nullptr;
    QLabel* Label2 = nullptr; // "Database location:"
    QLineEdit* txtDBAccessPath = nullptr;
    QPushButton* FindDBBtn = nullptr;
    QGroupBox* frmServer = nullptr;
    QLabel* Label3 = nullptr; // "Server Name:"
    QLineEdit* txtServerName = nullptr;
    QLabel* Label4 = nullptr; // "Server Catalog:"
    QLineEdit* txtServerCatalog = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    // Closing the window or Escape is Cancel.
    void reject() override;

private:
    void Form_Load();
    void Opt_Click(int index);
    void ODBClist_ItemCheck(ctl::ListItem* item);
    void Command1_Click();
    void ODBCAdminBtn_Click();
    void FindDBBtn_Click();
    void OkBtn_Click();
    void selectOption(int index);
};

// Shows the dialog modal. DialogResult is 1 when the choice differs from the settings it
// found, which are then changed; 0 otherwise.
void ShowODBCLogon(QWidget* parent = nullptr);
