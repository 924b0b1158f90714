#include "courses/PaymentScreens.h"

#include "courses/frmCreditCardLog.h"

void RegisterPayments()
{
    RegisterCreditCardLog();
}
