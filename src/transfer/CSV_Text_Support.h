#pragma once
// The CSV text form of the export and the import: RFC 4180 fields and records, UTF-8, CR LF;
// the import also reads UTF-16 and Windows-1252.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QFile;

namespace ctl {
class ListView;
}
namespace ado {
class RowView;
}

// The text in double quotes, inner double quotes doubled.
QString QuoteCsvField(const QString& text);
// Appends text to a UTF-8 line as QuoteCsvField writes it, without making the quoted text first.
void AppendCsvQuoted(QByteArray& line, QStringView text);
// Number of fields of one record's text (0 for an empty one).
qint16 CountCsvFields(const QString& line, const QString& delimiter);
// Field fieldNo (from 1) of one record's text, unquoted; "" when there is no such field.
QString GetCsvField(const QString& line, const QString& delimiter, qint16 fieldNo);
// Lists the named columns of the file's first record in headerList, keyed "?" + position.
// Shows its own message (title "CSV Import") and returns false when the file is of no use,
// as CsvFileFault tells with the set's required field titles.
bool LoadCsvHeader(const QString& fileName, ctl::ListView& headerList, const QStringList& required = {});

// Reads records out of a whole file's text: quoted fields may hold the delimiter, doubled
// quotes and line breaks; lines end in CR LF or LF. Records are counted, not lines.
class CsvReader {
public:
    // What is wrong with a record's quoting: a closing quote followed by other text before
    // the delimiter, or a quote still open at the end of the text (the record takes the rest).
    enum class Fault { None, TextAfterQuote, UnclosedQuote };
    explicit CsvReader(QString text, QChar delimiter = u',');
    // The next record's fields; false at the end of the text.
    bool next(QStringList& fields);
    // As next(), but a field needing no unquoting is not copied: it points into the reader's
    // text and may be used only while the reader lives, or the text it was given lives unchanged.
    bool nextInPlace(QStringList& fields);
    // How many records next() has given so far.
    qint64 recordNumber() const { return m_records; }
    // The line of the file (from 1) on which the record last read starts.
    qint64 lineNumber() const { return m_lineNumber; }
    // The fault of the record last read, and the line on which it stands.
    Fault fault() const { return m_fault; }
    qint64 faultLine() const { return m_faultLine; }
    // The text of the record last read, as it stood in the file.
    QStringView lastRecordText() const { return m_last; }
    // The places in the text (in order) where bytes that the file's encoding does not define
    // were read as U+FFFD, and whether the record last read holds one.
    void setUndecoded(QList<qsizetype> places) { m_undecoded = std::move(places); }
    bool lastRecordUndecoded() const { return m_lastUndecoded; }
    // How far through the text the reader is, for progress.
    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_text.size(); }

private:
    bool read(QStringList& fields, bool inPlace);
    QString m_text;
    QChar m_delimiter;
    qsizetype m_pos = 0;
    qint64 m_records = 0;
    qint64 m_nextLine = 1, m_lineNumber = 0, m_faultLine = 0;
    Fault m_fault = Fault::None;
    QStringView m_last;
    QList<qsizetype> m_undecoded;
    qsizetype m_nextUndecoded = 0; // the first of m_undecoded not yet passed
    bool m_lastUndecoded = false;
};

// A file's bytes as text. A UTF-16 mark decides for UTF-16, a UTF-8 mark for UTF-8. Otherwise
// the whole file decides: well-formed UTF-8 throughout is UTF-8 unless it holds C1 control
// characters or rare letters that Windows-1252 reads as a letter and a symbol ("CAFÉ…" is
// "CAFɅ" in UTF-8); else it is UTF-8 only where its well-formed sequences of ordinary
// characters (each weighing as several bytes) weigh at least as much as its broken bytes, C1
// controls and such rare letters, and otherwise Windows-1252 (but UTF-8 without a broken byte
// stays UTF-8 where Windows-1252 leaves a byte of it undefined).
// What the encoding read does not define is read as U+FFFD and its
// place in the text goes to undecoded, for its line to be refused: in UTF-8 a byte of no
// well-formed sequence, in UTF-16 a surrogate without its other half (or an odd last byte), in
// Windows-1252 the five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D). encoding,
// when given, receives the name of the one used ("UTF-8", "UTF-16", "Windows-1252").
QString CsvTextFromBytes(const QByteArray& bytes, QString* encoding = nullptr, QList<qsizetype>* undecoded = nullptr);
// The bytes of a file opened for reading, all of them, as QFile::readAll gives them.
QByteArray CsvFileBytes(QFile& file);
// What the bytes CsvTextFromBytes could not read in encoding are, in words for the user: "not
// UTF-8", "not UTF-16", "neither UTF-8 nor Windows-1252".
QString CsvUndecodedWords(const QString& encoding);
// Why a field's text cannot be stored, to follow its title, or "": a NUL is refused by the
// engines, and the other control characters, DEL among them, would be stored in a name, where
// they colour a terminal or hide the text after them. Tab, CR and LF only where breaksAllowed
// (a value may hold them; a column title may not). Well-formed UTF-8 brings them as readily as
// a byte that is not.
QString CsvControlCharacter(QStringView text, bool breaksAllowed = true);
// What keeps a whole file from being read as comma-separated records, in words for the user,
// or "" when nothing does: a header line whose fields are separated by semicolons or tabs (it
// holds no comma, or only read so does it hold names of required that commas do not give), a
// header line holding bytes its encoding does not define, a title holding a control character
// (CsvControlCharacter), a tab or a line break, or a quote that is never closed.
// Refused before anything is asked or written.
QString CsvFileFault(const QString& text, const QList<qsizetype>& undecoded, const QString& encoding,
                     const QStringList& required = {});
