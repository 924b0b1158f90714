/*
 * Holds the settings and session values that screens share as plain globals, owns the single
 * database connection, and runs the program's start and end. Main reads prog.ini into the globals,
 * which then decide whether a connection is tried and what the splash screen is told;
 * ShutdownProgram writes them back. SetAppPath has to run before Main when another folder is
 * wanted, since the settings path is built from it. The text helpers keep no state of their own,
 * but SplitCodedName leaves its result in CodedNameParts and FormatCodedName obeys ShowIDs.
 */
#include "core/GlobalCode.h"
#include "core/Connect.h"
#include "core/ErrorHandler.h"
#include "core/INIfile.h"
#include "core/Security.h"
#include "core/Seams.h"

#include <QStringBuilder>
#include <QDir>
#include <climits>
#include <iterator>
#include <QLocale>
#include <QStandardPaths>

qint16 SearchStopFlag = 0;
QString DocDir;
qint32 NoTextCol = 0;
QVector<qint32> ExportFieldMasks;
std::array<qint16, 34> ContactReportFields{};
std::array<qint16, 13> OrgReportFields{};
std::array<qint16, 7> CourseReportFields{};
QString ReportFromDate;
QString ReportToDate;
std::array<QString, 2> CodedNameParts;
QString DialogResultText;
qint32 DialogResult = 0;
qint32 ShowIDs = 0;
qint32 HtmlTableBorder = 0;
QString HtmlHeaderFile;
QString CurrentUserName;
QString CurrentUserPassword;
QString CurrentSecurityRights;
QString DBQFileName;
QString DBQName;
QString DBDescription;
QString DBPassword;
QString DBUserID;
qint16 DBQType = 0;
bool DBQUseODBC = false;
bool DBConnected = false;
quint8 DuplicateOptions = 0;

namespace {
std::unique_ptr<ado::Connection> g_connection;
QString g_appPath;
} // namespace

ado::Connection& DBConnection()
{
    if (!g_connection)
        g_connection = std::make_unique<ado::Connection>();
    return *g_connection;
}

// Destroys the object that DBConnection() returned, so a reference kept from an earlier call
// dangles afterwards; fetch it again instead of storing it.
void DiscardDBConnection()
{
    g_connection.reset();
}

bool DBConnectionOpen()
{
    // Asks without calling DBConnection(), which would create a connection object merely to
    // answer.
    return g_connection && g_connection->isOpen();
}

QString AppPath()
{
    if (g_appPath.isEmpty())
        g_appPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return g_appPath;
}

void SetAppPath(const QString& path)
{
    // cleanPath drops a trailing slash, so AppFile can add its own without doubling it.
    g_appPath = QDir::cleanPath(path);
}

QString AppFile(const QString& name)
{
    return AppPath() + QLatin1Char('/') + name;
}

void Main()
{
    StartErrorLog();
    // Must come before the tests below: it fills the DBQ globals they read.
    ReadIniFile(AppFile(QStringLiteral("prog.ini")));
    DBConnected = false;
    // An SQLite file used without ODBC needs only its file name; every other kind needs DBQName as
    // well.
    const bool directFile = !DBQFileName.isEmpty() && !DBQUseODBC && DBQType == DBQTypeSqlite;
    const bool named = !DBQName.isEmpty() && !DBQFileName.isEmpty();
    if (directFile || named)
        DBConnected = ConnectDatabase(false);
    bool signIn = false;
    // Without a database nobody is signed in: no rights survive a sign-off.
    if (!DBConnected)
        CurrentSecurityRights.clear();
    if (DBConnected) {
        if (seams::CheckLogin) {
            // Login is first tried with an empty name and password; only a result of 1 spares the
            // user the sign-in.
            signIn = seams::CheckLogin(QString(), QString()) != 1;
        } else {
            // Without the users module nobody is signed in.
            CurrentSecurityRights.clear();
            signIn = true;
        }
    }
    if (seams::ShowSplash)
        seams::ShowSplash(signIn);
}

void ShutdownProgram()
{
    // Each step runs even when an earlier one failed.
    try {
        // Credentials are saved while the connection still exists, because the next step discards
        // it.
        if (DBConnected)
            SaveConnectionCredentials();
    } catch (...) {
    }
    try {
        if (DBConnected)
            DiscardDBConnection();
    } catch (...) {
    }
    try {
        WriteIniFile(AppFile(QStringLiteral("prog.ini")));
    } catch (...) {
    }
    try {
        if (seams::UnloadScreens)
            seams::UnloadScreens();
    } catch (...) {
    }
    try {
        // Comes last, so the log is still open while the steps above run.
        EndErrorLog();
    } catch (...) {
    }
}

// ---- text helpers ----

qint32 LeadingNumber(QStringView text)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 n = 0;
    // Stops once n passes INT_MAX, so qint64 cannot overflow: "99999999999" stops at 9999999999
    // and is cut to 2147483647. The sign is applied after the cut, so the lowest result is
    // -2147483647.
    for (; i < text.size() && text[i].isDigit() && n <= INT_MAX; ++i)
        n = n * 10 + text[i].digitValue();
    n = qMin<qint64>(n, INT_MAX);
    return static_cast<qint32>(negative ? -n : n);
}

