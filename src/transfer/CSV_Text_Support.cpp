#include "transfer/CSV_Text_Support.h"

#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace {

// One field from pos: blanks before an opening quote are passed over; a quoted field ends at
// its closing quote (a doubled quote stands for one); anything after the closing quote up to
// the delimiter is kept rather than lost. Stops at the delimiter, CR, LF or the end.
QString takeField(QStringView text, qsizetype& pos, QChar delimiter)
{
    const qsizetype n = text.size();
    qsizetype start = pos;
    while (pos < n && text[pos] == u' ')
        ++pos;
    QString value;
    if (pos < n && text[pos] == u'"') {
        ++pos;
        for (;;) {
            const qsizetype quote = text.indexOf(u'"', pos);
            if (quote < 0) { // never closed: the rest of the text is the value
                value += text.mid(pos);
                pos = n;
                return value;
            }
            value += text.mid(pos, quote - pos);
            pos = quote + 1;
            if (pos < n && text[pos] == u'"') {
                value += u'"';
                ++pos;
                continue;
            }
            break;
        }
        qsizetype tail = pos;
        while (pos < n && text[pos] != delimiter && text[pos] != u'\r' && text[pos] != u'\n')
            ++pos;
        const QStringView rest = text.mid(tail, pos - tail).trimmed();
        value += rest;
        return value;
    }
    pos = start;
    while (pos < n && text[pos] != delimiter && text[pos] != u'\r' && text[pos] != u'\n')
        ++pos;
    return text.mid(start, pos - start).trimmed().toString();
}

// The fields of one record from pos, which ends past the record's line end.
QStringList takeRecord(QStringView text, qsizetype& pos, QChar delimiter)
{
    QStringList fields;
    const qsizetype n = text.size();
    for (;;) {
        fields << takeField(text, pos, delimiter);
        if (pos < n && text[pos] == delimiter) {
            ++pos;
            continue;
        }
        if (pos < n && text[pos] == u'\r')
            ++pos;
        if (pos < n && text[pos] == u'\n')
            ++pos;
        return fields;
    }
}

QStringList lineFields(const QString& line, const QString& delimiter)
{
    if (line.isEmpty())
        return {};
    qsizetype pos = 0;
    return takeRecord(line, pos, delimiter.isEmpty() ? QChar(u',') : delimiter.at(0));
}

void showImportMessage(const QString& text)
{
    dlg::messageBox(text, dlg::Information, QStringLiteral("CSV Import"));
}

} // namespace

QString QuoteCsvField(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    if (text.contains(u'"'))
        out += QString(text).replace(u'"', QLatin1String("\"\""));
    else
        out += text;
    out += u'"';
    return out;
}

qint16 CountCsvFields(const QString& line, const QString& delimiter)
{
    return qint16(qMin<qsizetype>(lineFields(line, delimiter).size(), 32767));
}

QString GetCsvField(const QString& line, const QString& delimiter, qint16 fieldNo)
{
    if (fieldNo < 1)
        return {};
    return lineFields(line, delimiter).value(fieldNo - 1);
}

QString CsvTextFromBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return QString::fromUtf8(bytes);
}

QString CsvRecordLine(const QStringList& fields)
{
    return fields.join(u',') + QStringLiteral("\r\n");
}

CsvReader::CsvReader(QString text, QChar delimiter) : m_text(std::move(text)), m_delimiter(delimiter) {}

bool CsvReader::next(QStringList& fields)
{
    if (m_pos >= m_text.size())
        return false;
    const qsizetype start = m_pos;
    fields = takeRecord(m_text, m_pos, m_delimiter);
    qsizetype end = m_pos;
    while (end > start && (m_text[end - 1] == u'\n' || m_text[end - 1] == u'\r'))
        --end;
    m_last = QStringView(m_text).mid(start, end - start);
    ++m_records;
    return true;
}

bool LoadCsvHeader(const QString& fileName, ctl::ListView& headerList)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        showImportMessage(QStringLiteral("Unable to open '") + fileName + QStringLiteral("'."));
        return false;
    }
    // The header is the first record; a quoted title may span lines, so read a good slice.
    CsvReader reader(CsvTextFromBytes(file.read(1 << 20)));
    QStringList titles;
    if (!reader.next(titles) || reader.lastRecordText().isEmpty()) {
        showImportMessage(QStringLiteral("File contains no data."));
        return false;
    }
    headerList.clearItems();
    for (int i = 0; i < titles.size(); ++i) {
        if (!titles[i].isEmpty())
            headerList.addItem(QStringLiteral("?") + QString::number(i + 1), titles[i]);
    }
    if (headerList.count() == 0) {
        showImportMessage(QStringLiteral("No field header names found."));
        return false;
    }
    return true;
}
