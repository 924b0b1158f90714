#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"
#include "transfer/TransferODBC_p.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <map>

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

// Stands for an empty value in the texts the duplicate tests compare.
const QString NullMark = QStringLiteral("\x01");

// A value as the tests compare it: texts as they are (joinKey drops letter case), numbers as
// digits.
QString comparable(const QVariant& value, CsvColumnKind kind)
{
    if (value.isNull())
        return NullMark;
    if (kind == CsvColumnKind::Text)
        return value.toString();
    return QString::number(value.toLongLong());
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

// What the duplicate tests compare of several values, without letter case: each value's
// length goes before it, so no text inside a value can pass for a boundary.
QString joinKey(const QStringList& values)
{
    QString key;
    key.reserve(256);
    for (const QString& v : values) {
        const QString folded = v.toCaseFolded();
        key += QString::number(folded.size());
        key += u':';
        key += folded;
    }
    return key;
}

struct Refusal {
    qint64 line = 0;
    QString reason;
    QStringList fields;
};

// One import's work inside its transaction; run again from the start on Retry.
class ImportRun {
public:
    ImportRun(bool contacts, const QList<Mapping>& map)
        : m_table(contacts ? QStringLiteral("Contacts") : QStringLiteral("Organisations")),
          m_keyColumn(contacts ? QStringLiteral("ContactRef") : QStringLiteral("OrganRef")), m_map(map),
          m_contacts(contacts)
    {
        for (int i = 0; i < m_map.size(); ++i) {
            const QString& field = m_map[i].target->field;
            m_columns << m_map[i].target->column;
            if (m_contacts ? field == QLatin1String("CUST_FORENAME") || field == QLatin1String("CUST_SURNAME")
                           : field == QLatin1String("ORGANNAME"))
                m_names << i;
        }
    }

    // Reads what the tests compare against: the table's rows and the look-up names.
    void load()
    {
        ReadImportRows(m_table, m_keyColumn, m_columns, [&](const QSqlQuery& row) {
            QStringList full, keys;
            for (int i = 0; i < m_map.size(); ++i) {
                const QString v = comparable(row.value(i + 1), m_map[i].target->kind);
                full << v;
                if (m_map[i].role != Role::Plain)
                    keys << v;
            }
            remember(row.value(0).toLongLong(), full, joinKey(full), joinKey(keys));
        });
        for (const Mapping& m : m_map) {
            if (m.target->kind == CsvColumnKind::Lookup && !m_lookups.contains(m.target->lookupTable))
                m_lookups[m.target->lookupTable].folded = ReadLookupNames(m.target->lookupTable, m.target->lookupName,
                                                                          m.target->lookupKey);
        }
        // Taken once all are read: m_lookups takes no more entries, so they stay where they are.
        m_lookupOf.clear();
        for (const Mapping& m : m_map)
            m_lookupOf << (m.target->kind == CsvColumnKind::Lookup ? &m_lookups[m.target->lookupTable] : nullptr);
    }

    // One record: refused, skipped, updated on the user's word, or inserted.
    void line(qint64 lineNo, const QStringList& fields)
    {
        QStringList texts;
        texts.reserve(m_map.size());
        for (const Mapping& m : m_map)
            texts << (m.fileColumn > 0 ? fields.value(m.fileColumn - 1) : QString());
        if (QString why = refusal(texts); !why.isEmpty()) {
            refusals << Refusal{lineNo, why, fields};
            return;
        }
        QVariantList values;
        values.reserve(m_map.size());
        QStringList full, keys, shown;
        for (int i = 0; i < m_map.size(); ++i) {
            const CsvTargetColumn& t = *m_map[i].target;
            QVariant v;
            switch (t.kind) {
            case CsvColumnKind::Text: v = texts[i]; break;
            case CsvColumnKind::Sex: {
                const QChar c = texts[i].isEmpty() ? QChar() : texts[i].at(0).toUpper();
                v = c == u'M' ? 2 : c == u'F' ? 1 : 0;
                break;
            }
            case CsvColumnKind::Date: {
                qint32 d = 0;
                readDate(texts[i], d);
                v = d;
                break;
            }
            case CsvColumnKind::Number:
                v = texts[i].isEmpty() ? QVariant() : QVariant(QLocale::c().toLongLong(texts[i]));
                break;
            case CsvColumnKind::Lookup: {
                // Most lines repeat a name exactly as an earlier line wrote it: no folding then.
                Lookup& names = *m_lookupOf[i];
                auto known = names.exact.constFind(texts[i]);
                if (known == names.exact.constEnd())
                    known = names.exact.insert(texts[i], Table_Fix(names.folded, texts[i], t.lookupTable, t.lookupName,
                                                                   t.lookupKey,
                                                                   t.newRowAddress ? QStringLiteral(" ") : QString()));
                v = known.value();
                break;
            }
            }
            const QString c = comparable(v, t.kind);
            full << c;
            if (m_map[i].role != Role::Plain)
                keys << c;
            if (m_map[i].role == Role::Key)
                shown << texts[i];
            values << v;
        }
        const QString fullKey = joinKey(full);
        const QString keyText = joinKey(keys);
        if (m_full.value(fullKey) > 0) {
            ++totals.skipped;
            return;
        }
        const qint64 existing = keys.isEmpty() ? 0 : m_byKeys.value(keyText);
        if (existing > 0) {
            const int answer = dlg::messageBox(shown.join(u',') + QStringLiteral(" already exists.\nOkay to update?"),
                                               dlg::YesNo + dlg::Question, QStringLiteral("CSV Import"));
            if (answer != dlg::Yes)
                return;
            // Only the columns that differ are written, so indexes of the others stay as they are.
            const QStringList before = m_rowFull.value(existing);
            QStringList columns;
            QVariantList changed;
            for (int i = 0; i < m_map.size(); ++i) {
                if (before.value(i) != full[i]) {
                    columns << m_columns[i];
                    changed << values[i];
                }
            }
            std::unique_ptr<ado::Statement>& update = m_updates[columns.join(u',')];
            if (!update)
                update = DBConnection().prepareStatement(ImportUpdateSql(m_table, m_keyColumn, columns));
            update->execute(changed + QVariantList{existing});
            forget(existing);
            remember(existing, full, fullKey, keyText);
            ++totals.updated;
        } else {
            if (!m_insert)
                m_insert = DBConnection().prepareStatement(ImportInsertSql(m_table, m_keyColumn, m_columns));
            remember(m_insert->insertReturning(values).toLongLong(), full, fullKey, keyText);
            ++totals.imported;
        }
        if (preview.rows.size() < CsvPreviewRows) {
            QStringList row;
            for (int i = 0; i < m_map.size(); ++i) {
                if (m_map[i].fileColumn > 0)
                    row << texts[i];
            }
            preview.rows << row;
        }
    }

    CsvImportTotals totals;
    CsvImportPreview preview;
    QList<Refusal> refusals;

private:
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

    void remember(qint64 key, const QStringList& full, const QString& fullKey, const QString& keys)
    {
        m_full[fullKey] += 1;
        m_rowFull.insert(key, full);
        if (!keys.isEmpty() && !m_byKeys.contains(keys))
            m_byKeys.insert(keys, key);
    }
    void forget(qint64 key)
    {
        const QString old = joinKey(m_rowFull.take(key));
        if (--m_full[old] <= 0)
            m_full.remove(old);
    }

    QString m_table, m_keyColumn;
    QList<Mapping> m_map;
    QStringList m_columns;
    bool m_contacts = true;
    QList<int> m_names;
    QHash<QString, int> m_full;           // rows by every mapped value
    QHash<qint64, QStringList> m_rowFull; // every mapped value of a row, as compared
    QHash<QString, qint64> m_byKeys;      // first row by its keys
    struct Lookup {
        QHash<QString, qint32> folded; // every name by its folded letter case
        QHash<QString, qint32> exact;  // the names met so far, as written
    };
    QHash<QString, Lookup> m_lookups; // by table
    QList<Lookup*> m_lookupOf;        // by mapping, for its look-up columns
    std::unique_ptr<ado::Statement> m_insert;
    std::map<QString, std::unique_ptr<ado::Statement>> m_updates; // by the columns they write
};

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
    if (value.isEmpty())
        return 1;
    const QString folded = value.toCaseFolded();
    if (const auto it = cache.constFind(folded); it != cache.constEnd())
        return it.value();
    const qint32 key = ADO_Table_Fix(value, tableName, nameColumn, idColumn, flag);
    cache.insert(folded, key);
    return key;
}