bool KeyNumber(const QString& key, qint32& number)
{
    int i = 1;
    if (i < key.size() && (key[i] == QLatin1Char('-') || key[i] == QLatin1Char('+')))
        ++i;
    // Tested here because LeadingNumber gives 0 both for "0" and for no digits. For "A-3;12" i
    // stands on the 3, and LeadingNumber then reads "-3;12" as -3.
    if (i >= key.size() || !key[i].isDigit())
        return false;
    number = LeadingNumber(key.mid(1));
    return true;
}

// Doubles each ' and ` so the text can stand inside a quoted SQL literal: O'Brien becomes
// O''Brien. The enclosing quotes are not added, and a null value gives an empty text.
QString SqlQuote(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("");
    const QString text = value.toString();
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('\'') || c == QLatin1Char('`'))
            out += c;
    }
    return out;
}

// Keeps the digits 0 to 9 and the first point and drops everything else, signs and commas
// included: "1,234.50" gives 1234.5 and "1.2.3" gives 1.23.
double ExtractNumber(const QString& text)
{
    QString kept;
    bool point = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            kept += c;
        } else if (c == QLatin1Char('.') && !point) {
            kept += c;
            point = true;
        }
    }
    // A lone point converts to nothing: 0.
    bool ok = false;
    const double v = kept.toDouble(&ok);
    return ok ? v : 0.0;
}

double ParseAmountField(const QString& text, qint32 decimalPlaces)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    // Typed in the user's format; a text that is no number is 0 rather than an error.
    const QLocale locale;
    bool ok = false;
    double v = locale.toDouble(text.trimmed(), &ok);
    // A text the user's locale refuses gets a second try with a decimal point, the C form.
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return 0.0;
    // Rounds by way of text: 1234.567 with 2 places becomes "1234.57" and is read back. Negative
    // places count as 0.
    const QString rounded = QLocale::c().toString(v, 'f', qMax(0, decimalPlaces));
    return rounded.toDouble();
}

QString SelectOrTypeNewLabel()
{
    return QStringLiteral(" Select or Type New ");
}

void SplitCodedName(const QString& text)
{
    const int p1 = text.indexOf(QLatin1Char('['));
    const int p2 = text.indexOf(QLatin1Char(']'));
    // Needs at least one character between the brackets. "[AB] Name" has p1 = 0 and p2 = 3, giving
    // "AB" and "Name"; "[] Name" fails the test and goes whole into the second part.
    if (p1 >= 0 && p2 > p1 + 1) {
        CodedNameParts[0] = text.mid(p1 + 1, p2 - p1 - 1);
        CodedNameParts[1] = text.mid(p2 + 1).trimmed();
    } else {
        CodedNameParts[0] = QStringLiteral("");
        CodedNameParts[1] = text;
    }
}

QString PadToWidth(const QString& text, qint32 width, qint32 align)
{
    if (text.isEmpty() || width < 0)
        return QString();
    const qsizetype length = text.size();
    switch (align) {
    case 1: return width <= length ? text.left(width) : text + QString(width - length, QLatin1Char(' '));
    case 2: return width <= length ? text.right(width) : QString(width - length, QLatin1Char(' ')) + text;
    default: return QString();
    }
}

// Builds the form that SplitCodedName takes apart, but only while ShowIDs is 1; with another
// setting the code is left out.
QString FormatCodedName(const QString& code, const QString& name)
{
    if (ShowIDs == 1 && !code.isEmpty())
        return QLatin1Char('[') % code % QLatin1String("] ") % name; // one allocation
    return name;
}

QString GetVersionString(int major, int minor, int revision)
{
    QString s = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    // 96 is one below 'a', so revision 1 gives "a" and 3 gives "c"; revision 0 adds no letter.
    if (revision != 0)
        s += QChar(96 + revision);
    return s;
}

QString GetVersionString()
{
    return GetVersionString(TB_VERSION_MAJOR, TB_VERSION_MINOR, TB_VERSION_REVISION);
}

QString FullVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(TB_VERSION_MAJOR).arg(TB_VERSION_MINOR).arg(TB_VERSION_REVISION);
}

QString MaskCardNumber(const QString& number)
{
    const qsizetype shown = number.size() > 4 ? 4 : 0;
    return QString(number.size() - shown, QLatin1Char('x')) + number.right(shown);
}

void AppendNumber(QString& text, qint64 number)
{
    // Twenty places fit the longest case, the lowest qint64: 19 digits and a sign.
    char16_t digits[20];
    char16_t* const end = digits + std::size(digits);
    char16_t* at = end;
    // Negated as unsigned, since the lowest qint64 has no positive counterpart and negating it
    // signed would overflow.
    quint64 rest = number < 0 ? 0u - quint64(number) : quint64(number);
    // Fills the buffer from its end, lowest digit first; the test comes after the step so that 0
    // still writes one digit.
    do {
        *--at = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0)
        *--at = u'-';
    text.append(reinterpret_cast<const QChar*>(at), end - at);
}

QString FlattenLineBreaks(const QVariant& value)
{
    QString text = value.toString();
    // Each half of a "\r\n" pair is replaced on its own, so a line break becomes ", " while a lone
    // "\n" becomes a single blank.
    text.replace(QLatin1Char('\r'), QLatin1Char(','));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
