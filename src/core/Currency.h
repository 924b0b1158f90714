#pragma once
// Money, rates and percentages: a whole count of ten-thousandths, never binary floating point.
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <compare>
#include <ostream>

namespace ado {
class RowView;
}

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;

    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    static constexpr Currency fromUnits(qint64 units) { return Currency(units * Scale); }
    // A value read from a recordset: NUMERIC text (PostgreSQL), a double, an integer or text
    // (SQLite); rounded half away from zero to four places. Null gives 0; an unreadable value
    // or one beyond the range gives 0 with *ok false (an invalid amount, never a wrapped one).
    static Currency fromVariant(const QVariant& value, bool* ok = nullptr);
    // A double as fromVariant takes one: its shortest decimal that reads back as the same double.
    static Currency fromDouble(double value, bool* ok = nullptr);
    // A whole number of units as fromVariant takes one.
    static Currency fromWhole(qint64 units, bool* ok = nullptr);
    // "-1234.5" form: optional sign, digits, optional point and digits; surrounding blanks allowed.
    static Currency fromText(const QString& text, bool* ok = nullptr);
    // The same read from Latin-1 text in place.
    static Currency fromText(QLatin1StringView text, bool* ok = nullptr);
    // A column of a row read by position, as fromVariant reads its value but with none made where
    // the engine hands over a whole number (taken as fromWhole takes it) or PostgreSQL's NUMERIC
    // text: lists and reports read thousands. Null gives 0 with *known false.
    static Currency fromColumn(const ado::RowView& row, int column, bool* known = nullptr);
    // The user's regional form, group separators allowed where the locale puts them.
    static Currency fromLocaleText(const QString& text, bool* ok = nullptr, const QLocale& locale = QLocale());

    constexpr qint64 raw() const { return m_value; }
    // For binding: C form text with four decimals, which NUMERIC columns take exactly.
    QVariant toVariant() const;
    QString toText(int decimals = 4) const;
    QString toLocaleText(int decimals = 2, const QLocale& locale = QLocale()) const;
    // The shortest plain form, "." as the point in every locale: "49.8", "50", "-0.25".
    QString toShortText() const;
    // Display and percentage arithmetic only; never for storing.
    double toDouble() const { return double(m_value) / Scale; }

    // This amount's share at `percent` per cent, rounded to four places.
    Currency percentOf(Currency percent) const;
    // part as a percentage of whole, rounded to four places; 0 for a whole of 0.
    static Currency percentage(Currency part, Currency whole);
    // Rounded half away from zero to `decimals` places (0 to 4).
    Currency rounded(int decimals) const;

    constexpr Currency operator-() const { return Currency(-m_value); }
    constexpr Currency& operator+=(Currency o)
    {
        m_value += o.m_value;
        return *this;
    }
    constexpr Currency& operator-=(Currency o)
    {
        m_value -= o.m_value;
        return *this;
    }
    friend constexpr Currency operator+(Currency a, Currency b) { return Currency(a.m_value + b.m_value); }
    friend constexpr Currency operator-(Currency a, Currency b) { return Currency(a.m_value - b.m_value); }
    friend constexpr Currency operator*(Currency a, qint64 n) { return Currency(a.m_value * n); }
    friend constexpr Currency operator*(qint64 n, Currency a) { return Currency(a.m_value * n); }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) = default;

private:
    constexpr explicit Currency(qint64 raw) : m_value(raw) {}
    qint64 m_value = 0;
};

// Readable failures in tests.
inline void PrintTo(const Currency& c, std::ostream* os)
{
    *os << c.toText().toStdString();
}

// ---- a student's account: the one arithmetic every screen and report uses
// BasicFee less its Discount per cent.
Currency NetFee(Currency basicFee, Currency discount);
// The net fee with its tax, rounded once to cents.
Currency TotalDue(Currency netFee, Currency taxRate);
// What an enrolment owes: the net fee rounded to cents, as every screen shows it, then its
// tax (TotalDue). Every list, fill, check and status of an enrolment works from this.
Currency AmountDue(Currency basicFee, Currency discount, Currency taxRate);
// The most a course fee can be: nine digits, as many as the boxes that take a fee hold.
constexpr int kFeeDigits = 9;
// The most an enrolment can owe: the largest fee, without discount, at the highest tax rate
// the program takes (100 %). Every box that shows an amount is wide enough for it.
Currency LargestAmountDue();
// ---- amounts as statements and reports line them up
// Two places, no grouping, the regional separator; below one no zero before the separator
// unless leadingZero (0.75 reads ".75").
QString AmountText(Currency value, bool leadingZero = false);
// AmountText right-aligned in nine characters; a longer amount stands whole rather than lose digits.
QString AmountColumn(Currency value, bool leadingZero = false);
// A rate as stored, in its shortest form: 17.5, 20.
QString RateText(Currency value);

// "No", "In Credit", "Yes" or "Part"; paidKnown false when a payment column is empty.
QString PaymentStatus(Currency paid, Currency due, bool paidKnown = true);
