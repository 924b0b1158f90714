/*
 * Registers the enrolment and payment screens by calling each one's own registration function in
 * turn.
 */
#include "enrolment/EnrolmentScreens.h"

#include "enrolment/frmCreditCardLog.h"
#include "enrolment/frmFastEnroll.h"
#include "enrolment/frmPercent.h"
#include "enrolment/frmStudentInfo.h"
#include "enrolment/frmWaitList.h"

void RegisterEnrolmentScreens()
{
    RegisterCreditCardLog();
    RegisterFastEnroll();
    RegisterPercentPicker();
    RegisterStudentInfo();
    RegisterWaitList();
}
