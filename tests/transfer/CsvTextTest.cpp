#include "TestSupport.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/CSV_Text_Support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CsvText, QuoteCsvFieldDoublesInnerQuotes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "\"\""}, {"\"", "\"\"\"\""}, {"a,b", "\"a,b\""}, {"O\"Brien", "\"O\"\"Brien\""}, {"a\r\nb", "\"a\r\nb\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteCsvField(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CsvText, QuotedFieldsAppendedAsUtf8AsQuoteCsvFieldWritesThem)
{
    const char* const cases[] = {"",
                                 "\"",
                                 "plain",
                                 "O\"Brien",
                                 "Zoë",
                                 "Zoë \"Z\" Øster",
                                 "\"Ω\"",
                                 "a\r\nb",
                                 "😀\"x",
                                 "sixteen letters.",
                                 "seventeen letters",
                                 "a long ASCII text with \"quotes\" past its first sixteen",
                                 "a long ASCII text running into Zoë Øster past its first sixteen",
                                 "a long text\x7f\x01"};
    QByteArray line = "1,";
    QByteArray expected = "1,";
    for (const char* c : cases) {
        AppendCsvQuoted(line, QString::fromUtf8(c));
        expected += QuoteCsvField(QString::fromUtf8(c)).toUtf8();
        EXPECT_EQ(line, expected) << c;
    }
}

TEST(CsvText, FieldsAreCountedAndTakenByRfc4180)
{
    const QString comma = QStringLiteral(",");
    const struct {
        const char* line;
        int count;
        QStringList fields;
    } cases[] = {
        {"", 0, {}},
        {"a", 1, {"a"}},
        {"a,b,", 3, {"a", "b", ""}},
        {"1,\"x,y\",3", 3, {"1", "x,y", "3"}},
        {"\"a\"\"b\"", 1, {"a\"b"}},
        {"\"\"", 1, {""}},
        {"  \" a b \"  ,c", 2, {" a b ", "c"}},
        {"5\"x,y", 2, {"5\"x", "y"}},
        {"\"a\",", 2, {"a", ""}},
        {"\"line\r\nbreak\",z", 2, {"line\r\nbreak", "z"}},
        {"\"never closed,x", 1, {"never closed,x"}},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(CountCsvFields(line, comma), c.count) << c.line;
        for (int i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(GetCsvField(line, comma, qint16(i + 1)), c.fields[i]) << c.line << " field " << i + 1;
        EXPECT_EQ(GetCsvField(line, comma, 0), QString()) << c.line;
        EXPECT_EQ(GetCsvField(line, comma, qint16(c.count + 1)), QString()) << c.line;
    }
}

TEST(CsvText, ReaderCountsRecordsNotLinesWithAnyLineEnd)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray body = "\"Name\",\"Notes\"\r\n\"Zo\xC3\xAB\",\"two\r\nlines\"\r\n\"O\"\"Brien\",\"a,b\"\r\n";
    QByteArray lf = body;
    lf.replace("\r\n", "\n");
    for (const QByteArray& bytes : {body, bom + body, lf, bom + lf}) {
        CsvReader reader(CsvTextFromBytes(bytes));
        QList<QStringList> records;
        QStringList fields;
        while (reader.next(fields))
            records << fields;
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(records[0], (QStringList{"Name", "Notes"}));
        EXPECT_EQ(records[1][0], QString::fromUtf8("Zo\xC3\xAB"));
        EXPECT_TRUE(records[1][1] == QStringLiteral("two\r\nlines") || records[1][1] == QStringLiteral("two\nlines"));
        EXPECT_EQ(records[2], (QStringList{"O\"Brien", "a,b"}));
        EXPECT_EQ(reader.recordNumber(), 3);
    }
}

