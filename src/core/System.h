#pragma once
// The settings every copy of the program shares, kept in the table System and cached here.
#include <QString>

// Rebuilds the cache from the table; with no table or connection the cache ends empty.
void LoadSystemValues();
// The cached text of entry ref; "" for an entry outside 0 to 20 or never loaded.
QString GetSystemValue(qint32 ref);
// Writes the text to the table and the cache, in one transaction. A failure is reported
// through HandleError and leaves both the table and the cache as they were (false).
bool SetSystemValue(qint32 ref, const QString& text);

// Entries of the table.
constexpr qint32 SystemCurrencySymbol = 2;
constexpr qint32 SystemFirstVoucherName = 10; // the five voucher names, 10 to 14

// The schema version stored in Version; 0 when it cannot be read.
double GetDBVersion();
