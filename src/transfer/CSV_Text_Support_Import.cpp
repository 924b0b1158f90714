#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"
#include "transfer/TransferODBC_p.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

void importMessage(const QString& text, int style = dlg::Information)
{
    dlg::messageBox(text, style, QStringLiteral("CSV Import"));
}

enum class Role { Key, Reference, Plain };

struct Mapping {
    const CsvTargetColumn* target = nullptr;
    int fileColumn = 0; // from 1; 0 for the reference no column feeds
    Role role = Role::Plain;
    QString header;
};

// A hash of a short text (a look-up name) for a table looked in at every line: FNV-1a over its
// UTF-16 units, several times quicker there than QHash's hash of a QString.
struct ShortTextHash {
    size_t operator()(const QString& text) const noexcept
    {
        quint64 hash = 14695981039346656037ULL;
        for (const QChar c : text)
            hash = (hash ^ c.unicode()) * 1099511628211ULL;
        return size_t(hash);
    }
};

// Stands for an empty value in the texts the key test compares.
const QString NullMark = QStringLiteral("\x01");

// Appends a length in decimal digits, as QString::number writes it, and a colon; without a
// string of its own, which took most of the key's making.
void appendLength(QString& key, qsizetype length)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + length % 10);
        length /= 10;
    } while (length > 0);
    while (n > 0)
        key += QLatin1Char(digits[--n]);
    key += u':';
}

// Appends a value as the duplicate tests compare it, without letter case: texts folded,
// numbers as digits, an empty value NullMark; its length goes before it, so no text inside a
// value can pass for a boundary.
void appendKey(QString& key, const QVariant& value, CsvColumnKind kind)
{
    const QString* text = !value.isNull() && kind == CsvColumnKind::Text && value.typeId() == QMetaType::QString
                              ? static_cast<const QString*>(value.constData())
                              : nullptr;
    const auto ascii = [](const QString& t) {
        for (const QChar c : t) {
            if (c.unicode() >= 0x80)
                return false;
        }
        return true;
    };
    if (!text || !ascii(*text)) {
        const QString folded = value.isNull()                ? NullMark
                               : kind != CsvColumnKind::Text ? QString::number(value.toLongLong())
                                                             : value.toString().toCaseFolded();
        appendLength(key, folded.size());
        key += folded;
        return;
    }
    // Most texts are ASCII, folded here without a copy of their own.
    appendLength(key, text->size());
    const qsizetype start = key.size();
    key.resize(start + text->size());
    QChar* out = key.data() + start;
    for (const QChar c : *text)
        *out++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

// Whether two values are the same: texts with or without letter case, numbers by value, an
// empty value only the same as another.
bool sameValue(const QVariant& a, const QVariant& b, CsvColumnKind kind, Qt::CaseSensitivity cs)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (kind != CsvColumnKind::Text) {
        if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int) // as the lines make them, read in place
            return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
        return a.toLongLong() == b.toLongLong();
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) // read in place, uncopied
        return static_cast<const QString*>(a.constData())->compare(*static_cast<const QString*>(b.constData()), cs)
               == 0;
    return a.toString().compare(b.toString(), cs) == 0;
}

// The key of a look-up name through the cache of folded names; add gives it when the cache
// lacks it. 1, the placeholder row, for an empty name.
template <typename Add>
qint32 fixName(QHash<QString, qint32>& cache, const QString& value, const Add& add)
{
    if (value.isEmpty())
        return 1;
    const QString folded = value.toCaseFolded();
    if (const auto it = cache.constFind(folded); it != cache.constEnd())
        return it.value();
    const qint32 key = add();
    cache.insert(folded, key);
    return key;
}

// "DD/MM/YYYY" first, then the stored form YYYYMMDD; 0 for an empty text.
bool readDate(const QString& text, qint32& out)
{
    if (text.isEmpty()) {
        out = 0;
        return true;
    }
    int parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, part = 0;
    for (QChar c : text) {
        if (c == u'/') {
            if (++part > 2)
                return false;
            continue;
        }
        if (c < u'0' || c > u'9' || ++digits[part] > 8)
            return false;
        parts[part] = parts[part] * 10 + (c.unicode() - u'0');
    }
    int y = 0, mo = 0, d = 0;
    if (part == 2 && digits[0] >= 1 && digits[0] <= 2 && digits[1] >= 1 && digits[1] <= 2 && digits[2] == 4) {
        d = parts[0];
        mo = parts[1];
        y = parts[2];
    } else if (part == 0 && digits[0] == 8) {
        y = parts[0] / 10000;
        mo = parts[0] / 100 % 100;
        d = parts[0] % 100;
    } else {
        return false;
    }
    if (!QDate(y, mo, d).isValid())
        return false;
    out = y * 10000 + mo * 100 + d;
    return true;
}

// A field as a refusal names it: by its title, or by its place where it has none.
QString fieldTitle(const QStringList& header, qsizetype i)
{
    const QString title = header.value(i);
    return title.isEmpty() ? QStringLiteral("Column ") + QString::number(i + 1) : title;
}

