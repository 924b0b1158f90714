#include "transfer/CSV_Text_Support.h"

#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

// Room for a whole file or its text is handed out by the kernel a 4 KB page at a time, each
// first touch a fault of its own, which for a file of tens of megabytes takes longer than the
// reading: asked for in 2 MB pages where the system gives them on request.
void adviseLargePages(void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr Page = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(data) + Page - 1) & ~(Page - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(Page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// Uninitialised text of size characters, its room advised as above.
QString largeText(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    adviseLargePages(text.data(), size * qsizetype(sizeof(QChar)));
    return text;
}

// Where the first character at or after from that is(c) stands in text, or -1. Eight
// characters at a time where lanes (a mask of those of eight that are) can tell: whole files
// and records are read so, and most fields' ends are a few characters away.
template <typename Lanes, typename Is>
qsizetype firstWhere(QStringView text, qsizetype from, [[maybe_unused]] Lanes lanes, Is is)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        if (_mm_movemask_epi8(lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) != 0)
            break;
    }
#endif
    for (; i < n; ++i) {
        if (is(p[i]))
            return i;
    }
    return -1;
}

// Where c first stands in text at or after from, or -1; without the library's call.
qsizetype findChar(QStringView text, qsizetype from, char16_t c)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(short(c));
    const auto lanes = [&](__m128i chunk) { return _mm_cmpeq_epi16(chunk, wanted); };
#else
    const auto lanes = nullptr;
#endif
    return firstWhere(text, from, lanes, [c](char16_t u) { return u == c; });
}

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
            const qsizetype quote = findChar(text, pos, u'"');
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
            const qsizetype quote = findChar(text, pos, u'"');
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
    // A record holds few, and every record is read so.
    qint64 count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = findChar(text, 0, u'\n'); i >= 0; i = findChar(text, i + 1, u'\n'))
        ++count;
    for (qsizetype i = findChar(text, 0, u'\r'); i >= 0; i = findChar(text, i + 1, u'\r')) {
        if (i + 1 >= n || text[i + 1] != u'\n')
            ++count;
    }
    return count;
}

// Windows-1252's characters for the bytes 0x80 to 0x9F. The five it leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) are U+FFFD: such a byte shows the file is in another code page (an
// MS-DOS one writes "ü" as 0x81), so its line is refused rather than stored with a control
// character.
const char16_t Windows1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// UTF-16 in the given byte order as text. A surrogate without its other half, or an odd last
// byte, is read as U+FFFD and its place in the text noted in bad: stored as it stands, each
// engine would store something else of it, and neither the file's text.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian, QList<qsizetype>* bad)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    QString text = largeText(units + bytes.size() % 2);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i) {
        const uchar a = p[2 * i], b = p[2 * i + 1];
        out[i] = QChar(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    const auto refuse = [&](qsizetype at) {
        out[at] = QChar(QChar::ReplacementCharacter);
        if (bad)
            *bad << at;
    };
    for (qsizetype i = 0; i < units; ++i) {
        if (out[i].isHighSurrogate() && i + 1 < units && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            refuse(i);
    }
    if (bytes.size() % 2)
        refuse(units);
    return text;
}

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
// text noted in bad.
QString decodeUtf8(QByteArrayView bytes, QList<qsizetype>* bad)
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
            char32_t c = p[i] & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (p[i + k] & 0x3F);
            text += QStringView(QChar::fromUcs4(c));
        }
        i += length;
    }
    return text;
}

// A character that Windows-1252 text makes of two bytes by chance, an accented capital or ß
// before a symbol ("CAFÉ…", "CAFÉ" and a no-break space, "„Gruß“"): in UTF-8 a rare letter of
// Latin Extended-B, IPA or a modifier (U+0180 to U+02FF), or of Syriac, Thaana or NKo (U+0700 to
// U+07FF). Those that living languages write (Vietnamese ơ and ư, Romanian ș and ț,
// Azerbaijani ə) are not.
bool rareLetter(char32_t c)
{
    switch (c) {
    case 0x01A0: // Ơ ơ Ư ư
    case 0x01A1:
    case 0x01AF:
    case 0x01B0:
    case 0x0218: // Ș ș Ț ț
    case 0x0219:
    case 0x021A:
    case 0x021B:
    case 0x018F: // Ə ə
    case 0x0259: return false;
    default: return (c >= 0x0180 && c <= 0x02FF) || (c >= 0x0700 && c <= 0x07FF);
    }
}

