#include "reports/HTMLscript.h"

#include "core/ErrorHandler.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "platform/ado/Recordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Path/file access error, as a failure to write a file is numbered elsewhere.
constexpr long kFileError = 75;
constexpr qsizetype kBlock = 1024 * 1024;

// Where UTF-8 goes for n characters of text: none takes more than three bytes.
constexpr qsizetype kUtf8PerChar = 3;

// Writes text as UTF-8 where there is room for it; the end of what was written.
char* putUtf8(char* to, QStringView text)
{
    const char16_t* from = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (from[i] >= 0x80) {
            const QByteArray rest = text.sliced(i).toUtf8();
            std::memcpy(to + i, rest.constData(), size_t(rest.size()));
            return to + i + rest.size();
        }
        to[i] = char(from[i]);
    }
    return to + n;
}

// Text already made UTF-8 page text goes as it is.
char* putUtf8(char* to, QByteArrayView utf8)
{
    // An empty view may hold no address at all, which memcpy must not be given.
    if (utf8.isEmpty())
        return to;
    std::memcpy(to, utf8.data(), size_t(utf8.size()));
    return to + utf8.size();
}

qsizetype utf8Room(QStringView text)
{
    return text.size() * kUtf8PerChar;
}

qsizetype utf8Room(QByteArrayView utf8)
{
    return utf8.size();
}

template <size_t N>
char* putMarkup(char* to, const char (&markup)[N])
{
    std::memcpy(to, markup, N - 1);
    return to + N - 1;
}

// Hands full blocks of the page to a thread of its own that writes them to the file, so the
// report goes on making the next block (reading rows, escaping text) while the last is written.
// A failure to write is kept and raised at the next block handed over or at the close.
class PageWriter {
public:
    explicit PageWriter(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~PageWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Takes the first used bytes of a full block and gives back an empty one to fill.
    std::vector<char> swap(std::vector<char>&& full, size_t used)
    {
        std::unique_lock lock(m_mutex);
        m_queue.push_back({std::move(full), used});
        m_wake.notify_all();
        // A few blocks ahead at most: the page never waits in memory as a whole.
        m_wake.wait(lock, [this] { return m_queue.size() < kAhead; });
        std::vector<char> empty;
        if (!m_spare.empty()) {
            empty = std::move(m_spare.back());
            m_spare.pop_back();
        }
        return empty;
    }
    // Waits until every block handed over is written; the error, if any.
    QString finish()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_queue.empty() && !m_writing; });
        return m_error;
    }
    QString error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    static constexpr size_t kAhead = 8;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_done || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Full full = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            const bool failed = !m_error.isEmpty();
            lock.unlock();
            const QString error = failed ? QString() : writeAll(full.block.data(), full.used);
            lock.lock();
            m_writing = false;
            if (!error.isEmpty())
                m_error = error;
            m_spare.push_back(std::move(full.block));
            m_wake.notify_all();
        }
    }

    QString writeAll(const char* from, size_t left) const
    {
        while (left > 0) {
            const ssize_t n = ::write(m_fd, from, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return QString::fromLocal8Bit(std::strerror(errno));
            }
            from += n;
            left -= size_t(n);
        }
        return QString();
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Full {
        std::vector<char> block;
        size_t used;
    };
    std::deque<Full> m_queue;
    std::vector<std::vector<char>> m_spare;
    bool m_writing = false;
    bool m_done = false;
    QString m_error;
    std::thread m_thread;
};

struct Page {
    QString path;
    // Written aside and renamed into place at the end, so a half-written page never shows.
    // The page is made again from the database at will, so it is not forced to disk first.
    QTemporaryFile file;
    // UTF-8 as it goes to the file, gathered in blocks: a report of every contact writes
    // millions of lines, most of them the reports' own ASCII markup.
    std::vector<char> block;
    qsizetype used = 0;
    std::unique_ptr<PageWriter> writer;
    explicit Page(const QString& p) : path(p), file(p + QStringLiteral(".XXXXXX")) { block.resize(size_t(kBlock)); }
    // The writer goes first: it writes to the file.
    ~Page() { writer.reset(); }

