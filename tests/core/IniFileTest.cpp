/*
 * Checks how ReadIniFile and WriteIniFile carry the program's global settings to and from a file
 * of "[Key]=value" lines. A test sets the globals, writes the file through WriteIniFile or as raw
 * bytes, reads it back and compares the globals. The fixture gives it a folder to work in, puts
 * known values in some of the globals first and restores the default locale afterwards. What a
 * file leaves out matters as much as what it holds: most settings return to a default on each
 * read, but the connection kind and the report lists keep the value they had.
 */
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/INIfile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process and some tests change it, so TearDown
        // puts this one back.
        m_savedLocale = QLocale();
        // A read keeps the connection kind and the report lists when the file lacks them, so
        // without this reset values would leak from one test into the next.
        DBQUseODBC = false;
        DBQType = 0;
        ContactReportFields.fill(0);
        OrgReportFields.fill(0);
        CourseReportFields.fill(0);
        // The default for both names is empty, so "stale" still being there after a read shows
        // that they were not reset.
        DBQName = QStringLiteral("stale");
        DBQFileName = QStringLiteral("stale");
    }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    QString iniPath() const { return m_folder.file(QStringLiteral("prog.ini")); }

    // The file is opened without text mode, so line ends and NUL bytes reach the disk exactly as
    // given. It closes on return, before readLines has it read.
    void writeRaw(const QByteArray& bytes)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void readLines(const QByteArray& lines)
    {
        writeRaw(lines);
        ReadIniFile(iniPath());
    }
    // Gives an empty array when the file cannot be opened.
    QByteArray fileBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString makeFolder(const QString& name)
    {
        QDir(m_folder.path()).mkpath(name);
        return m_folder.file(name);
    }

    tbtest::ProgramFolder m_folder;
    QLocale m_savedLocale;
};

// The format is spelled out, so the expected text does not depend on the default locale either.
QString dayText(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("dd/MM/yyyy"));
}

// Holds only for settings that a read resets. The connection kind and the report lists are left
// out because they keep their earlier values. The folder passed is the one DocDir must fall back
// to, and the header file is looked for inside it.
void expectDefaults(const QString& programFolder)
{
    EXPECT_EQ(NoTextCol, 16777215);
    EXPECT_EQ(ShowIDs, 1);
    EXPECT_EQ(DuplicateOptions, 31);
    EXPECT_EQ(HtmlTableBorder, 0);
    EXPECT_EQ(DBDescription, QStringLiteral("Tolvenbrook Database"));
    EXPECT_TRUE(DBQName.isEmpty());
    EXPECT_TRUE(DBQFileName.isEmpty());
    EXPECT_EQ(ReportFromDate, dayText(0));
    EXPECT_EQ(ReportToDate, dayText(90));
    EXPECT_EQ(DocDir, programFolder);
    EXPECT_EQ(HtmlHeaderFile, programFolder + QStringLiteral("/header.htm"));
}

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    // None of these is the default, so a read that gave up on a missing file without setting
    // defaults would fail.
    NoTextCol = 5;
    ShowIDs = 7;
    HtmlTableBorder = 1;
    DBDescription = QStringLiteral("other");
    ReadIniFile(iniPath());
    // No Reports folder yet: the document folder falls back to the program folder.
    expectDefaults(m_folder.path());
}

TEST_F(IniFileTest, DefaultDocDirIsReportsFolderWhenItExists)
{
    const QString reports = makeFolder(QStringLiteral("Reports"));
    ReadIniFile(iniPath());
    EXPECT_EQ(DocDir, reports);
    EXPECT_EQ(HtmlHeaderFile, reports + QStringLiteral("/header.htm"));
}

TEST_F(IniFileTest, DefaultDatesDoNotFollowTheLocale)
{
    // This locale writes the month first, so a date formatted through it would differ from
    // dayText.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ReadIniFile(iniPath());
    EXPECT_EQ(ReportFromDate, dayText(0));
    EXPECT_EQ(ReportToDate, dayText(90));
}