// Whether text holds a C1 control character (U+0080 to U+009F), which no real text holds, or a
// character in the blocks of rareLetter: text of such bytes is weighed, however well formed.
bool holdsDoubtful(QStringView text)
{
    const auto doubtful = [](char16_t u) {
        return (u & 0xffe0) == 0x80 || char16_t(u - 0x0180) < 0x0180 || (u & 0xff00) == 0x0700;
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Lanes from lo to lo + span: what is left after taking lo and then span away is 0.
    const auto within = [&](__m128i chunk, short lo, short span) {
        return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(chunk, _mm_set1_epi16(lo)), _mm_set1_epi16(span)), zero);
    };
    const auto lanes = [&](__m128i chunk) {
        return _mm_or_si128(_mm_or_si128(within(chunk, 0x80, 0x1f), within(chunk, 0x0180, 0x017f)),
                            within(chunk, 0x0700, 0xff));
    };
#else
    const auto lanes = nullptr;
#endif
    return firstWhere(text, 0, lanes, doubtful) >= 0;
}

// Whether a byte has a character in Windows-1252.
bool defined1252(uchar u)
{
    return u < 0x80 || u >= 0xA0 || Windows1252High[u - 0x80] != 0xFFFD;
}

// How much a file's bytes tell for UTF-8 against Windows-1252, each well-formed sequence by what
// both encodings read in it. Windows-1252 forms a sequence only from an accented capital (or ß)
// before a symbol, by chance; so one that UTF-8 reads as an ordinary character weighs as much as
// OrdinaryWeight bytes of no sequence: a UTF-8 file with a few lines pasted in from elsewhere is
// UTF-8, with those lines refused. Against it weigh each byte of no sequence, each C1 control (in
// UTF-8 Windows-1252's "Â’" is one), and each rare letter (rareLetter) whose bytes Windows-1252
// reads as a letter and a symbol.
constexpr qint64 OrdinaryWeight = 4;
qint64 utf8Weight(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qint64 weight = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceAt(p + i, n - i);
        if (length == 0) {
            --weight;
            ++i;
            continue;
        }
        char32_t c = p[i] & (0xFF >> (length + 1));
        bool read1252 = true; // every byte of it a character in Windows-1252
        for (int k = 1; k < length; ++k) {
            c = (c << 6) | (p[i + k] & 0x3F);
            read1252 = read1252 && defined1252(p[i + k]);
        }
        if ((c >= 0x80 && c < 0xA0) || (rareLetter(c) && read1252))
            --weight;
        else
            weight += OrdinaryWeight;
        i += length;
    }
    return weight;
}

// Whether every byte of bytes has a character in Windows-1252.
bool clean1252(QByteArrayView bytes)
{
    for (const char b : bytes) {
        if (!defined1252(uchar(b)))
            return false;
    }
    return true;
}

// Whether one of the fields is name, letter case ignored.
bool holdsName(const QStringList& fields, const QString& name)
{
    return fields.contains(name, Qt::CaseInsensitive);
}