// Raised where the import meets a line whose question the person was not asked: questions are
// asked only while no transaction is open, so the import ends there and asks first.
struct UnaskedQuestion {};
// Raised where the preview's work, replayed, does not find the database as the preview read it:
// rolled back, and the import works everything out again.
struct StalePreview {};

// What a line did, as the import compares it with its preview: these, or the row it updated
// (its key when stored before the import, or minus the line that made it).
enum Outcome : qint64 { Refused = 0, Skipped = -1, Declined = -2, Inserted = -3 };
constexpr qint64 MadeByLine = -4; // minus this and a line: the row that line made

// What a line's outcome does, in a word for the preview.
QString outcomeWords(qint64 outcome)
{
    switch (outcome) {
    case Refused: return QStringLiteral("Refused");
    case Skipped: return QStringLiteral("Skipped");
    case Declined: return QStringLiteral("Not updated");
    case Inserted: return QStringLiteral("Imported");
    default: return QStringLiteral("Updated");
    }
}

struct Refusal {
    qint64 line = 0;
    QString reason;
    QStringList fields;
};

// One import's work: the preview's without writing (nothing held while the person reads it, and
// each question asked as its line is met), or the import's inside its transaction, run again
// from the start on Retry, with the answers the preview took.
class ImportRun {
public:
    // writes: the import's run; answers: the person's answer to each line's question, by line,
    // which the preview's run adds to.
    ImportRun(bool contacts, const QList<Mapping>& map, const QStringList& header, bool writes,
              QHash<qint64, int>& answers)
        : m_table(contacts ? QStringLiteral("Contacts") : QStringLiteral("Organisations")),
          m_keyColumn(contacts ? QStringLiteral("ContactRef") : QStringLiteral("OrganRef")), m_map(map),
          m_contacts(contacts), m_header(header), m_headerFields(header.size()),
          m_batchRows(ado::importBatchRows(DBConnection())), m_writes(writes), m_answers(answers)
    {
        for (int i = 0; i < m_map.size(); ++i) {
            const QString& field = m_map[i].target->field;
            m_columns << m_map[i].target->column;
            if (m_contacts ? field == QLatin1String("CUST_FORENAME") || field == QLatin1String("CUST_SURNAME")
                           : field == QLatin1String("ORGANNAME"))
                m_names << i;
        }
    }

    // Reads what the tests compare against: the table's rows and the look-up names; for the
    // import, once no other copy can add to them until this one's transaction ends. lines: how
    // many the file may bring at most, for the rows' room to be made once.
    void load(qsizetype lines)
    {
        if (m_writes)
            lockTables();
        ReadImportRows(m_table, m_keyColumn, m_columns, [&](const ado::RowView& row) {
            QVariantList values;
            values.reserve(m_map.size());
            for (int i = 0; i < m_map.size(); ++i)
                values << row.value(i + 1);
            remember(row.value(0).toLongLong(), values, keyText(values), 0);
        });
        m_rows.reserve(m_rows.size() + size_t(lines));
        m_byKeys.reserve(qsizetype(m_rows.size()) + lines);
        for (const Mapping& m : m_map) {
            if (m.target->kind == CsvColumnKind::Lookup && !m_lookups.contains(m.target->lookupTable)) {
                Lookup& names = m_lookups[m.target->lookupTable];
                names.folded = ReadLookupNames(m.target->lookupTable, m.target->lookupName, m.target->lookupKey);
                names.record = &m.target->record;
            }
        }
        // Taken once all are read: m_lookups takes no more entries, so they stay where they are.
        m_lookupOf.clear();
        for (const Mapping& m : m_map)
            m_lookupOf << (m.target->kind == CsvColumnKind::Lookup ? &m_lookups[m.target->lookupTable] : nullptr);
    }

    // Takes the duplicate tests' serialisation of the table and its look-ups, until the
    // transaction ends.
    void lockTables()
    {
        QStringList locked{m_table};
        for (const Mapping& m : m_map) {
            if (m.target->kind == CsvColumnKind::Lookup)
                locked << m.target->lookupTable;
        }
        LockImportTables(locked);
    }

    // The preview's run keeps each write the import would make, in order, for replay().
    void keepWrites() { m_keepWrites = m_batchRows == 1; }