TEST_F(IniFileTest, WriteThenReadRestoresEveryValue)
{
    // The folder has to exist, since a read replaces a missing DocDir with the program folder.
    const QString docs = makeFolder(QStringLiteral("my docs"));
    DBQName = QStringLiteral("Course data");
    DBQFileName = QStringLiteral("/srv/data/courses ü.db");
    DBQUseODBC = true;
    DBQType = 2;
    DocDir = docs;
    NoTextCol = 255;
    ShowIDs = 0;
    // Above 127, so passing it through a signed byte would change it.
    DuplicateOptions = 200;
    // Neighbouring elements differ and each list has its own pattern (0,1,2 then 2,1,0 then 1,2),
    // so a shifted item or two swapped lists would show.
    for (std::size_t i = 0; i < ContactReportFields.size(); ++i)
        ContactReportFields[i] = qint16(i % 3);
    for (std::size_t i = 0; i < OrgReportFields.size(); ++i)
        OrgReportFields[i] = qint16(2 - i % 3);
    for (std::size_t i = 0; i < CourseReportFields.size(); ++i)
        CourseReportFields[i] = qint16(1 + i % 2);
    ReportFromDate = QStringLiteral("01/02/2023");
    ReportToDate = QStringLiteral("31/12/2024");
    // Copies, because the globals are overwritten before the file is read back.
    const auto contact = ContactReportFields;
    const auto org = OrgReportFields;
    const auto course = CourseReportFields;

    WriteIniFile(iniPath());

    DBQUseODBC = false;
    DBQType = 0;
    // 9 occurs in none of the patterns, so it tells an element the file filled from one it left
    // alone.
    ContactReportFields.fill(9);
    OrgReportFields.fill(9);
    CourseReportFields.fill(9);
    ReadIniFile(iniPath());

    EXPECT_EQ(DBQName, QStringLiteral("Course data"));
    EXPECT_EQ(DBQFileName, QStringLiteral("/srv/data/courses ü.db"));
    EXPECT_TRUE(DBQUseODBC);
    EXPECT_EQ(DBQType, 2);
    EXPECT_EQ(DocDir, docs);
    EXPECT_EQ(HtmlHeaderFile, docs + QStringLiteral("/header.htm"));
    EXPECT_EQ(NoTextCol, 255);
    EXPECT_EQ(ShowIDs, 0);
    EXPECT_EQ(DuplicateOptions, 200);
    EXPECT_EQ(ReportFromDate, QStringLiteral("01/02/2023"));
    EXPECT_EQ(ReportToDate, QStringLiteral("31/12/2024"));
    // The last element of each array is never stored and keeps the run's value.
    for (std::size_t i = 0; i < 33; ++i)
        EXPECT_EQ(ContactReportFields[i], contact[i]) << i;
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(OrgReportFields[i], org[i]) << i;
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(CourseReportFields[i], course[i]) << i;
    EXPECT_EQ(ContactReportFields[33], 9);
    EXPECT_EQ(OrgReportFields[12], 9);
    EXPECT_EQ(CourseReportFields[6], 9);
}

TEST_F(IniFileTest, WrittenFileHasExactLinesWhateverTheLocale)
{
    // A locale with "." grouping must not reach the stored numbers.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DBQName = QStringLiteral("dsn");
    DBQFileName = QString();
    DBQUseODBC = false;
    DBQType = 1;
    DocDir = QStringLiteral("/home/u/Reports");
    NoTextCol = 16777215;
    ShowIDs = 1;
    DuplicateOptions = 31;
    ContactReportFields.fill(1);
    // Index 32 is the last element stored, so the 2 must close the line and the 1 at index 33 must
    // not follow it.
    ContactReportFields[32] = 2;
    OrgReportFields.fill(2);
    CourseReportFields.fill(0);
    // Index 5 is the last stored here, and the minus sign must survive.
    CourseReportFields[5] = -3;
    ReportFromDate = QStringLiteral("05/06/2024");
    ReportToDate = QStringLiteral("03/09/2024");

    WriteIniFile(iniPath());

    // Each list item ends with a comma, the last one too. The reader depends on it, as it passes
    // over an item that is not closed.
    const QByteArray expected
        = "; Tolvenbrook Version " + GetVersionString().toUtf8()
          + " INI file\r\n"
            "; Local settings of this installation, rewritten when the program closes\r\n"
            "\r\n"
            "; Current Database Settings\r\n"
            "[DBQName]=dsn\r\n"
            "[DBQFilename]=\r\n"
            "[DBQUseODBC]=False\r\n"
            "[DBQType]=1\r\n"
            "\r\n"
            "; General Options\r\n"
            "[DocDir]=/home/u/Reports\r\n"
            "[NoTextCol]=16777215\r\n"
            "[Switches]=1,1,\r\n"
            "\r\n"
            "; Duplicate Course Options\r\n"
            "[Dup_Course_Opt]=31\r\n"
            "\r\n"
            "; Contact Report Info\r\n"
            "[Contact_Data]=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2,\r\n"
            "\r\n"
            "; Organisations Report Info\r\n"
            "[Org_Data]=2,2,2,2,2,2,2,2,2,2,2,2,\r\n"
            "\r\n"
            "; Course Report Info\r\n"
            "[Course_Inf]=0,0,0,0,0,-3,\r\n"
            "[FromDate]=05/06/2024\r\n"
            "[ToDate]=03/09/2024\r\n";
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(IniFileTest, WrittenSwitchesAndUseOdbcForms)
{
    DBQUseODBC = true;
    ShowIDs = 0;
    WriteIniFile(iniPath());
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("\r\n[DBQUseODBC]=True\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[Switches]=1,0,\r\n"));
}

