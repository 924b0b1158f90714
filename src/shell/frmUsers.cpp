/*
 * Lists the users and lets them be added, edited, deleted or given a password. Form_Refresh fills
 * MainList, whose item keys carry the UserID that the handlers read back through userIdOf.
 * ApplyUserRights runs at the end of the constructor and turns the rights it looks up into enabled
 * buttons and into EditBtn's Tag, which EditBtn_Click reads to open the editor read-only.
 * Double-click and the Return and Delete keys end in the same handlers as the buttons.
 */
#include "shell/frmUsers.h"
#include "core/RightsAreas.h"
#include "core/FormSupport.h"

#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"
#include "shell/frmAddEditUser.h"
#include "shell/frmUsersPassword.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qint16 kAreaUsers = 15;
constexpr qint16 kAreaPasswords = 17;

// The UserID of an item: its key less the marker character.
qint32 userIdOf(const ctl::ListItem* item)
{
    // "!12" gives 12. A key with no number after its first character gives 0.
    return item->key().mid(1).toInt();
}

} // namespace

frmUsers::frmUsers(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("Users"));
    // The window deletes itself on closing, so nobody may hold on to a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);

    MainList = new ctl::ListView(this);
    MainList->setObjectName(QStringLiteral("MainList"));
    MainList->setAccessibleName(QStringLiteral("Users"));
    MainList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MainList->installEventFilter(this);

    const auto button = [this](const char* name, const char* caption) {
        auto* b = MakeButton(this, QLatin1String(name), QLatin1String(caption));
        return b;
    };
    AddBtn = button("AddBtn", "&New User");
    EditBtn = button("EditBtn", "&Security Rights");
    DelBtn = button("DelBtn", "&Delete User");
    SetPassBtn = button("SetPassBtn", "&Password");
    RefBtn = button("RefBtn", "&Refresh");
    ExitBtn = button("ExitBtn", "E&xit");
    // Off until ApplyUserRights allows them: it switches buttons on but never off.
    AddBtn->setEnabled(false);
    DelBtn->setEnabled(false);
    SetPassBtn->setEnabled(false);
    EditBtn->setProperty("Tag", QStringLiteral(""));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {AddBtn, EditBtn, DelBtn, SetPassBtn, RefBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ExitBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(MainList, 1);
    layout->addLayout(buttons);

    connect(AddBtn, &QPushButton::clicked, this, &frmUsers::AddBtn_Click);
    connect(EditBtn, &QPushButton::clicked, this, &frmUsers::EditBtn_Click);
    connect(DelBtn, &QPushButton::clicked, this, &frmUsers::DelBtn_Click);
    connect(SetPassBtn, &QPushButton::clicked, this, &frmUsers::SetPassBtn_Click);
    connect(RefBtn, &QPushButton::clicked, this, &frmUsers::Form_Refresh);
    connect(ExitBtn, &QPushButton::clicked, this, &frmUsers::ExitBtn_Click);
    connect(MainList, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtn_Click(); });

    // Load.
    MainList->setColumns({QStringLiteral("Users")});
    Form_Refresh();
    ApplyUserRights();
}

void frmUsers::Form_Refresh()
{
    Users_FillList(MainList);
}

void frmUsers::ApplyUserRights()
{
    // 1 makes the editor read-only, 2 does too but allows new users, and 9 allows new users and
    // deletion without marking the editor read-only. The password button depends on an area of its
    // own, below.
    switch (GetSecurityRight(kAreaUsers)) {
    case 1: EditBtn->setProperty("Tag", QStringLiteral(" ")); break;
    case 2:
        EditBtn->setProperty("Tag", QStringLiteral(" "));
        AddBtn->setEnabled(true);
        break;
    case 9:
        AddBtn->setEnabled(true);
        DelBtn->setEnabled(true);
        break;
    default: break;
    }
    if (GetSecurityRight(kAreaPasswords) == FullAccessRight)
        SetPassBtn->setEnabled(true);
}

