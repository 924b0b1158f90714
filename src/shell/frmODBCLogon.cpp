/*
 * Builds and runs the dialog that picks the database connection and writes the choice into global
 * settings (DBQType, DBQUseODBC, DBQName, DBQFileName). The constructor makes the widgets, wires
 * their signals and finally calls Form_Load, which fills the list and preselects an option from
 * those settings. Option changes, by click or from code, end in Opt_Click, which shows the entry
 * frame that belongs to the option. OkBtn_Click checks the input, stores it and reports through
 * the global DialogResult whether anything changed. ShowODBCLogon runs the whole cycle on a local
 * dialog, so the globals are what remains for the opener.
 */
#include "shell/frmODBCLogon.h"
#include "platform/shell/Shell.h"

#include "core/Connect.h"
#include "core/File_Tools.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/DatabaseSwitch.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The data source list's column widths in pixels.
constexpr int kNameWidth = 166;
constexpr int kDescriptionWidth = 166;
constexpr int kLocationWidth = 333;

} // namespace

bool CanOpenDataSourceFile()
{
    return FileExists(SystemDataSourceFile()) && shell::canOpenDocuments();
}

frmODBCLogon::frmODBCLogon(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmODBCLogon"));
    setWindowTitle(QStringLiteral("Database connection options"));

    Label1 = MakeLabel(
        this, QStringLiteral("Label1"),
        QStringLiteral("You can switch between Tolvenbrook databases from here. Simply check the required database "
                       "connection type, then complete the connection details and press OK. The current database "
                       "connection is checked by default."));
    Label1->setWordWrap(true);

    const QString captions[4] = {
        QStringLiteral("Continue using the existing database..."),
        QStringLiteral("Select an ODBC datasource..."),
        QStringLiteral("Direct connection to a SQLite database..."),
        QStringLiteral("Direct connection to a PostgreSQL database..."),
    };
    for (int i = 0; i < 4; ++i) {
        Opt[i] = new QRadioButton(captions[i], this);
        Opt[i]->setObjectName(QStringLiteral("Opt_%1").arg(i));
        // toggled fires for the button that loses the mark as well as for the one that gains it,
        // so only the gain is handled. The index is captured by value, which gives each button its
        // own number.
        connect(Opt[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Opt_Click(i);
        });
    }
    // This already reaches Opt_Click(0) while the two frames are still null. Index 0 touches
    // neither, so no other option may be preselected this early.
    Opt[0]->setChecked(true);

    ODBClist = new ctl::ListView(this);
    ODBClist->setObjectName(QStringLiteral("ODBClist"));
    ODBClist->setAccessibleName(QStringLiteral("ODBC datasources"));
    ODBClist->setRootIsDecorated(false);
    ODBClist->setCheckboxes(true);
    connect(ODBClist, &ctl::ListView::itemCheck, this, &frmODBCLogon::ODBClist_ItemCheck);

    ODBCAdminBtn = MakeButton(this, QStringLiteral("ODBCAdminBtn"), QStringLiteral("ODBC data sources"));
    Command1 = MakeButton(this, QStringLiteral("Command1"), QStringLiteral("&Refresh"));
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(ODBCAdminBtn);
    listButtons->addStretch(1);
    listButtons->addWidget(Command1);

    frmAccess = new QGroupBox(QStringLiteral("SQLite"), this);
    frmAccess->setObjectName(QStringLiteral("frmAccess"));
    // The edit is made before its label because the label call takes its pointer.
    txtDBAccessPath = Named(new QLineEdit(frmAccess), QStringLiteral("txtDBAccessPath"));
    Label2 = MakeLabel(frmAccess, QStringLiteral("Label2"), QStringLiteral("Database location:"), txtDBAccessPath);
    FindDBBtn = MakeButton(frmAccess, QStringLiteral("FindDBBtn"), QStringLiteral("Select ..."));
    auto* accessLayout = new QHBoxLayout(frmAccess);
    accessLayout->addWidget(Label2);
    accessLayout->addWidget(txtDBAccessPath, 1);
    accessLayout->addWidget(FindDBBtn);
    // An explicit hide keeps the frame hidden when the dialog itself is shown; Opt_Click(2) brings
    // it up.
    frmAccess->hide();

    frmServer = new QGroupBox(QStringLiteral("PostgreSQL connection values"), this);
    frmServer->setObjectName(QStringLiteral("frmServer"));
    txtServerName = Named(new QLineEdit(frmServer), QStringLiteral("txtServerName"));
    Label3 = MakeLabel(frmServer, QStringLiteral("Label3"), QStringLiteral("Server Name:"), txtServerName);
    txtServerCatalog = Named(new QLineEdit(frmServer), QStringLiteral("txtServerCatalog"));
    Label4 = MakeLabel(frmServer, QStringLiteral("Label4"), QStringLiteral("Server Catalog:"), txtServerCatalog);
    auto* serverLayout = new QGridLayout(frmServer);
    serverLayout->addWidget(Label3, 0, 0);
    serverLayout->addWidget(txtServerName, 0, 1);
    serverLayout->addWidget(Label4, 1, 0);
    serverLayout->addWidget(txtServerCatalog, 1, 1);
    frmServer->hide();

    // Sets OkBtn and CancelBtn, which the tab order and the connections below need.
    QDialogButtonBox* buttons = MakeOkCancelButtons(this, OkBtn, CancelBtn);

    // The PostgreSQL option follows the SQLite frame, so it moves down while that shows.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Opt[0]);
    layout->addWidget(Opt[1]);
    layout->addWidget(ODBClist, 1);
    layout->addLayout(listButtons);
    layout->addWidget(Opt[2]);
    layout->addWidget(frmAccess);
    layout->addWidget(Opt[3]);
    layout->addWidget(frmServer);
    layout->addWidget(buttons);

    // Each call puts the second widget straight after the first, so the pairs form one chain and
    // must stay in this order.
    setTabOrder(Opt[0], Opt[1]);
    setTabOrder(Opt[1], ODBClist);
    setTabOrder(ODBClist, ODBCAdminBtn);
    setTabOrder(ODBCAdminBtn, Command1);
    setTabOrder(Command1, Opt[2]);
    setTabOrder(Opt[2], txtDBAccessPath);
    setTabOrder(txtDBAccessPath, FindDBBtn);
    setTabOrder(FindDBBtn, Opt[3]);
    setTabOrder(Opt[3], txtServerName);
    setTabOrder(txtServerName, txtServerCatalog);
    setTabOrder(txtServerCatalog, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    connect(ODBCAdminBtn, &QPushButton::clicked, this, &frmODBCLogon::ODBCAdminBtn_Click);
    connect(Command1, &QPushButton::clicked, this, &frmODBCLogon::Command1_Click);
    connect(FindDBBtn, &QPushButton::clicked, this, &frmODBCLogon::FindDBBtn_Click);
    connect(OkBtn, &QPushButton::clicked, this, &frmODBCLogon::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &frmODBCLogon::reject);

    // Comes last because it fills the widgets and, through Opt_Click, shows or hides the frames;
    // all of them must exist by now.
    Form_Load();
}

// Setting a radio button that is already checked emits no toggled signal, so that case calls
// Opt_Click directly. Otherwise setChecked emits it and the constructor's connection makes the
// call, so the handling runs once either way.
void frmODBCLogon::selectOption(int index)
{
    // Choosing from code runs the same handling as the user's click.
    if (Opt[index]->isChecked())
        Opt_Click(index);
    else
        Opt[index]->setChecked(true);
}

void frmODBCLogon::Form_Load()
{
    ODBClist->setColumns(
        {QStringLiteral("Data Source Name"), QStringLiteral("Description"), QStringLiteral("Location")});
    ODBClist->setColumnWidth(0, kNameWidth);
    ODBClist->setColumnWidth(1, kDescriptionWidth);
    ODBClist->setColumnWidth(2, kLocationWidth);
    ODBClist->keepColumnWidths();
    ODBClist->clearItems();
    FillDSNList(ODBClist);
    ODBCAdminBtn->setVisible(CanOpenDataSourceFile());

    if (DBConnected) {
        selectOption(0);
    } else {
        // Without a connection there is nothing to keep. Command1_Click later reads this disabled
        // state to decide whether it may go back to option 0.
        Opt[0]->setEnabled(false);
        selectOption(1);
    }
    // A direct connection overrides the option chosen just above. With a connected SQLite file,
    // for example, option 0 is selected first, then option 2, and the path field shows
    // DBQFileName. With an ODBC connection the earlier choice stands.
    if (!DBQUseODBC) {
        if (DBQType == DBQTypeSqlite) {
            selectOption(2);
            txtDBAccessPath->setText(DBQFileName);
        } else if (DBQType == DBQTypePostgres) {
            selectOption(3);
            txtServerName->setText(DBQName);
            txtServerCatalog->setText(DBQFileName);
        }
    }
    // Kept so that they are found again when the user switches back later.
    if (DBConnected)
        SaveConnectionCredentials();
    // DialogResult is global, so a value left from earlier use is cleared before the user can act.
    DialogResult = 0;
}

void frmODBCLogon::Opt_Click(int index)
{
    switch (index) {
    case 1:
        frmAccess->hide();
        frmServer->hide();
        break;
    case 2:
        frmAccess->show();
        frmServer->hide();
        break;
    case 3:
        frmAccess->hide();
        frmServer->show();
        break;
    // Option 0 leaves the frames as they are: going from 2 to 0 keeps the SQLite frame in view.
    default: break;
    }
}

void frmODBCLogon::ODBClist_ItemCheck(ctl::ListItem* item)
{
    if (!item)
        return;
    // One row at most is ticked, and the ticked row cannot be unticked.
    for (ctl::ListItem* row : ODBClist->items())
        row->setChecked(false);
    // The row whose key equals the list's tag counts as the existing connection and selects option
    // 0; another row selects option 1.
    if (item->key() == ODBClist->tag().toString())
        selectOption(0);
    else
        selectOption(1);
    // Ticked again after the loop cleared every row, so clicking the ticked row leaves it ticked.
    item->setChecked(true);
}

void frmODBCLogon::Command1_Click()
{
    ODBClist->clearItems();
    FillDSNList(ODBClist);
    // If the dialog opened without a connection, the option chosen before the refresh stays.
    if (Opt[0]->isEnabled())
        selectOption(0);
}

void frmODBCLogon::ODBCAdminBtn_Click()
{
    QString path = SystemDataSourceFile();
    // Checked again because the file may have gone since Form_Load decided to show the button.
    if (FileExists(path))
        OpenDocument(this, path, QString());
}

void frmODBCLogon::FindDBBtn_Click()
{
    const QString file = dlg::openFileName(this, QStringLiteral("Tolvenbrook Database Location"),
                                           txtDBAccessPath->text(), QStringLiteral("SQLite Database (*.db)"));
    // An empty result keeps the path already entered.
    if (!file.isEmpty())
        txtDBAccessPath->setText(file);
}

void frmODBCLogon::OkBtn_Click()
{
    ctl::ListItem* ticked = nullptr;
    for (ctl::ListItem* row : ODBClist->items()) {
        if (row->isChecked()) {
            ticked = row;
            break;
        }
    }
    // A missing tick matters only for option 1. Stopping here also guarantees that ticked is not
    // null in the option 1 branch below.
    if (!ticked && Opt[1]->isChecked()) {
        dlg::messageBox(QStringLiteral("No database selected!"), dlg::OkOnly | dlg::Information,
                        QStringLiteral("ODBC Login"));
        return;
    }

    // The old values are taken before a branch overwrites them, for the comparison at the end.
    const QString oldFile = DBQFileName;
    const QString oldName = DBQName;
    const bool oldUseOdbc = DBQUseODBC;
    DialogResult = 0;

    if (Opt[1]->isChecked()) {
        // Ticking "sales" while DBQName is "Sales" counts as the same source: name, description
        // and location stay, and if ODBC was already in use the result is 0.
        DBQUseODBC = true;
        // The connection finds the kind from the data source itself.
        if (ticked->text().compare(DBQName, Qt::CaseInsensitive) != 0) {
            DBQName = ticked->text();
            DBDescription = ticked->subItem(1);
            DBQFileName = ticked->subItem(2);
        }
    } else if (Opt[2]->isChecked()) {
        if (txtDBAccessPath->text().isEmpty()) {
            dlg::messageBox(QStringLiteral("No SQLite database selected!"), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Direct Connection Login"));
            // Returns before any setting is written, so the dialog stays open with the connection
            // settings untouched. The PostgreSQL branch does the same if either field is empty.
            return;
        }
        DBQType = DBQTypeSqlite;
        DBQUseODBC = false;
        DBQFileName = txtDBAccessPath->text();
    } else if (Opt[3]->isChecked()) {
        if (txtServerCatalog->text().isEmpty() || txtServerName->text().isEmpty()) {
            dlg::messageBox(QStringLiteral("No PostgreSQL or Catalogue specified!"), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Direct Connection Login"));
            return;
        }
        DBQType = DBQTypePostgres;
        DBQUseODBC = false;
        DBQFileName = txtServerCatalog->text();
        DBQName = txtServerName->text();
    }

    // Option 0 matches no branch above, so nothing differs and the result is 0. Going from an ODBC
    // source to a SQLite file turns DBQUseODBC from true to false, which alone gives 1.
    DialogResult = (DBQFileName != oldFile || DBQUseODBC != oldUseOdbc || DBQName != oldName) ? 1 : 0;
    QDialog::accept();
}

void frmODBCLogon::reject()
{
    DialogResult = 0;
    QDialog::reject();
}

void ShowODBCLogon(QWidget* parent)
{
    frmODBCLogon dialog(parent);
    dlg::showModal(&dialog);
}
