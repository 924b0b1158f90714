/*
 * Binds two main window tools to their screens: the user list opens as a child window, the
 * database options as a modal dialog after Form_Load.
 */
#include "shell/AdminScreens.h"

#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/frmDBOptions.h"
#include "shell/frmUsers.h"

void RegisterAdminScreens()
{
    RegisterTool(QStringLiteral("ID_Users"), [] { ShowChildScreen(SharedScreen<frmUsers>()); });
    RegisterTool(QStringLiteral("ID_DatabaseOptions"), [] {
        frmDBOptions* options = SharedScreen<frmDBOptions>();
        options->Form_Load();
        dlg::showModal(options);
    });
}
