#include "core/DecodeDateFunc.h"

#include <QDateTime>

namespace {

qint32 encodeDate(const QDate& d)
{
    return d.isValid() ? d.year() * 10000 + d.month() * 100 + d.day() : 0;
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

bool isEmptyValue(const QVariant& value)
{
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

} // namespace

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
    return LongToDateString(encoded);
}

QString LongToDateString(qint32& value)
{
    if (value == 0)
        value = today();
    const qint32 year = value / 10000;
    const qint32 month = (value - year * 10000) / 100;
    const qint32 day = value - year * 10000 - month * 100;
    return Pad2(day) + QLatin1Char('/') + Pad2(month) + QLatin1Char('/') + QString::number(year);
}

qint16 YearOfLong(qint32& dateValue)
{
    if (dateValue == 0)
        dateValue = today();
    return static_cast<qint16>(dateValue / 10000);
}

qint16 MonthOfLong(qint32& dateValue)
{
    const qint32 year = YearOfLong(dateValue);
    return static_cast<qint16>((dateValue - year * 10000) / 100);
}

qint16 DayOfLong(qint32& dateValue)
{
    const qint32 year = YearOfLong(dateValue);
    const qint32 month = (dateValue - year * 10000) / 100;
    return static_cast<qint16>(dateValue - year * 10000 - month * 100);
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
    return t.isValid() ? t.hour() * 100 + t.minute() : 0;
}

QString FormatHHMM(qint32 timeValue)
{
    const qint32 hour = timeValue / 100;
    const qint32 minute = timeValue - hour * 100;
    return Pad2(hour) + QLatin1Char(':') + Pad2(minute);
}

qint16 HourOfLong(qint32 timeValue)
{
    return static_cast<qint16>(timeValue / 100);
}

qint16 MinuteOfLong(qint32 timeValue)
{
    return static_cast<qint16>(timeValue - HourOfLong(timeValue) * 100);
}

QString Pad2(qint32 number)
{
    const QString text = QString::number(number);
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

QDate LongToDate(qint32 value)
{
    if (value == 0)
        return {};
    const qint32 year = value / 10000;
    const qint32 month = (value - year * 10000) / 100;
    const qint32 day = value - year * 10000 - month * 100;
    return QDate(year, month, day);
}