// Written as it stands, this name would put a line of its own, "[DBQType]=7", into the file.
TEST_F(IniFileTest, LineBreakInValueCannotAddASetting)
{
    DBQName = QStringLiteral("dsn\r\n[DBQType]=7");
    DBQType = 1;
    WriteIniFile(iniPath());
    // Cleared because a read keeps the old value when the key is absent, so the 1 expected below
    // has to come from the file.
    DBQType = 0;
    ReadIniFile(iniPath());
    EXPECT_EQ(DBQType, 1);
    // 27 is the number of lines in a whole file, and a break left in the name would make it 28.
    // The value alone would not show that, since the real DBQType line comes later and the last
    // one wins.
    EXPECT_EQ(fileBytes().count("\r\n"), 27);
}

TEST_F(IniFileTest, OverwritesAnExistingFileWhole)
{
    // Longer than the settings written over it, so a write that did not cut the old file would
    // leave a tail of "x".
    writeRaw(QByteArray(5000, 'x'));
    WriteIniFile(iniPath());
    EXPECT_TRUE(fileBytes().startsWith("; Tolvenbrook Version "));
    EXPECT_FALSE(fileBytes().contains("xxx"));
}

// The write must return quietly when the folder is missing, and must not create it.
TEST_F(IniFileTest, WriteFailureIsPassedOver)
{
    const QString path = m_folder.file(QStringLiteral("no such folder/prog.ini"));
    WriteIniFile(path);
    EXPECT_FALSE(QFile::exists(path));
}

struct DocDirCase {
    const char* name;
    const char* line;    // %1 stands for the temporary folder
    bool existingFolder; // expect the named folder, else the program folder
};

TEST_F(IniFileTest, DocDirForms)
{
    const QString docs = makeFolder(QStringLiteral("docs"));
    // Trailing separators are dropped before the folder is looked up, so "docs//" gives "docs". A
    // value of separators alone counts as empty and does not become the root folder.
    const DocDirCase cases[] = {
        {"lower-case key, two trailing separators", "[docdir]=%1//", true},
        {"one trailing separator", "[DocDir]=%1/", true},
        {"blanks around the value", "[DocDir]=  %1  ", true},
        {"plain", "[DocDir]=%1", true},
        {"missing folder", "[DocDir]=%1/nowhere", false},
        {"empty value", "[DocDir]=", false},
        {"only separators", "[DocDir]=///", false},
        {"a file, not a folder", "[DocDir]=%1/file.txt", false},
    };
    // The file must really exist, or its case would only repeat the one for a missing folder.
    QFile file(docs + QStringLiteral("/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const DocDirCase& c : cases) {
        SCOPED_TRACE(c.name);
        readLines(QString::fromLatin1(c.line).replace(QStringLiteral("%1"), docs).toUtf8() + "\r\n");
        const QString expected = c.existingFolder ? docs : m_folder.path();
        EXPECT_EQ(DocDir, expected);
        EXPECT_EQ(HtmlHeaderFile, expected + QStringLiteral("/header.htm"));
    }
}

struct SwitchCase {
    const char* value;
    qint32 showIds;
};

TEST_F(IniFileTest, SwitchesForms)
{
    // The first number says how many switches follow, and the first switch is ShowIDs. "2,0,1,"
    // therefore gives 0, while "0,0," and "-1,0," announce no switch. Unchanged means 1 here,
    // because each read starts from that default.
    const SwitchCase cases[] = {
        {"1,0,", 0},   {"1,1,", 1}, {"0,0,", 1},   // no switch counted
        {"-1,0,", 1},  {"1,5,", 5}, {"2,0,1,", 0}, // only the first switch matters
        {"1, 0 ,", 0}, {"1,x,", 0},                // a switch with no number counts as 0
        {"1,0", 1},                                // first switch not closed: unchanged
        {"1,", 1},     {"1", 1},    {"", 1},       {"x,0,", 1}, {"1,99999999999,", 1}, // out of range: unchanged
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.value);
        readLines(QByteArray("[Switches]=") + c.value + "\r\n");
        EXPECT_EQ(ShowIDs, c.showIds);
    }
}

