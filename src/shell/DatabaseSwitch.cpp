/*
 * Replaces the database connection of the running program. SwitchDatabase lets the user choose in
 * the logon dialog, drops the old connection and loops until one succeeds or the user gives up,
 * going back to the saved previous settings where it can. It then checks the current user against
 * the connected database and refreshes the main window and its child screens, or restarts the
 * program. Outcomes travel through globals such as DialogResult and DBConnected, so the order of
 * the calls matters.
 */
#include "shell/DatabaseSwitch.h"

#include "core/Connect.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmDBPass.h"
#include "shell/frmDBProps.h"
#include "shell/frmMain.h"
#include "shell/frmODBCLogon.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>

namespace {

// Each step of the switch runs even when one before it failed.
template <class F>
void step(F&& work)
{
    // The exception is dropped, so the caller learns the outcome from a variable set inside the
    // work: connected and valid start false and stay false when the call throws.
    try {
        work();
    } catch (...) {
    }
}

// Everything that names a connection, so that "restore" reopens the same database the
// same way, login included.
struct ConnectionChoice {
    QString name;
    QString file;
    QString description;
    QString user;
    QString password;
    qint16 type = 0;
    bool odbc = false;

    // The values are listed in the order the fields are declared; moving a field means moving its
    // value here.
    static ConnectionChoice current()
    {
        return {DBQName, DBQFileName, DBDescription, DBUserID, DBPassword, DBQType, DBQUseODBC};
    }
    // Puts back the settings only; ConnectDatabase must follow to open the connection.
    void restore() const
    {
        DBQName = name;
        DBQFileName = file;
        DBDescription = description;
        DBUserID = user;
        DBPassword = password;
        DBQType = type;
        DBQUseODBC = odbc;
    }
};

void restartProgram(frmMain* main)
{
    if (main) {
        main->Unload(true);
    } else {
        ShutdownProgram();
        Main();
    }
}

} // namespace

void SwitchDatabase()
{
    // Turns null if the window is destroyed while a dialog is open, so the later tests of main do
    // not see a dangling pointer.
    QPointer<frmMain> main = MainWindow();
    const bool hadDatabase = DBConnected;
    const ConnectionChoice previous = ConnectionChoice::current();

    step([&] { ShowODBCLogon(main); });
    // Cancelling here keeps the current connection, because it is discarded only after this test.
    if (DialogResult != 1)
        return;

    step([] { DiscardDBConnection(); });

    // DBConnected keeps its value until the loop ends, also while the dialog shows again.
    for (;;) {
        bool connected = false;
        step([&] { connected = ConnectDatabase(false); });
        if (connected) {
            DBConnected = true;
            break;
        }
        // A refused database leaves the one in use before in use, and named in prog.ini.
        if (hadDatabase && DatabaseRefused()) {
            // If this reconnect works, the switch ends on the old database, with no login check
            // and no refresh.
            previous.restore();
            step([&] { connected = ConnectDatabase(false); });
            if (connected)
                return;
        }
        if (DBQUseODBC) {
            DBQName = QStringLiteral("");
            DBQFileName = QStringLiteral("");
        }
        step([&] { ShowODBCLogon(main); });
        if (DialogResult == 1)
            continue;
        if (hadDatabase
            && dlg::messageBox(QStringLiteral("Restore last valid Tolvenbrook database?"), dlg::YesNo | dlg::Question,
                               QStringLiteral("ODBC Connect"))
                   == dlg::Yes) {
            // The next pass of the loop connects with the restored settings.
            previous.restore();
            continue;
        }
        DBConnected = false;
        break;
    }

    if (DBConnected) {
        bool valid = false;
        step([&] { valid = CheckLogin(CurrentUserName, CurrentUserPassword) != 0; });
        if (!valid) {
            dlg::messageBox(QStringLiteral("Must re-logon on this database, as invalid username/password detected."),
                            dlg::OkOnly | dlg::Information, QStringLiteral("Security"));
            restartProgram(main);
            return;
        }
        dlg::messageBox(QStringLiteral("Database switch confirmed."), dlg::OkOnly | dlg::Information,
                        QStringLiteral("Database Changed"));
        if (main) {
            step([&] { main->SetConnectionCaption(); });
            step([&] { main->Login(); });
        }
        step([] { RefreshOpenScreens(); });
        return;
    }

    dlg::messageBox(QStringLiteral("No valid database selected!"), dlg::OkOnly | dlg::Exclamation,
                    QStringLiteral("Database Changed"));
    restartProgram(main);
}

void RefreshOpenScreens()
{
    frmMain* main = MainWindow();
    if (!main)
        return;
    const QList<QMdiSubWindow*> children = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QPointer<QWidget> screen = (*it)->widget();
        // The lookup is by exact signature: a Form_Refresh that needs arguments is not found, and
        // its screen is skipped.
        if (!screen || screen->metaObject()->indexOfMethod("Form_Refresh()") < 0)
            continue;
        // DirectConnection runs the refresh inside step, before the loop moves on, so an exception
        // from one screen does not stop the others.
        step([&] { QMetaObject::invokeMethod(screen.data(), "Form_Refresh", Qt::DirectConnection); });
    }
}

void RegisterDatabaseTools()
{
    RegisterTool(QStringLiteral("ID_SwitchDatabase"), [] { SwitchDatabase(); });
    RegisterTool(QStringLiteral("ID_DBSecurity"), [] { ShowDBPass(MainWindow()); });
    RegisterScreen(QStringLiteral("frmDBProps"), []() -> QDialog* {
        frmDBProps* props = SharedScreen<frmDBProps>();
        props->Form_Load();
        return props;
    });
}
