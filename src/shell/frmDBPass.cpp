/*
 * Changes the password of the connected PostgreSQL login. The typed texts are checked first, then
 * the program's own connection is dropped, the change is made through a separate one, and the
 * program's connection is reopened. The global DBPassword ties the steps together: the old
 * password is compared with it, and it takes the new one before reopening. If reopening fails the
 * dialog closes with m_restart set, and ShowDBPass starts the program over once the dialog is
 * gone.
 */
#include "shell/frmDBPass.h"

#include "core/Connect.h"
#include "core/DatabaseLogin.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/frmMain.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// As long as a PostgreSQL login's password may be (the server takes far more than 1024).
constexpr int kPasswordLength = 1024;
} // namespace

// The boxes open empty and nothing is read from the connection here; the current password has to
// be typed and is compared in OkBtn_Click.
frmDBPass::frmDBPass(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBPass"));
    setWindowTitle(QStringLiteral("Database Password"));

    SSTab1 = new ctl::TabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* page = new QWidget(SSTab1);
    SSTab1->addTab(page, QStringLiteral("Database Password"));

    Label1 = MakeLabel(page, QStringLiteral("Label1"),
                       QStringLiteral("Passwords can contain up to 1024 characters.  This changes the password "
                                      "of the PostgreSQL login: type the current password, then the new one in "
                                      "\"New Password\" and \"Confirm Password\". A login always keeps a "
                                      "password."));
    Label1->setWordWrap(true);

    OldPass = MakeTextBox(page, QStringLiteral("OldPass"), kPasswordLength);
    NewPass1 = MakeTextBox(page, QStringLiteral("NewPass1"), kPasswordLength);
    NewPass2 = MakeTextBox(page, QStringLiteral("NewPass2"), kPasswordLength);
    for (QLineEdit* box : {OldPass, NewPass1, NewPass2})
        box->setEchoMode(QLineEdit::Password);
    Label2 = MakeLabel(page, QStringLiteral("Label2"), QStringLiteral("Password:"), OldPass);
    Label3 = MakeLabel(page, QStringLiteral("Label3"), QStringLiteral("New Password:"), NewPass1);
    Label4 = MakeLabel(page, QStringLiteral("Label4"), QStringLiteral("Confirm Password:"), NewPass2);

    auto* grid = new QGridLayout(page);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(OldPass, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(NewPass1, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(NewPass2, 3, 1);
    grid->setRowStretch(4, 1);

    QDialogButtonBox* buttons = MakeOkCancelButtons(this, OkBtn, CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addWidget(buttons);

    setTabOrder(OldPass, NewPass1);
    setTabOrder(NewPass1, NewPass2);
    setTabOrder(NewPass2, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    connect(OkBtn, &QPushButton::clicked, this, &frmDBPass::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmDBPass::reconnect()
{
    bool connected = false;
    // An exception counts as a connection that could not be opened, so the callers have just one
    // kind of failure to handle.
    try {
        connected = ConnectDatabase(false);
    } catch (...) {
    }
    if (!connected) {
        // Closes the dialog itself, so a caller only has to return; ShowDBPass reads the flag
        // after the modal loop ends.
        m_restart = true;
        QDialog::reject();
    }
    return connected;
}

// The input checks all come before the connection is touched, so a refused entry leaves the dialog
// open and the program connected.
void frmDBPass::OkBtn_Click()
{
    if (NewPass1->text() != NewPass2->text()) {
        dlg::messageBox(QStringLiteral("New Password doesn't match Confirm Password!"), dlg::OkOnly | dlg::Critical,
                        QStringLiteral("Security"));
        return;
    }
    // Compared with the password the program holds in memory; the server is not asked.
    if (OldPass->text() != DBPassword) {
        dlg::messageBox(QStringLiteral("Invalid Password!"), dlg::OkOnly | dlg::Critical, QStringLiteral("Security"));
        return;
    }

    // Only a login with a password of its own comes here, and without one it could never
    // sign in again.
    const QString newPassword = NewPass1->text();
    // Both new boxes are equal by now, so testing the first one covers the second.
    if (newPassword.isEmpty()) {
        dlg::messageBox(QStringLiteral("A PostgreSQL login cannot be left without a password. Type a new password."),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Database Password"));
        return;
    }

    // The change goes through a connection of its own to the same database as the same login.
    ado::ConnectionSettings target;
    // The settings must be taken before the connection is discarded, as they are read from it.
    // Without an open connection target keeps its default values.
    if (DBConnectionOpen())
        target = DBConnection().settings();
    // From here on the program has no connection, so every path below has to go through reconnect
    // before it returns.
    DiscardDBConnection();
    const LoginPasswordChange change = ChangeDatabaseLoginPassword(target, newPassword);
    if (change == LoginPasswordChange::NotOpened) {
        dlg::messageBox(
            QStringLiteral("Unable to open the database for exclusive access, may already be in use elsewhere."),
            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Password"));
        // The result is not needed: on success the dialog stays open for another try, on failure
        // reconnect has already closed it.
        reconnect();
        return;
    }
    if (change != LoginPasswordChange::Changed) {
        dlg::messageBox(QStringLiteral("The password could not be changed."), dlg::OkOnly | dlg::Critical,
                        QStringLiteral("Password"));
        // The login still has its old password, which DBPassword still holds.
        reconnect();
        return;
    }

    // The login has the new password now, so the global must hold it before reconnect runs; the
    // old one would be refused.
    DBPassword = newPassword;
    // The dialog is already closed for a restart, so neither the saving nor the success message
    // follows.
    if (!reconnect())
        return;
    // Credentials are saved only after the new password has opened a connection.
    SaveConnectionCredentials();
    dlg::messageBox(QStringLiteral("Password Changed!"), dlg::OkOnly | dlg::Information, QStringLiteral("Password"));
    QDialog::accept();
}

void ShowDBPass(QWidget* parent)
{
    // Declared outside the block so that it outlives the dialog. The dialog is destroyed at the
    // end of the block, before the main window, which may be its parent, is closed.
    bool restart = false;
    {
        frmDBPass dialog(parent);
        dlg::showModal(&dialog);
        restart = dialog.RestartNeeded();
    }
    if (!restart)
        return;
    if (frmMain* main = MainWindow()) {
        // Closes the window and runs Main again. Without a main window the branch below does the
        // same two steps, shutdown and start, directly.
        main->Unload(true);
    } else {
        ShutdownProgram();
        Main();
    }
}