TEST_F(IniFileTest, LineParsing)
{
    DBQType = 0;
    // A line is split at its first "]=", so "[DBQName]=x]=y" gives the value "x]=y". The opening
    // bracket may be missing, blanks around the line and the value are dropped, and of two lines
    // with the same key the later one counts. The commented DBQName stands after the real one, so
    // it would win if comments were read.
    readLines("\r\n"
              "DBQType]=2\r\n"
              "  [DBQFilename]=  /data/a.db  \r\n"
              "[Unknown]=1\r\n"
              "[NoTextCol]=1\r\n"
              "[NoTextCol]=2\r\n"
              "[Dup_Course_Opt] = 5\r\n"
              "[DBQName]=x]=y\r\n"
              "; [DBQName]=from a comment\r\n"
              "[DocDir]]=/\r\n");
    EXPECT_EQ(DBQName, QStringLiteral("x]=y"));
    EXPECT_EQ(DBQType, 2);
    EXPECT_EQ(DBQFileName, QStringLiteral("/data/a.db"));
    EXPECT_EQ(NoTextCol, 2);
    // "] =" is no separator, and "DOCDIR]" no key.
    EXPECT_EQ(DuplicateOptions, 31);
    EXPECT_EQ(DocDir, m_folder.path());
}

TEST_F(IniFileTest, LinesEndedByLineFeedAloneAreRead)
{
    // The last line has no line end at all and must still count.
    readLines("[DBQName]=a\n[DBQType]=2\n[NoTextCol]=3");
    EXPECT_EQ(DBQName, QStringLiteral("a"));
    EXPECT_EQ(DBQType, 2);
    EXPECT_EQ(NoTextCol, 3);
}

struct ScalarCase {
    const char* line;
    qint16 dbqType;
    qint32 noTextCol;
    int dupOptions;
};

TEST_F(IniFileTest, NumbersThatDoNotConvertKeepTheirValue)
{
    // A number that does not fit its setting is refused, not wrapped: 70000 is too big for 16
    // bits, 4294967296 is 2 to the power 32, and 256 is one above the highest Dup_Course_Opt
    // taken. Grouped digits such as "1,000" are refused too, yet "2.0" is read as 2.
    const ScalarCase cases[] = {
        {"[DBQType]=abc", 4, 16777215, 31},          {"[DBQType]=70000", 4, 16777215, 31},
        {"[DBQType]=2.0", 2, 16777215, 31},          {"[DBQType]=-1", -1, 16777215, 31},
        {"[NoTextCol]=1,000", 4, 16777215, 31},      {"[NoTextCol]=1.000,5", 4, 16777215, 31},
        {"[NoTextCol]=4294967296", 4, 16777215, 31}, {"[NoTextCol]=-1", 4, -1, 31},
        {"[Dup_Course_Opt]=256", 4, 16777215, 31},   {"[Dup_Course_Opt]=-1", 4, 16777215, 31},
        {"[Dup_Course_Opt]=255", 4, 16777215, 255},  {"[Dup_Course_Opt]=", 4, 16777215, 31},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Set for each case because a read leaves DBQType alone when it finds no usable value. The
        // other two go back to their defaults by themselves.
        DBQType = 4;
        readLines(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(DBQType, c.dbqType);
        EXPECT_EQ(NoTextCol, c.noTextCol);
        EXPECT_EQ(int(DuplicateOptions), c.dupOptions);
    }
}

struct BoolCase {
    const char* value;
    bool before;
    bool after;
};

TEST_F(IniFileTest, UseOdbcForms)
{
    // Case does not matter, 0 is false and other numbers are true. The cases that convert start
    // from the opposite value, so a line passed over would show. Text that is neither, or empty,
    // keeps the value from before.
    const BoolCase cases[] = {
        {"True", false, true}, {"true", false, true}, {"False", true, false}, {"FALSE", true, false},
        {"0", true, false},    {"-1", false, true},   {"1", false, true},     {"abc", true, true},
        {"abc", false, false}, {"", true, true},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.value);
        DBQUseODBC = c.before;
        readLines(QByteArray("[DBQUseODBC]=") + c.value + "\r\n");
        EXPECT_EQ(DBQUseODBC, c.after);
    }
}

TEST_F(IniFileTest, ConnectionKindKeptWhenAbsent)
{
    // Both differ from what SetUp leaves, so a read that reset them would be noticed.
    DBQUseODBC = true;
    DBQType = 2;
    readLines("[DBQName]=a\r\n");
    EXPECT_TRUE(DBQUseODBC);
    EXPECT_EQ(DBQType, 2);
}

