#include "core/Currency.h"

#include "core/GlobalCode.h"
#include "platform/ado/Connection.h"

#include <QMetaType>

#include <charconv>
#include <limits>

namespace {

constexpr int kPlaces = 4;
// Enough to notice overflow; the real limit is what fits in raw().
constexpr int kMaxWholeDigits = 20;

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Divides rounding half away from zero.
qint64 divRound(__int128 n, __int128 d)
{
    const bool negative = (n < 0) != (d < 0);
    if (n < 0)
        n = -n;
    if (d < 0)
        d = -d;
    __int128 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return qint64(negative ? -q : q);
}

// A character's code, of a QString or of Latin-1 text alike.
char16_t codeOf(QChar c)
{
    return c.unicode();
}
char16_t codeOf(char c)
{
    return char16_t(uchar(c));
}

// Parses C-form text with '.' as the point; rounds beyond four places half away from zero. The
// blanks around it are those QString::trimmed takes.
template <class Char>
bool parsePlain(const Char* at, const Char* end, qint64& out)
{
    while (at != end && QChar::isSpace(codeOf(*at)))
        ++at;
    while (end != at && QChar::isSpace(codeOf(end[-1])))
        --end;
    bool negative = false;
    if (at != end && (codeOf(*at) == u'-' || codeOf(*at) == u'+')) {
        negative = codeOf(*at) == u'-';
        ++at;
    }
    __int128 whole = 0;
    qint64 fraction = 0;
    int wholeDigits = 0, fractionDigits = 0;
    bool roundUp = false, seenPoint = false, anyDigit = false;
    for (; at != end; ++at) {
        const char16_t c = codeOf(*at);
        if (c == u'.') {
            if (seenPoint)
                return false;
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        const int d = c - u'0';
        anyDigit = true;
        if (!seenPoint) {
            if (wholeDigits > 0 || d != 0)
                ++wholeDigits;
            if (wholeDigits > kMaxWholeDigits)
                return false;
            whole = whole * 10 + d;
        } else if (fractionDigits < kPlaces) {
            fraction = fraction * 10 + d;
            ++fractionDigits;
        } else if (fractionDigits == kPlaces) {
            roundUp = d >= 5;
            ++fractionDigits;
        }
    }
    if (!anyDigit)
        return false;
    const __int128 raw = whole * Currency::Scale + fraction * pow10(kPlaces - qMin(fractionDigits, kPlaces))
                         + (roundUp ? 1 : 0);
    if (raw > std::numeric_limits<qint64>::max())
        return false;
    out = qint64(negative ? -raw : raw);
    return true;
}

} // namespace

Currency Currency::fromVariant(const QVariant& value, bool* ok)
{
    if (ok)
        *ok = true;
    if (value.isNull() || !value.isValid())
        return {};
    // A whole number beyond what four places can hold is refused, never wrapped.
    constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max() / Scale;
    const auto units = [ok](bool inRange, qint64 n) {
        if (!inRange) {
            if (ok)
                *ok = false;
            return Currency();
        }
        return fromUnits(n);
    };
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Bool: return fromWhole(value.toLongLong(), ok);
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        const quint64 n = value.toULongLong();
        return units(n <= quint64(kMaxUnits), qint64(qMin<quint64>(n, quint64(kMaxUnits))));
    }
    case QMetaType::Double:
    case QMetaType::Float: return fromDouble(value.toDouble(), ok);
    default: return fromText(value.toString(), ok);
    }
}