    // One record: refused, skipped, updated on the user's word, or inserted.
    // undecoded: why the record is refused for bytes its encoding does not define, or "".
    void line(qint64 lineNo, QStringView record, const QStringList& fields, CsvReader::Fault fault,
              const QString& undecoded)
    {
        lineNumbers.push_back(lineNo);
        if (QString why = undecoded.isEmpty() ? malformed(record, fields, fault) : undecoded; !why.isEmpty()) {
            refusals << Refusal{lineNo, why, fields};
            outcomes.push_back(Refused);
            return;
        }
        QStringList& texts = m_texts; // both kept, with their room, for the next line
        texts.resize(m_map.size());
        QString* text = texts.data(); // each put in its place, every one of the last line's replaced
        for (const Mapping& m : m_map)
            *text++ = m.fileColumn > 0 ? fields.value(m.fileColumn - 1) : QString();
        if (QString why = refusal(texts); !why.isEmpty()) {
            refusals << Refusal{lineNo, why, fields};
            outcomes.push_back(Refused);
            return;
        }
        QVariantList values; // kept by the row it makes
        values.reserve(m_map.size());
        for (int i = 0; i < m_map.size(); ++i) {
            const CsvTargetColumn& t = *m_map[i].target;
            // Each value made in its place in the list, with no copy to destroy.
            switch (t.kind) {
            case CsvColumnKind::Text: values.emplaceBack(texts[i]); break;
            case CsvColumnKind::Sex: {
                const QChar c = texts[i].isEmpty() ? QChar() : texts[i].at(0).toUpper();
                values.emplaceBack(c == u'M' ? 2 : c == u'F' ? 1 : 0);
                break;
            }
            case CsvColumnKind::Date: {
                qint32 d = 0;
                readDate(texts[i], d);
                values.emplaceBack(d);
                break;
            }
            case CsvColumnKind::Number:
                values.emplaceBack(texts[i].isEmpty() ? QVariant() : QVariant(QLocale::c().toLongLong(texts[i])));
                break;
            case CsvColumnKind::Lookup: {
                // Most lines repeat a name exactly as an earlier line wrote it: no folding then.
                Lookup& names = *m_lookupOf[i];
                auto known = names.exact.find(texts[i]);
                if (known == names.exact.end()) {
                    bool added = false;
                    const auto add = [&] {
                        if (!names.fix) // prepared once, for the names to come
                            names.fix = std::make_shared<LookupFix>(t.lookupTable, t.lookupName, t.lookupKey,
                                                                    t.newRowAddress);
                        if (m_writes)
                            return names.fix->keyOf(texts[i], &added);
                        // Found as the import will find it; one to be added gets a key no stored row holds.
                        const qint32 found = names.fix->find(texts[i]);
                        if (found > 0)
                            return found;
                        m_unwritten.push_back(Unwritten{&names, texts[i]});
                        return --m_unwrittenKey;
                    };
                    qint32 key = fixName(names.folded, texts[i], add);
                    // Held before a row names it, as its delete locks it first; one deleted since
                    // the names were read is found again or added as a name not there is. A row
                    // this transaction added is seen by no other until it ends: nothing to hold.
                    while (m_writes && key > 1 && !added && HeldRecords(t.record, {key}).isEmpty()) {
                        names.folded.remove(texts[i].toCaseFolded());
                        key = fixName(names.folded, texts[i], add);
                    }
                    // Its own copy, beside the other names: the file's text it was read from would be
                    // a read far away at every line that compares with it.
                    known = names.exact.emplace(QString(texts[i].constData(), texts[i].size()), key).first;
                }
                values.emplaceBack(known->second);
                break;
            }
            }
        }
        const QString& keys = keyText(values);
        const auto same = m_byKeys.constFind(keys);
        if (same != m_byKeys.constEnd()) {
            // An exact copy, letter case aside, of a row with these keys is skipped.
            for (qsizetype r = same->first; r >= 0; r = m_rows[r].nextSameKeys) {
                if (sameRow(m_rows[r].values, values, Qt::CaseInsensitive)) {
                    ++totals.skipped;
                    outcomes.push_back(Skipped);
                    return;
                }
            }
            if (answer(lineNo, texts) != dlg::Yes) {
                outcomes.push_back(Declined);
                return;
            }
            Row& row = m_rows[same->first];
            outcomes.push_back(row.madeAt > 0 ? MadeByLine - row.madeAt : row.key);
            if (!m_writes) {
                if (m_keepWrites)
                    m_kept.push_back(Write{same->first, false, differing(row.values, values), values});
                row.values = values;
                ++totals.updated;
                keepForPreview(texts);
                return;
            }
            if (m_batchRows > 1) { // the row's values go with the next batch
                row.values = values;
                hold(same->first);
                ++totals.updated;
                keepForPreview(texts);
                return;
            }
            write(same->first, false, differing(row.values, values), values);
            row.values = values;
            ++totals.updated;
        } else if (!m_writes) {
            remember(0, values, keys, lineNo);
            if (m_keepWrites)
                m_kept.push_back(Write{qsizetype(m_rows.size()) - 1, true, 0, values});
            outcomes.push_back(Inserted);
            ++totals.imported;
        } else if (m_batchRows > 1) { // its key is taken when its batch is written
            remember(0, values, keys, lineNo);
            hold(qsizetype(m_rows.size()) - 1);
            outcomes.push_back(Inserted);
            ++totals.imported;
        } else {
            remember(0, values, keys, lineNo);
            write(qsizetype(m_rows.size()) - 1, true, 0, values);
            outcomes.push_back(Inserted);
            ++totals.imported;
        }
        keepForPreview(texts);
    }