// One record's line as written: fields joined by commas, ended by CR LF.
QString CsvRecordLine(const QStringList& fields);

// ---- the export and import engines

// Tells how far a long run has come; false once the user has cancelled.
using CsvProgress = std::function<bool(qint64 done, qint64 total)>;

// A field of the export wizard's list: its column (capitals), its title and its tick.
struct CsvExportField {
    QString key;
    QString title;
    bool ticked = false;
};
// Runs sql, when it is a statement a set may hold, read-only, handing each row to onRow;
// false, with nothing run, when it is refused.
bool OpenSelectRecordset(const QString& sql, const std::function<void(const ado::RowView& row)>& onRow);
// Writes the ticked fields of every row of sql to fileName and tells the user how it went.
// The file is written aside and takes the name only when complete, so a failed or cancelled
// export leaves an existing file as it was. safeCells: a text starting with =, +, -, @, a tab
// or a carriage return gets a leading ' so a spreadsheet shows it rather than running it. Returns the number of
// rows written, or -1 when no file was written.
qint64 Export_CSV_File(const QString& fileName, const QList<CsvExportField>& fields, const QString& sql, bool safeCells,
                       const CsvProgress& progress = {});

// A column of the import wizard's list: key "?3" (no target) or "*3-CUST_SURNAME" (role,
// file column, field), and its tick.
struct CsvImportItem {
    QString key;
    bool ticked = false;
};
struct CsvImportTotals {
    qint64 imported = 0, updated = 0, skipped = 0, refused = 0;
    bool committed = false;
    QString errorFile; // beside the file, when lines were refused
};
// What the user sees before an import is kept: the totals and its first rows.
struct CsvImportPreview {
    qint64 imported = 0, updated = 0, skipped = 0, refused = 0;
    QString encoding; // the file's, as read
    QStringList columns;
    QList<QStringList> rows;
    QList<QStringList> refusals;   // the first refused lines: line number, reason
    bool changedMeanwhile = false; // shown again: another copy changed what the last one showed
    // Shown again: the first lines that now do otherwise: line number, what the last preview
    // said of it, what it does now ("Imported", "Updated", "Skipped", "Not updated", "Refused").
    QList<QStringList> changedLines;
};
constexpr int CsvPreviewRows = 20;
// Imports fileName into targetTable (Contacts or Organisations) as one transaction: new rows
// inserted, rows with the same keys updated when the user agrees, exact copies skipped, and
// refused lines written with their reasons to "<file>.errors.csv". confirm sees the totals
// and first rows before anything is written; false ends the import. The preview and the
// questions are worked out without writing and with no transaction open, so nothing is held
// while the person reads; the import then runs in a short transaction of its own, and where
// another copy meanwhile changed what it would store, it stores nothing and confirm sees the
// new preview (changedMeanwhile). required: the set's required field titles, which tell a file
// separated otherwise (CsvFileFault).
CsvImportTotals Import_CSV_File(const QString& fileName, const QList<CsvImportItem>& importSel,
                                const QString& selectText, const QString& keyColumn, const QString& targetTable,
                                const CsvProgress& progress = {},
                                const std::function<bool(const CsvImportPreview&)>& confirm = {},
                                const QStringList& required = {});
// The key of the look-up row named value (letter case ignored), adding it when missing; 1,
// the placeholder row, for an empty name. cache holds the names read so far, in folded case.
qint32 Table_Fix(QHash<QString, qint32>& cache, const QString& value, const QString& tableName,
                 const QString& nameColumn, const QString& idColumn, const QString& flag);
qint32 ADO_Table_Fix(const QString& value, const QString& tableName, const QString& nameColumn, const QString& idColumn,
                     const QString& flag);