// The line each record starts on, whatever its line ends, and the quoting faults with theirs.
TEST(CsvText, ReaderNamesTheLinesOfRecordsAndFaults)
{
    using F = CsvReader::Fault;
    const struct {
        const char* text;
        QList<qint64> lines;
        QList<F> faults;
        QList<qint64> faultLines;
    } cases[] = {
        {"a\r\nb\nc\rd", {1, 2, 3, 4}, {F::None, F::None, F::None, F::None}, {0, 0, 0, 0}},
        {"h\r\n\"two\r\nlines\",x\r\n\r\nz\r\n", {1, 2, 4, 5}, {F::None, F::None, F::None, F::None}, {0, 0, 0, 0}},
        {"h\r\n\"Vic,\"Vane\",\"2\"\r\nok\r\n", {1, 2, 3}, {F::None, F::TextAfterQuote, F::None}, {0, 2, 0}},
        {"h\r\nx,\"y\r\nz,\"open\r\nmore\r\n", {1, 2, 4}, {F::None, F::TextAfterQuote, F::None}, {0, 3, 0}},
        {"h\r\nAnn,\"open note\r\nBob\r\n", {1, 2}, {F::None, F::UnclosedQuote}, {0, 2}},
    };
    for (const auto& c : cases) {
        CsvReader reader(QString::fromUtf8(c.text));
        QList<qint64> lines, faultLines;
        QList<F> faults;
        QStringList fields;
        while (reader.next(fields)) {
            lines << reader.lineNumber();
            faults << reader.fault();
            faultLines << reader.faultLine();
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(faults, c.faults) << c.text;
        EXPECT_EQ(faultLines, c.faultLines) << c.text;
    }
}

// A quote opens a field only at its start (blanks before it aside): one inside a field, or after a
// closing quote, stands for itself, so counting the quotes would not tell an open one.
TEST(CsvText, AFileFaultNamesTheQuoteNeverClosedWhereverItStands)
{
    const struct {
        const char* text;
        int line; // of the quote never closed, 0 for none
    } cases[] = {
        {"h\r\nab\"c,\"x\r\n", 2},                  // one inside a field, then one opening
        {"h\r\n\"a\"b\"c\r\n\"d\r\n", 3},           // one after a closing quote, then one opening
        {"h\r\nab\"c,x\"\r\n", 0},                  // inside fields only
        {"h\r\n\"a\" \"b,c\r\n", 0},                // after a closing quote only
        {"h\r\n  \"a\"\"b\",  \"c\"\r\n", 0},       // blanks before, a doubled quote within
        {"h\r\nx,\"two\r\nlines\",y\r\n\"open", 4}, // a line break within a closed one
        {"h\r\"a\"\r\"b\r", 3},                     // lines ended by CR alone
        {"h\r\n\"a\"\"\r\n", 2},                    // a doubled quote, then the end
        {"h\r\n\"\"\r\n", 0},                       // an empty quoted field
    };
    const QString cannot = QStringLiteral("The file cannot be imported: the quoted field that starts on line ");
    for (const auto& c : cases) {
        const QString expected = c.line == 0 ? QString()
                                             : cannot + QString::number(c.line)
                                                   + QStringLiteral(" is never closed, so the lines after it cannot "
                                                                    "be read.\nNothing was imported.");
        EXPECT_EQ(CsvFileFault(QString::fromUtf8(c.text), {}, QStringLiteral("UTF-8"), {}), expected) << c.text;
    }
}

TEST(CsvText, BytesAreReadByTheirMarkOrAsTheEncodingTheWholeFileIsIn)
{
    const QString zoe = QStringLiteral("Zoë “€”");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : zoe) {
        le += char(c.unicode() & 0xff);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xff);
    }
    const QString bad = QString(QChar(QChar::ReplacementCharacter));
    const struct {
        QByteArray bytes;
        QString text;
        QString encoding;
        QList<qsizetype> undecoded; // places in the text
    } cases[] = {
        {"\xEF\xBB\xBF" + zoe.toUtf8(), zoe, QStringLiteral("UTF-8"), {}},
        {zoe.toUtf8(), zoe, QStringLiteral("UTF-8"), {}},
        {le, zoe, QStringLiteral("UTF-16"), {}},
        {be, zoe, QStringLiteral("UTF-16"), {}},
        {"Zo\xEB \x93\x80\x94", zoe, QStringLiteral("Windows-1252"), {}},
        {"plain", QStringLiteral("plain"), QStringLiteral("UTF-8"), {}},
        // A mark makes the file UTF-8 and each other byte a place to refuse; so do well-formed
        // sequences that weigh at least as much as the bytes of none.
        {"\xEF\xBB\xBFZo\xEB", QStringLiteral("Zo") + bad, QStringLiteral("UTF-8"), {2}},
        {"Zo\xC3\xAB\r\nM\xFCller",
         QStringLiteral("Zoë\r\nM") + bad + QStringLiteral("ller"),
         QStringLiteral("UTF-8"),
         {6}},
        {"\xF0\x9F\x98\x80\xC3", QStringLiteral("😀") + bad, QStringLiteral("UTF-8"), {2}},
        // Windows-1252 forms a UTF-8 pair by chance (an accented capital before a symbol: É»,
        // É…, Â’): outweighed by the bytes of none, or a C1 control character (U+0092), they
        // prove nothing.
        {"\xAB"
         "CAF\xC9\xBB,Dupr\xE9,\xE9t\xE9,P\xC2\x92s,CAF\xC9\x85",
         QStringLiteral("«CAFÉ»,Dupré,été,PÂ’s,CAFÉ…"),
         QStringLiteral("Windows-1252"),
         {}},
        {"P\xC2\x92s", QStringLiteral("PÂ’s"), QStringLiteral("Windows-1252"), {}},
        {"Pettigrew and Sons\xC2\x92s own",
         QStringLiteral("Pettigrew and SonsÂ’s own"),
         QStringLiteral("Windows-1252"),
         {}},
        // Those of É, Ê and Ë (IPA in UTF-8) prove nothing however many.
        {"CAF\xC9\x85,CAF\xC9\xBB,CAF\xC9\xA0,T\xCA\x92,NO\xCB\x8B\r\nDupr\xE9",
         QStringLiteral("CAFÉ…,CAFÉ»,CAFÉ\u00A0,TÊ’,NOË‹\r\nDupré"),
         QStringLiteral("Windows-1252"),
         {}},
        // Even where the file is well-formed UTF-8 throughout: "É…", "É" and a no-break space,
        // "ß“" read in UTF-8 as the rare letters Ʌ, ɠ and an NKo letter.
        {"CAF\xC9\x85", QStringLiteral("CAFÉ…"), QStringLiteral("Windows-1252"), {}},
        {"JOS\xC9\xA0"
         "DAY",
         QStringLiteral("JOSÉ\u00A0DAY"),
         QStringLiteral("Windows-1252"),
         {}},
        {"\x84Gru\xDF\x93", QStringLiteral("„Gruß“"), QStringLiteral("Windows-1252"), {}},
        // Letters of Latin Extended-B that living languages write are ordinary UTF-8, as is a
        // rare one that Windows-1252 cannot read (0x81 is none of its).
        {"\xC8\x98tefan Tr\xC6\xB0\xC6\xA1ng \xC6\x8Fliyev",
         QStringLiteral("Ștefan Trương Əliyev"),
         QStringLiteral("UTF-8"),
         {}},
        {"\xC6\x81"
         "ello \xC9\x85",
         QStringLiteral("Ɓello Ʌ"),
         QStringLiteral("UTF-8"),
         {}},
        // Ordinary UTF-8 outweighs a few bytes of none: one good line, two broken.
        {"Zo\xC3\xAB\r\nM\xFCller\r\nDupr\xE9",
         QStringLiteral("Zoë\r\nM") + bad + QStringLiteral("ller\r\nDupr") + bad,
         QStringLiteral("UTF-8"),
         {6, 17}},
        // UTF-8 that holds a C1 control among more letters keeps it, for its line to be refused;
        // so does UTF-8 that Windows-1252 cannot read (0x81).
        {"\xC3\xA9\xC3\xA9\xC2\x92", QStringLiteral("éé\u0092"), QStringLiteral("UTF-8"), {}},
        {"\xC2\x81", QStringLiteral("\u0081"), QStringLiteral("UTF-8"), {}},
        // Forms that are no UTF-8 (overlong, a surrogate, past U+10FFFF) prove nothing.
        {"\xC0\xAF \xED\xA0\x80 \xF4\xA0\x80\x80",
         QStringLiteral("À¯ í\u00A0€ ô\u00A0€€"),
         QStringLiteral("Windows-1252"),
         {}},
        {"\xE2\x82\xAC \xC0\xAF", QStringLiteral("€ ") + bad + bad, QStringLiteral("UTF-8"), {2, 3}},
        // UTF-16: a surrogate without its other half, in either order or at the end, and an odd
        // last byte; a whole pair is one character.
        {QByteArray("\xFF\xFEx\0\x00\xD8y\0\x00\xDC\x3D\xD8\x00\xDE\x00\xD8", 16),
         QStringLiteral("x") + bad + QStringLiteral("y") + bad + QStringLiteral("😀") + bad,
         QStringLiteral("UTF-16"),
         {1, 3, 6}},
        {QByteArray("\xFE\xFF\xDC\x00\xD8\x00\0x\0", 9),
         bad + bad + QStringLiteral("x") + bad,
         QStringLiteral("UTF-16"),
         {0, 1, 3}},
        // The five bytes Windows-1252 leaves undefined.
        {"M\x81ller \x8D\x8F\x90\x9D \x80",
         QStringLiteral("M") + bad + QStringLiteral("ller ") + bad + bad + bad + bad + QStringLiteral(" €"),
         QStringLiteral("Windows-1252"),
         {1, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        QString encoding;
        QList<qsizetype> undecoded{99};
        EXPECT_EQ(CsvTextFromBytes(c.bytes, &encoding, &undecoded), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(encoding, c.encoding) << c.bytes.toHex().constData();
        // As vectors: Qt's own comparison of two empty lists hands memcmp a null pointer.
        EXPECT_EQ(std::vector<qsizetype>(undecoded.cbegin(), undecoded.cend()),
                  std::vector<qsizetype>(c.undecoded.cbegin(), c.undecoded.cend()))
            << c.bytes.toHex().constData();
    }
}

// The records that hold a byte that is not UTF-8, a quoted line break included.
TEST(CsvText, ReaderTellsWhichRecordsHoldBytesNotUtf8)
{
    QList<qsizetype> undecoded;
    // Marked as UTF-8: its three broken bytes would otherwise make it Windows-1252.
    const QString text = CsvTextFromBytes("\xEF\xBB\xBFh\xC3\xA9\r\nok\r\n\"a\r\nb\xFF\"\r\nok\r\n\xFF,\xFF\r\n",
                                          nullptr, &undecoded);
    ASSERT_EQ(undecoded.size(), 3);
    CsvReader reader(text);
    reader.setUndecoded(undecoded);
    QList<bool> marked;
    for (QStringList fields; reader.next(fields);)
        marked << reader.lastRecordUndecoded();
    EXPECT_EQ(marked, (QList<bool>{false, false, true, false, true}));
}

TEST(CsvText, RecordLineEndsInCrLf)
{
    EXPECT_EQ(CsvRecordLine({QuoteCsvField("a"), QStringLiteral("1.5")}), QStringLiteral("\"a\",1.5\r\n"));
}

class CsvHeader : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes, const char* name = "in.csv")
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
    dlg::Responder m_responder;
    ctl::ListView m_list;
};