bool frmUsers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MainList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditBtn_Click();
            return true;
        }
        if (key == Qt::Key_Delete) {
            // The key does not go through the button, so the button's state is checked here. The
            // key is swallowed even when deletion is off, and the list never handles it.
            if (DelBtn->isEnabled())
                DelBtn_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmUsers::AddBtn_Click()
{
    frmAddEditUser editor(this);
    // Shared with the editor, which leaves its result here; zeroed first so that a cancelled
    // editor does not add the user of an earlier run again.
    DialogResult = 0;
    dlg::showModal(&editor);
    // A positive result is the new UserID: 12 makes the key "!12", the form userIdOf reads.
    if (DialogResult > 0)
        MainList->addItem(QStringLiteral("!") + QString::number(DialogResult), DialogResultText);
    if (MainList->count() == 1)
        MainList->setSelectedItem(MainList->itemAt(1));
}

void frmUsers::EditBtn_Click()
{
    if (MainList->count() == 0)
        return;
    QList<ctl::ListItem*> chosen;
    for (ctl::ListItem* item : MainList->items())
        if (item->isSelected())
            chosen.append(item);
    // Rights are set for the chosen users; with none chosen there is nobody to edit.
    if (chosen.isEmpty())
        return;

    frmAddEditUser editor(this);
    // As constructed, the editor serves for a new user, as in AddBtn_Click; it is turned over to
    // editing before it is shown.
    editor.AddBtn->setText(QStringLiteral("&Update"));
    editor.NewFrame->hide();
    editor.EditFrame->show();
    editor.Warn = false;
    for (ctl::ListItem* item : chosen) {
        auto* entry = new QListWidgetItem(item->text(), editor.EditList);
        entry->setData(Qt::UserRole, userIdOf(item));
    }
    editor.EditList->setCurrentRow(0);
    // Any text in Tag, even a single blank, means the rights may be looked at but not changed.
    if (!EditBtn->property("Tag").toString().isEmpty()) {
        editor.UserName->setReadOnly(true);
        editor.AdminChk->setEnabled(false);
        editor.CopyFromChk->setEnabled(false);
        editor.UserList->setEnabled(false);
        editor.AddBtn->hide();
    }
    dlg::showModal(&editor);
}

void frmUsers::DelBtn_Click()
{
    // Goes by position, counted from 1, because deleting shortens the list. With A, B and C
    // selected, Yes to A brings B to position 1; No to B clears its selection and moves on to
    // position 2, where C now stands.
    int position = 1;
    while (position <= MainList->count()) {
        ctl::ListItem* item = MainList->itemAt(position);
        if (!item->isSelected()) {
            ++position;
            continue;
        }
        const int answer = dlg::messageBox(QStringLiteral("Okay to delete user '") + item->text() + QLatin1Char('\''),
                                           dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"));
        // A user whose deletion fails stays listed, unselected like one kept by No.
        if (answer == dlg::Yes && Users_Delete(userIdOf(item))) {
            // The next item moves into this position and is examined next.
            delete item;
        } else {
            item->setSelected(false);
            ++position;
        }
    }
    if (MainList->count() > 0)
        MainList->setSelectedItem(MainList->itemAt(1));
}

void frmUsers::SetPassBtn_Click()
{
    if (MainList->count() == 0)
        return;
    ctl::ListItem* current = MainList->selectedItem();
    // The password belongs to the chosen user; with none chosen there is nobody to set.
    if (!current)
        return;
    frmUsersPassword dialog(this);
    // The dialog learns the UserID only from this text, so it must be set before the dialog is
    // shown.
    dialog.AddBtn->setProperty("Tag", QString::number(userIdOf(current)));
    dialog.UserName->setText(current->text());
    dlg::showModal(&dialog);
}

void frmUsers::ExitBtn_Click()
{
    // A child window closes with the frame the main window gave it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}
