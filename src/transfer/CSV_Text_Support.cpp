#include "transfer/CSV_Text_Support.h"

#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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
// the delimiter is kept rather than lost, and noted in fault with where it stands, as is a
// quote never closed. Stops at the delimiter, CR, LF or the end.
QString takeField(QStringView text, qsizetype& pos, QChar delimiter, bool inPlace, CsvReader::Fault* fault = nullptr,
                  qsizetype* faultPos = nullptr)
{
    const auto note = [&](CsvReader::Fault f, qsizetype at) {
        if (fault && *fault == CsvReader::Fault::None) {
            *fault = f;
            *faultPos = at;
        }
    };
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
        const qsizetype opening = pos;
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
                note(CsvReader::Fault::UnclosedQuote, opening);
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
        if (!rest.isEmpty())
            note(CsvReader::Fault::TextAfterQuote, tail);
        value += rest;
        return value;
    }
    pos = fieldEnd(start);
    return fieldText(text.mid(start, pos - start).trimmed(), inPlace);
}

// The fields of one record from pos, which ends past the record's line end, added to fields.
void takeRecord(QStringView text, qsizetype& pos, QChar delimiter, QStringList& fields, bool inPlace = false,
                CsvReader::Fault* fault = nullptr, qsizetype* faultPos = nullptr)
{
    const qsizetype n = text.size();
    for (;;) {
        fields << takeField(text, pos, delimiter, inPlace, fault, faultPos);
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

// Line breaks in text: CR LF, LF or CR alone.
qint64 lineBreaks(QStringView text)
{
    qint64 count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= n || text[i + 1] != u'\n')))
            ++count;
    }
    return count;
}

// Windows-1252's characters for the bytes 0x80 to 0x9F; the five it leaves unused stand for
// themselves, as for every other byte.
const char16_t Windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the well-formed UTF-8 sequence at p (1 for ASCII), or 0 when the byte there
// starts none: no overlong forms, no surrogates, nothing past U+10FFFF.
int utf8SequenceAt(const uchar* p, qsizetype left)
{
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the range of the byte after the first
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

// UTF-8 as text, each byte of no well-formed sequence read as U+FFFD and its place in the
// text noted in bad; sequences tells whether any character took several bytes.
QString decodeUtf8(QByteArrayView bytes, bool& sequences, QList<qsizetype>* bad)
{
    QString text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int length = utf8SequenceAt(p + i, n - i);
        if (length == 0) {
            if (bad)
                *bad << text.size();
            text += QChar(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        if (length == 1) {
            text += QChar(char16_t(p[i]));
        } else {
            sequences = true;
            char32_t c = p[i] & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (p[i + k] & 0x3F);
            text += QStringView(QChar::fromUcs4(c));
        }
        i += length;
    }
    return text;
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

QString CsvTextFromBytes(const QByteArray& bytes, QString* encoding, QList<qsizetype>* notUtf8)
{
    const auto named = [&](const char* name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
    };
    if (notUtf8)
        notUtf8->clear();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        named("UTF-16"); // the mark gives the byte order, and is dropped
        QStringDecoder utf16(QStringConverter::Utf16);
        return utf16.decode(bytes);
    }
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? 3 : 0);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        named("UTF-8");
        return text;
    }
    // One rule for every file: a mark, or one well-formed sequence of several bytes, says the
    // file is UTF-8, and a byte that is not stays visible as U+FFFD for its line to be refused;
    // read as Windows-1252 instead, the file's real UTF-8 would be stored as "ZoÃ«".
    bool sequences = false;
    text = decodeUtf8(body, sequences, notUtf8);
    if (marked || sequences) {
        named("UTF-8");
        return text;
    }
    if (notUtf8)
        notUtf8->clear();
    // No UTF-8 in it at all: a spreadsheet's CSV on Windows, or the program's own older files.
    named("Windows-1252");
    text.resize(body.size());
    QChar* out = text.data();
    for (const char b : body) {
        const uchar u = uchar(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? Windows1252High[u - 0x80] : char16_t(u));
    }
    return text;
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
    m_fault = Fault::None;
    qsizetype faultPos = 0;
    takeRecord(m_text, m_pos, m_delimiter, fields, inPlace, &m_fault, &faultPos);
    qsizetype end = m_pos;
    // Read through a view: indexing the string itself would copy the whole text it shares.
    const QStringView text(m_text);
    m_lineNumber = m_nextLine;
    m_nextLine += lineBreaks(text.mid(start, m_pos - start));
    m_faultLine = m_fault == Fault::None ? 0 : m_lineNumber + lineBreaks(text.mid(start, faultPos - start));
    while (end > start && (text[end - 1] == u'\n' || text[end - 1] == u'\r'))
        --end;
    m_last = text.mid(start, end - start);
    while (m_nextNotUtf8 < m_notUtf8.size() && m_notUtf8[m_nextNotUtf8] < start)
        ++m_nextNotUtf8;
    m_lastNotUtf8 = m_nextNotUtf8 < m_notUtf8.size() && m_notUtf8[m_nextNotUtf8] < m_pos;
    ++m_records;
    return true;
}

QString CsvFileFault(const QString& text, const QList<qsizetype>& notUtf8)
{
    const QString refused = QStringLiteral("The file cannot be imported: ");
    const QString nothing = QStringLiteral("\nNothing was imported.");
    CsvReader reader(text);
    reader.setNotUtf8(notUtf8);
    QStringList fields;
    if (!reader.next(fields))
        return {};
    // A quote open at the end of the file has taken every line after it into one field.
    const auto unclosed = [&] {
        return refused + QStringLiteral("the quoted field that starts on line ") + QString::number(reader.faultLine())
               + QStringLiteral(" is never closed, so the lines after it cannot be read.") + nothing;
    };
    if (reader.fault() == CsvReader::Fault::UnclosedQuote)
        return unclosed();
    // Read with commas, such a file has one column, and every required field seems missing.
    const QStringView header = reader.lastRecordText();
    if (!header.contains(u',')) {
        const qsizetype semicolons = header.count(u';'), tabs = header.count(u'\t');
        if (semicolons > 0 || tabs > 0)
            return refused
                   + QStringLiteral("it is not comma-separated. Its header line holds no comma, and its fields seem "
                                    "to be separated by ")
                   + (tabs > semicolons ? QStringLiteral("tabs.") : QStringLiteral("semicolons.")) + nothing;
    }
    if (reader.lastRecordNotUtf8())
        return refused + QStringLiteral("it is read as UTF-8, but its header line holds bytes that are not UTF-8.")
               + nothing;
    while (reader.nextInPlace(fields)) {
        if (reader.fault() == CsvReader::Fault::UnclosedQuote)
            return unclosed();
    }
    return {};
}

bool LoadCsvHeader(const QString& fileName, ctl::ListView& headerList)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        showImportMessage(QStringLiteral("Unable to open '") + fileName + QStringLiteral("'."));
        return false;
    }
    // The header is the first record; a quoted title may span lines. The whole file decides
    // the encoding, as for the import, and a file the import would refuse whole is refused here,
    // before the user maps its columns.
    QList<qsizetype> notUtf8;
    const QString text = CsvTextFromBytes(file.readAll(), nullptr, &notUtf8);
    CsvReader reader(text);
    QStringList titles;
    if (!reader.next(titles) || reader.lastRecordText().isEmpty()) {
        showImportMessage(QStringLiteral("File contains no data."));
        return false;
    }
    if (const QString fault = CsvFileFault(text, notUtf8); !fault.isEmpty()) {
        showImportMessage(fault);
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