// "a", "a and b", "a, b and c".
QString namesInWords(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// Why the header, read with commas into byComma, is rather that of a file separated by
// semicolons or tabs, or "": when either gives it more fields and it holds no comma, or when
// required names are found only that way (a semicolon file whose quoted title holds a comma).
QString otherSeparator(const QString& text, QStringView header, const QStringList& byComma, const QStringList& required)
{
    QStringList bySemicolon, byTab;
    CsvReader(text, u';').next(bySemicolon);
    CsvReader(text, u'\t').next(byTab);
    const bool tabs = byTab.size() > bySemicolon.size();
    const QStringList& other = tabs ? byTab : bySemicolon;
    if (other.size() <= byComma.size())
        return {};
    const QString separators = tabs ? QStringLiteral("tabs.") : QStringLiteral("semicolons.");
    if (!header.contains(u','))
        return QStringLiteral("it is not comma-separated. Its header line holds no comma, and its fields seem to be "
                              "separated by ")
               + separators;
    QStringList onlyOther;
    for (const QString& name : required) {
        if (holdsName(other, name) && !holdsName(byComma, name))
            onlyOther << name;
    }
    if (onlyOther.isEmpty())
        return {};
    return QStringLiteral("it is not comma-separated. Its header line gives ") + namesInWords(onlyOther)
           + QStringLiteral(" only when its fields are read as separated by ") + separators;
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

QByteArray CsvFileBytes(QFile& file)
{
    const qint64 size = file.size();
    if (size <= 0)
        return file.readAll();
    QByteArray bytes(size, Qt::Uninitialized);
    adviseLargePages(bytes.data(), size);
    bytes.truncate(qMax<qint64>(file.read(bytes.data(), size), 0));
    bytes += file.readAll(); // what a short read left, or a file growing meanwhile added
    return bytes;
}

QString CsvTextFromBytes(const QByteArray& bytes, QString* encoding, QList<qsizetype>* undecoded)
{
    const auto named = [&](const char* name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
    };
    if (undecoded)
        undecoded->clear();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        named("UTF-16"); // the mark gives the byte order, and is dropped
        return decodeUtf16(QByteArrayView(bytes).sliced(2), bytes.startsWith("\xFE"), undecoded);
    }
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? 3 : 0);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = largeText(utf8.requiredSpace(body.size()));
    text.truncate(utf8.appendToBuffer(text.data(), body) - text.constData());
    const bool wellFormed = !utf8.hasError();
    if (wellFormed && (marked || !holdsDoubtful(text))) {
        named("UTF-8");
        return text;
    }
    // The whole file decides (utf8Weight). A file that UTF-8 explains at least as well is UTF-8
    // and its broken bytes stay visible as U+FFFD for their lines to be refused; read as
    // Windows-1252, its real UTF-8 would be stored as "ZoÃ«". Well-formed UTF-8 that
    // Windows-1252 cannot read stays UTF-8.
    if (marked || utf8Weight(body) >= 0 || (wellFormed && !clean1252(body))) {
        text = decodeUtf8(body, undecoded);
        named("UTF-8");
        return text;
    }
    // A spreadsheet's CSV on Windows, or the program's own older files.
    named("Windows-1252");
    text.resize(body.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < body.size(); ++i) {
        const uchar u = uchar(body[i]);
        out[i] = QChar(u >= 0x80 && u < 0xA0 ? Windows1252High[u - 0x80] : char16_t(u));
        if (undecoded && out[i] == QChar(QChar::ReplacementCharacter))
            *undecoded << i;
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
    while (m_nextUndecoded < m_undecoded.size() && m_undecoded[m_nextUndecoded] < start)
        ++m_nextUndecoded;
    m_lastUndecoded = m_nextUndecoded < m_undecoded.size() && m_undecoded[m_nextUndecoded] < m_pos;
    ++m_records;
    return true;
}

QString CsvControlCharacter(QStringView text, bool breaksAllowed)
{
    // Skipped to the first below U+0020, DEL or from U+0080 to U+009F; of those only tab and
    // line breaks may stand, where allowed.
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi16(0x1f);
    const __m128i c1 = _mm_set1_epi16(short(0x80));
    const __m128i del = _mm_set1_epi16(0x7f);
    const auto lanes = [&](__m128i chunk) {
        const __m128i low = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(chunk, space), zero),
                                         _mm_cmpeq_epi16(chunk, del));
        return _mm_or_si128(low, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(chunk, c1), space), zero));
    };
#else
    const auto lanes = nullptr;
#endif
    const auto control = [](char16_t u) { return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xA0); };
    for (qsizetype i = firstWhere(text, 0, lanes, control); i >= 0; i = firstWhere(text, i + 1, lanes, control)) {
        const char16_t u = text.utf16()[i];
        if (breaksAllowed && (u == u'\t' || u == u'\r' || u == u'\n'))
            continue;
        if (u == 0)
            return QStringLiteral(" holds a NUL character.");
        return QStringLiteral(" holds the control character U+")
               + QString::number(u, 16).toUpper().rightJustified(4, u'0') + QLatin1Char('.');
    }
    return {};
}

