/*
 * Reads the named sets that describe how CSV rows feed the contact and organisation tables, and
 * decides which tables and columns such a set may name. FillSetList passes CsvMapPath to
 * ReadCsvMap, which parses one section line by line and tests entries against IsAcceptableSelect,
 * CsvTableKeyColumn and CsvImportColumn. The last two rest on fixed tables built on first use. One
 * bad entry rejects the whole section, so a caller gets either a complete list or none, with the
 * reason shown to the user.
 */
#include "transfer/CsvMap.h"

#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Without a column argument the name used in a set and the database column are the same.
CsvTargetColumn text(const char* field, const char* column = nullptr)
{
    return {QString::fromLatin1(field), QString::fromLatin1(column ? column : field), CsvColumnKind::Text};
}
CsvTargetColumn typed(const char* field, CsvColumnKind kind)
{
    return {QString::fromLatin1(field), QString::fromLatin1(field), kind};
}
// The field is the name a set uses, while the column belongs to the target table. CITY5, for
// instance, stands for the CITY column of ORGANISATIONS, with City_ID as the key in the City
// table.
CsvTargetColumn lookup(const char* field, const char* column, const char* table, const char* name, const char* key,
                       bool address = false)
{
    return {QString::fromLatin1(field),
            QString::fromLatin1(column),
            CsvColumnKind::Lookup,
            QString::fromLatin1(table),
            QString::fromLatin1(name),
            QString::fromLatin1(key),
            address,
            RecordTable{table, key}};
}

// The only columns an import writes. Reference numbers and keys are never taken from a file:
// look-ups turn names into them.
const QHash<QString, CsvTargetColumn>& whitelist(const QString& table)
{
    // Entries are keyed by field name exactly as written here. CsvImportColumn searches in upper
    // case, so a field spelled with lower-case letters would never be found, and a repeated one
    // would replace the earlier entry.
    static const auto build = [](std::initializer_list<CsvTargetColumn> cols) {
        QHash<QString, CsvTargetColumn> h;
        for (const CsvTargetColumn& c : cols)
            h.insert(c.field, c);
        return h;
    };
    static const QHash<QString, CsvTargetColumn> contacts = build({
        text("CUST_FORENAME"),
        text("CUST_SURNAME"),
        text("CUST_ADDR1"),
        text("CUST_ADDR2"),
        text("CUST_ADDR3"),
        text("CUST_ADDR4"),
        text("CUST_POSTCODE"),
        text("CUST_TELEVE"),
        text("CUST_TELDAY"),
        text("CUST_TELEXT"),
        text("CUST_FAX"),
        text("CUST_EMAIL"),
        text("CUST_URL"),
        text("CUST_NOTES"),
        text("JOBTITLE"),
        text("REFERENCEID"),
        text("ALTREF1"),
        text("ALTREF2"),
        text("ALTREF3"),
        text("ALTREF4"),
        typed("CUST_DOB", CsvColumnKind::Date),
        typed("CUST_SEX", CsvColumnKind::Sex),
        lookup("TITLE", "CUST_DESIGNATION", "Designation", "Title", "Designation_ID"),
        lookup("CITY", "CUST_CITY", "City", "City", "City_ID"),
        lookup("COUNTY", "CUST_COUNTY", "County", "County", "County_ID"),
        lookup("COUNTRY", "CUST_COUNTRY", "Country", "Country", "Country_ID"),
        lookup("TYPE", "CUST_ETHNICGROUP", "EthnicGroup", "Type", "Ethnic_ID"),
        lookup("ORGANNAME", "ORGANREF", "Organisations", "OrganName", "OrganRef", true),
    });
    static const QHash<QString, CsvTargetColumn> organisations = build({
        text("ORGANNAME"),
        text("REFERENCEID"),
        text("ADDR1"),
        text("ADDR2"),
        text("ADDR3"),
        text("ADDR4"),
        text("POSTCODE"),
        text("TELDAY"),
        text("TELOUT"),
        text("FAX"),
        text("EMAIL"),
        text("URL"),
        text("NOTES"),
        typed("BOARD", CsvColumnKind::Number),
        lookup("CITY5", "CITY", "City", "City", "City_ID"),
        lookup("COUNTY5", "COUNTY", "County", "County", "County_ID"),
        lookup("COUNTRY5", "COUNTRY", "Country", "Country", "Country_ID"),
    });
    // Static because the function returns a reference, which must outlive the call for an unknown
    // table too.
    static const QHash<QString, CsvTargetColumn> none;
    const QString t = table.toUpper();
    if (t == QLatin1String("CONTACTS"))
        return contacts;
    if (t == QLatin1String("ORGANISATIONS"))
        return organisations;
    return none;
}

} // namespace

