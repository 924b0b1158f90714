#include "enrolment/PaymentSpread.h"

#include <algorithm>

namespace {

constexpr qint64 kCent = Currency::Scale / 100;
// Far more than any selection needs: a bound, not a rule.
constexpr int kMaxCycles = 1000;

// To cents, an exact half going to the even cent.
Currency halfEven(qint64 raw)
{
    const qint64 whole = raw / kCent;
    const qint64 rest = raw % kCent;
    qint64 cents = whole;
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > kCent || (twice == kCent && whole % 2 != 0))
        cents += raw < 0 ? -1 : 1;
    return Currency::fromRaw(cents * kCent);
}

// What money text makes of an amount: cents, a half away from zero.
Currency cents(Currency amount)
{
    return amount.rounded(2);
}

Currency paidOf(const SpreadRow& row)
{
    Currency sum;
    for (Currency a : row.amounts)
        sum += a;
    return sum;
}

} // namespace

PaymentKinds SpreadPayments(QList<SpreadRow>& rows, const PaymentKinds& targets)
{
    PaymentKinds remainder{};
    QList<SpreadRow*> taking;
    for (SpreadRow& row : rows)
        if (!row.waiting)
            taking << &row;
    if (taking.isEmpty())
        return remainder;

    PaymentKinds sums{};
    for (const SpreadRow* row : taking)
        for (int k = 0; k < kPaymentKinds; ++k)
            sums[k] += row->amounts[k];

    PaymentKinds carry{};
    // Each further cycle offers the remainders again; it ends once nothing more is placed.
    for (int cycle = 0;; ++cycle) {
        const QList<SpreadRow> before = [&] {
            QList<SpreadRow> copy;
            for (const SpreadRow* row : taking)
                copy << *row;
            return copy;
        }();
        std::array<int, kPaymentKinds> zeros{};
        for (const SpreadRow* row : taking)
            for (int k = 0; k < kPaymentKinds; ++k)
                zeros[k] += row->amounts[k] == Currency() ? 1 : 0;
        PaymentKinds left = targets;
        bool shortRow = false;

        // Scaling and capping: amounts in proportion, each row taking the carry first.
        for (SpreadRow* row : taking) {
            for (int k = 0; k < kPaymentKinds; ++k) {
                Currency& cell = row->amounts[k];
                const Currency others = paidOf(*row) - cell;
                if (left[k] <= Currency()) {
                    cell = Currency();
                } else {
                    qint64 scaled = cell.raw();
                    if (cycle == 0 && sums[k] > Currency())
                        scaled = qint64(static_cast<__int128>(cell.raw()) * targets[k].raw() / sums[k].raw());
                    const Currency wanted = Currency::fromRaw(scaled) + carry[k];
                    if (wanted + others > row->due) {
                        carry[k] = cents(wanted + others - row->due);
                        cell = cents(row->due - others);
                    } else {
                        cell = halfEven(wanted.raw());
                        carry[k] = Currency();
                    }
                    if (cell < Currency())
                        cell = Currency();
                }
                left[k] = cents(left[k] - cell);
            }
        }
        // Equal shares of what is left for the rows that hold nothing of a kind.
        for (SpreadRow* row : taking) {
            for (int k = 0; k < kPaymentKinds; ++k) {
                const Currency paid = paidOf(*row);
                Currency share;
                if (left[k] > Currency() && zeros[k] != 0 && row->amounts[k] == Currency()) {
                    share = Currency::fromRaw(left[k].raw() / zeros[k]);
                    if (paid + share > row->due)
                        share = row->due - paid;
                    row->amounts[k] = halfEven(share.raw());
                    // What was placed, to the cent, so the rows never add up to more than the total.
                    left[k] -= row->amounts[k];
                    --zeros[k];
                }
                if (paid + share < row->due)
                    shortRow = true;
            }
        }

        remainder = left;
        carry = left;
        bool placed = false;
        for (int i = 0; i < taking.size() && !placed; ++i)
            placed = taking[i]->amounts != before[i].amounts;
        const bool anyLeft = std::any_of(left.begin(), left.end(), [](Currency c) { return c != Currency(); });
        if (!shortRow || !anyLeft || (cycle > 0 && !placed) || cycle >= kMaxCycles)
            break;
    }
    for (Currency& r : remainder)
        if (r < Currency())
            r = Currency();
    return remainder;
}
