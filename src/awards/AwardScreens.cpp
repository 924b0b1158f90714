/*
 * Registers the assessment screens, then the award board, then the award issue screens.
 */
#include "awards/AwardScreens.h"

#include "awards/frmAwardBoard.h"
#include "awards/frmExam.h"
#include "awards/frmIssueAward.h"

void RegisterAwardScreens()
{
    RegisterExamScreens();
    RegisterAwardBoard();
    RegisterIssueAwards();
}
