#pragma once
// Service procedures of the few screens whose data sits in core: the card payment log.
#include "core/MiscODBC.h"

void CreditCard_History(ctl::ListView& list, qint32 firstDate, qint32 lastDate, bool fullNumbers);
bool CreditCard_PaymentCleared(qint32 creditCardRef);