// An empty result means the table cannot be imported into, and ReadCsvMap relies on that to refuse
// a "#" entry. A new table needs a branch here as well as a column list in whitelist().
QString CsvTableKeyColumn(const QString& table)
{
    const QString t = table.toUpper();
    if (t == QLatin1String("CONTACTS"))
        return QStringLiteral("CONTACTREF");
    if (t == QLatin1String("ORGANISATIONS"))
        return QStringLiteral("ORGANREF");
    return {};
}

// Ignores case in both names and returns null for an unknown table or field. The pointer leads
// into a static hash that is not changed after it is built, so callers may keep it but do not own
// it.
const CsvTargetColumn* CsvImportColumn(const QString& table, const QString& field)
{
    const auto& cols = whitelist(table);
    auto it = cols.constFind(field.toUpper());
    return it == cols.constEnd() ? nullptr : &it.value();
}

QString CsvMapPath()
{
    return AppFile(QStringLiteral("system/csvmap.dat"));
}

// The blocked words are matched anywhere in the text, not as whole names, so a column called
// END_USERS is refused too. A semicolon is refused even inside a quoted literal, and SELECT must
// be followed by white space, so "SELECT*" fails.
bool IsAcceptableSelect(const QString& sql)
{
    static const QRegularExpression first(QStringLiteral("^\\s*SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
    const QString upper = sql.toUpper();
    if (!first.match(sql).hasMatch() || sql.contains(u';'))
        return false;
    for (const char* word : {"USERS", "SECURITYRIGHTS", "SQLITE_", "PG_", "INFORMATION_SCHEMA"}) {
        if (upper.contains(QLatin1String(word)))
            return false;
    }
    return true;
}

// On failure the sets are empty and problem holds the message. A section that does not occur in
// the file is no failure: the result is true with no sets.
bool ReadCsvMap(const QString& path, const QString& section, QList<CsvSet>& sets, QString& problem)
{
    sets.clear();
    problem.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("The set file '") + path + QStringLiteral("' cannot be read.");
        return false;
    }
    // The two-character line ending comes first in the pattern. Otherwise a Windows line would
    // split twice and the line numbers in messages would be wrong.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const QString open = QLatin1Char('[') + section.toUpper() + QLatin1Char(']');
    const QString close = QStringLiteral("[END") + section.toUpper() + QLatin1Char(']');

    int lineNo = 0;
    // Gives back false so that a caller can report, empty the list and leave in a single return
    // statement.
    auto refuse = [&](int n, const QString& text) {
        problem = QStringLiteral("csvmap.dat, line ") + QString::number(n) + QStringLiteral(": ") + text.trimmed()
                  + QStringLiteral(" cannot be used.");
        sets.clear();
        return false;
    };
    // Checks a finished set: every entry it needs, a table it may write, fields it may take.
    auto finish = [&](const CsvSet& set, int endLine, const QString& endText) {
        if (set.selectText.isEmpty() || set.table.isEmpty() || set.keyColumn.isEmpty() || set.fields.isEmpty())
            return refuse(endLine, endText);
        // Fields may stand before the "#" entry, when no table is known to test them against, and
        // a later "#" can replace the table, so they are all tested again here. Field lines count
        // from 1, hence the subtraction.
        for (const CsvSetField& f : set.fields) {
            if (!CsvImportColumn(set.table, f.key))
                return refuse(f.line, lines.value(f.line - 1));
        }
        return true;
    };

    bool inSection = false;
    bool inSet = false;
    CsvSet current;
    QSet<QString> keys;
    for (const QString& raw : lines) {
        ++lineNo;
        const QString trimmed = raw.trimmed();
        const QString upper = trimmed.toUpper();
        if (!inSection) {
            inSection = upper == open;
            continue;
        }
        if (upper == close)
            break;
        // Outside a set a stray end mark is ignored; inside one it is the only way a set reaches
        // the list.
        if (upper == QLatin1String("[END]")) {
            if (!inSet)
                continue;
            if (!finish(current, lineNo, raw))
                return false;
            sets << current;
            inSet = false;
            continue;
        }
        // Lines without this mark are passed over, so free text may stand between entries.
        const qsizetype mark = raw.indexOf(QLatin1String("]="));
        if (mark < 0)
            continue;
        const qsizetype bracket = raw.indexOf(u'[');
        if (bracket > mark)
            return refuse(lineNo, raw);
        // For "[*CUST_SURNAME]=Surname" the bracket is at 0 and the mark at 14, which gives the
        // key "*CUST_SURNAME" and the value "Surname". With no opening bracket the index is -1 and
        // the key starts at the beginning of the line.
        const QString key = raw.mid(bracket + 1, mark - bracket - 1);
        const QString value = raw.mid(mark + 2).trimmed();
        const QChar kind = key.isEmpty() ? QChar() : key.at(0);
        const QString rest = key.mid(1);
        if (kind == u'!') {
            bool ok = false;
            const qint32 number = rest.toInt(&ok);
            // A new set may not open before the previous one has met its [END], or that set's
            // entries would be lost.
            if (inSet || !ok || number < 1 || value.isEmpty())
                return refuse(lineNo, raw);
            // Starts from a blank set so that no table, key or field carries over from the one
            // before.
            current = CsvSet{};
            current.number = number;
            current.name = value;
            current.line = lineNo;
            keys.clear();
            inSet = true;
            continue;
        }
        if (!inSet)
            continue;
        if (kind == u'*' || kind == u'?') {
            static const QRegularExpression digits(QStringLiteral("^\\d+$"));
            const QString field = rest.toUpper();
            // The table test applies only once "#" has been read; finish() covers fields listed
            // earlier. Names are compared in upper case, so the same field in different case
            // counts as a duplicate.
            if (field.isEmpty() || digits.match(field).hasMatch() || keys.contains(field)
                || current.fields.size() >= MaxCsvSetFields
                || (!current.table.isEmpty() && !CsvImportColumn(current.table, field)))
                return refuse(lineNo, raw);
            keys.insert(field);
            current.fields << CsvSetField{field, value, kind == u'*', lineNo};
        } else if (kind == u'$') {
            if (!IsAcceptableSelect(value))
                return refuse(lineNo, raw);
            current.selectText = value;
        } else if (kind == u'#') {
            if (CsvTableKeyColumn(value).isEmpty())
                return refuse(lineNo, raw);
            current.table = value;
        } else if (kind == u'%') {
            current.keyColumn = value;
        } else if (kind == u'&') {
            bool ok = false;
            const qint32 mask = value.toInt(&ok);
            // -1 is the only negative value accepted. The upper bound leaves one bit for each
            // possible field: with a limit of 3 fields the highest mask would be 7.
            if (!ok || mask < -1 || mask >= (1 << MaxCsvSetFields))
                return refuse(lineNo, raw);
            current.defaultMask = mask;
        }
        // The key column must be the table's own, whichever of "#" and "%" came first.
        if (!current.table.isEmpty() && !current.keyColumn.isEmpty()
            && current.keyColumn.toUpper() != CsvTableKeyColumn(current.table))
            return refuse(lineNo, raw);
    }
    // The section or file ended inside a set, so the message points to the line that opened it.
    if (inSet)
        return refuse(current.line,
                      QStringLiteral("[!") + QString::number(current.number) + QStringLiteral("]=") + current.name);
    // Numbered 1 to N, each once: a set's remembered selection sits at its number less one.
    QSet<qint32> numbers;
    // Numbers below 1 were refused earlier, so N different numbers no greater than N must be
    // exactly 1 to N, in whatever order they stand. Sets numbered 1, 2 and 4 fail because 4
    // exceeds the count of 3.
    for (const CsvSet& s : sets) {
        if (s.number > sets.size() || numbers.contains(s.number))
            return refuse(s.line, QStringLiteral("[!") + QString::number(s.number) + QStringLiteral("]=") + s.name);
        numbers.insert(s.number);
    }
    return true;
}

// Empties the list first, so a failed read leaves no old entries to choose from. Each entry
// carries the set's number, not its position in the returned list, which follows file order and
// may differ.
QList<CsvSet> FillSetList(ctl::ComboBox* list, const QString& section, const QString& title)
{
    list->clear();
    QList<CsvSet> sets;
    QString problem;
    if (!ReadCsvMap(CsvMapPath(), section, sets, problem)) {
        dlg::messageBox(problem, dlg::Information, title);
        return {};
    }
    for (const CsvSet& s : sets)
        list->addEntry(s.name, s.number);
    return sets;
}

QString CsvFileFilter()
{
    // Qt separates the filters with a double semicolon.
    return QStringLiteral("Comma Separated Values (*.csv);;Text Files (*.txt);;All Files (*)");
}