    // Room for n more bytes at the end of the block, which is written first when full.
    char* room(qsizetype n)
    {
        if (used + n > qsizetype(block.size())) {
            flush();
            if (n > qsizetype(block.size()))
                block.resize(size_t(n));
        }
        return block.data() + used;
    }
    void advance(const char* end) { used = end - block.data(); }
    void flush();
    // Writes what is left and waits for it.
    void finish();
};
std::unique_ptr<Page> g_page;

void fail(const QString& what)
{
    throw AppError(kFileError, QStringLiteral("HTMLscript"), what);
}

Page& page()
{
    if (!g_page)
        fail(QStringLiteral("No report page is open."));
    return *g_page;
}

void Page::flush()
{
    if (used == 0)
        return;
    block = writer->swap(std::move(block), size_t(used));
    used = 0;
    if (block.size() < size_t(kBlock))
        block.resize(size_t(kBlock));
    const QString error = writer->error();
    if (!error.isEmpty())
        fail(QStringLiteral("Unable to write the report page %1: %2").arg(path, error));
}

void Page::finish()
{
    flush();
    const QString error = writer->finish();
    if (!error.isEmpty())
        fail(QStringLiteral("Unable to write the report page %1: %2").arg(path, error));
}

// Removes a file on a thread of its own; the last removal is waited for before the next and
// at exit.
class Remover {
public:
    ~Remover() { wait(); }
    void remove(QByteArray path)
    {
        wait();
        m_thread = std::thread([path = std::move(path)] { ::unlink(path.constData()); });
    }

private:
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::thread m_thread;
};

