#pragma once
// Dates stored as YYYYMMDD integers and times as HHMM integers.
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

// A QDate, QDateTime, a "DD/MM/YYYY" text (the program's own form) or nothing; 0 when empty.
qint32 DateToLong(const QVariant& value);
// "DD/MM/YYYY"; 0 or Null shows today. The reference form writes today's encoding back.
QString LongToDateString(const QVariant& value);
QString LongToDateString(qint32& value);
qint16 YearOfLong(qint32& dateValue);
qint16 MonthOfLong(qint32& dateValue);
qint16 DayOfLong(qint32& dateValue);
// A QTime, QDateTime or "HH:MM[:SS]" text; 0 when empty.
qint32 TimeToLong(const QVariant& value);
QString FormatHHMM(qint32 timeValue);
qint16 HourOfLong(qint32 timeValue);
qint16 MinuteOfLong(qint32 timeValue);
QString Pad2(qint32 number);
// The date of an encoding (invalid for 0 or a value that is no date).
QDate LongToDate(qint32 value);