QString CsvUndecodedWords(const QString& encoding)
{
    // A file read as Windows-1252 was weighed as UTF-8 first and found worse.
    if (encoding == QLatin1String("Windows-1252"))
        return QStringLiteral("neither UTF-8 nor Windows-1252");
    return QStringLiteral("not ") + encoding;
}

// Whether a quoted field opened at or after from, a record's start, is never closed: only the
// quotes are looked at, as takeField reads them, without making the fields. A quote opens a
// field where only blanks stand between it and the record's start, a delimiter or a line break;
// the fields it holds are passed over to its closing quote (a doubled one stands for one).
bool unclosedQuoteFrom(QStringView text, qsizetype from, QChar delimiter)
{
    const qsizetype n = text.size();
    bool atStart = true; // from is a record's start, not just past a closing quote
    for (qsizetype q = findChar(text, from, u'"'); q >= 0; q = findChar(text, q + 1, u'"')) {
        qsizetype before = q;
        while (before > from && text[before - 1] == u' ')
            --before;
        const QChar c = before > from ? text[before - 1] : QChar();
        if (before > from ? c != delimiter && c != u'\r' && c != u'\n' : !atStart)
            continue; // within a field, or after its closing quote: a quote like any other letter
        for (;;) {
            q = findChar(text, q + 1, u'"');
            if (q < 0)
                return true;
            if (q + 1 < n && text[q + 1] == u'"') {
                ++q;
                continue;
            }
            break;
        }
        from = q + 1; // nothing before the closing quote may open another field
        atStart = false;
    }
    return false;
}

QString CsvFileFault(const QString& text, const QList<qsizetype>& undecoded, const QString& encoding,
                     const QStringList& required)
{
    const QString refused = QStringLiteral("The file cannot be imported: ");
    const QString nothing = QStringLiteral("\nNothing was imported.");
    CsvReader reader(text);
    reader.setUndecoded(undecoded);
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
    // A UTF-16 file without its mark reads as UTF-8 with a NUL beside every letter: its titles
    // would match no field, and a NUL in one title would leave its column out unsaid.
    if (reader.lastRecordText().contains(QChar(0)))
        return refused
               + QStringLiteral("its header line holds NUL characters; a UTF-16 file must begin with its byte-order "
                                "mark.")
               + nothing;
    if (const QString other = otherSeparator(text, reader.lastRecordText(), fields, required); !other.isEmpty())
        return refused + other + nothing;
    if (reader.lastRecordUndecoded())
        return refused + QStringLiteral("it is read as ") + encoding
               + QStringLiteral(", but its header line holds bytes that are ") + CsvUndecodedWords(encoding)
               + QLatin1Char('.') + nothing;
    // A title holding one, a tab or a line break included, matches no field and shows as other
    // than it is: said here, rather than its column left out unsaid.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (const QString why = CsvControlCharacter(fields[i], false); !why.isEmpty())
            return refused + QStringLiteral("the title of column ") + QString::number(i + 1) + why + nothing;
    }
    // Most files close every quote: read record by record only to say where one is not.
    if (!unclosedQuoteFrom(text, reader.position(), u','))
        return {};
    while (reader.nextInPlace(fields)) {
        if (reader.fault() == CsvReader::Fault::UnclosedQuote)
            return unclosed();
    }
    return {};
}

bool LoadCsvHeader(const QString& fileName, ctl::ListView& headerList, const QStringList& required)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        showImportMessage(QStringLiteral("Unable to open '") + fileName + QStringLiteral("'."));
        return false;
    }
    // The header is the first record; a quoted title may span lines. The whole file decides
    // the encoding, as for the import, and a file the import would refuse whole is refused here,
    // before the user maps its columns.
    QString encoding;
    QList<qsizetype> undecoded;
    const QString text = CsvTextFromBytes(CsvFileBytes(file), &encoding, &undecoded);
    CsvReader reader(text);
    QStringList titles;
    if (!reader.next(titles) || reader.lastRecordText().isEmpty()) {
        showImportMessage(QStringLiteral("File contains no data."));
        return false;
    }
    if (const QString fault = CsvFileFault(text, undecoded, encoding, required); !fault.isEmpty()) {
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