// Puts the page written aside in place of the last one. The last page is first moved aside and
// removed afterwards by a thread of its own: renaming over a file makes the file system start
// writing the new one out at once, and removing a page of hundreds of megabytes takes the
// file system a while, neither of which the user needs to wait for.
void putInPlace(const QByteArray& written, const QByteArray& target)
{
    static Remover remover;
    QByteArray last = written + ".old";
    if (::access(target.constData(), F_OK) != 0 || std::rename(target.constData(), last.constData()) != 0)
        last.clear();
    if (std::rename(written.constData(), target.constData()) != 0) {
        const int error = errno;
        if (!last.isEmpty())
            std::rename(last.constData(), target.constData());
        fail(QStringLiteral("Unable to put the report page in place as %1: %2")
                 .arg(QFile::decodeName(target), QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!last.isEmpty())
        remover.remove(std::move(last));
}

template <size_t N>
void markupLine(const char (&markup)[N])
{
    Page& p = page();
    char* to = putMarkup(p.room(N + 1), markup);
    p.advance(putMarkup(to, "\r\n"));
}

void line(const QString& text)
{
    Page& p = page();
    char* to = putUtf8(p.room(text.size() * kUtf8PerChar + 2), text);
    p.advance(putMarkup(to, "\r\n"));
}

} // namespace

QString HtmlReportPath()
{
    return AppFile(QStringLiteral("Reports/temp.htm"));
}

QString HtmlHeaderPath()
{
    return AppFile(QStringLiteral("Reports/header.htm"));
}

bool HtmlReportOpen()
{
    return bool(g_page);
}

QString HtmlText(const QString& text)
{
    // Most stored texts hold nothing to escape: they go through as they are.
    for (const QChar c : text) {
        if (c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\'')
            return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
    }
    return text;
}

QString HtmlLines(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList parts = flat.split(QLatin1Char('\n'));
    for (QString& part : parts)
        part = HtmlText(part);
    return parts.join(QLatin1String("<BR>"));
}

QString OpenHtmlReport(const QString& heading, const QString& title)
{
    // A page left open by a report that never ended is dropped, not shown.
    g_page.reset();
    const QString path = HtmlReportPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(QStringLiteral("Unable to make the report folder %1.").arg(QFileInfo(path).absolutePath()));
    auto fresh = std::make_unique<Page>(path);
    if (!fresh->file.open())
        fail(QStringLiteral("Unable to create the report page %1: %2").arg(path, fresh->file.errorString()));
    fresh->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther);
    fresh->writer = std::make_unique<PageWriter>(fresh->file.handle());
    g_page = std::move(fresh);

    static const char* const head[] = {
        "<!DOCTYPE html>",
        "<html>",
        "<head>",
        "<meta charset=\"utf-8\">",
    };
    for (const char* l : head)
        line(QLatin1String(l));
    line(QStringLiteral("<title>") + HtmlText(title) + QStringLiteral("</title>"));
    static const char* const style[] = {
        "<style>",
        "<!--",
        "@font-face",
        "{font-family:Verdana;",
        "panose-1:2 11 6 4 3 5 4 4 2 4;",
        "mso-font-charset:0;",
        "mso-generic-font-family:swiss;",
        "mso-font-pitch:variable;",
        "mso-font-signature:647 0 0 0 159 0;}",
        "p",
        "{margin:0cm;",
        "margin-bottom:.0001pt;",
        "mso-pagination:widow-orphan;",
        "font-size:9.0pt;",
        "mso-bidi-font-size:12.0pt;",
        "font-family:Verdana;",
        "mso-fareast-font-family:\"Times New Roman\";",
        "mso-bidi-font-family:\"Times New Roman\"}",
        "table.t{border-collapse:collapse;border:none;border-spacing:0;mso-border-alt:solid windowtext .5pt;"
        "mso-padding-alt:3pt 3pt 3pt 3pt}",
        "td{vertical-align:top;text-align:left;border:none;mso-border-left-alt:none;padding:2pt 2pt 2pt 2pt}",
        "td.e{border:solid windowtext .5pt;border-left:none;mso-border-left-alt:solid windowtext .5pt}",
        "td.c{text-align:center}",
        "td.r{text-align:right}",
        "td.j{text-align:justify}",
        "td.m{vertical-align:middle}",
        "td.b{vertical-align:bottom}",
        "td.s{vertical-align:baseline}",
        "-->",
        "</style>",
        "</head>",
        "<body lang=EN-GB style='tab-interval:36.0pt'>",
    };
    for (const char* l : style) {
        if (qstrcmp(l, "-->") == 0)
            for (qint16 size = 1; size <= 6; ++size)
                line(QStringLiteral(".s%1{").arg(size) + FontSizeStyle(size) + QLatin1Char('}'));
        line(QLatin1String(l));
    }

    QFile header(HtmlHeaderPath());
    if (header.exists() && header.open(QIODevice::ReadOnly)) {
        while (!header.atEnd()) {
            QByteArray raw = header.readLine();
            while (raw.endsWith('\n') || raw.endsWith('\r'))
                raw.chop(1);
            line(QString::fromUtf8(raw));
        }
    }

    WriteHtmlPara(5, 1, heading);
    return path;
}

QString FontSizeStyle(qint16 size)
{
    static const int points[] = {7, 8, 9, 10, 12, 14};
    if (size < 1 || size > 6)
        return QString();
    return QStringLiteral("font-size:%1.0pt;mso-bidi-font-size:12.0pt").arg(points[size - 1]);
}

namespace {

// Room for a paragraph's markup around its text.
constexpr qsizetype kParaMarkup = 32;

// One paragraph: its size as a class of the page's style (none outside 1 to 6), bold when 1.
template <typename Text>
char* putPara(char* to, qint16 size, qint16 bold, Text text)
{
    if (size >= 1 && size <= 6) {
        to = putMarkup(to, "<p class=s");
        *to++ = char('0' + size);
        *to++ = '>';
    } else {
        to = putMarkup(to, "<p>");
    }
    // An empty bold element is refused by validators; an empty paragraph is not.
    const bool b = bold == 1 && !text.isEmpty();
    if (b)
        to = putMarkup(to, "<b>");
    to = putUtf8(to, text);
    if (b)
        to = putMarkup(to, "</b>");
    return putMarkup(to, "</p>");
}

} // namespace

