#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"
#include "transfer/TransferODBC_p.h"

#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

void exportMessage(const QString& text, int icon = dlg::Information)
{
    dlg::messageBox(text, icon, QStringLiteral("CSV Export"));
}

enum class Cell { Plain, Sex, Date };

// A decimal as PostgreSQL gives it, an amount's four places ("12345678.9900", "0.0000") written
// as SQLite holds it, without the zeros after its last digit ("12345678.99", "0"), so that an
// amount reads the same from both engines; any other decimal as given.
QString amountText(const QString& digits)
{
    const qsizetype point = digits.indexOf(u'.');
    if (point < 0 || digits.size() - point - 1 != 4)
        return digits;
    qsizetype end = digits.size();
    while (digits[end - 1] == u'0')
        --end;
    if (end == point + 1)
        --end;
    return digits.left(end);
}

// A fraction SQLite holds as a double, as its own text where that text gives the same double
// ("2.0", "12345678.99"); where the engine's 15 digits lose one ("123456789012.3456" is
// "123456789012.346"), the shortest decimal that does, so an amount keeps every digit.
QString sqliteFractionText(const ado::RowView& row, int column, double value)
{
    QString text = row.text(column);
    bool ok = false;
    if (text.toDouble(&ok) == value && ok)
        return text;
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// One value appended in the file's form (UTF-8): texts quoted, numbers in C form with ".",
// whatever the user's locale; an empty text "", an empty number 0.
void appendField(QByteArray& line, const QVariant& value, Cell cell, bool textColumn, bool safeCells)
{
    if (cell == Cell::Sex) {
        const qint64 code = value.isNull() ? 0 : value.toLongLong();
        line += code == 1 ? "\"Female\"" : code == 2 ? "\"Male\"" : "\"Not Specified\"";
        return;
    }
    if (cell == Cell::Date) {
        // 0 is the stored form of no date: nothing is invented for it.
        if (value.isNull() || value.toLongLong() == 0)
            line += "\"\"";
        else
            AppendCsvQuoted(line, LongToDateString(value));
        return;
    }
    if (value.isNull()) {
        line += textColumn ? "\"\"" : "0";
        return;
    }
    // A number column may come back as digits in text (PostgreSQL's NUMERIC): already C form.
    if (!textColumn && value.typeId() == QMetaType::QString) {
        line += amountText(*static_cast<const QString*>(value.constData())).toUtf8();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (safeCells && !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.at(0)))
            AppendCsvQuoted(line, QLatin1Char('\'') + text);
        else
            AppendCsvQuoted(line, text);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        line += QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
        return;
    case QMetaType::Bool: line += value.toBool() ? '1' : '0'; return;
    case QMetaType::Int:
    case QMetaType::LongLong: line += QByteArray::number(value.toLongLong()); return;
    case QMetaType::UInt:
    case QMetaType::ULongLong: line += QByteArray::number(value.toULongLong()); return;
    default: AppendCsvQuoted(line, value.toString()); return;
    }
}

// The file's lines, written in place: room is made once a field rather than once a
// character, and each field is written without a call a character.
class Lines {
public:
    Lines() { m_bytes.resize(kFlushBytes * 2); }
    qsizetype size() const { return m_used; }
    // Room for n more bytes, at where the next goes.
    char* room(qsizetype n)
    {
        if (m_bytes.size() - m_used < n)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n));
        return m_bytes.data() + m_used;
    }
    void wrote(const char* end) { m_used = end - m_bytes.constData(); }
    void append(QByteArrayView bytes)
    {
        char* at = room(bytes.size());
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
        wrote(at + bytes.size());
    }
    void append(char c)
    {
        char* at = room(1);
        *at = c;
        wrote(at + 1);
    }
    QByteArrayView bytes() const { return QByteArrayView(m_bytes.constData(), m_used); }
    void clear() { m_used = 0; }

    static constexpr qsizetype kFlushBytes = 1 << 16;

private:
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// Whether eight bytes hold a byte of 0x80 or more, or a quote.
bool asciiWithQuote(quint64 eight)
{
    constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const quint64 quotes = eight ^ (ones * '"');
    return ((eight | ((quotes - ones) & ~quotes)) & highs) != 0;
}

// A text cell of ASCII alone, quoted straight from the engine's own bytes, no text made: what
// appendField writes for it. False, with nothing written, for any other.
bool appendAsciiCell(Lines& lines, QByteArrayView bytes, bool safeCells)
{
    if (safeCells && !bytes.isEmpty() && QByteArrayView("=+-@\t\r").contains(bytes.front()))
        return false;
    const qsizetype n = bytes.size();
    const char* in = bytes.data();
    char* out = lines.room(2 * n + 2);
    *out++ = '"';
    qsizetype i = 0;
    // Eight at a time while there is neither a quote nor a byte of 0x80 or more among them.
    for (; i + 8 <= n; i += 8) {
        quint64 eight;
        std::memcpy(&eight, in + i, sizeof eight);
        if (asciiWithQuote(eight))
            break;
        std::memcpy(out, &eight, sizeof eight);
        out += 8;
    }
    for (; i < n; ++i) {
        const char c = in[i];
        if (uchar(c) >= 0x80)
            return false; // nothing kept: what was written lies beyond the lines' size
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    lines.wrote(out);
    return true;
}

struct ColumnOut {
    int index = -1;
    Cell cell = Cell::Plain;
    bool text = false;
};

} // namespace