    // The preview's run made the import's writes (keepWrites), once the transaction holds the
    // database as this run read it: the names it lacked added in the order met, every name the
    // rows take held, and each line's row written in turn. What the preview worked out (keys,
    // questions, refusals, totals) stands. False when progress was cancelled; StalePreview
    // where a name is not as it was read.
    bool replay(const CsvProgress& progress)
    {
        std::vector<qint32> added; // by the preview's key, -1 first
        added.reserve(m_unwritten.size());
        for (const Unwritten& u : m_unwritten)
            added.push_back(u.names->fix->keyOf(u.text));
        for (auto names = m_lookups.cbegin(); names != m_lookups.cend(); ++names) {
            QList<qint32> keys;
            QSet<qint32> seen;
            for (const auto& [text, key] : names->exact) {
                const qint32 k = key < 0 ? added[-key - 1] : key;
                if (k > 1 && !seen.contains(k)) {
                    seen.insert(k);
                    keys << k;
                }
            }
            if (!keys.isEmpty() && HeldRecords(*names->record, keys).size() != keys.size())
                throw StalePreview();
        }
        // Nothing compares the rows' values any more: let go, each write's list is its own and
        // takes its new names' keys in place, uncopied.
        for (Row& row : m_rows)
            row.values = QVariantList();
        const qint64 count = qint64(m_kept.size());
        for (qint64 n = 0; n < count; ++n) {
            Write& w = m_kept[size_t(n)];
            QVariantList& values = w.values;
            for (int i = 0; i < m_map.size(); ++i) {
                if (const int key = m_lookupOf[i] ? std::as_const(values)[i].toInt() : 0; key < 0)
                    values[i] = added[-key - 1];
            }
            write(w.row, w.fresh, w.columns, values);
            if (progress && (n + 1) % 256 == 0 && !progress(n + 1, count))
                return false;
        }
        return true;
    }

    // Writes the rows held for the batch: new ones with keys taken now, in the order they came.
    void flush()
    {
        if (m_held.empty())
            return;
        qsizetype fresh = 0;
        for (const qsizetype r : m_held)
            fresh += m_rows[r].key == 0 ? 1 : 0;
        if (fresh > 0) {
            const QList<qint64> keys = ado::reserveKeys(DBConnection(), m_table, m_keyColumn, int(fresh));
            qsizetype next = 0;
            for (const qsizetype r : m_held) {
                if (m_rows[r].key == 0)
                    m_rows[r].key = keys.value(next++);
            }
        }
        QVariantList params;
        params.reserve(qsizetype(m_held.size()) * (m_map.size() + 1));
        for (const qsizetype r : m_held) {
            Row& row = m_rows[r];
            params << row.key;
            params += row.values;
            row.held = false;
        }
        std::unique_ptr<ado::Statement>& write = m_batches[int(m_held.size())];
        if (!write)
            write = DBConnection().prepareStatement(
                ImportWriteSql(m_table, m_keyColumn, m_columns, int(m_held.size())));
        // The server writes the batch while the next lines are read; the next statement takes
        // its outcome.
        write->send(params);
        m_held.clear();
    }

    CsvImportTotals totals;
    CsvImportPreview preview;
    QList<Refusal> refusals;
    std::vector<qint64> outcomes;    // a line's Outcome each, refused lines included
    std::vector<qint64> lineNumbers; // the file's line of each

private:
    // Writes row r at once: a new row whole, its key kept; a row met again, only the columns
    // that differ (a bit each in columns), so indexes of the others stay as they are.
    void write(qsizetype r, bool fresh, quint64 columns, const QVariantList& values)
    {
        Row& row = m_rows[size_t(r)];
        if (fresh) {
            if (!m_insert)
                m_insert = DBConnection().prepareStatement(ImportInsertSql(m_table, m_keyColumn, m_columns));
            row.key = m_insert->insertReturning(values).toLongLong();
            return;
        }
        std::unique_ptr<ado::Statement>& update = m_updates[columns];
        QVariantList changed;
        for (int i = 0; i < m_map.size(); ++i) {
            if (columns & (quint64(1) << i))
                changed << values[i];
        }
        if (!update) {
            QStringList names;
            for (int i = 0; i < m_map.size(); ++i) {
                if (columns & (quint64(1) << i))
                    names << m_columns[i];
            }
            update = DBConnection().prepareStatement(ImportUpdateSql(m_table, m_keyColumn, names));
        }
        changed << row.key;
        update->execute(changed);
    }
    // The columns where b differs from a, letter case counted, a bit each.
    quint64 differing(const QVariantList& a, const QVariantList& b) const
    {
        quint64 columns = 0;
        for (int i = 0; i < m_map.size(); ++i) {
            if (!sameValue(a[i], b[i], m_map[i].target->kind, Qt::CaseSensitive))
                columns |= quint64(1) << i;
        }
        return columns;
    }