void WriteHtmlPara(qint16 size, qint16 bold, const QString& text)
{
    if (size == 0) {
        line(text);
        return;
    }
    Page& p = page();
    char* to = putPara(p.room(utf8Room(QStringView(text)) + kParaMarkup), size, bold, QStringView(text));
    p.advance(putMarkup(to, "\r\n"));
}

void WriteHtmlParaUtf8(qint16 size, qint16 bold, QByteArrayView utf8)
{
    Page& p = page();
    char* to = size == 0 ? putUtf8(p.room(utf8.size() + 2), utf8)
                         : putPara(p.room(utf8.size() + kParaMarkup), size, bold, utf8);
    p.advance(putMarkup(to, "\r\n"));
}

void OpenHtmlTable()
{
    markupLine("<table class=t>");
}

namespace {

// Room for a cell's markup around its text.
constexpr qsizetype kCellMarkup = 96;
// The longest markup before and after a cell's text that is made once for all its cells;
// copied whole, so together within the room of a cell.
constexpr qsizetype kCellHead = 64;
constexpr qsizetype kCellTail = 24;
static_assert(kCellHead + kCellTail <= kCellMarkup);

// A cell's width or span: three digits at most, but for what a caller might give.
char* putNumber(char* to, qint16 n)
{
    if (n >= 100 && n < 1000) {
        *to++ = char('0' + n / 100);
        *to++ = char('0' + n / 10 % 10);
        *to++ = char('0' + n % 10);
        return to;
    }
    return std::to_chars(to, to + 8, int(n)).ptr;
}

template <typename Text>
char* putCellMarkup(char* to, qint16 span, qint16 size, qint16 hAlign, qint16 vAlign, qint16 bold, qint16 width,
                    Text text)
{
    // The page's style holds what cells share; a cell names only how it differs.
    static const char kHorizontal[] = {0, 'c', 'r', 'j'};
    static const char kVertical[] = {0, 'm', 'b', 's'};
    char classes[3];
    int count = 0;
    if (hAlign >= 1 && hAlign <= 3)
        classes[count++] = kHorizontal[hAlign];
    if (vAlign >= 1 && vAlign <= 3)
        classes[count++] = kVertical[vAlign];
    if (HtmlTableBorder == 1)
        classes[count++] = 'e';
    to = putMarkup(to, "<td");
    if (span > 1) {
        to = putMarkup(to, " colspan=");
        to = putNumber(to, span);
    }
    if (count == 1) {
        to = putMarkup(to, " class=");
        *to++ = classes[0];
    } else if (count > 1) {
        to = putMarkup(to, " class=\"");
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                *to++ = ' ';
            *to++ = classes[i];
        }
        *to++ = '"';
    }
    if (width > 0) {
        to = putMarkup(to, " style='width:");
        to = putNumber(to, width);
        to = putMarkup(to, "px'");
    }
    *to++ = '>';
    to = size == 0 ? putUtf8(to, text) : putPara(to, size, bold, text);
    return putMarkup(to, "</td>\r\n");
}

// A cell's markup before and after its text, made once for each way a page writes its cells:
// a report writes millions of cells in a handful of ways.
struct CellForm {
    quint64 key = ~quint64(0); // none
    char head[kCellHead];
    char tail[kCellTail];
    quint8 headSize = 0, tailSize = 0;
};

// The forms met so far, each in the place its key picks; one made later in the same place
// takes it.
std::array<CellForm, 32> g_cellForms;

