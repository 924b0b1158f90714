#pragma once
// The one place where SQLite and PostgreSQL differ in what the program writes.
#include "platform/ado/Connection.h"

#include <QStringList>

namespace ado {

// Turns the neutral schema script into statements for the dialect: AUTOKEY, NCTEXT and
// MONEY become the engine's own types; comments are dropped.
QStringList schemaStatements(const QString& script, Dialect dialect);
// Statements to run after the script: PostgreSQL's identity sequences move past the
// rows the script inserted.
QStringList schemaEpilogue(const QString& script, Dialect dialect);
// Statements to run before the script.
QStringList schemaPrologue(Dialect dialect);

// Column names of a table (empty when the table is missing), asked of the engine's catalogue.
QStringList tableColumns(Connection& connection, const QString& table);
bool tableExists(Connection& connection, const QString& table);
bool indexExists(Connection& connection, const QString& index);
// The names of the triggers on a table (lower case), asked of the engine's catalogue.
QStringList tableTriggers(Connection& connection, const QString& table);
// The statement a trigger of SQLite's was made by, as the engine keeps it; empty without the
// trigger, and elsewhere.
QString sqliteTriggerSql(Connection& connection, const QString& name);
// The body of a PostgreSQL function as the engine keeps it (the text between its dollar
// quotes); empty without the function, and elsewhere.
QString postgresFunctionBody(Connection& connection, const QString& name);
// Statements making the triggers of table that, after each insert, update and delete of its
// rows, run "UPDATE target SET assignment" on the target rows whose key is the rows' column
// (old and new rows of an update, each target row once); PostgreSQL once a statement through
// a function of its own, made first, SQLite a row. The triggers are named
// tb_touch_<table>_ins, _upd and _del; PostgreSQL's TRUNCATE, which takes rows without
// deleting them one by one, does the same for the rows it takes (tb_touch_<table>_trunc).
// All names are the caller's own, never user input.
QStringList touchTriggers(Dialect dialect, const QString& table, const QString& column, const QString& target,
                          const QString& key, const QString& assignment);
// Has the engine's planner read the table again after an index was made on it (PostgreSQL
// plans from statistics it keeps; SQLite keeps none unless asked, and is left so).
void analyzeTable(Connection& connection, const QString& table);
// How many tables of its own the database holds (the engine's catalogue left out).
qint64 userTableCount(Connection& connection);
// Whether the login may change the layout of every table of the database: it owns them, or
// acts as their owner (PostgreSQL). A file of SQLite has no logins: true.
bool ownsEveryTable(Connection& connection);
// How long a statement on a SQLite file opened directly waits for another connection's lock
// before it fails busy, set to ms; the wait it had, to set back. -1 elsewhere, where nothing
// changes (a data source's driver keeps a wait of its own).
int setLockWait(Connection& connection, int ms);
// The engine's type for a nullable text column added later to a table.
QString textColumnType(Dialect dialect);
// "LIKE ?" in which only % and _ are special: a backslash matches itself on both engines
// (PostgreSQL would take it as an escape). Letter case is ignored through the column's type.
QString likeWithoutEscape(Dialect dialect);

// Many whole numbers bound as one value, for a statement that handles a set of rows at once:
// numberListSql is a subquery whose column n holds the numbers of numberListValue's value
// (PostgreSQL unnests an array, SQLite walks a JSON array). Written "IN numberListSql" or
// "FROM numberListSql AS l".
QString numberListSql(Dialect dialect);
QVariant numberListValue(Dialect dialect, const QList<qint32>& numbers);
// "column among the numbers" of numberListValue's value, as a condition. PostgreSQL compares
// with the array itself, so a delete walks the column's index with no join to the list (half
// the time for thousands of rows).
QString numberListCondition(Dialect dialect, const QString& column);

// Many rows bound as one value, for a statement that writes a set of rows in one go rather
// than a batch of bound values a statement: rowListSql is a subquery whose columns c0, c1, …
// hold each row's fields, PostgreSQL casting field i to types[i] (an SQL type name, the
// caller's own text); SQLite hands each on as a bound value of its kind would be, the column's
// type then converting it. rowListValue's rows hold whole numbers (int, qint64), nulls, and
// anything else as its text.
QString rowListSql(Dialect dialect, const QStringList& types);
QVariant rowListValue(const QList<QVariantList>& rows);

// Makes a whole-number column of an older database hold exact amounts (NUMERIC(19,4)).
// PostgreSQL alters the column; a SQLite column already keeps whatever number it is given,
// so there nothing changes.
void widenToMoney(Connection& connection, const QString& table, const QString& column);
// Whether widenToMoney has the column to widen still.
bool holdsWholeUnits(Connection& connection, const QString& table, const QString& column);

// Holds one row against other writers until the transaction ends, so a count read after it
// stays true until commit: PostgreSQL locks the row (FOR UPDATE); SQLite takes the database's
// write lock through a write that changes nothing. Run it first in the transaction.
// table and keyColumn are the caller's own names, never user input. False when no such row is
// there.
bool lockRowForUpdate(Connection& connection, const QString& table, const QString& keyColumn, const QVariant& key);
// The same, and the row's columns (the caller's own names) read: on PostgreSQL in the one
// statement that locks it; on a direct SQLite connection, whose transaction holds the write
// lock from its start, by the read alone. Empty when no such row is there.
std::unique_ptr<Recordset> lockAndReadRow(Connection& connection, const QString& table, const QString& keyColumn,
                                          const QVariant& key, const QString& columns);
// The same for a row whose key is two columns.
void lockRowForUpdate(Connection& connection, const QString& table, const QString& keyColumn, const QVariant& key,
                      const QString& keyColumn2, const QVariant& key2);
// Locks the rows of table where condition holds (values bound to its "?") for a delete, one
// after another in the order they lie in the table: two deletes reaching common rows of a
// table from different records take them in one order, so one waits for the other and neither
// for both (PostgreSQL). The statements that change them come after it, each seeing what a
// unit it waited for committed. SQLite takes its write lock through a write of column that
// changes nothing. table, column and condition are the caller's own text, never user input.
// False when it is known that no row was there (PostgreSQL counts them in the same statement;
// SQLite cannot tell, and answers true).
bool lockRowsInTableOrder(Connection& connection, const QString& table, const QString& column, const QString& condition,
                          const QVariantList& values);
// Changes the rows of table whose keyColumn is among the keys keysSql gives (a query of one
// column, values bound to its "?"), each row locked before it is changed, one after another in
// the order they lie in the table as lockRowsInTableOrder takes them (PostgreSQL, FOR NO KEY
// UPDATE, which a holder of a row against its delete does not wait for): two units changing
// common rows wait one for the other. The number of rows changed. table, keyColumn,
// assignments and keysSql are the caller's own text, never user input.
int updateRowsInTableOrder(Connection& connection, const QString& table, const QString& keyColumn,
                           const QString& assignments, const QString& keysSql, const QVariantList& values);
// Whether a DELETE of the rows whose column holds one key, the column indexed alone, takes
// them in the order they lie in the table, as lockRowsInTableOrder would (PostgreSQL: an
// index keeps a key's entries in that order, and a bitmap or full scan reads in it), so the
// DELETE alone locks them in the one order.
bool deleteByKeyTakesTableOrder(Dialect dialect);
// Holds one row against every other change of it until the transaction ends, but not against
// those who only hold it against its delete (PostgreSQL's FOR NO KEY UPDATE; SQLite's write
// lock): two units each changing what hangs on the record run one after the other. False when
// no such row is there.
bool lockRowAgainstChange(Connection& connection, const QString& table, const QString& keyColumn, const QVariant& key);
// Holds one row against a delete until the transaction ends, and says whether it is there:
// a row that must exist while others go on using it (PostgreSQL's FOR KEY SHARE, which
// another holder of the row does not wait for; SQLite's write lock as above).
bool lockRowAgainstDelete(Connection& connection, const QString& table, const QString& keyColumn, const QVariant& key);
// The same for many rows at once (whole-number keys), in one statement however many (SQLite
// takes its lock first), one after another in the order they lie in the table as
// lockRowsInTableOrder takes them; the keys found, each once.
QList<qint32> lockRowsAgainstDelete(Connection& connection, const QString& table, const QString& keyColumn,
                                    const QList<qint32>& keys);

// Runs work where the connection cannot write, for a statement the program did not write
// itself (an export set's SELECT): SQLite's query_only setting, a read-only PostgreSQL
// transaction. Not inside another transaction.
void runReadOnly(Connection& connection, const std::function<void()>& work);

// How many rows a long write (an import) sends in one statement. PostgreSQL pays a round trip
// for each statement, so many rows go at once, the new ones with keys taken ahead through
// reserveKeys; SQLite, in the same process, writes a row a statement (1).
int importBatchRows(const Connection& connection);
// A mark of the database as the connection sees it: two equal marks taken on one connection
// mean that nothing was written between them, by another connection's commit or by this one
// (SQLite: its data version, its count of changed rows and its session). Empty where the
// engine cannot tell, which the caller must take as a change.
QString writeMark(Connection& connection);
// How many rows a list sorted by case-blind names is left for the engine to sort; a longer one
// is read in order from an index and the rows wanted picked out. PostgreSQL compares such names
// slowly, row against row; SQLite sorts any number as fast (no limit).
int caseBlindSortRowsUpTo(const Connection& connection);
// The sort key of a case-blind text column (qualified name, table.column) read through
// joinByKey with the column among its caseBlind ones, in an ORDER BY that sorts the same as the
// column itself. PostgreSQL compares citext by folding both texts at every comparison; folded
// once a row (lower) they sort in the same order several times faster, and the lookup reads
// the folded text from an index that holds it (ix_Contacts_NameKeys), so not even that is done
// a row. SQLite's NOCASE compares as fast as it folds: the column as it stands.
QString caseBlindSortKey(Dialect dialect, const QString& column);
// "INNER JOIN table ON table.keyColumn = outerKey", written so that each row of table is
// looked up by its key: PostgreSQL's planner would otherwise read and hash the whole table
// for a few thousand rows, many times slower; a lookup it cannot fold into the join
// (LATERAL, OFFSET 0) keeps it to the key. columns lists the columns of table the query
// names (as table.column, either way), caseBlind those of them it sorts on through
// caseBlindSortKey; all of them are the caller's own names, never user input.
QString joinByKey(Dialect dialect, const QString& table, const QString& keyColumn, const QString& outerKey,
                  const QString& columns, const QStringList& caseBlind = {});
// A row sorted by two case-blind texts, then its key.
struct CaseBlindRow {
    QString first, second;
    qint32 key = 0;
};
// The keys of the rows in the order an ORDER BY of two case-blind columns read through
// caseBlindSortKey, then of the key, gives rows of those values, so a list placing rows among
// those it shows learns the engine's order of the few where they meet. SQLite's is worked out
// here, exactly (a text beyond the first plane aside), and so is PostgreSQL's of ASCII texts
// where it compares by character codes (Connection::sortsAsciiByCode); else PostgreSQL is sent
// the rows as values (nothing is read from a table) and sorts them under its own collation.
QList<qint32> caseBlindOrder(Connection& connection, const QList<CaseBlindRow>& rows);
// The sum of amount columns (qualified MONEY columns) as a list reads it: a select list
// of one column, NULL where any of them is NULL, on PostgreSQL, which holds them exactly
// (NUMERIC(19,4)) and so adds them to the same total; on SQLite, whose columns may hold more
// places than the program keeps, the columns themselves, each rounded by the reader as it
// adds them. The reader adds whatever columns come.
QString amountsSum(Dialect dialect, const QStringList& columns);
// count new keys of table's identity column, taken from its sequence, in ascending order;
// empty where rows are written one at a time (importBatchRows 1). table and keyColumn are the
// caller's own names, never user input.
QList<qint64> reserveKeys(Connection& connection, const QString& table, const QString& keyColumn, int count);

} // namespace ado
