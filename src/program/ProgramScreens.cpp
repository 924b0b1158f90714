/*
 * Runs the registration functions of the program's subsystems one after another, the shell's first
 * and the reports last.
 */
#include "program/ProgramScreens.h"

#include "awards/AwardScreens.h"
#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmContact.h"
#include "contacts/frmContactMain.h"
#include "contacts/frmCustomAttributes.h"
#include "courses/frmCourse.h"
#include "courses/frmCourseMain.h"
#include "documents/frmDoc.h"
#include "documents/frmSelectFile.h"
#include "enrolment/EnrolmentScreens.h"
#include "events/EventScreens.h"
#include "organisations/frmOrganisations.h"
#include "reports/ReportScreens.h"
#include "shell/AdminScreens.h"
#include "shell/UsersModule.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "transfer/TransferScreens.h"

// The calls take no arguments and no result of theirs is used, so a new subsystem needs its header
// above and one line in this list. Keep the sequence of the existing calls, as one may rely on
// what an earlier one registered.
void RegisterProgramScreens()
{
    RegisterShellSeams();
    RegisterMainWindow();
    RegisterAdminScreens();
    RegisterContactManager();
    RegisterContactMaintenance();
    RegisterCustomAttributes();
    RegisterOrganisations();
    RegisterCourseManager();
    RegisterCourseMaintenance();
    RegisterEventScreens();
    RegisterEnrolmentScreens();
    RegisterTransfer();
    RegisterDocuments();
    RegisterDocumentPicker();
    RegisterAwardScreens();
    RegisterReportScreens();
}