// Makes the form of a cell in the place its key picks; null where it is not kept.
[[gnu::noinline]] const CellForm* makeCellForm(CellForm& form, quint64 key, qint16 span, qint16 size, qint16 hAlign,
                                               qint16 vAlign, bool b, qint16 width)
{
    // Made around an empty text, which has no bold element: b adds it.
    char made[2 * kCellMarkup];
    const char* end = putCellMarkup(made, span, size, hAlign, vAlign, 0, width, QByteArrayView());
    const std::string_view markup(made, size_t(end - made));
    const size_t headSize = markup.find(size == 0 ? "</td>" : "</p>");
    const size_t bold = b ? 4 : 0;
    if (headSize == std::string_view::npos || headSize + bold > size_t(kCellHead)
        || markup.size() - headSize + bold > size_t(kCellTail))
        return nullptr;
    const size_t tailSize = markup.size() - headSize;
    form.key = key;
    std::memcpy(form.head, made, headSize);
    if (b)
        std::memcpy(form.head + headSize, "<b>", 3);
    form.headSize = quint8(headSize + (b ? 3 : 0));
    if (b)
        std::memcpy(form.tail, "</b>", 4);
    std::memcpy(form.tail + bold, made + headSize, tailSize);
    form.tailSize = quint8(bold + tailSize);
    return &form;
}

// The form of a cell, or null where it is not kept; b: the text is bold.
inline const CellForm* cellForm(qint16 span, qint16 size, qint16 hAlign, qint16 vAlign, bool b, qint16 width)
{
    // Whatever the markup is made from in one number, for the values that fit (reports use
    // a few small ones); the border the page's cells draw included.
    if ((quint16(span + 128) | quint16(size + 128) | quint16(hAlign + 128) | quint16(vAlign + 128)) >= 256)
        return nullptr;
    const quint64 key = quint64(quint8(span)) | quint64(quint8(size)) << 8 | quint64(quint8(hAlign)) << 16
                        | quint64(quint8(vAlign)) << 24 | quint64(quint16(width)) << 32 | quint64(b) << 48
                        | quint64(HtmlTableBorder == 1) << 49;
    CellForm& form = g_cellForms[size_t((key * 0x9E3779B97F4A7C15ull) >> 59)];
    if (form.key == key)
        return &form;
    return makeCellForm(form, key, span, size, hAlign, vAlign, b, width);
}

template <typename Text>
[[gnu::always_inline]] inline char* putCell(char* to, qint16 span, qint16 size, qint16 hAlign, qint16 vAlign,
                                            qint16 bold, qint16 width, Text text)
{
    // An empty bold element is refused by validators; an empty paragraph is not.
    const bool b = size != 0 && bold == 1 && !text.isEmpty();
    const CellForm* form = cellForm(span, size, hAlign, vAlign, b, width);
    if (!form)
        return putCellMarkup(to, span, size, hAlign, vAlign, bold, width, text);
    // Whole arrays copied, in few moves, into the room each cell is given; only their sizes count.
    std::memcpy(to, form->head, sizeof form->head);
    to = putUtf8(to + form->headSize, text);
    std::memcpy(to, form->tail, sizeof form->tail);
    return to + form->tailSize;
}

} // namespace

void WriteHtmlCell(qint16 span, qint16 size, qint16 hAlign, qint16 vAlign, qint16 bold, qint16 width,
                   const QString& text)
{
    Page& p = page();
    p.advance(
        putCell(p.room(utf8Room(text) + kCellMarkup), span, size, hAlign, vAlign, bold, width, QStringView(text)));
}

void WriteHtmlCellUtf8(qint16 span, qint16 size, qint16 hAlign, qint16 vAlign, qint16 bold, qint16 width,
                       QByteArrayView utf8)
{
    Page& p = page();
    p.advance(putCell(p.room(utf8.size() + kCellMarkup), span, size, hAlign, vAlign, bold, width, utf8));
}

void AppendHtmlText(QByteArray& to, QStringView text)
{
    const qsizetype at = to.size();
    // No character takes more than an entity's six bytes.
    to.resize(at + text.size() * 6);
    char* out = to.data() + at;
    const char16_t* from = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i];
        switch (c) {
        case u'<': out = putMarkup(out, "&lt;"); continue;
        case u'>': out = putMarkup(out, "&gt;"); continue;
        case u'&': out = putMarkup(out, "&amp;"); continue;
        case u'"': out = putMarkup(out, "&quot;"); continue;
        case u'\'': out = putMarkup(out, "&#39;"); continue;
        default: break;
        }
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, from[++i]);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone half of a pair, as toUtf8 writes it.
            *out++ = '?';
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    to.truncate(out - to.constData());
}

