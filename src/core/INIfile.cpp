/*
 * Moves settings between the global variables and a text file of "[Key]=value" lines. Reading sets
 * defaults first, then passes each line through readLine to applySetting, which converts the value
 * and assigns the matching global; a number that cannot be used leaves the global as it was.
 * Writing builds the whole text anew from the globals, so unknown keys and hand-written comments
 * do not survive it. The key names, list lengths and closing commas must therefore agree between
 * the two directions.
 */
#include "core/INIfile.h"
#include "core/GlobalCode.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Stored dates never follow the user's locale.
QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QLocale numberLocale()
{
    QLocale c = QLocale::c();
    // With group separators rejected, "1,000" is no number at all rather than 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return c;
}

// A whole number in [lo, hi]; a decimal rounds half to even (2.5 to 2, 3.5 to 4).
// Nothing when the text is no number or out of range: the caller then keeps what it had.
std::optional<qint64> toWhole(const QString& text, qint64 lo, qint64 hi)
{
    bool ok = false;
    const double v = numberLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Rounded before the range test, so for a limit of 255 the text "255.4" passes as 255 while
    // "255.5" rounds to 256 and is refused.
    const double r = std::nearbyint(v);
    if (r < double(lo) || r > double(hi))
        return std::nullopt;
    return qint64(r);
}

// The value of the text's leading digits (after blanks and a sign); 0 when it starts with none.
qint64 leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        // Leaving the loop here also keeps v far from overflowing qint64, however many digits
        // follow.
        if (v > std::numeric_limits<qint32>::max())
            break; // already out of every target's range
    }
    return negative ? -v : v;
}

// The limits come from the target's own type: 40000 is dropped for a qint16 element but accepted
// for the qint32 ShowIDs.
template <typename T>
void setIfInRange(T& target, qint64 v)
{
    if (v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max())
        target = T(v);
}

// Only items closed by their "," count: a truncated last item leaves its element unchanged.
template <std::size_t N>
void readList(const QString& value, std::array<qint16, N>& target, std::size_t count)
{
    // For "1,2,1" the first two elements become 1 and 2, and the third keeps its value. An empty
    // item between two commas counts as 0. The caller's count must not exceed N.
    int pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int comma = value.indexOf(QLatin1Char(','), pos);
        if (comma < 0)
            break;
        setIfInRange(target[i], leadingNumber(value.mid(pos, comma - pos)));
        pos = comma + 1;
    }
}

// Takes a count and then the switches, as WriteIniFile stores them: "1,0," has count 1, leaves
// "0," as the rest and sets ShowIDs to 0. A count below 1 changes nothing.
void readSwitches(const QString& value)
{
    int comma = value.indexOf(QLatin1Char(','));
    if (comma < 0)
        return;
    const qint64 count = leadingNumber(value.left(comma));
    if (count < 1)
        return;
    // Only the first switch means anything; it too must be closed by its ",".
    const QString rest = value.mid(comma + 1);
    comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        return;
    setIfInRange(ShowIDs, leadingNumber(rest.left(comma)));
}

