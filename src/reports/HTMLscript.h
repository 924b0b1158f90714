#pragma once
// Writes one HTML report page at a time: Reports/temp.htm in the program folder, replaced by
// every report. Texts are written as given, so a report keeps its own markup ("Discount<br>%");
// every text taken from the database goes through HtmlText or FieldAsHtml first.
//
// A report: OpenHtmlReport, paragraphs, rules and tables, then CloseHtmlReport (the page is
// put in place and opened) or, on Cancel or a failure, DiscardHtmlReport (nothing is shown).
// A failure to make or write the page raises AppError.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <initializer_list>

class QWidget;
namespace ado {
class Recordset;
}

// Size codes 0 (the text as a raw line) and 1 to 6 (7 to 14 points); alignment codes as the
// page writes them: horizontal 0 left, 1 center, 2 right, 3 justify; vertical 0 top, 1 middle,
// 2 bottom, 3 baseline. Bold is exactly 1. A width of 0 or less is none, a span below 2 none.
QString OpenHtmlReport(const QString& heading, const QString& title);
void WriteHtmlPara(qint16 size, qint16 bold, const QString& text);
QString FontSizeStyle(qint16 size);
void OpenHtmlTable();
void WriteHtmlCell(qint16 span, qint16 size, qint16 hAlign, qint16 vAlign, qint16 bold, qint16 width,
                   const QString& text);
// The same for text already made UTF-8 page text (AppendHtmlText).
void WriteHtmlCellUtf8(qint16 span, qint16 size, qint16 hAlign, qint16 vAlign, qint16 bold, qint16 width,
                       QByteArrayView utf8);
// A row of an indent, the bold label and the value.
void WriteLabelValueRow(const QString& label, const QString& value);
// The same, and a paragraph, for text already made UTF-8 page text.
void WriteLabelValueRowUtf8(QByteArrayView label, QByteArrayView value);
void WriteHtmlParaUtf8(qint16 size, qint16 bold, QByteArrayView utf8);
// The field of the current row as page text: escaped, and a link for a non-empty field whose
// name holds "EMAIL" (mailto) or "URL" / "WEB" (web address).
QString FieldAsHtml(const ado::Recordset& rs, const QString& fieldName);
// The same for a value read otherwise.
QString FieldAsHtml(const QString& fieldName, const QVariant& value);
// What a field's name makes of its value, told once for a column read many times.
enum class FieldLink : quint8 { Text, Mail, Web };
FieldLink FieldLinkOf(const QString& fieldName);
QString FieldAsHtml(FieldLink link, const QVariant& value);
// The same appended to a page's UTF-8, the text escaped as it is converted.
void AppendFieldHtml(QByteArray& to, FieldLink link, const QVariant& value);
// The same for a text read as UTF-8 where that needs no conversion (an empty one, or a plain
// e-mail address); false, having appended nothing, where it does.
bool AppendPlainLinkUtf8(QByteArray& to, FieldLink link, QByteArrayView utf8);
void OpenHtmlRow();
void CloseHtmlRow();
void CloseHtmlTable();
void WriteEmptyHtmlRow();
void WriteHtmlRule();

// Ends the page, puts it in place of the last one and opens it with the desktop's program
// for it, owned by owner. True when the page was written.
bool CloseHtmlReport(QWidget* owner);
// Drops the page being written; the last report's page stays as it was.
void DiscardHtmlReport();
// True between OpenHtmlReport and its close or discard.
bool HtmlReportOpen();

// Where every report's page goes, and the optional fragment copied after its body tag.
QString HtmlReportPath();
QString HtmlHeaderPath();

// Text for the page: & < > " ' as entities, so stored text never becomes markup.
QString HtmlText(const QString& text);
// A space that keeps an empty cell drawn.
inline const QString HtmlNbsp = QStringLiteral("&nbsp;");
// Appends text to a page's UTF-8 as HtmlText makes it, converting as it goes.
void AppendHtmlText(QByteArray& to, QStringView text);
// The same for text that is UTF-8 already.
void AppendHtmlUtf8(QByteArray& to, QByteArrayView utf8);
// The same, keeping each line break of the text as "<BR>".
QString HtmlLines(const QString& text);

// One cell of a row written whole: span 1, size code 2, top; its text already UTF-8 page text,
// written as given (an empty text makes an empty cell).
struct HtmlRowCell {
    qint16 hAlign = 0;
    qint16 bold = 0;
    qint16 width = 0;
    QByteArrayView text;
};
// A row of such cells between <TR> and </TR>, made in one piece: a report of every course
// writes a row for each student, staff member and event.
void WriteHtmlRowUtf8(std::initializer_list<HtmlRowCell> cells);
