/*
 * Passes the work on to each wizard's own registration function.
 */
#include "reports/ReportScreens.h"

#include "reports/frmContactWiz.h"
#include "reports/frmCourseWiz.h"

void RegisterReportScreens()
{
    RegisterContactReportWizard();
    RegisterCourseReportWizard();
}