// Expects the key in capitals, as readLine passes it. A key without a branch here is ignored, so a
// new setting needs one here and a line in WriteIniFile.
void applySetting(const QString& key, const QString& value)
{
    if (key == QLatin1String("DBQNAME")) {
        DBQName = value;
    } else if (key == QLatin1String("DBQFILENAME")) {
        DBQFileName = value;
    } else if (key == QLatin1String("DBQUSEODBC")) {
        // True and False in any case are what the file normally holds; a number is accepted too,
        // with non-zero meaning true. Other text leaves the flag alone.
        if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            DBQUseODBC = true;
        else if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            DBQUseODBC = false;
        else {
            bool ok = false;
            const double v = numberLocale().toDouble(value, &ok);
            if (ok)
                DBQUseODBC = v != 0;
        }
    } else if (key == QLatin1String("DBQTYPE")) {
        if (const auto n = toWhole(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()))
            DBQType = qint16(*n);
    } else if (key == QLatin1String("DOCDIR")) {
        DocDir = value;
    } else if (key == QLatin1String("NOTEXTCOL")) {
        if (const auto n = toWhole(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            NoTextCol = qint32(*n);
    } else if (key == QLatin1String("SWITCHES")) {
        readSwitches(value);
    } else if (key == QLatin1String("DUP_COURSE_OPT")) {
        if (const auto n = toWhole(value, 0, 255))
            DuplicateOptions = quint8(*n);
    } else if (key == QLatin1String("CONTACT_DATA")) {
        readList(value, ContactReportFields, 33);
    } else if (key == QLatin1String("ORG_DATA")) {
        readList(value, OrgReportFields, 12);
    } else if (key == QLatin1String("COURSE_INF")) {
        readList(value, CourseReportFields, 6);
    } else if (key == QLatin1String("FROMDATE")) {
        ReportFromDate = value;
    } else if (key == QLatin1String("TODATE")) {
        ReportToDate = value;
    }
}

void readLine(const QString& line)
{
    // A comment may quote a setting; it must not take effect.
    if (line.startsWith(QLatin1Char(';')))
        return;
    // The first "]=" ends the key, so a value may contain another one. Blank lines have none and
    // drop out here.
    const int eq = line.indexOf(QLatin1String("]="));
    if (eq < 0)
        return;
    // A "[" beyond the "]=" belongs to the value, not the key.
    const int open = line.indexOf(QLatin1Char('['));
    const int start = (open >= 0 && open < eq) ? open + 1 : 0;
    // In "[DBQName]=Main" eq is 8 and start is 1, so the key is the 7 characters from 1 and the
    // value starts at 10. Blanks around the value are lost.
    applySetting(line.mid(start, eq - start).toUpper(), line.mid(eq + 2).trimmed());
}

// A line break inside a value would end its line and start a setting of its own.
QByteArray oneLine(const QString& value)
{
    QByteArray out = value.toUtf8();
    out.replace('\r', "");
    out.replace('\n', "");
    return out;
}

// Closes the last item with a comma as well, because readList ignores an item without one: 1 and 2
// give "1,2,".
template <std::size_t N>
QByteArray listText(const std::array<qint16, N>& values, std::size_t count)
{
    QByteArray out;
    for (std::size_t i = 0; i < count; ++i)
        out += QByteArray::number(values[i]) + ',';
    return out;
}

} // namespace

void ReadIniFile(const QString& path)
{
    const QDate today = QDate::currentDate();
    // These defaults stand for each setting the file lacks. HtmlTableBorder and DBDescription have
    // no key in applySetting, so every read resets them.
    DocDir = AppPath() + QStringLiteral("/Reports");
    // 0xFFFFFF, which is white.
    NoTextCol = 16777215;
    ShowIDs = 1;
    // The five lowest bits of the mask set.
    DuplicateOptions = 31;
    ReportFromDate = dateText(today);
    ReportToDate = dateText(today.addDays(90));
    HtmlTableBorder = 0;
    DBDescription = QStringLiteral("Tolvenbrook Database");
    // With both names empty unless the file gives them, Main tries no connection on a first start.
    DBQName.clear();
    DBQFileName.clear();

    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            QByteArray raw = file.readLine();
            // readLine keeps the line ending, and the file is written with "\r\n", so both
            // characters are removed.
            while (raw.endsWith('\n') || raw.endsWith('\r'))
                raw.chop(1);
            readLine(QString::fromUtf8(raw));
        }
        file.close();
    }

    // Only now is DocDir final, whether it came from the default or the file. Dropping the slashes
    // lets callers append "/name", as the header path below does.
    while (DocDir.endsWith(QLatin1Char('/')))
        DocDir.chop(1);
    // A folder that does not exist is replaced by the program folder, and the next WriteIniFile
    // stores that replacement.
    if (DocDir.isEmpty() || !QFileInfo(DocDir).isDir())
        DocDir = AppPath();
    HtmlHeaderFile = DocDir + QStringLiteral("/header.htm");
}

void WriteIniFile(const QString& path)
{
    const QByteArray nl = "\r\n";
    QByteArray out;
    auto line = [&](const QByteArray& text) { out += text + nl; };

    line("; Tolvenbrook Version " + GetVersionString().toUtf8() + " INI file");
    line("; Local settings of this installation, rewritten when the program closes");
    line("");
    line("; Current Database Settings");
    line("[DBQName]=" + oneLine(DBQName));
    line("[DBQFilename]=" + oneLine(DBQFileName));
    line(QByteArray("[DBQUseODBC]=") + (DBQUseODBC ? "True" : "False"));
    line("[DBQType]=" + QByteArray::number(DBQType));
    line("");
    line("; General Options");
    line("[DocDir]=" + oneLine(DocDir));
    line("[NoTextCol]=" + QByteArray::number(NoTextCol));
    // The leading 1 is the number of switches that readSwitches expects before the value.
    line("[Switches]=1," + QByteArray::number(ShowIDs) + ",");
    line("");
    line("; Duplicate Course Options");
    line("[Dup_Course_Opt]=" + QByteArray::number(DuplicateOptions));
    line("");
    line("; Contact Report Info");
    // The count must match the one applySetting gives readList for the same key; the array's last
    // element is not stored.
    line("[Contact_Data]=" + listText(ContactReportFields, 33));
    line("");
    line("; Organisations Report Info");
    line("[Org_Data]=" + listText(OrgReportFields, 12));
    line("");
    line("; Course Report Info");
    line("[Course_Inf]=" + listText(CourseReportFields, 6));
    line("[FromDate]=" + oneLine(ReportFromDate));
    line("[ToDate]=" + oneLine(ReportToDate));

    // Written aside and renamed into place, so an interrupted write keeps the old settings.
    QSaveFile file(path);
    // Where no temporary file can be created beside the target, QSaveFile then writes to the
    // target directly.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(out) != out.size()) {
        // A short write must not reach commit(), which would put the incomplete text in place of
        // the old settings.
        file.cancelWriting();
        return;
    }
    file.commit();
}
