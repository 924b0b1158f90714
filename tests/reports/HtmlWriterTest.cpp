/*
 * Checks the functions that write a report page, from opening it to closing or discarding it. They
 * work on one open page shared by all calls, with a global table border beside it, so a test opens
 * a page, writes to it, closes it and only then reads the file. Closing puts the page in place and
 * opens it for the user, while discarding leaves the previous page as it was. Most expectations
 * are exact lines of markup, so a change in spacing, quoting or letter case of a tag fails here.
 * The escaping functions are tested on their own, without a page.
 */
#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/ado/Recordset.h"
#include "reports/HTMLscript.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The page and the border are global, so both ends of each test reset them. The folder and the
// record of opened pages are members, which outlive TearDown, so the discard there still has its
// folder.
class HtmlWriter : public ::testing::Test {
protected:
    void SetUp() override { HtmlTableBorder = 0; }
    void TearDown() override
    {
        // Drops a page that a failed assertion left open, so it can't leak into the next test.
        DiscardHtmlReport();
        HtmlTableBorder = 0;
    }
    // The lines the page holds between its heading and its closing tags.
    QStringList bodyLines()
    {
        const QStringList lines = tbtest::pageText(HtmlReportPath()).split(QStringLiteral("\r\n"));
        const int start = lines.indexOf(QRegularExpression(QStringLiteral(".*>Heading<.*"))) + 1;
        const int end = lines.indexOf(QStringLiteral("</body>"));
        return lines.mid(start, end - start);
    }
    tbtest::ProgramFolder folder;
    tbtest::OpenedPages opened;
};

// Follows one page from a missing folder to the opened file, checking after each step what exists
// on disk.
TEST_F(HtmlWriter, WritesAValidUtf8PageWithCrLfInTheReportsFolderAndOpensIt)
{
    // The folder must be absent at the start, or the test would not show that opening a report
    // makes it.
    ASSERT_FALSE(QDir(folder.file(QStringLiteral("Reports"))).exists());
    const QString path = OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("Contact Details & more"));
    EXPECT_EQ(path, folder.file(QStringLiteral("Reports/temp.htm")));
    WriteHtmlPara(2, 0, QStringLiteral("Zoë £5"));
    // Until it is closed, the page is not in place.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(CloseHtmlReport(nullptr));
    EXPECT_FALSE(HtmlReportOpen());

    const QByteArray bytes = tbtest::pageBytes(path);
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"));
    EXPECT_TRUE(bytes.endsWith("</body>\r\n</html>\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_TRUE(tbtest::pageText(path).contains(QStringLiteral("<p class=s2>Zoë £5</p>")));
    EXPECT_TRUE(bytes.contains("<title>Contact Details &amp; more</title>"));
    EXPECT_PAGE_VALID(path);
    EXPECT_EQ(opened.opened(), QStringList{path});
}

// The fragment is copied as markup, unescaped. Its line feeds become the page's CRLF, its blank
// line is kept, and its final line feed adds no extra line before the heading.
TEST_F(HtmlWriter, AHeaderFragmentFollowsTheBodyTagLineForLine)
{
    // Made by hand, because the header must be there before the report is opened.
    QDir().mkpath(folder.file(QStringLiteral("Reports")));
    QFile header(HtmlHeaderPath());
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("<p>Tolvenbrook \"Training\", Ltd</p>\n\n<p>Zoë</p>\n");
    header.close();

    const QString path = OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("T"));
    CloseHtmlReport(nullptr);
    const QStringList lines = tbtest::pageText(path).split(QStringLiteral("\r\n"));
    const int body = lines.indexOf(QStringLiteral("<body lang=EN-GB style='tab-interval:36.0pt'>"));
    ASSERT_GT(body, 0);
    EXPECT_EQ(lines.mid(body + 1, 4),
              (QStringList{QStringLiteral("<p>Tolvenbrook \"Training\", Ltd</p>"), QString(),
                           QStringLiteral("<p>Zoë</p>"), QStringLiteral("<p class=s5><b>Heading</b></p>")}));
    EXPECT_PAGE_VALID(path);
}