CsvImportTotals Import_CSV_File(const QString& fileName, const QList<CsvImportItem>& importSel,
                                const QString& selectText, const QString& keyColumn, const QString& targetTable,
                                const CsvProgress& progress,
                                const std::function<bool(const CsvImportPreview&)>& confirm)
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
    const QString text = CsvTextFromBytes(file.readAll());
    file.close();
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

    std::unique_ptr<ImportRun> run;
    bool cancelled = false;
    const bool contacts = CsvTableKeyColumn(targetTable) == QLatin1String("CONTACTREF");
    const bool done = RunWithRetry(QStringLiteral("Import_CSV_File"), [&] {
        cancelled = false;
        ado::Transaction tx(DBConnection());
        run = std::make_unique<ImportRun>(contacts, map);
        run->load();
        CsvReader reader(text);
        QStringList fields;
        reader.next(fields);
        qint64 count = 0;
        while (reader.next(fields)) {
            if (reader.lastRecordText().isEmpty())
                continue;
            run->line(reader.recordNumber(), fields);
            if (progress && ++count % 256 == 0 && !progress(reader.position(), reader.size())) {
                cancelled = true;
                return;
            }
        }
        if (progress && !progress(reader.size(), reader.size())) {
            cancelled = true;
            return;
        }
        CsvImportPreview& p = run->preview;
        p.imported = run->totals.imported;
        p.updated = run->totals.updated;
        p.skipped = run->totals.skipped;
        p.refused = run->refusals.size();
        for (const Mapping& m : map) {
            if (m.fileColumn > 0)
                p.columns << m.header;
        }
        if (confirm && !confirm(p)) {
            cancelled = true;
            return;
        }
        tx.commit();
    });
    if (!done || !run)
        return result;
    if (cancelled) {
        importMessage(QStringLiteral("The import was cancelled; nothing was changed."));
        return result;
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
