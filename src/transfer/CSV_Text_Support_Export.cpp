#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"
#include "transfer/TransferODBC_p.h"

#include <QLocale>
#include <QSaveFile>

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

// A text cell of ASCII alone, quoted straight from the engine's own bytes, no text made: what
// appendField writes for it. False, with nothing written, for any other.
bool appendAsciiCell(QByteArray& line, QByteArrayView bytes, bool safeCells)
{
    if (safeCells && !bytes.isEmpty() && QByteArrayView("=+-@\t\r").contains(bytes.front()))
        return false;
    qsizetype quotes = 0;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
        quotes += c == '"';
    }
    const qsizetype start = line.size();
    line.resize(start + bytes.size() + quotes + 2);
    char* out = line.data() + start;
    *out++ = '"';
    for (const char c : bytes) {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out = '"';
    return true;
}

constexpr qsizetype FlushBytes = 1 << 16;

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
        QByteArray lines; // written a few rows at a time
        lines.reserve(FlushBytes * 2);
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
                    lines += ',';
                QByteArrayView bytes;
                if (out[i].cell == Cell::Plain && out[i].text && row.utf8(out[i].index, bytes)
                    && appendAsciiCell(lines, bytes, safeCells))
                    continue;
                QVariant value = row.value(out[i].index);
                if (sqlite && value.typeId() == QMetaType::Double)
                    value = sqliteFractionText(row, out[i].index, value.toDouble());
                appendField(lines, value, out[i].cell, out[i].text, safeCells);
            }
            lines += "\r\n";
            if (lines.size() >= FlushBytes) {
                if (file->write(lines) < 0)
                    writeFailed = true;
                lines.resize(0);
            }
            ++written;
            // The rows are read once, so their number is known only at the end.
            if (progress && written % 256 == 0 && !progress(written, 0))
                cancelled = true;
        });
        if (!lines.isEmpty() && file->write(lines) < 0)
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
