#pragma once
// The program's global state and start-up, and the small text helpers every screen shares.
#include "platform/ado/Connection.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <memory>

// ---- global state (written only by the procedures named beside each) ----
extern qint16 SearchStopFlag;                      // contact search
extern QString DocDir;                             // ReadIniFile; never ends with "/"
extern qint32 NoTextCol;                           // ReadIniFile, local options (0xBBGGRR)
extern QVector<qint32> ExportFieldMasks;           // export wizard
extern std::array<qint16, 34> ContactReportFields; // 1 chosen, 2 not chosen, 0 never set
extern std::array<qint16, 13> OrgReportFields;
extern std::array<qint16, 7> CourseReportFields;
extern QString ReportFromDate;
extern QString ReportToDate;
extern std::array<QString, 2> CodedNameParts; // SplitCodedName
extern QString DialogResultText;
extern qint32 DialogResult;
extern qint32 ShowIDs;
extern qint32 HtmlTableBorder;
extern QString HtmlHeaderFile;
// The signed-in user for the whole run (CheckLogin); the database switch signs in again
// with the name and password.
extern QString CurrentUserName;
extern QString CurrentUserPassword;
extern QString CurrentSecurityRights;
extern QString DBQFileName;
extern QString DBQName;
extern QString DBDescription;
extern QString DBPassword;
extern QString DBUserID;
// The kinds of database DBQType holds (its numbers are stored in prog.ini).
enum DBQTypeValue : qint16 { DBQTypeOther = 0, DBQTypeSqlite = 1, DBQTypePostgres = 2 };
extern qint16 DBQType;
extern bool DBQUseODBC;
extern bool DBConnected;
extern quint8 DuplicateOptions; // course module's paste-duplicate mask

// The one database connection, made on first use.
ado::Connection& DBConnection();
// Discards the connection (closing it); the next DBConnection() makes a fresh one.
void DiscardDBConnection();
// True when a connection object exists and is open.
bool DBConnectionOpen();

// ---- program folder ----
// The user's data folder (prog.ini, key.dat, log.txt, database/, Reports/, temp/, system/).
QString AppPath();
// Tests and the first start point it elsewhere.
void SetAppPath(const QString& path);
// AppPath() + "/" + name.
QString AppFile(const QString& name);

// ---- start-up and shutdown ----
void Main();
// The main window's closing work: credentials, settings, screens, log. Errors are ignored.
void ShutdownProgram();

// ---- text helpers ----
// The number at the start of text, as item keys carry it after their first character
// ("57!3" gives 57); 0 when there is none.
qint32 LeadingNumber(QStringView text);
// The signed number after a list or tree key's first character ("?57", "A-3;12"); false,
// leaving number alone, when no digit follows, so a key that names no record is passed over.
bool KeyNumber(const QString& key, qint32& number);
QString SqlQuote(const QVariant& value);
double ExtractNumber(const QString& text);
double ParseAmountField(const QString& text, qint32 decimalPlaces);
QString SelectOrTypeNewLabel();
void SplitCodedName(const QString& text);
QString FormatCodedName(const QString& code, const QString& name);
// Lines text up in a column of width: align 1 cuts or pads on the right, 2 keeps the last
// characters or pads on the left; an empty text, or any other align, gives "".
QString PadToWidth(const QString& text, qint32 width, qint32 align);
QString GetVersionString();
// The same for a given version: "1.20", revision 1 gives "1.20a".
QString GetVersionString(int major, int minor, int revision);
QString FlattenLineBreaks(const QVariant& value);
// Writes number's decimal digits after text, with no text made for them: the keys of lists of
// thousands of rows are written so.
void AppendNumber(QString& text, qint64 number);
// A card number as lists and messages may show it: every character but the last four an "x"
// ("xxxxxxxxxxxx1111"); a number of four characters or fewer is wholly hidden.
QString MaskCardNumber(const QString& number);
// "major.minor.revision", as the error log's header writes it.
QString FullVersionText();