TEST_F(CsvHeader, ListsNamedColumnsByTheirPosition)
{
    m_list.setColumns({QStringLiteral("Text Field"), QStringLiteral("Tolvenbrook Field")});
    ASSERT_TRUE(LoadCsvHeader(write("Name,,Town\r\n1,2,3\r\n"), m_list));
    EXPECT_EQ(tbtest::listItems(m_list), (QStringList{"?1=Name", "?3=Town"}));
    EXPECT_TRUE(m_responder.messages().isEmpty());
}

TEST_F(CsvHeader, UnusableFilesAreNamedUnderCsvImport)
{
    const QString missing = m_dir.filePath(QStringLiteral("none.csv"));
    const auto fixture = [](const char* name) { return QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/") + name; };
    const QString cannot = QStringLiteral("The file cannot be imported: ");
    const QString nothing = QStringLiteral("\nNothing was imported.");
    const QString separated = QStringLiteral(
        "it is not comma-separated. Its header line holds no comma, and its fields seem to be separated by ");
    const QStringList required{QStringLiteral("Forename"), QStringLiteral("Surname")};
    const struct {
        QString path;
        QString message;
        bool listKept;
    } cases[] = {
        {missing, QStringLiteral("Unable to open '") + missing + QStringLiteral("'."), true},
        {m_dir.path(), QStringLiteral("Unable to open '") + m_dir.path() + QStringLiteral("'."), true},
        {write("", "empty.csv"), QStringLiteral("File contains no data."), true},
        {write(" , ,\r\n1,2\r\n", "blank.csv"), QStringLiteral("No field header names found."), false},
        // Refused as the import would refuse them, before the user maps a column.
        {fixture("semicolons.csv"), cannot + separated + QStringLiteral("semicolons.") + nothing, true},
        {fixture("tabs.csv"), cannot + separated + QStringLiteral("tabs.") + nothing, true},
        {fixture("header_not_utf8.csv"),
         cannot + QStringLiteral("it is read as UTF-8, but its header line holds bytes that are not UTF-8.") + nothing,
         true},
        {write("Forename,M\x81ller\r\n", "dos.csv"),
         cannot
             + QStringLiteral("it is read as Windows-1252, but its header line holds bytes that are neither UTF-8 nor "
                              "Windows-1252.")
             + nothing,
         true},
        {write(QByteArray("\xFF\xFEN\0\x00\xD8\r\0\n\0", 10), "utf16.csv"),
         cannot + QStringLiteral("it is read as UTF-16, but its header line holds bytes that are not UTF-16.")
             + nothing,
         true},
        {fixture("semicolons_with_a_comma_in_a_title.csv"),
         cannot
             + QStringLiteral("it is not comma-separated. Its header line gives Forename and Surname only when its "
                              "fields are read as separated by semicolons.")
             + nothing,
         true},
        {fixture("unclosed_quote.csv"),
         cannot
             + QStringLiteral("the quoted field that starts on line 2 is never closed, so the lines after it cannot be "
                              "read.")
             + nothing,
         true},
        {fixture("control_character_in_a_title.csv"),
         cannot + QStringLiteral("the title of column 3 holds the control character U+001B.") + nothing, true},
        {fixture("tab_in_a_title.csv"),
         cannot + QStringLiteral("the title of column 3 holds the control character U+0009.") + nothing, true},
        {fixture("line_break_in_a_title.csv"),
         cannot + QStringLiteral("the title of column 4 holds the control character U+000D.") + nothing, true},
    };
    for (const auto& c : cases) {
        m_list.clearItems();
        m_list.addItem(QStringLiteral("?9"), QStringLiteral("before"));
        m_responder.clear();
        EXPECT_FALSE(LoadCsvHeader(c.path, m_list, required));
        ASSERT_EQ(m_responder.messages().size(), 1);
        EXPECT_EQ(m_responder.messages()[0].text, c.message);
        EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("CSV Import"));
        EXPECT_EQ(m_list.count(), c.listKept ? 1 : 0) << c.message.toStdString();
    }
    // One title and no separator at all is a file of one column, as before.
    m_responder.clear();
    EXPECT_TRUE(LoadCsvHeader(write("Name\r\nAcme; Sons\r\n", "one.csv"), m_list));
    EXPECT_TRUE(m_responder.messages().isEmpty());
}

} // namespace