Currency Currency::fromDouble(double value, bool* ok)
{
    // The shortest text that reads back as the same double is the decimal that was stored,
    // so 1.00005 rounds up although its binary value lies just below. Made in place: lists of
    // results and reports read thousands.
    if (!qIsFinite(value)) {
        if (ok)
            *ok = false;
        return {};
    }
    // Mostly it has four places or fewer: then it is the one whole count of ten-thousandths
    // that reads back as the same double (within 1e11 two such counts lie further apart than
    // a double's rounding), found with no text made.
    if (const double scaled = value * Scale; std::fabs(scaled) < 1e15) {
        const qint64 raw = std::llround(scaled);
        if (double(raw) / Scale == value) {
            if (ok)
                *ok = true;
            return fromRaw(raw);
        }
    }
    char text[400]; // the longest fixed form of a double, 5e-324, has 326 characters
    const std::to_chars_result made = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (made.ec != std::errc())
        return fromText(QString::number(value, 'f', QLocale::FloatingPointShortest), ok);
    return fromText(QLatin1StringView(text, made.ptr - text), ok);
}

Currency Currency::fromWhole(qint64 units, bool* ok)
{
    // Beyond what four places can hold it is refused, never wrapped.
    constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max() / Scale;
    const bool inRange = units >= -kMaxUnits && units <= kMaxUnits;
    if (ok)
        *ok = inRange;
    return inRange ? fromUnits(units) : Currency();
}

namespace {

template <class Char>
Currency plainAmount(const Char* at, const Char* end, bool* ok)
{
    qint64 raw = 0;
    const bool good = parsePlain(at, end, raw);
    if (ok)
        *ok = good;
    return good ? Currency::fromRaw(raw) : Currency();
}

} // namespace

Currency Currency::fromText(const QString& text, bool* ok)
{
    return plainAmount(text.constData(), text.constData() + text.size(), ok);
}

Currency Currency::fromText(QLatin1StringView text, bool* ok)
{
    return plainAmount(text.data(), text.data() + text.size(), ok);
}

Currency Currency::fromColumn(const ado::RowView& row, int column, bool* known)
{
    if (known)
        *known = true;
    if (qint64 whole = 0; row.isWhole(column, whole))
        return fromWhole(whole);
    if (QByteArrayView digits; row.numericText(column, digits))
        return fromText(QLatin1StringView(digits));
    if (row.isNull(column)) {
        if (known)
            *known = false;
        return {};
    }
    return fromVariant(row.value(column));
}

Currency Currency::fromLocaleText(const QString& text, bool* ok, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString t = text.trimmed();
    QString sign;
    if (t.startsWith(locale.negativeSign()) || t.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        t = t.mid(t.startsWith(locale.negativeSign()) ? locale.negativeSign().size() : 1);
    } else if (t.startsWith(locale.positiveSign())) {
        t = t.mid(locale.positiveSign().size());
    }
    const qsizetype at = t.indexOf(point);
    QString whole = at < 0 ? t : t.left(at);
    const QString fraction = at < 0 ? QString() : t.mid(at + point.size());
    // Group separators only between whole digits in threes, so "12.5" typed where the point
    // is a comma is refused rather than read as 125.
    bool good = !fraction.contains(group) && !fraction.contains(point);
    if (good && !group.isEmpty() && whole.contains(group)) {
        const QStringList parts = whole.split(group);
        good = !parts.first().isEmpty() && parts.first().size() <= 3;
        for (qsizetype i = 1; good && i < parts.size(); ++i)
            good = parts[i].size() == 3;
        whole = parts.join(QString());
    }
    Currency result;
    if (good) {
        QString plain = sign + whole;
        if (at >= 0)
            plain += QLatin1Char('.') + fraction;
        // Digits of other scripts become ASCII through the locale's own reading of each one.
        for (QChar& c : plain) {
            if (c.isDigit() && (c < QLatin1Char('0') || c > QLatin1Char('9')))
                c = QLatin1Char(char('0' + c.digitValue()));
        }
        result = fromText(plain, &good);
    }
    if (ok)
        *ok = good;
    return good ? result : Currency();
}

QVariant Currency::toVariant() const
{
    return toText(kPlaces);
}