namespace {

// The bytes of UTF-8 that AppendHtmlUtf8 cannot copy as they are: the escaped ones and any
// beyond ASCII.
constexpr std::array<bool, 256> kNotPlain = [] {
    std::array<bool, 256> table{};
    for (int c = 0x80; c < 0x100; ++c)
        table[size_t(c)] = true;
    for (const char c : {'<', '>', '&', '"', '\''})
        table[uchar(c)] = true;
    return table;
}();

} // namespace

void AppendHtmlUtf8(QByteArray& to, QByteArrayView utf8)
{
    // Most stored texts hold nothing to escape: copied whole.
    bool plain = true;
    for (const char c : utf8) {
        if (kNotPlain[uchar(c)]) {
            plain = false;
            break;
        }
    }
    if (plain) {
        if (!utf8.isEmpty()) {
            const qsizetype end = to.size();
            to.resize(end + utf8.size());
            std::memcpy(to.data() + end, utf8.data(), size_t(utf8.size()));
        }
        return;
    }
    const qsizetype at = to.size();
    to.resize(at + utf8.size() * 6);
    char* out = to.data() + at;
    for (const char c : utf8) {
        switch (c) {
        case '<': out = putMarkup(out, "&lt;"); continue;
        case '>': out = putMarkup(out, "&gt;"); continue;
        case '&': out = putMarkup(out, "&amp;"); continue;
        case '"': out = putMarkup(out, "&quot;"); continue;
        case '\'': out = putMarkup(out, "&#39;"); continue;
        default: break;
        }
        if (uchar(c) >= 0x80) {
            // Text beyond ASCII is decoded first, so that a malformed sequence reads as the
            // page has always shown it.
            to.truncate(at);
            AppendHtmlText(to, QString::fromUtf8(utf8));
            return;
        }
        *out++ = c;
    }
    to.truncate(out - to.constData());
}

namespace {

// One row, its three cells made at once: the one-item-per-line reports write millions.
template <typename Text>
void labelValueRow(Text label, Text value)
{
    Page& p = page();
    char* to = p.room(utf8Room(label) + utf8Room(value) + 3 * kCellMarkup + 32);
    to = putMarkup(to, "<TR>\r\n");
    to = putCell(to, 1, 2, 0, 0, 1, 100, QByteArrayView("&nbsp;"));
    to = putCell(to, 1, 2, 0, 0, 1, 200, label);
    to = putCell(to, 1, 2, 0, 0, 0, 200, value);
    p.advance(putMarkup(to, "</TR>\r\n"));
}

} // namespace

void WriteLabelValueRow(const QString& label, const QString& value)
{
    labelValueRow(QStringView(label), QStringView(value));
}

void WriteLabelValueRowUtf8(QByteArrayView label, QByteArrayView value)
{
    labelValueRow(label, value);
}

QString FieldAsHtml(const ado::Recordset& rs, const QString& fieldName)
{
    return FieldAsHtml(fieldName, rs.value(fieldName));
}

QString FieldAsHtml(const QString& fieldName, const QVariant& raw)
{
    return FieldAsHtml(FieldLinkOf(fieldName), raw);
}

FieldLink FieldLinkOf(const QString& fieldName)
{
    if (fieldName.contains(QLatin1String("EMAIL"), Qt::CaseInsensitive))
        return FieldLink::Mail;
    if (fieldName.contains(QLatin1String("URL"), Qt::CaseInsensitive)
        || fieldName.contains(QLatin1String("WEB"), Qt::CaseInsensitive))
        return FieldLink::Web;
    return FieldLink::Text;
}

namespace {

// Where a field's link goes; none for plain text or a field of spaces alone.
QString linkTarget(FieldLink link, QStringView value)
{
    if (link == FieldLink::Text || value.trimmed().isEmpty())
        return QString();
    return link == FieldLink::Mail ? MailtoAddress(value.toString()) : WebAddress(value.trimmed().toString());
}

} // namespace

