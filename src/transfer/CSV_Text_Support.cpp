#include "transfer/CSV_Text_Support.h"

#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QFileInfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A part of the text as a field: copied, or (inPlace) pointing into the text itself.
QString fieldText(QStringView part, bool inPlace)
{
    return inPlace ? QString::fromRawData(part.data(), part.size()) : part.toString();
}

// One field from pos: blanks before an opening quote are passed over; a quoted field ends at
// its closing quote (a doubled quote stands for one); anything after the closing quote up to
// the delimiter is kept rather than lost. Stops at the delimiter, CR, LF or the end.
QString takeField(QStringView text, qsizetype& pos, QChar delimiter, bool inPlace)
{
    const qsizetype n = text.size();
    const auto fieldEnd = [&](qsizetype from) {
        while (from < n && text[from] != delimiter && text[from] != u'\r' && text[from] != u'\n')
            ++from;
        return from;
    };
    qsizetype start = pos;
    while (pos < n && text[pos] == u' ')
        ++pos;
    QString value;
    if (pos < n && text[pos] == u'"') {
        ++pos;
        if (inPlace) { // most quoted fields hold no quote and nothing follows their closing one
            const qsizetype quote = text.indexOf(u'"', pos);
            if (quote >= 0 && (quote + 1 >= n || text[quote + 1] != u'"')) {
                const qsizetype end = fieldEnd(quote + 1);
                if (text.mid(quote + 1, end - quote - 1).trimmed().isEmpty()) {
                    const qsizetype open = pos;
                    pos = end;
                    return fieldText(text.mid(open, quote - open), true);
                }
            }
        }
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
        pos = fieldEnd(pos);
        const QStringView rest = text.mid(tail, pos - tail).trimmed();
        value += rest;
        return value;
    }
    pos = fieldEnd(start);
    return fieldText(text.mid(start, pos - start).trimmed(), inPlace);
}

// The fields of one record from pos, which ends past the record's line end, added to fields.
void takeRecord(QStringView text, qsizetype& pos, QChar delimiter, QStringList& fields, bool inPlace = false)
{
    const qsizetype n = text.size();
    for (;;) {
        fields << takeField(text, pos, delimiter, inPlace);
        if (pos < n && text[pos] == delimiter) {
            ++pos;
            continue;
        }
        if (pos < n && text[pos] == u'\r')
            ++pos;
        if (pos < n && text[pos] == u'\n')
            ++pos;
        return;
    }
}

QStringList lineFields(const QString& line, const QString& delimiter)
{
    if (line.isEmpty())
        return {};
    qsizetype pos = 0;
    QStringList fields;
    takeRecord(line, pos, delimiter.isEmpty() ? QChar(u',') : delimiter.at(0), fields);
    return fields;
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

void AppendCsvQuoted(QByteArray& line, QStringView text)
{
    const qsizetype n = text.size();
    const qsizetype start = line.size();
    line.resize(start + 2 * n + 2); // room for every ASCII character doubled, and the quotes
    char* out = line.data() + start;
    *out++ = '"';
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight characters at a time while they are ASCII without a quote.
    const __m128i nonAscii = _mm_set1_epi16(short(0xff80));
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.utf16() + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chunk, nonAscii), zero);
        if (_mm_movemask_epi8(ascii) != 0xffff || _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, quote)) != 0)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(chunk, chunk));
        out += 8;
    }
#endif
    for (; i < n; ++i) { // most texts are ASCII: a byte each
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            break;
        if (c == u'"')
            *out++ = '"';
        *out++ = char(c);
    }
    line.resize(out - line.constData());
    if (i < n) { // a quote is one byte in UTF-8 and no byte of another character
        const QByteArray rest = text.mid(i).toUtf8();
        for (const char b : rest) {
            if (b == '"')
                line += '"';
            line += b;
        }
    }
    line += '"';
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
    return read(fields, false);
}

bool CsvReader::nextInPlace(QStringList& fields)
{
    return read(fields, true);
}

bool CsvReader::read(QStringList& fields, bool inPlace)
{
    if (m_pos >= m_text.size())
        return false;
    const qsizetype start = m_pos;
    fields.clear();
    takeRecord(m_text, m_pos, m_delimiter, fields, inPlace);
    qsizetype end = m_pos;
    // Read through a view: indexing the string itself would copy the whole text it shares.
    const QStringView text(m_text);
    while (end > start && (text[end - 1] == u'\n' || text[end - 1] == u'\r'))
        --end;
    m_last = text.mid(start, end - start);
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