namespace {

// The plain form of raw ten-thousandths to `decimals` places (0 to 4) written into text, which
// holds 32; its length. Made in place: reports format hundreds of thousands of amounts.
qsizetype plainText(qint64 raw, int decimals, char* text)
{
    const qint64 unit = pow10(kPlaces - decimals);
    const qint64 rounded = divRound(raw, unit);
    // Unsigned, so the smallest 64-bit value has a magnitude too.
    const quint64 mag = rounded < 0 ? 0 - quint64(rounded) : quint64(rounded);
    const quint64 scale = quint64(pow10(decimals));
    char* at = text;
    if (rounded < 0)
        *at++ = '-';
    at = std::to_chars(at, text + 32, mag / scale).ptr;
    if (decimals > 0) {
        *at++ = '.';
        quint64 fraction = mag % scale;
        for (int i = decimals - 1; i >= 0; --i) {
            at[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        at += decimals;
    }
    return at - text;
}

} // namespace

QString Currency::toText(int decimals) const
{
    char text[32];
    return QString::fromLatin1(text, plainText(m_value, qBound(0, decimals, kPlaces), text));
}

QString Currency::toShortText() const
{
    char text[32];
    qsizetype n = plainText(m_value, kPlaces, text);
    while (text[n - 1] == '0')
        --n;
    if (text[n - 1] == '.')
        --n;
    return QString::fromLatin1(text, n);
}

QString Currency::toLocaleText(int decimals, const QLocale& locale) const
{
    const QString plain = toText(decimals);
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(plain).sliced(negative ? 1 : 0);
    const qsizetype at = digits.indexOf(QLatin1Char('.'));
    const QStringView whole = at < 0 ? digits : digits.left(at);
    QString out = negative ? locale.negativeSign() : QString();
    out.reserve(out.size() + plain.size() + plain.size() / 3 + 2);
    if (locale.numberOptions() & QLocale::OmitGroupSeparator) {
        out += whole;
    } else {
        const QString separator = locale.groupSeparator();
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0)
                out += separator;
            out += whole[i];
        }
    }
    if (at >= 0) {
        out += locale.decimalPoint();
        out += digits.sliced(at + 1);
    }
    return out;
}

Currency Currency::percentOf(Currency percent) const
{
    return Currency(divRound(__int128(m_value) * percent.m_value, __int128(Scale) * 100));
}

Currency Currency::percentage(Currency part, Currency whole)
{
    if (whole.m_value == 0)
        return {};
    return Currency(divRound(__int128(part.m_value) * 100 * Scale, whole.m_value));
}

Currency Currency::rounded(int decimals) const
{
    const qint64 unit = pow10(kPlaces - qBound(0, decimals, kPlaces));
    return Currency(divRound(m_value, unit) * unit);
}

Currency NetFee(Currency basicFee, Currency discount)
{
    return basicFee - basicFee.percentOf(discount);
}

Currency TotalDue(Currency netFee, Currency taxRate)
{
    return (netFee + netFee.percentOf(taxRate)).rounded(2);
}

Currency AmountDue(Currency basicFee, Currency discount, Currency taxRate)
{
    return TotalDue(NetFee(basicFee, discount).rounded(2), taxRate);
}

Currency LargestAmountDue()
{
    qint64 fee = 0;
    for (int i = 0; i < kFeeDigits; ++i)
        fee = fee * 10 + 9;
    return AmountDue(Currency::fromUnits(fee), Currency(), Currency::fromUnits(100));
}

QString PaymentStatus(Currency paid, Currency due, bool paidKnown)
{
    if ((!paidKnown || paid == Currency()) && due > Currency())
        return QStringLiteral("No");
    if (paidKnown && paid > due)
        return QStringLiteral("In Credit");
    if (paidKnown && paid == due)
        return QStringLiteral("Yes");
    return QStringLiteral("Part");
}

QString AmountText(Currency value, bool leadingZero)
{
    QString text = value.toText(2);
    if (!leadingZero) {
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
    }
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString AmountColumn(Currency value, bool leadingZero)
{
    const QString text = AmountText(value, leadingZero);
    return text.size() >= 9 ? text : PadToWidth(text, 9, 2);
}

QString RateText(Currency value)
{
    QString text = value.toText(4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}
