/*
 * Converts dates and times between Qt values, day-first texts and plain integers. A date is packed
 * as year, month and day in decimal digits and a time as hour and minute, so the readers get the
 * parts back by division and remainder. Zero stands for no date, but LongToDateString and the
 * year, month and day readers take it as today, and those with a reference parameter write today
 * back into the caller's variable.
 */
#include "core/DecodeDateFunc.h"

#include <QDateTime>
#include <charconv>

namespace {

// Pad2 written in place: a number of one character gets a leading zero.
char* putPad2(char* at, qint32 number)
{
    // Large enough for the longest qint32, the eleven characters of -2147483648.
    char digits[12];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    if (end - digits == 1)
        *at++ = '0';
    for (const char* d = digits; d < end; ++d)
        *at++ = *d;
    // Returns the place after the last character, where the caller goes on writing; no terminator
    // is added.
    return at;
}

// Four-digit years only: their encoding reads back through the day-first text form, and
// nothing outside them is a date of this program's records.
constexpr int kFirstYear = 1000;
constexpr int kLastYear = 9999;

// 5 March 2024 becomes 20240305, so comparing two encoded dates as numbers compares them in time.
qint32 encodeDate(const QDate& d)
{
    if (!d.isValid() || d.year() < kFirstYear || d.year() > kLastYear)
        return 0;
    return d.year() * 10000 + d.month() * 100 + d.day();
}

qint32 today()
{
    return encodeDate(QDate::currentDate());
}

// Texts are the program's own day-first form; reading them by locale would swap day and
// month on a US desktop.
QDate parseDateText(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime parseTimeText(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return {};
}

// A text of blanks alone is not empty here; the parsers trim it, fail on it and so still lead to
// 0.
bool isEmptyValue(const QVariant& value)
{
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

} // namespace

// A number is not taken as an already encoded date: it falls to the default and gives 0.
qint32 DateToLong(const QVariant& value)
{
    if (isEmptyValue(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::QDate: return encodeDate(value.toDate());
    case QMetaType::QDateTime: return encodeDate(value.toDateTime().date());
    case QMetaType::QString: return encodeDate(parseDateText(value.toString()));
    default: return 0;
    }
}

QString LongToDateString(const QVariant& value)
{
    qint32 encoded = 0;
    if (!isEmptyValue(value))
        encoded = static_cast<qint32>(value.toLongLong());
    // The variable selects the qint32& overload; a temporary would convert to QVariant and call
    // this function again. It also keeps today's date from reaching the caller's value.
    return LongToDateString(encoded);
}

QString LongToDateString(qint32& value)
{
    if (value == 0)
        value = today();
    // Parts by division alone, so no value, however large, overflows on the way.
    char text[40];
    // 20240305 gives 5, then 202403 % 100 = 3, then 2024: "05/03/2024".
    char* at = putPad2(text, value % 100);
    *at++ = '/';
    at = putPad2(at, value / 100 % 100);
    *at++ = '/';
    at = std::to_chars(at, text + sizeof text, value / 10000).ptr;
    return QString::fromLatin1(text, at - text);
}

qint16 YearOfLong(qint32& dateValue)
{
    if (dateValue == 0)
        dateValue = today();
    return static_cast<qint16>(dateValue / 10000);
}

qint16 MonthOfLong(qint32& dateValue)
{
    // Called only for its effect of replacing a zero dateValue with today.
    YearOfLong(dateValue);
    return static_cast<qint16>(dateValue / 100 % 100);
}

qint16 DayOfLong(qint32& dateValue)
{
    YearOfLong(dateValue);
    return static_cast<qint16>(dateValue % 100);
}

qint32 TimeToLong(const QVariant& value)
{
    if (isEmptyValue(value))
        return 0;
    QTime t;
    switch (value.typeId()) {
    case QMetaType::QTime: t = value.toTime(); break;
    case QMetaType::QDateTime: t = value.toDateTime().time(); break;
    case QMetaType::QString: t = parseTimeText(value.toString()); break;
    default: break;
    }
    // Seconds are dropped, so 14:35:50 gives 1435. Midnight gives 0, the same as an empty or
    // unreadable value.
    return t.isValid() ? t.hour() * 100 + t.minute() : 0;
}

// 905 splits into 9 and 5 and reads "09:05"; 0 reads "00:00".
QString FormatHHMM(qint32 timeValue)
{
    char text[32];
    char* at = putPad2(text, timeValue / 100);
    *at++ = ':';
    at = putPad2(at, timeValue % 100);
    return QString::fromLatin1(text, at - text);
}

qint16 HourOfLong(qint32 timeValue)
{
    return static_cast<qint16>(timeValue / 100);
}

qint16 MinuteOfLong(qint32 timeValue)
{
    return static_cast<qint16>(timeValue % 100);
}

QString Pad2(qint32 number)
{
    const QString text = QString::number(number);
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

// Unlike the text form, zero gives an invalid date here, not today. An impossible day such as
// 20240230 also comes out invalid, from QDate itself.
QDate LongToDate(qint32 value)
{
    const qint32 year = value / 10000;
    if (value == 0 || year < kFirstYear || year > kLastYear)
        return {};
    return QDate(year, value / 100 % 100, value % 100);
}
