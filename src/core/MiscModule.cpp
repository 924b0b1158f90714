/*
 * Passes the card payment and assessment calls straight on to the ADO_ procedures, adding no
 * checks or messages, so their results and their handling of failures reach the caller unchanged.
 */
#include "core/MiscModule.h"

void CreditCard_History(ctl::ListView& list, qint32 firstDate, qint32 lastDate, bool fullNumbers)
{
    ADO_CreditCard_History(list, firstDate, lastDate, fullNumbers);
}

bool CreditCard_PaymentCleared(qint32 creditCardRef)
{
    return ADO_CreditCard_PaymentCleared(creditCardRef);
}

void Assessments(ctl::ListView& list, qint32 examTypeRef, qint32 fromDate, qint32 toDate)
{
    ADO_Assessments(list, examTypeRef, fromDate, toDate);
}

void Assessment_CopyGrade(qint32 examRef, QWidget& target)
{
    ADO_Assessment_CopyGrade(examRef, target);
}