QString FieldAsHtml(FieldLink link, const QVariant& raw)
{
    const QString value = raw.isNull() ? QString() : raw.toString();
    const QString target = linkTarget(link, value);
    if (target.isEmpty())
        return HtmlText(value);
    return QStringLiteral("<a href=\"") + HtmlText(target) + QStringLiteral("\">") + HtmlText(value)
           + QStringLiteral("</a>");
}

bool AppendPlainLinkUtf8(QByteArray& to, FieldLink link, QByteArrayView utf8)
{
    // An empty text is no address, and adds nothing.
    if (utf8.isEmpty())
        return true;
    if (link != FieldLink::Mail)
        return false;
    // An address of the characters percent encoding and the page both keep as they are (and
    // so no space to trim) is its own link: FieldAsHtml's link, made without converting it.
    for (const char c : utf8) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                          || c == '.' || c == '_' || c == '~' || c == '@';
        if (!kept)
            return false;
    }
    const qsizetype at = to.size();
    to.resize(at + 2 * utf8.size() + 32);
    char* out = putMarkup(to.data() + at, "<a href=\"mailto:");
    out = putUtf8(out, utf8);
    out = putMarkup(out, "\">");
    out = putUtf8(out, utf8);
    out = putMarkup(out, "</a>");
    to.truncate(out - to.constData());
    return true;
}

void AppendFieldHtml(QByteArray& to, FieldLink link, const QVariant& raw)
{
    if (raw.isNull())
        return;
    // A text is read where the value holds it, without a copy.
    QString converted;
    const QString* value = static_cast<const QString*>(raw.constData());
    if (raw.metaType().id() != QMetaType::QString) {
        converted = raw.toString();
        value = &converted;
    }
    const QString target = linkTarget(link, *value);
    if (target.isEmpty()) {
        AppendHtmlText(to, *value);
        return;
    }
    to += "<a href=\"";
    AppendHtmlText(to, target);
    to += "\">";
    AppendHtmlText(to, *value);
    to += "</a>";
}

void OpenHtmlRow()
{
    markupLine("<TR>");
}

void CloseHtmlRow()
{
    markupLine("</TR>");
}

void CloseHtmlTable()
{
    markupLine("</TABLE>");
}

void WriteEmptyHtmlRow()
{
    OpenHtmlRow();
    WriteHtmlCell(1, 2, 0, 0, 0, 0, QStringLiteral("&nbsp;"));
    CloseHtmlRow();
}

void WriteHtmlRule()
{
    markupLine("<HR>");
}

bool CloseHtmlReport(QWidget* owner)
{
    if (!g_page)
        return false;
    WriteHtmlPara(0, 0, QStringLiteral("</body>"));
    WriteHtmlPara(0, 0, QStringLiteral("</html>"));
    std::unique_ptr<Page> done = std::move(g_page);
    done->finish();
    done->writer.reset();
    done->file.close();
    if (done->file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Unable to write the report page %1: %2").arg(done->path, done->file.errorString()));
    putInPlace(QFile::encodeName(done->file.fileName()), QFile::encodeName(done->path));
    done->file.setAutoRemove(false);
    QString path = done->path;
    if (FileExists(path))
        OpenDocument(owner, path);
    return true;
}

void DiscardHtmlReport()
{
    // The page written aside is removed with it.
    g_page.reset();
}

void WriteHtmlRowUtf8(std::initializer_list<HtmlRowCell> cells)
{
    qsizetype room = 16;
    for (const HtmlRowCell& c : cells)
        room += c.text.size() + kCellMarkup;
    Page& p = page();
    char* to = putMarkup(p.room(room), "<TR>\r\n");
    for (const HtmlRowCell& c : cells)
        to = putCell(to, 1, 2, c.hAlign, 0, c.bold, c.width, c.text);
    p.advance(putMarkup(to, "</TR>\r\n"));
}