qint64 Export_CSV_File(const QString& fileName, const QList<CsvExportField>& fields, const QString& sql, bool safeCells,
                       const CsvProgress& progress)
{
    const QString failed = QStringLiteral("Export failed, maybe an invalid SQL query was passed.");
    QList<CsvExportField> ticked;
    for (const CsvExportField& f : fields) {
        if (f.ticked)
            ticked << f;
    }
    if (!IsAcceptableSelect(sql)) {
        exportMessage(failed, dlg::Exclamation);
        return -1;
    }
    if (ticked.isEmpty())
        return -1;

    const bool sqlite = DBConnection().engine() == ado::Engine::Sqlite;
    qint64 written = 0;
    bool cancelled = false, unknownColumn = false, writeFailed = false;
    std::unique_ptr<QSaveFile> file;
    const bool ran = RunWithRetry(QStringLiteral("Export_CSV_File"), [&] {
        written = 0;
        cancelled = unknownColumn = writeFailed = false;
        file = std::make_unique<QSaveFile>(fileName); // a retry starts the file afresh
        if (!file->open(QIODevice::WriteOnly)) {
            writeFailed = true;
            return;
        }
        QStringList header;
        for (const CsvExportField& f : ticked)
            header << QuoteCsvField(f.title);
        file->write(CsvRecordLine(header).toUtf8());

        QVector<ColumnOut> out;
        Lines lines;     // written a few rows at a time
        QByteArray cell; // a field of another form, made apart, keeping its room
        OpenSelectRecordset(sql, [&](const ado::RowView& row) {
            if (cancelled || unknownColumn || writeFailed)
                return;
            if (out.isEmpty()) {
                for (const CsvExportField& f : ticked) {
                    ColumnOut c;
                    for (int i = 0; i < row.count() && c.index < 0; ++i) {
                        if (row.name(i).toUpper() == f.key)
                            c.index = i;
                    }
                    if (c.index < 0) {
                        unknownColumn = true;
                        return;
                    }
                    c.cell = f.key == QLatin1String("CUST_SEX")   ? Cell::Sex
                             : f.key == QLatin1String("CUST_DOB") ? Cell::Date
                                                                  : Cell::Plain;
                    c.text = row.type(c.index).id() == QMetaType::QString;
                    out << c;
                }
            }
            for (int i = 0; i < out.size(); ++i) {
                if (i)
                    lines.append(',');
                const ColumnOut& c = out[i];
                QByteArrayView bytes;
                if (c.cell == Cell::Plain && c.text && row.utf8(c.index, bytes)
                    && appendAsciiCell(lines, bytes, safeCells))
                    continue;
                // A whole number, as the engines hand a date, a sex or a key over, without a
                // value made for it.
                if (qint64 whole = 0; c.cell != Cell::Plain && row.isWhole(c.index, whole)) {
                    if (c.cell == Cell::Sex) {
                        lines.append(whole == 1   ? QByteArrayView("\"Female\"")
                                     : whole == 2 ? QByteArrayView("\"Male\"")
                                                  : QByteArrayView("\"Not Specified\""));
                        continue;
                    }
                    if (whole == 0) {
                        lines.append(QByteArrayView("\"\"")); // no date
                        continue;
                    }
                    auto date = qint32(whole);
                    cell.resize(0);
                    AppendCsvQuoted(cell, LongToDateString(date));
                    lines.append(cell);
                    continue;
                }
                if (c.cell == Cell::Plain && row.isNull(c.index)) {
                    lines.append(c.text ? QByteArrayView("\"\"") : QByteArrayView("0"));
                    continue;
                }
                QVariant value = row.value(c.index);
                if (sqlite && value.typeId() == QMetaType::Double)
                    value = sqliteFractionText(row, c.index, value.toDouble());
                cell.resize(0);
                appendField(cell, value, c.cell, c.text, safeCells);
                lines.append(cell);
            }
            lines.append(QByteArrayView("\r\n"));
            if (lines.size() >= Lines::kFlushBytes) {
                if (file->write(lines.bytes().data(), lines.size()) < 0)
                    writeFailed = true;
                lines.clear();
            }
            ++written;
            // The rows are read once, so their number is known only at the end.
            if (progress && written % 256 == 0 && !progress(written, 0))
                cancelled = true;
        });
        if (lines.size() > 0 && file->write(lines.bytes().data(), lines.size()) < 0)
            writeFailed = true;
    });
    if (ran && !cancelled && !unknownColumn && !writeFailed && written == 0) {
        file->cancelWriting(); // the file of that name stays as it was
        file->commit();
        exportMessage(QStringLiteral("No Records found in database."));
        return -1;
    }
    if (!ran || cancelled || unknownColumn || writeFailed) {
        if (file)
            file->cancelWriting();
        if (unknownColumn)
            exportMessage(failed, dlg::Exclamation);
        else if (writeFailed)
            exportMessage(QStringLiteral("Unable to write '") + fileName + QStringLiteral("'."), dlg::Exclamation);
        else if (cancelled)
            exportMessage(QStringLiteral("The export was cancelled; no file was written."));
        return -1;
    }
    if (!file->commit()) {
        exportMessage(QStringLiteral("Unable to write '") + fileName + QStringLiteral("'."), dlg::Exclamation);
        return -1;
    }
    exportMessage(QStringLiteral("Export complete:\n") + QString::number(written)
                  + QStringLiteral(" Records where exported."));
    return written;
}
