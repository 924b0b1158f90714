#pragma once
// The export and import sets of system/csvmap.dat, read once and checked against the columns
// an import may write, so no set can read the users or write anything but contacts and
// organisations.
#include "core/DeleteOrders.h"

#include <QList>
#include <QString>

namespace ctl {
class ComboBox;
}

struct CsvSetField {
    QString key;        // the column name in capitals, as the set's statement returns it
    QString title;      // shown to the user and written as the column title
    bool isKey = false; // a "*" entry: bold in the export, a key of the import's duplicate test
    int line = 0;       // in csvmap.dat, for messages
};

struct CsvSet {
    qint32 number = 0;
    QString name;
    QList<CsvSetField> fields;
    QString selectText;      // "$"
    QString table;           // "#"
    QString keyColumn;       // "%"
    qint32 defaultMask = -1; // "&": -1 every field
    int line = 0;            // of the set's header, for messages
};

// What an imported value becomes on its way into the table.
enum class CsvColumnKind { Text, Number, Date, Sex, Lookup };
struct CsvTargetColumn {
    QString field;  // the set's field key (capitals)
    QString column; // the column written
    CsvColumnKind kind = CsvColumnKind::Text;
    // Lookup: the reference table, its name and key columns; newRowAddress gives a new
    // organisation its "Not Known" address.
    QString lookupTable, lookupName, lookupKey;
    bool newRowAddress = false;
    // Lookup: the record a key of the reference table names, held by the rows written.
    RecordTable record{"", ""};
};
// The column an import set's field writes, or nullptr when the table may not take it.
const CsvTargetColumn* CsvImportColumn(const QString& table, const QString& field);

// The key column of a table an import may write ("CONTACTREF"); empty for any other table.
QString CsvTableKeyColumn(const QString& table);

// The longest list of fields a set may have: its selection is kept as a bit mask.
constexpr int MaxCsvSetFields = 30;

// Path of the shipped set file in the program's system folder.
QString CsvMapPath();
// Reads the sets of section ("English") in file order. False with a message text in problem
// when the file is missing or one of its lines cannot be used; then sets is empty.
bool ReadCsvMap(const QString& path, const QString& section, QList<CsvSet>& sets, QString& problem);
// Refuses a set's statement unless it is one SELECT that names no users table or catalogue.
bool IsAcceptableSelect(const QString& sql);

// ---- the wizards' list of sets
// Lists the sets of section in list (the name, the set number as item data); a set file of
// no use is named in a message under title, and the list stays empty. The sets read.
QList<CsvSet> FillSetList(ctl::ComboBox* list, const QString& section, const QString& title);
// The file filter of both wizards' file dialogs.
QString CsvFileFilter();
