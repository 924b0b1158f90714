#include "reports/ReportScreens.h"

#include "reports/frmContactWiz.h"

void RegisterReportScreens()
{
    RegisterContactReportWizard();
}