    // "Okay to update?" for the line, asked by the preview's run, which holds nothing open;
    // the import's run takes the answer given, or ends to have it asked.
    int answer(qint64 lineNo, const QStringList& texts)
    {
        if (const auto given = m_answers.constFind(lineNo); given != m_answers.constEnd())
            return given.value();
        if (m_writes)
            throw UnaskedQuestion();
        QStringList shown;
        for (int i = 0; i < m_map.size(); ++i) {
            if (m_map[i].role == Role::Key)
                shown << texts[i];
        }
        const int given = dlg::messageBox(shown.join(u',') + QStringLiteral(" already exists.\nOkay to update?"),
                                          dlg::YesNo + dlg::Question, QStringLiteral("CSV Import"));
        m_answers.insert(lineNo, given);
        return given;
    }

    // A row to write with the next batch; written once however many lines change it.
    void hold(qsizetype r)
    {
        if (!m_rows[r].held) {
            m_rows[r].held = true;
            m_held.push_back(r);
        }
        if (qsizetype(m_held.size()) >= m_batchRows)
            flush();
    }

    void keepForPreview(const QStringList& texts)
    {
        if (preview.rows.size() < CsvPreviewRows) {
            QStringList row;
            for (int i = 0; i < m_map.size(); ++i) {
                if (m_map[i].fileColumn > 0)
                    row << QString(texts[i].constData(), texts[i].size()); // its own copy of the file's text
            }
            preview.rows << row;
        }
    }

    // Why a record is no good whatever it holds, or "" when it is well formed.
    // record: its text, which holds every character of its fields.
    QString malformed(QStringView record, const QStringList& fields, CsvReader::Fault fault) const
    {
        if (fault == CsvReader::Fault::TextAfterQuote)
            return QStringLiteral("A closing quote is followed by other text before the next comma.");
        // Read whole first: the fields are looked at one by one only where it holds one.
        if (!CsvControlCharacter(record).isEmpty()) {
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (const QString why = CsvControlCharacter(fields[i]); !why.isEmpty())
                    return fieldTitle(m_header, i) + why;
            }
        }
        if (fields.size() != m_headerFields)
            return QStringLiteral("The line has %1 fields where the header has %2.")
                .arg(fields.size())
                .arg(m_headerFields);
        return {};
    }

    // Why a line cannot be imported, or "" when it can.
    QString refusal(const QStringList& texts) const
    {
        for (int i = 0; i < m_map.size(); ++i) {
            if (m_map[i].role == Role::Key && texts[i].isEmpty())
                return m_map[i].header + QStringLiteral(" is empty.");
        }
        int names = 0;
        for (int i : m_names)
            names += texts[i].isEmpty() ? 0 : 1;
        if (m_contacts && names < 2)
            return QStringLiteral("A contact needs a forename and a surname.");
        if (!m_contacts && names < 1)
            return QStringLiteral("An organisation needs a name.");
        for (int i = 0; i < m_map.size(); ++i) {
            const QString& t = texts[i];
            qint32 date = 0;
            bool ok = true;
            if (m_map[i].target->kind == CsvColumnKind::Date && !readDate(t, date))
                return m_map[i].header + QStringLiteral(": '") + t + QStringLiteral("' is no date (DD/MM/YYYY).");
            if (m_map[i].target->kind == CsvColumnKind::Number && !t.isEmpty())
                QLocale::c().toLongLong(t, &ok);
            if (!ok)
                return m_map[i].header + QStringLiteral(": '") + t + QStringLiteral("' is no whole number.");
        }
        return {};
    }

    // What the key test compares of a row's values, without letter case.
    const QString& keyText(const QVariantList& values)
    {
        m_key.resize(0); // its room kept for the next row
        for (int i = 0; i < m_map.size(); ++i) {
            if (m_map[i].role != Role::Plain)
                appendKey(m_key, values[i], m_map[i].target->kind);
        }
        return m_key;
    }
    bool sameRow(const QVariantList& a, const QVariantList& b, Qt::CaseSensitivity cs) const
    {
        for (int i = 0; i < m_map.size(); ++i) {
            if (!sameValue(a[i], b[i], m_map[i].target->kind, cs))
                return false;
        }
        return true;
    }
    void remember(qint64 key, const QVariantList& values, const QString& keys, qint64 madeAt)
    {
        const qsizetype r = m_rows.size();
        m_rows.push_back(Row{key, values, -1, false, madeAt});
        auto same = m_byKeys.find(keys);
        if (same == m_byKeys.end()) {
            m_byKeys.insert(QString(keys.constData(), keys.size()), SameKeys{r, r}); // keys' room stays its own
        } else {
            m_rows[same->last].nextSameKeys = r;
            same->last = r;
        }
    }

    QString m_table, m_keyColumn;
    QList<Mapping> m_map;
    QStringList m_columns;
    bool m_contacts = true;
    QStringList m_header;
    qsizetype m_headerFields = 0;
    qsizetype m_batchRows = 1; // 1: each row written as its line is read
    QList<int> m_names;
    // Every row of the table and of this import, the values as the tests compare them; the
    // rows with the same keys are chained in the order they came, so the first is the one
    // a line with those keys updates.
    struct Row {
        qint64 key = 0; // 0 for a new row until its batch is written
        QVariantList values;
        qsizetype nextSameKeys = -1;
        bool held = false; // waits in m_held to be written
        qint64 madeAt = 0; // the line that made it, 0 for a stored row
    };
    QString m_key;
    QStringList m_texts;
    struct SameKeys {
        qsizetype first = -1, last = -1;
    };
    std::vector<Row> m_rows;
    QHash<QString, SameKeys> m_byKeys;
    struct Lookup {
        QHash<QString, qint32> folded;                            // every name by its folded letter case
        std::unordered_map<QString, qint32, ShortTextHash> exact; // the names met so far, as written
        std::shared_ptr<LookupFix> fix;
        const RecordTable* record = nullptr; // the records its keys name
    };
    QHash<QString, Lookup> m_lookups; // by table
    QList<Lookup*> m_lookupOf;        // by mapping, for its look-up columns
    std::unique_ptr<ado::Statement> m_insert;
    // By the columns they write, a bit each: the whitelist holds fewer than 64 columns a table.
    std::unordered_map<quint64, std::unique_ptr<ado::Statement>> m_updates;
    std::vector<qsizetype> m_held;                                      // rows for the next batch
    std::unordered_map<int, std::unique_ptr<ado::Statement>> m_batches; // by the rows they write
    bool m_writes = true;
    QHash<qint64, int>& m_answers;
    qint32 m_unwrittenKey = 0; // the last key the preview gave a name not stored
    // The preview's names not stored, in the order met (the first took key -1), and its writes.
    struct Unwritten {
        Lookup* names = nullptr;
        QString text;
    };
    std::vector<Unwritten> m_unwritten;
    struct Write {
        qsizetype row = 0;
        bool fresh = true;   // a new row, else one met again
        quint64 columns = 0; // those that differ, for one met again
        QVariantList values; // the preview's: a name not stored by its key below 0
    };
    bool m_keepWrites = false;
    std::vector<Write> m_kept;
};

