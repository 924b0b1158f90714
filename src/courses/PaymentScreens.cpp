/*
 * Registers the credit card log, fast enrolment, student information and waiting list screens
 * together.
 */
#include "courses/PaymentScreens.h"

#include "courses/frmCreditCardLog.h"
#include "courses/frmFastEnroll.h"
#include "courses/frmStudentInfo.h"
#include "courses/frmWaitList.h"

void RegisterPayments()
{
    RegisterCreditCardLog();
    RegisterFastEnroll();
    RegisterStudentInfo();
    RegisterWaitList();
}