TEST_F(IniFileTest, ReportListsFillOnlyTheirLeadingElements)
{
    // 7 marks the elements that the read did not touch.
    ContactReportFields.fill(7);
    OrgReportFields.fill(7);
    CourseReportFields.fill(7);
    readLines("[Contact_Data]=1,2,\r\n"
              "[Org_Data]="
              + QByteArray("1,").repeated(20)
              + "\r\n"
                "[Course_Inf]=2,,x,1\r\n");
    EXPECT_EQ(ContactReportFields[0], 1);
    EXPECT_EQ(ContactReportFields[1], 2);
    for (std::size_t i = 2; i < ContactReportFields.size(); ++i)
        EXPECT_EQ(ContactReportFields[i], 7) << i;
    // Twelve stored elements even when the list is longer.
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(OrgReportFields[i], 1) << i;
    EXPECT_EQ(OrgReportFields[12], 7);
    // Empty and non-numeric items count 0; an unclosed last item is left alone.
    EXPECT_EQ(CourseReportFields[0], 2);
    EXPECT_EQ(CourseReportFields[1], 0);
    EXPECT_EQ(CourseReportFields[2], 0);
    EXPECT_EQ(CourseReportFields[3], 7);
}

TEST_F(IniFileTest, DatesAreTakenUnchecked)
{
    // Only the blanks around a date are dropped. Code that uses these globals cannot count on
    // finding a date in them.
    readLines("[FromDate]=not a date\r\n[ToDate]= 2024-01-01 \r\n");
    EXPECT_EQ(ReportFromDate, QStringLiteral("not a date"));
    EXPECT_EQ(ReportToDate, QStringLiteral("2024-01-01"));
}

TEST_F(IniFileTest, GarbageFilesLeaveDefaults)
{
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator rng(1234);
    QByteArray noise(64 * 1024, '\0');
    for (char& c : noise) {
        c = char(rng.bounded(256));
        // Keep it free of "]=" so that no chance setting line slips in.
        if (c == '=')
            c = '-';
    }
    // The length is passed for the third case because the literal would otherwise end at its first
    // NUL. The last case does hold a "]=", but its key is made of bytes that are not valid UTF-8
    // and matches no setting.
    const QByteArray cases[] = {noise, QByteArray(100000, '['), QByteArray("\0\0\0]", 4), QByteArray(100000, '\n'),
                                QByteArray("\xff\xfe[\xc3]=\x80\r\n")};
    for (const QByteArray& bytes : cases) {
        readLines(bytes);
        expectDefaults(m_folder.path());
        // A read does not reset these two, so they must still hold what SetUp gave them.
        EXPECT_EQ(DBQType, 0);
        EXPECT_FALSE(DBQUseODBC);
    }
}

TEST_F(IniFileTest, FolderInPlaceOfFileGivesDefaults)
{
    // A folder takes the file's name, so the path exists but cannot be read as a file.
    QDir(m_folder.path()).mkpath(QStringLiteral("prog.ini"));
    ReadIniFile(iniPath());
    expectDefaults(m_folder.path());
}

TEST_F(IniFileTest, TruncatedFileNeverSetsAPartialListItem)
{
    // Two digits, so that a cut can fall inside a number: "12," cut after the 1 must not be read
    // as 1. The missing comma is what tells the reader that the item is incomplete.
    ContactReportFields.fill(12);
    OrgReportFields.fill(12);
    CourseReportFields.fill(12);
    DBQName = QStringLiteral("name");
    // Differs from the default 1, so the two values allowed below are the stored one and the
    // default.
    ShowIDs = 0;
    WriteIniFile(iniPath());
    const QByteArray whole = fileBytes();
    // Runs from the empty file up to and including the whole one, with the lists refilled each
    // time so that nothing stays from the cut before.
    for (int cut = 0; cut <= whole.size(); ++cut) {
        ContactReportFields.fill(3);
        OrgReportFields.fill(3);
        CourseReportFields.fill(3);
        readLines(whole.left(cut));
        // 3 means the element was left alone and 12 that it was read whole. ASSERT ends the test
        // at the first bad cut and names it.
        for (qint16 v : ContactReportFields)
            ASSERT_TRUE(v == 3 || v == 12) << "cut at " << cut;
        for (qint16 v : OrgReportFields)
            ASSERT_TRUE(v == 3 || v == 12) << "cut at " << cut;
        for (qint16 v : CourseReportFields)
            ASSERT_TRUE(v == 3 || v == 12) << "cut at " << cut;
        ASSERT_TRUE(ShowIDs == 0 || ShowIDs == 1) << "cut at " << cut;
    }
}

} // namespace