// Why a record holding bytes that its encoding does not define is refused: the first field
// showing one (read as U+FFFD) is named, with its text as the errors file will show it.
QString undecodedRefusal(const QStringList& header, const QStringList& fields, const QString& encoding)
{
    const QString words = CsvUndecodedWords(encoding);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].contains(QChar(QChar::ReplacementCharacter))) {
            return fieldTitle(header, i) + QStringLiteral(": '") + fields[i] + QStringLiteral("' holds bytes that are ")
                   + words + QStringLiteral(" (each shown as \uFFFD).");
        }
    }
    return QStringLiteral("The line holds bytes that are ") + words + QLatin1Char('.');
}

// The refused lines with their reasons, beside the file; false when it cannot be written.
bool writeRefusals(const QString& path, const QStringList& header, const QList<Refusal>& refusals)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QStringList head{QuoteCsvField(QStringLiteral("Line")), QuoteCsvField(QStringLiteral("Reason"))};
    for (const QString& h : header)
        head << QuoteCsvField(h);
    out.write(CsvRecordLine(head).toUtf8());
    for (const Refusal& r : refusals) {
        QStringList row{QString::number(r.line), QuoteCsvField(r.reason)};
        for (const QString& f : r.fields)
            row << QuoteCsvField(f);
        out.write(CsvRecordLine(row).toUtf8());
    }
    return out.commit();
}

} // namespace

qint32 Table_Fix(QHash<QString, qint32>& cache, const QString& value, const QString& tableName,
                 const QString& nameColumn, const QString& idColumn, const QString& flag)
{
    return fixName(cache, value, [&] { return ADO_Table_Fix(value, tableName, nameColumn, idColumn, flag); });
}

