#pragma once
// Service procedures of the few screens whose data sits in core: the card payment log and
// the copying of grade bands between assessments.
#include "core/MiscODBC.h"

void CreditCard_History(ctl::ListView& list, qint32 firstDate, qint32 lastDate, bool fullNumbers);
bool CreditCard_PaymentCleared(qint32 creditCardRef);

void Assessments(ctl::ListView& list, qint32 examTypeRef, qint32 fromDate, qint32 toDate);
void Assessment_CopyGrade(qint32 examRef, QWidget& target);
