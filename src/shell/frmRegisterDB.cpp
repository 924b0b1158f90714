/*
 * Asks for a data source name, a description and a database file, and registers the file under
 * that name. The constructor builds the controls and ends in Form_Load; from then on OkBtn_Click
 * runs the checks, registers and closes. m_changed links the ways out: an edit of the name sets
 * it, a finished registration or a cancel clears it, and closeEvent reads it to decide whether to
 * ask and, after OkBtn_Click, whether the registration went through.
 */
#include "shell/frmRegisterDB.h"

#include "core/File_Tools.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kReserved = QStringLiteral("=()*!{}[];@,?\\");

} // namespace

frmRegisterDB::frmRegisterDB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRegisterDB"));
    setWindowTitle(QStringLiteral("Register Existing Tolvenbrook Database"));

    tabRegister = new ctl::TabWidget(this);
    tabRegister->setObjectName(QStringLiteral("tabRegister"));
    auto* page = new QWidget(tabRegister);
    tabRegister->addTab(page, QStringLiteral("Register Database"));

    DSN = Named(new QLineEdit(page), QStringLiteral("DSN"));
    Label_0 = MakeLabel(page, QStringLiteral("Label_0"), QStringLiteral("Data Source Name:"), DSN);
    Description = Named(new QLineEdit(page), QStringLiteral("Description"));
    Label_1 = MakeLabel(page, QStringLiteral("Label_1"), QStringLiteral("Description:"), Description);

    fraDatabase = new QGroupBox(QStringLiteral("Database:"), page);
    fraDatabase->setObjectName(QStringLiteral("fraDatabase"));
    DatabasePath = new QLabel(fraDatabase);
    DatabasePath->setObjectName(QStringLiteral("DatabasePath"));
    DatabasePath->setAccessibleName(QStringLiteral("Database:"));
    DatabasePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DatabasePath->setWordWrap(true);
    SelectBtn = MakeButton(fraDatabase, QStringLiteral("SelectBtn"), QStringLiteral("&Select..."));
    auto* frameLayout = new QHBoxLayout(fraDatabase);
    frameLayout->addWidget(DatabasePath, 1);
    frameLayout->addWidget(SelectBtn);

    auto* grid = new QGridLayout(page);
    grid->addWidget(Label_0, 0, 0);
    grid->addWidget(DSN, 0, 1);
    grid->addWidget(Label_1, 1, 0);
    grid->addWidget(Description, 1, 1);
    grid->addWidget(fraDatabase, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    // Fills OkBtn and CancelBtn, so it has to run before the tab order and the connections below
    // use them.
    QDialogButtonBox* buttons = MakeOkCancelButtons(this, OkBtn, CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabRegister);
    layout->addWidget(buttons);

    setTabOrder(DSN, Description);
    setTabOrder(Description, SelectBtn);
    setTabOrder(SelectBtn, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    connect(DSN, &QLineEdit::textChanged, this, &frmRegisterDB::DSN_Change);
    connect(SelectBtn, &QPushButton::clicked, this, &frmRegisterDB::SelectBtn_Click);
    connect(OkBtn, &QPushButton::clicked, this, &frmRegisterDB::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &frmRegisterDB::CancelBtn_Click);

    Form_Load();
}

void frmRegisterDB::Form_Load()
{
    // An empty box sends no textChanged, so the handler is run by hand to mark the name as
    // missing. It also sets m_changed, which is why the flag is cleared after it and not before.
    DSN_Change();
    m_changed = false;
}

void frmRegisterDB::DSN_Change()
{
    SetLabelWarned(Label_0, DSN->text().isEmpty());
    m_changed = true;
}

void frmRegisterDB::SelectBtn_Click()
{
    const QString file = dlg::openFileName(this, QStringLiteral("Tolvenbrook Database Location"), DatabasePath->text(),
                                           QStringLiteral("SQLite Database (*.db)"));
    // An empty result leaves the earlier path in place.
    if (!file.isEmpty())
        DatabasePath->setText(file);
}

// Each check that fails returns with the dialog open and m_changed untouched; closeEvent relies on
// that to tell a failure from a success.
void frmRegisterDB::OkBtn_Click()
{
    if (ReportMissingFields({Label_0, Label_1}))
        return;
    const QString path = DatabasePath->text();
    if (!FileExists(path)) {
        dlg::messageBox(QStringLiteral("Database not found!"), dlg::Exclamation, QStringLiteral("Database not found"));
        return;
    }
    const QString name = DSN->text();
    // Tried in the order of kReserved, so one message is shown however many the name holds:
    // "a?b;c" stops at the semicolon, which stands earlier in the list. The message names the
    // whole set.
    for (const QChar c : kReserved) {
        if (name.contains(c)) {
            dlg::messageBox(QStringLiteral("Invalid character for the Database Source Name.\nInvalid characters are ")
                                + kReserved,
                            dlg::Exclamation, QStringLiteral("Invalid DSN"));
            return;
        }
    }
    // Here 0 is the answer for a name that is taken.
    if (CheckDSNKey(name) == 0) {
        dlg::messageBox(QStringLiteral("Data Source Name already in use."), dlg::Exclamation,
                        QStringLiteral("Invalid DSN"));
        return;
    }
    if (!RegisterAccessDSN(name, path, Description->text(), QStringLiteral(""), QStringLiteral("")))
        return;
    dlg::messageBox(QStringLiteral("Successfully created and registered Database."), dlg::Information,
                    QStringLiteral("ODBC-32"));
    // Tells closeEvent, when the call came from there, that the registration is complete.
    m_changed = false;
    accept();
}

void frmRegisterDB::CancelBtn_Click()
{
    reject();
}

void frmRegisterDB::reject()
{
    // Cleared first, so that no close event that follows asks about changes the user has given up.
    m_changed = false;
    QDialog::reject();
}

void frmRegisterDB::closeEvent(QCloseEvent* event)
{
    if (m_changed) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel) {
            event->ignore();
            return;
        }
        if (answer == dlg::Yes) {
            OkBtn_Click();
            // The registration did not complete: the dialog stays for correction.
            if (m_changed) {
                event->ignore();
                return;
            }
            event->accept();
            return;
        }
    }
    // Reached with nothing changed or after No. For a visible dialog QDialog's handler calls
    // reject(), which clears m_changed.
    QDialog::closeEvent(event);
}

void ShowRegisterDB(QWidget* parent)
{
    // Lives on the stack, so it must not be given WA_DeleteOnClose.
    frmRegisterDB dialog(parent);
    dlg::showModal(&dialog);
}