CsvImportTotals Import_CSV_File(const QString& fileName, const QList<CsvImportItem>& importSel,
                                const QString& selectText, const QString& keyColumn, const QString& targetTable,
                                const CsvProgress& progress,
                                const std::function<bool(const CsvImportPreview&)>& confirm,
                                const QStringList& required)
{
    CsvImportTotals result;
    if (!IsAcceptableSelect(selectText) || CsvTableKeyColumn(targetTable).isEmpty()
        || keyColumn.toUpper() != CsvTableKeyColumn(targetTable)) {
        importMessage(QStringLiteral("Import failed, maybe an invalid SQL query was passed."), dlg::Exclamation);
        return result;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        importMessage(QStringLiteral("Unable to open '") + fileName + QStringLiteral("'."));
        return result;
    }
    QString encoding;
    QList<qsizetype> undecoded;
    qsizetype lines = 1; // the records at most: one more than the line feeds
    const QString text = [&] {
        const QByteArray bytes = CsvFileBytes(file);
        QString decoded = CsvTextFromBytes(bytes, &encoding, &undecoded);
        if (encoding == QLatin1String("UTF-16")) {
            lines += decoded.count(u'\n');
            return decoded;
        }
        // In UTF-8 and Windows-1252 each line feed byte is one, found faster in the bytes.
        for (const char *at = bytes.constData(), *end = at + bytes.size();
             (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))); ++at)
            ++lines;
        return decoded;
    }();
    file.close();
    // The whole file's structure is checked before the first question: a fault found later
    // would throw away what the user had answered.
    if (const QString fault = CsvFileFault(text, undecoded, encoding, required); !fault.isEmpty()) {
        importMessage(fault, dlg::Exclamation);
        return result;
    }
    QStringList header;
    CsvReader probe(text);
    probe.next(header);

    // Which file column feeds which field: "*3-CUST_SURNAME" is a key field fed by column 3.
    QList<Mapping> map;
    for (const CsvImportItem& item : importSel) {
        const qsizetype dash = item.key.indexOf(u'-');
        if (!item.ticked || dash < 0)
            continue;
        const int column = item.key.mid(1, dash - 1).toInt();
        const CsvTargetColumn* target = CsvImportColumn(targetTable, item.key.mid(dash + 1));
        bool taken = false;
        for (const Mapping& m : map)
            taken = taken || m.target == target;
        if (!target || taken || column < 1)
            continue;
        const Role role = item.key.startsWith(u'*')                       ? Role::Key
                          : target->field == QLatin1String("REFERENCEID") ? Role::Reference
                                                                          : Role::Plain;
        map << Mapping{target, column, role, header.value(column - 1)};
    }
    if (map.isEmpty())
        return result;
    bool hasReference = false;
    for (const Mapping& m : map)
        hasReference = hasReference || m.target->field == QLatin1String("REFERENCEID");
    if (!hasReference) // rows without a reference column are new rows with an empty one
        map << Mapping{CsvImportColumn(targetTable, QStringLiteral("REFERENCEID")), 0, Role::Reference, QString()};

    bool anyRecord = false;
    for (QStringList fields; probe.next(fields) && !anyRecord;)
        anyRecord = !probe.lastRecordText().isEmpty();
    if (!anyRecord) {
        importMessage(QStringLiteral("No Records found to import."));
        return result;
    }

    const bool contacts = CsvTableKeyColumn(targetTable) == QLatin1String("CONTACTREF");
    QHash<qint64, int> answers; // the person's, by line, kept for every run after
    enum class Stop { None, Cancelled, Unclosed };
    // Each record of the file to run, with the progress; questions come as their lines do.
    const auto readLines = [&](ImportRun& run) {
        CsvReader reader(text);
        reader.setUndecoded(undecoded);
        QStringList fields;
        reader.next(fields);
        qint64 count = 0;
        // The fields point into text, which outlives the run's rows.
        while (reader.nextInPlace(fields)) {
            if (reader.fault() == CsvReader::Fault::UnclosedQuote) // refused above, before any run
                return Stop::Unclosed;
            if (reader.lastRecordText().isEmpty())
                continue;
            run.line(reader.lineNumber(), reader.lastRecordText(), fields, reader.fault(),
                     reader.lastRecordUndecoded() ? undecodedRefusal(header, fields, encoding) : QString());
            if (progress && ++count % 256 == 0 && !progress(reader.position(), reader.size()))
                return Stop::Cancelled;
        }
        return Stop::None;
    };
    const auto stopped = [&](Stop stop) {
        if (stop == Stop::Unclosed)
            importMessage(CsvFileFault(text, undecoded, encoding, required), dlg::Exclamation);
        else
            importMessage(QStringLiteral("The import was cancelled; nothing was changed."));
        return result;
    };

    std::unique_ptr<ImportRun> run, preview;
    // The database's mark while the preview read it, when nothing was written meanwhile ("" else).
    QString previewMark;
    std::vector<qint64> previewed; // what the preview the person accepted said of each line
    bool accepted = false;
    bool previewNeeded = bool(confirm), changedMeanwhile = false;
    for (;;) {
        if (previewNeeded) {
            // Worked out without writing and outside any transaction, so the person may read the
            // preview and answer its questions as long as they like while other copies work.
            // Run again whole on Retry; the answers given stay given.
            Stop stop = Stop::None;
            if (!RunWithRetry(QStringLiteral("Import_CSV_File"), [&] {
                    preview = std::make_unique<ImportRun>(contacts, map, header, false, answers);
                    previewMark = ado::writeMark(DBConnection());
                    if (!previewMark.isEmpty())
                        preview->keepWrites();
                    preview->load(lines);
                    stop = readLines(*preview);
                    if (ado::writeMark(DBConnection()) != previewMark)
                        previewMark.clear();
                }))
                return result;
            if (stop != Stop::None)
                return stopped(stop);
            if (progress && !progress(text.size(), text.size()))
                return stopped(Stop::Cancelled);
            if (confirm) {
                CsvImportPreview& p = preview->preview;
                p.imported = preview->totals.imported;
                p.updated = preview->totals.updated;
                p.skipped = preview->totals.skipped;
                p.refused = preview->refusals.size();
                p.encoding = encoding;
                p.changedMeanwhile = changedMeanwhile;
                for (const Mapping& m : map) {
                    if (m.fileColumn > 0)
                        p.columns << m.header;
                }
                for (const Refusal& r : preview->refusals) {
                    if (p.refusals.size() >= CsvPreviewRows)
                        break;
                    p.refusals << QStringList{QString::number(r.line), r.reason};
                }
                // Shown again: each line that now does otherwise than the preview accepted said.
                const std::vector<qint64>& now = preview->outcomes;
                for (size_t k = 0; changedMeanwhile && k < now.size() && k < previewed.size(); ++k) {
                    if (now[k] == previewed[k])
                        continue;
                    if (p.changedLines.size() >= CsvPreviewRows)
                        break;
                    p.changedLines << QStringList{QString::number(preview->lineNumbers[k]), outcomeWords(previewed[k]),
                                                  outcomeWords(now[k])};
                }
                if (!confirm(p))
                    return stopped(Stop::Cancelled);
                previewed = std::move(preview->outcomes);
                accepted = true;
            }
        }
        Stop stop = Stop::None;
        bool collided = false, unasked = false, changed = false;
        // One short unit: read the keys, decide each line, write, and commit what the person saw.
        const auto unit = [&] {
            stop = Stop::None;
            ado::Transaction tx(DBConnection());
            // Where nothing was written since the preview read the database, its work stands and
            // only its writes are made; once: run again, the unit works everything out itself.
            bool replay = false;
            if (const QString mark = std::exchange(previewMark, QString()); !mark.isEmpty() && preview) {
                preview->lockTables();
                replay = ado::writeMark(DBConnection()) == mark;
            }
            if (replay) {
                run = std::move(preview);
                stop = run->replay(progress) ? Stop::None : Stop::Cancelled;
            } else {
                preview.reset();
                run = std::make_unique<ImportRun>(contacts, map, header, true, answers);
                run->load(lines);
                stop = readLines(*run);
            }
            if (stop != Stop::None)
                return;
            run->flush();
            DBConnection().awaitSent(); // every row written before the commit
            if (progress && !progress(text.size(), text.size())) {
                stop = Stop::Cancelled;
                return;
            }
            // Another copy changed what the preview was worked out from: rolled back, and shown again.
            if (accepted && !replay && run->outcomes != previewed) {
                changed = true;
                return;
            }
            tx.commit();
        };
        const bool done = RunWithRetry(QStringLiteral("Import_CSV_File"), [&] {
            // A name another copy added without the tables' serialisation makes the engine refuse
            // a second one: the unit runs again and finds it.
            collided = unasked = changed = false;
            for (int attempt = 1;; ++attempt) {
                try {
                    unit();
                    return;
                } catch (const UnaskedQuestion&) { // rolled back: asked by a preview's run first
                    unasked = true;
                    return;
                } catch (const StalePreview&) { // rolled back: the unit runs again, whole
                    continue;
                } catch (const ado::DbError& e) {
                    if (!e.isUniqueViolation())
                        throw;
                    if (attempt == 3) {
                        collided = true;
                        return;
                    }
                }
            }
        });
        if (!done || !run)
            return result;
        if (collided) {
            importMessage(QStringLiteral("Another user was adding the same records at the same time, so nothing "
                                         "was imported.\nPlease import the file again."),
                          dlg::Exclamation);
            return result;
        }
        if (stop != Stop::None)
            return stopped(stop);
        if (!unasked && !changed)
            break;
        previewNeeded = true;
        changedMeanwhile = accepted; // another copy changed what the accepted preview showed
    }
    result = run->totals;
    result.refused = run->refusals.size();
    result.committed = true;
    QString message = QStringLiteral("Import complete:\n") + QString::number(result.imported)
                      + QStringLiteral(" Records where imported.\n") + QString::number(result.updated)
                      + QStringLiteral(" Records where updated.\n") + QString::number(result.skipped)
                      + QStringLiteral(" Records where skipped.");
    if (!run->refusals.isEmpty()) {
        result.errorFile = fileName + QStringLiteral(".errors.csv");
        if (writeRefusals(result.errorFile, header, run->refusals))
            message += QStringLiteral("\n") + QString::number(result.refused)
                       + QStringLiteral(" Records where refused; each is listed with its reason in '")
                       + result.errorFile + QStringLiteral("'.");
        else
            message += QStringLiteral("\n") + QString::number(result.refused)
                       + QStringLiteral(" Records where refused, but their list could not be written to '")
                       + result.errorFile + QStringLiteral("'.");
    }
    importMessage(message);
    return result;
}
