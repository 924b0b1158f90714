/*
 * Takes a new password twice and stores it for the user the opener has set. LayOutUserAndPasswords
 * puts boxes and labels on the grid, NewPass_Change marks the labels of empty boxes, and
 * AddBtn_Click checks the entries and passes the password on; the dialog is accepted only after
 * the change has succeeded.
 */
#include "shell/frmUsersPassword.h"

#include "core/FormSupport.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmUsersPassword::frmUsersPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUsersPassword"));
    setWindowTitle(QStringLiteral("Password"));

    UserName = Named(new QLineEdit(this), QStringLiteral("UserName"));
    UserName->setEnabled(false);
    NewPass1 = Named(new QLineEdit(this), QStringLiteral("NewPass1"));
    NewPass2 = Named(new QLineEdit(this), QStringLiteral("NewPass2"));
    // Boxes, captions and Label share one order: 0 is the user, 1 the new password, 2 its
    // confirmation. NewPass_Change counts on it.
    QLineEdit* const boxes[3] = {UserName, NewPass1, NewPass2};
    const char* const captions[3] = {"User:", "New Password:", "Confirm Password:"};
    auto* grid = new QGridLayout;
    LayOutUserAndPasswords(grid, this, boxes, Label, captions);

    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Update"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(ExitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    setTabOrder(NewPass1, NewPass2);
    setTabOrder(NewPass2, AddBtn);
    setTabOrder(AddBtn, ExitBtn);

    connect(NewPass1, &QLineEdit::textChanged, this, [this] { NewPass_Change(1); });
    connect(NewPass2, &QLineEdit::textChanged, this, [this] { NewPass_Change(2); });
    connect(AddBtn, &QPushButton::clicked, this, &frmUsersPassword::AddBtn_Click);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Empty boxes send no textChanged, so both labels get their first state here, after the layout
    // call has filled Label.
    NewPass_Change(1);
    NewPass_Change(2);
}

void frmUsersPassword::NewPass_Change(int index)
{
    SetLabelWarned(Label[index], (index == 1 ? NewPass1 : NewPass2)->text().isEmpty());
}

// The UserID comes from AddBtn's Tag, where toInt gives 0 if the opener has set none.
void frmUsersPassword::AddBtn_Click()
{
    if (ReportMissingFields({Label[0], Label[1], Label[2]}))
        return;
    // An exact comparison: "Secret1" and "secret1" differ.
    if (NewPass1->text() != NewPass2->text()) {
        dlg::messageBox(QStringLiteral("Password doesn't match Confirm Password!"), dlg::OkOnly | dlg::Critical,
                        QStringLiteral("Password"));
        return;
    }
    // A refused or failed change has been reported; the dialog stays open.
    if (!Users_ChangePassword(AddBtn->property("Tag").toString().toInt(), NewPass1->text()))
        return;
    accept();
}
