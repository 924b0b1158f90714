#include "courses/PaymentScreens.h"

#include "courses/frmCreditCardLog.h"
#include "courses/frmStudentInfo.h"

void RegisterPayments()
{
    RegisterCreditCardLog();
    RegisterStudentInfo();
}
