/*
 * Makes both CSV wizards available by running each one's own registration.
 */
#include "transfer/TransferScreens.h"

#include "transfer/frmExportWiz.h"
#include "transfer/frmImportWiz.h"

void RegisterTransfer()
{
    RegisterExportWizard();
    RegisterImportWizard();
}
