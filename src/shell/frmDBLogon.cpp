/*
 * Asks for the database login and keeps it in the shared DBUserID and DBPassword, which also
 * supply the values first shown. Only accept() writes them back, together with a DialogResult of
 * 1; cancelling changes none of the three here. No connection is tried in this dialog, so testing
 * the login is up to the caller.
 */
#include "shell/frmDBLogon.h"
#include "core/FormSupport.h"

#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmDBLogon::frmDBLogon(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBLogon"));
    setWindowTitle(QStringLiteral("Database Logon"));

    lblInfo = MakeLabel(
        this, QStringLiteral("lblInfo"),
        QStringLiteral("You are attempting to logon to a secured database which has a username "
                       "and/or password. Please enter the information and press OK or Cancel to exit."));
    lblInfo->setWordWrap(true);

    fraLogin = new QGroupBox(QStringLiteral("Login information:"), this);
    fraLogin->setObjectName(QStringLiteral("fraLogin"));
    txtUID = Named(new QLineEdit(fraLogin), QStringLiteral("txtUID"));
    txtPWD = Named(new QLineEdit(fraLogin), QStringLiteral("txtPWD"));
    // Only the password is hidden: the user must see which login is typed.
    txtPWD->setEchoMode(QLineEdit::Password);
    lblStep3_2 = MakeLabel(fraLogin, QStringLiteral("lblStep3_2"), QStringLiteral("&UID:"), txtUID);
    lblStep3_3 = MakeLabel(fraLogin, QStringLiteral("lblStep3_3"), QStringLiteral("&Password:"), txtPWD);
    auto* form = new QFormLayout(fraLogin);
    form->addRow(lblStep3_2, txtUID);
    form->addRow(lblStep3_3, txtPWD);

    cmdOK = MakeButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdOK->setDefault(true);
    cmdCancel = MakeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    // The roles let the box arrange the buttons in the platform's order; the clicks are connected
    // to the buttons themselves below.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(cmdCancel, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addWidget(fraLogin);
    layout->addWidget(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmDBLogon::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDBLogon::cmdCancel_Click);
    setTabOrder(txtUID, txtPWD);
    setTabOrder(txtPWD, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // Comes last because it fills, hides and focuses the widgets created above.
    Form_Load();
}

void frmDBLogon::Form_Load()
{
    // A SQLite file asks for the password only.
    const bool passwordOnly = DBQType == DBQTypeSqlite;
    txtUID->setVisible(!passwordOnly);
    lblStep3_2->setVisible(!passwordOnly);
    // Filled even when hidden, so that accept() writes the same user ID back instead of clearing
    // it.
    txtUID->setText(DBUserID);
    txtPWD->setText(DBPassword);
    (passwordOnly ? txtPWD : txtUID)->setFocus();
}

void frmDBLogon::cmdOK_Click()
{
    accept();
}

// Stores the entries as typed, even empty ones. They are stored before the base call closes the
// dialog, so the code waiting for it finds them ready.
void frmDBLogon::accept()
{
    DBUserID = txtUID->text();
    DBPassword = txtPWD->text();
    DialogResult = 1;
    QDialog::accept();
}

void frmDBLogon::cmdCancel_Click()
{
    reject();
}

// The dialog is gone on return, so callers learn the outcome from the shared variables only.
void ShowDBLogon()
{
    frmDBLogon dialog;
    dlg::showModal(&dialog);
}
