#pragma once
// Spreading payment totals over selected enrolment rows: each kind's total becomes the sum of
// that kind over the rows, amounts already there scaled in proportion, empty rows sharing what
// is left equally, no row taken above its amount due. A function of the rows' figures only.
#include "core/Currency.h"

#include <QList>
#include <array>

// Cash, cheque, card, then voucher kinds 1 to 5.
constexpr int kPaymentKinds = 8;
using PaymentKinds = std::array<Currency, kPaymentKinds>;

struct SpreadRow {
    Currency due;           // the row's net fee with its tax
    PaymentKinds amounts{}; // what the row pays of each kind
    bool waiting = false;   // a waiting-list row takes no money
};

// Makes each kind's total over rows equal targets[k] as far as the amounts due allow, and gives
// back what no row could take, by kind. Rows that take no money, or none at all, change nothing.
PaymentKinds SpreadPayments(QList<SpreadRow>& rows, const PaymentKinds& targets);
