/*
 * Runs each subsystem's registration in turn and hands the contacts code a lookup of rights
 * levels, read afresh at each call so that a later sign-in takes effect.
 */
#include "shell/ProgramScreens.h"

#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmContact.h"
#include "contacts/frmCustomAttributes.h"
#include "shell/AdminScreens.h"
#include "shell/UsersModule.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

void RegisterProgramScreens()
{
    RegisterShellSeams();
    RegisterMainWindow();
    RegisterAdminScreens();
    RegisterContactEditor();
    RegisterContactManager();
    RegisterCustomAttributes();
    ContactRightsLevel = [](int area) { return int(GetSecurityRight(qint16(area))); };
}