TEST_F(HtmlWriter, WithoutAHeaderTheHeadingFollowsTheBodyTag)
{
    const QString path = OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("T"));
    CloseHtmlReport(nullptr);
    const QStringList lines = tbtest::pageText(path).split(QStringLiteral("\r\n"));
    const int body = lines.indexOf(QStringLiteral("<body lang=EN-GB style='tab-interval:36.0pt'>"));
    ASSERT_GT(body, 0);
    // Unlike indexing, value() gives an empty string when the body tag is the last line, so the
    // check fails without a crash.
    EXPECT_TRUE(lines.value(body + 1).contains(QStringLiteral(">Heading<")));
}

// The text is passed through as markup, so callers must escape what comes from data.
TEST_F(HtmlWriter, ParagraphSizes)
{
    struct Case {
        qint16 size;
        qint16 bold;
        const char* line;
    };
    // Only a bold of 1 makes bold text: size 3 with bold 2 stays plain. Size 0 writes the bare
    // text with no paragraph and ignores bold, and size 7, outside the classes 1 to 6, gives a
    // paragraph without a class.
    const Case cases[] = {
        {0, 1, "raw <i>text</i>"},
        {1, 0, "<p class=s1>raw <i>text</i></p>"},
        {2, 1, "<p class=s2><b>raw <i>text</i></b></p>"},
        {3, 2, "<p class=s3>raw <i>text</i></p>"},
        {4, 0, "<p class=s4>raw <i>text</i></p>"},
        {5, 0, "<p class=s5>raw <i>text</i></p>"},
        {6, 0, "<p class=s6>raw <i>text</i></p>"},
        {7, 0, "<p>raw <i>text</i></p>"},
    };
    OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("T"));
    for (const Case& c : cases)
        WriteHtmlPara(c.size, c.bold, QStringLiteral("raw <i>text</i>"));
    // An empty text makes no empty span, which validators refuse.
    WriteHtmlPara(2, 1, QString());
    CloseHtmlReport(nullptr);
    const QStringList body = bodyLines();
    // One line for each case and one for the empty paragraph written after them.
    ASSERT_EQ(body.size(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(body[int(i)], QString::fromUtf8(cases[i].line)) << "size " << cases[i].size;
    EXPECT_EQ(body.last(), QStringLiteral("<p class=s2></p>"));
    EXPECT_EQ(FontSizeStyle(-1), QString());
    EXPECT_EQ(FontSizeStyle(7), QString());
    // The sizes are the page's own classes.
    const QString page = tbtest::pageText(HtmlReportPath());
    for (const char* size :
         {".s1{font-size:7.0pt;mso-bidi-font-size:12.0pt}", ".s2{font-size:8.0pt;", ".s3{font-size:9.0pt;",
          ".s4{font-size:10.0pt;", ".s5{font-size:12.0pt;", ".s6{font-size:14.0pt;"})
        EXPECT_TRUE(page.contains(QLatin1String(size))) << size;
    EXPECT_PAGE_VALID(HtmlReportPath());
}

// Each case is a row of one cell, written with its own border setting.
TEST_F(HtmlWriter, CellsTable)
{
    struct Case {
        qint16 span, size, h, v, bold, width;
        qint32 border;
        const char* tag;
    };
    // Horizontal 1 and 2 give the classes c and r, vertical 1 and 2 give m and b, and a border
    // adds e. Zero and unknown values such as 9 add no class. A span of 0 or 1 writes no colspan,
    // and a width of 0 or less writes no style. The third case shows them all: colspan 3, "c b e"
    // and 1500px.
    const Case cases[] = {
        {1, 2, 0, 0, 0, 300, 0, "<td style='width:300px'><p class=s2>x</p></td>"},
        {0, 2, 2, 1, 0, 0, 0, "<td class=\"r m\"><p class=s2>x</p></td>"},
        {3, 2, 1, 2, 0, 1500, 1, "<td colspan=3 class=\"c b e\" style='width:1500px'><p class=s2>x</p></td>"},
        // Size 0 puts the raw text in the cell, bold or not.
        {1, 0, 9, 9, 1, -4, 1, "<td class=e>x</td>"},
    };
    OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("T"));
    OpenHtmlTable();
    for (const Case& c : cases) {
        // The border is no parameter of the cell but a global, so it has to be set before the cell
        // is written.
        HtmlTableBorder = c.border;
        OpenHtmlRow();
        WriteHtmlCell(c.span, c.size, c.h, c.v, c.bold, c.width, QStringLiteral("x"));
        CloseHtmlRow();
    }
    CloseHtmlTable();
    CloseHtmlReport(nullptr);
    const QStringList body = bodyLines();
    ASSERT_EQ(body.size(), 2 + 3 * int(std::size(cases)));
    EXPECT_EQ(body.first(), QStringLiteral("<table class=t>"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(body[1 + 3 * int(i)], QStringLiteral("<TR>"));
        EXPECT_EQ(body[2 + 3 * int(i)], QString::fromUtf8(cases[i].tag)) << "case " << i;
        EXPECT_EQ(body[3 + 3 * int(i)], QStringLiteral("</TR>"));
    }
    EXPECT_EQ(body.last(), QStringLiteral("</TABLE>"));
    // What cells share is the page's style: left, top, no border unless marked.
    const QString page = tbtest::pageText(HtmlReportPath());
    EXPECT_TRUE(page.contains(QStringLiteral("td{vertical-align:top;text-align:left;border:none;")));
    EXPECT_TRUE(page.contains(QStringLiteral("td.e{border:solid windowtext .5pt;border-left:none;")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_F(HtmlWriter, LabelValueEmptyRowAndRule)
{
    OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("T"));
    OpenHtmlTable();
    WriteLabelValueRow(QStringLiteral("Email:"), QStringLiteral("a@x.org"));
    WriteEmptyHtmlRow();
    CloseHtmlTable();
    WriteHtmlRule();
    CloseHtmlReport(nullptr);
    // The body was split at CRLF, so it is joined here with a bare line feed, which the last check
    // relies on.
    const QString body = bodyLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(body.contains(QStringLiteral("<td style='width:100px'><p class=s2><b>&nbsp;</b></p></td>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<td style='width:200px'><p class=s2><b>Email:</b></p></td>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<td style='width:200px'><p class=s2>a@x.org</p></td>")));
    EXPECT_EQ(body.count(QStringLiteral("<TR>")), 2);
    EXPECT_EQ(body.count(QStringLiteral("&nbsp;")), 2);
    EXPECT_TRUE(body.endsWith(QStringLiteral("</TABLE>\n<HR>")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

// The field's name decides whether a value may become a link, and its content decides whether it
// does.
TEST_F(HtmlWriter, FieldsAreEscapedAndLinkedOnlyWhenTheyHoldAnAddress)
{
    const QStringList names{QStringLiteral("Cust_Forename"), QStringLiteral("Cust_Email"), QStringLiteral("OrgWebsite"),
                            QStringLiteral("Cust_URL"), QStringLiteral("Notes")};
    const QVector<QVariant> cells{QStringLiteral("<script>x</script>"), QStringLiteral("a\"b@x.org"),
                                  QStringLiteral("https://x.org"), QStringLiteral("x.org/a?b=1&c=2"), QVariant()};
    ado::Recordset rs(names, cells);
    EXPECT_EQ(FieldAsHtml(rs, QStringLiteral("Cust_Forename")), QStringLiteral("&lt;script&gt;x&lt;/script&gt;"));
    EXPECT_EQ(FieldAsHtml(rs, QStringLiteral("Cust_Email")),
              QStringLiteral("<a href=\"mailto:a%22b@x.org\">a&quot;b@x.org</a>"));
    EXPECT_EQ(FieldAsHtml(rs, QStringLiteral("OrgWebsite")),
              QStringLiteral("<a href=\"https://x.org\">https://x.org</a>"));
    EXPECT_EQ(FieldAsHtml(rs, QStringLiteral("Cust_URL")),
              QStringLiteral("<a href=\"http://x.org/a?b=1&amp;c=2\">x.org/a?b=1&amp;c=2</a>"));
    EXPECT_EQ(FieldAsHtml(rs, QStringLiteral("Notes")), QString());

    // Null and empty addresses give an empty string. A single space is kept but not linked, and
    // markup in a plain field is still escaped.
    const QVector<QVariant> empty{QStringLiteral("Ann"), QVariant(), QStringLiteral(""), QStringLiteral(" "),
                                  QStringLiteral("<b>")};
    ado::Recordset blank(names, empty);
    EXPECT_EQ(FieldAsHtml(blank, QStringLiteral("Cust_Email")), QString());
    EXPECT_EQ(FieldAsHtml(blank, QStringLiteral("OrgWebsite")), QString());
    EXPECT_EQ(FieldAsHtml(blank, QStringLiteral("Cust_URL")), QStringLiteral(" "));
    EXPECT_EQ(FieldAsHtml(blank, QStringLiteral("Notes")), QStringLiteral("&lt;b&gt;"));
    // CRLF and a lone line feed each become one break, and the text between the breaks is escaped.
    EXPECT_EQ(HtmlLines(QStringLiteral("1 High St\r\n<Town>\nX")), QStringLiteral("1 High St<BR>&lt;Town&gt;<BR>X"));
}

// The function that takes UTF-8 bytes directly must agree with decoding to a QString first and
// escaping that.
TEST_F(HtmlWriter, Utf8TextIsEscapedAsTheSameTextDecodedFirst)
{
    // Covers empty and plain text, every character that needs escaping, sequences of two, three
    // and four bytes, and broken bytes, which decoding turns into replacement characters. The
    // pound sign's literal is split because the 5 after it would otherwise be read as part of the
    // hex escape.
    const QByteArray cases[] = {
        "",
        "Ann Lee",
        "<script>x</script> & 'a\"b'",
        "Zo\xc3\xab \xc2\xa3"
        "5 <b>",
        "\xe6\x97\xa5\xf0\x9f\x98\x80&",
        "bad \xff\xc3 end <",
    };
    for (const QByteArray& text : cases) {
        // The prefix shows that both functions append to the buffer and don't overwrite it.
        QByteArray fromUtf8("kept:"), fromText("kept:");
        AppendHtmlUtf8(fromUtf8, text);
        AppendHtmlText(fromText, QString::fromUtf8(text));
        EXPECT_EQ(fromUtf8, fromText) << text.toStdString();
    }
}

// The second page is opened over a finished first one and dropped half written; the bytes on disk
// must still be the first page's.
TEST_F(HtmlWriter, ADiscardedPageLeavesTheLastOneAndOpensNothing)
{
    OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("First"));
    CloseHtmlReport(nullptr);
    const QByteArray first = tbtest::pageBytes(HtmlReportPath());
    OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("Second"));
    WriteHtmlPara(2, 0, QStringLiteral("half"));
    DiscardHtmlReport();
    EXPECT_EQ(tbtest::pageBytes(HtmlReportPath()), first);
    // Nothing of the page written aside is left beside it.
    EXPECT_EQ(QDir(folder.file(QStringLiteral("Reports"))).entryList(QDir::Files),
              QStringList{QStringLiteral("temp.htm")});
    EXPECT_EQ(opened.opened().size(), 1);
    // With no page open, closing reports failure by its result, while writing throws.
    EXPECT_FALSE(CloseHtmlReport(nullptr));
    EXPECT_THROW(WriteHtmlPara(2, 0, QStringLiteral("nowhere")), AppError);
}

TEST_F(HtmlWriter, AReportFolderThatCannotBeMadeRaisesAnError)
{
    // A plain file with the folder's name stands in the way, so the folder can't be created. The
    // failed opening must leave no page open behind it.
    QFile blocker(folder.file(QStringLiteral("Reports")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(OpenHtmlReport(QStringLiteral("Heading"), QStringLiteral("T")), AppError);
    EXPECT_FALSE(HtmlReportOpen());
    EXPECT_TRUE(opened.opened().isEmpty());
}

} // namespace
