#pragma once
#include "platform/ado/DbError.h"
#include "platform/ado/Recordset.h"

#include <QAnyStringView>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace ado {

enum class Engine { None, Sqlite, Postgres, Odbc };
// The SQL spoken behind the connection; a data source speaks its driver's.
enum class Dialect { Sqlite, Postgres };

struct ConnectionSettings {
    Engine engine = Engine::None;
    Dialect dialect = Dialect::Sqlite;
    QString database; // SQLite file, PostgreSQL database, or data source name
    QString host;
    int port = 0;
    QString user;
    QString password;
    // SQLite: make the file when it is missing (only for a new database).
    bool createFile = false;
    // A data source: seconds its driver lets a statement run (0: Connection::kQueryTimeout).
    int queryTimeout = 0;
    // Pairs shown as the connection string ("DBQ", "PWD", ...), in order.
    QList<QPair<QString, QString>> info;

    // A SQLite file opened directly.
    static ConnectionSettings sqliteFile(const QString& path, bool create = false)
    {
        ConnectionSettings s;
        s.engine = Engine::Sqlite;
        s.dialect = Dialect::Sqlite;
        s.database = path;
        s.createFile = create;
        return s;
    }
};

class Connection;
class DriverThread;
struct SourceAnswer;

// Rows read whole where they were made (on a data source's thread), then handed over.
struct HeldRows {
    QSqlRecord record;
    QList<QVariant> cells; // row after row
};

// What a statement did, as the engine tells it (Unknown: left to its words, as the schema's).
enum class Effect { Read, Write, Unknown };

// What became of a transaction whose COMMIT was sent when the connection to the server broke.
enum class CommitFate {
    Committed,    // the server stored it
    NotCommitted, // rolled back, or it wrote nothing
    Unknown,      // the engine cannot tell
};

// How many rows of a PostgreSQL result Connection::readColumns holds at once: all of them,
// fetched in one piece (the quickest for lists of thousands), or one at a time as the server
// sends them (for a report's hundreds of thousands, which would otherwise be held twice over).
enum class RowsHeld { All, One };

// One row of a query read with Connection::readColumns or readRows: its columns by position,
// taken as the engine hands them over (straight from the SQLite engine's or the PostgreSQL
// client's own text, none copied unless asked for). Valid only inside the call that hands it over.
class RowView {
public:
    bool isNull(int column) const;
    // 0 for NULL.
    qint64 integer(int column) const;
    // Whether the engine hands the value over as a whole number, read then into whole
    // exactly, with no QVariant made; false for NULL. One look at the column, for rows of many.
    bool isWhole(int column, qint64& whole) const;
    // The same for a floating-point number, read into real as value() would give it.
    bool isReal(int column, double& real) const;
    // Empty for NULL.
    QString text(int column) const;
    // The same into a text kept from row to row, which keeps its room: a text looked at but
    // not kept costs no allocation for each row.
    QStringView text(int column, QString& into) const;
    // The same as the engine hands it over: its UTF-8 (QUtf8StringView, valid until the row
    // moves on) where it holds text, else text(column, into); for a list that decodes it
    // straight into its own text.
    QAnyStringView heldText(int column, QString& into) const;
    // The number of columns, and a column's name as the driver gives it.
    int count() const;
    QString name(int column) const;
    // The value as the driver hands it over (made from the engine's value the way its driver
    // makes it).
    QVariant value(int column) const;
    // The kind of value the column holds, as the driver names it (a NULL's kind too).
    QMetaType type(int column) const;
    // A text column as the engine holds it, in UTF-8, valid until the row moves on; false
    // where the engine holds something else or rows come through the driver (read value()).
    bool utf8(int column, QByteArrayView& text) const;
    // Such UTF-8 decoded as text(column, into) decodes a column's.
    static QStringView decode(QByteArrayView utf8, QString& into);
    // A PostgreSQL NUMERIC that value() gives as text, that text as the client holds it (ASCII),
    // valid until the row moves on; false for NULL and for anything else.
    bool numericText(int column, QByteArrayView& text) const;

private:
    friend class Connection;
    friend class Statement;
    bool pgTextAsIs(int column) const;
    QVariant pgValue(int column) const;
    sqlite3_stmt* m_statement = nullptr;
    const pg_result* m_result = nullptr;
    int m_row = 0;
    bool m_numericText = false; // PostgreSQL numeric columns as text, as the driver is told
    const QSqlQuery* m_query = nullptr;
    const HeldRows* m_held = nullptr;
    // Through the driver: its query's, or the rows held.
    QVariant driverValue(int column) const;
};

// Inline, as a list's fill reads every text of thousands of rows through it.
inline QAnyStringView RowView::heldText(int column, QString& into) const
{
    if (QByteArrayView bytes; utf8(column, bytes))
        return QUtf8StringView(bytes);
    return text(column, into);
}

// A statement prepared once and run for many rows with new values each time (an import):
// the engine parses it once. Made by Connection::prepareStatement; lives no longer than it.
// Values go to its "?" marks in order.
class Statement {
public:
    ~Statement();
    // Runs with the values; returns the number of rows changed.
    int execute(const QVariantList& params);
    // Runs with the values without waiting for the engine to finish, so that a long write
    // goes on in the server while the caller makes the next one (PostgreSQL; elsewhere the
    // same as execute). Its failure is raised by the next statement on the connection, by the
    // commit, or by Connection::awaitSent.
    void send(const QVariantList& params);
    // Runs "INSERT ... RETURNING keyColumn" with the values and gives the new key.
    QVariant insertReturning(const QVariantList& params);
    // Runs a query with the values and gives the first column of its first row, or an
    // invalid QVariant when there is none.
    QVariant scalar(const QVariantList& params);

private:
    friend class Connection;
    Statement(Connection& connection, const QString& sql);
    // checked: the statement's checks are made already (by sendPostgres).
    void run(const QString& sql, const QVariantList& params, bool checked = false);
    // PostgreSQL: sends the statement with the values through the client under the driver,
    // prepared there once under a name of its own, each value as text the server reads by
    // the type of its place (the driver would splice every value into an EXECUTE's text for
    // the server to parse); false where the client cannot be used, for the driver to run it.
    // Makes the statement's checks either way.
    bool sendPostgres(const QVariantList& params);
    // SQLite, where the engine linked here is the driver's: compiled once a session on the
    // engine itself, its values bound there and run, as Connection::execute writes (the
    // driver's binding by name cost more than the engine's own writing). What it did is kept:
    // the first column of its first row, or the rows changed and the key of a row inserted.
    void runOnSqlite(sqlite3* handle, const QString& sql, const QVariantList& params);
    // Finalized, before the session it was compiled on closes (which it would keep open).
    void releaseSqlite();
    static int changedRows(const pg_result* result);
    Connection& m_c;
    QString m_sql;
    QString m_insert; // m_sql without RETURNING, where the key is read otherwise
    QSqlQuery m_query;
    quint64 m_queryGeneration = 0; // the session m_query (or the data source's query) was made on
    // A data source's: its query is kept on the connection's thread under this number.
    quint64 m_sourceQuery = 0;
    // Runs on the data source's thread; the rows changed, and the first value when asked for.
    // later: not waited for (send), its outcome taken as a statement sent ahead. newKey: first
    // is the key SQLite gave the row inserted, read in the same call.
    int runOnSource(const QString& sql, const QVariantList& params, QVariant* first, bool later = false,
                    bool newKey = false);
    QString m_sourceSql, m_sourceMarked; // the text the marks are numbered for, and its numbered text
    bool m_ranOnSource = false;          // the last run was runOnSource's
    int m_sourceChanged = 0;
    QVariant m_sourceFirst;
    // The marks by name: binding a value by its position costs Qt a new text each time.
    QStringList m_marks;
    bool m_prepared = false;
    Effect m_effect = Effect::Unknown; // of the text compiled, where the engine tells it then
    pg_conn* m_pgHandle = nullptr;     // the client connection it is prepared on, if any
    // The connection's session it is prepared on: a session opened since (at the same
    // address, maybe) knows nothing of it.
    quint64 m_pgGeneration = 0;
    QByteArray m_pgName;
    int m_pgMarks = 0;
    sqlite3_stmt* m_sqlite = nullptr;
    QString m_sqliteSql;            // the text it was compiled from
    quint64 m_sqliteGeneration = 0; // the session it was compiled on
    bool m_ranOnSqlite = false;     // the last run was runOnSqlite's
    QVariant m_sqliteFirst;         // what that run gave
    qint64 m_sqliteChanged = 0, m_sqliteKey = 0;
};

// The one facade over every engine. Values are always bound, never spliced into SQL.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with the settings; raises DbError when the engine refuses.
    void open(const ConnectionSettings& settings);
    void close();
    bool isOpen() const;
    // True when the engine still answers (a server that went away leaves a dead connection).
    bool isAlive();
    // Opens again with the settings it was last opened with; raises DbError as open does.
    // On PostgreSQL the session it had is ended first where the server still holds it (a link
    // broken without a word leaves it waiting in its transaction, holding its locks), and
    // waited for, so nothing run next waits on it. WaitCancelled when the user stops that wait.
    void reopen();
    // The server process of the session, noted as it opens (PostgreSQL; else 0).
    qint64 serverProcess() const { return m_session.pid; }
    // PostgreSQL: the database compares texts by their characters' codes and lower() folds
    // A-Z alone in ASCII (its collation and character type C, POSIX or C.UTF-8, libc's), as
    // noted as it opens; false where it cannot tell.
    bool sortsAsciiByCode() const { return m_session.asciiByCode; }
    Engine engine() const { return m_settings.engine; }
    Dialect dialect() const { return m_settings.dialect; }
    const ConnectionSettings& settings() const { return m_settings; }
    // The settings as a connection string of "key=value;" pairs.
    QString connectionString() const;

    // Runs a statement; returns the number of rows it changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // Runs a query and holds all its rows.
    std::unique_ptr<Recordset> openRecordset(const QString& sql, const QVariantList& params = {});
    // Runs a query forward only and hands each row to onRow as it arrives; nothing of the
    // result is kept. For lists too long to hold twice. Each value is what the driver makes of
    // it (on SQLite read through the driver; on PostgreSQL made alike from the client's own
    // text, in one round trip). The number of rows read.
    int readRows(const QString& sql, const QVariantList& params, const std::function<void(const RowView& row)>& onRow,
                 RowsHeld held = RowsHeld::All);
    // The same for long lists that read each column once by position: on SQLite the rows come
    // from the engine itself, without the driver's copy of every column of every row.
    int readColumns(const QString& sql, const QVariantList& params,
                    const std::function<void(const RowView& row)>& onRow, RowsHeld held = RowsHeld::All);
    // Queries read together, each as readColumns reads it, their rows handed over in the
    // order given; after a query's last row its onEnd (if any) runs, before the next one's
    // rows. On PostgreSQL they go to the server at once (the client's pipeline) and the server
    // works on the later ones while the caller takes the earlier ones' rows; elsewhere they
    // run one after another. A failure is raised once the answers are taken (the first
    // query's to fail; those after it are not run), as readColumns raises it. whileSent runs
    // once they are sent, before any answer is waited for: the caller's work that needs no
    // row is done while the server works (elsewhere it runs first).
    struct Read {
        QString sql;
        QVariantList params;
        std::function<void(const RowView& row)> onRow;
        std::function<void()> onEnd;
    };
    void readColumns(std::span<const Read> reads, const std::function<void()>& whileSent = {});
    // The same for the last statements of a transaction (writes among them, each a Read whose
    // rows, if any, are handed over): on PostgreSQL the note its COMMIT takes first goes with
    // them, so that the COMMIT follows without a round trip of its own. A write run after them
    // all the same has the note taken again at the COMMIT where it was taken before any write.
    void readColumnsBeforeCommit(std::span<const Read> reads);
    // Sends a read to the server now, outside a transaction, so that the server works on it
    // while the screen does something else: the next readColumns of the same statement and
    // values takes its rows rather than asking again; any other statement drops it first. A
    // failure shows when the rows are taken. Elsewhere than on PostgreSQL nothing is sent: the
    // read runs when asked for.
    void readAhead(const QString& sql, const QVariantList& params);
    // The same for queries without values read together: the next readColumns of the same
    // queries in the same order takes their answers.
    void readAhead(const QStringList& queries);
    // Runs "INSERT ... RETURNING keyColumn" and gives the new key (invalid when no row came
    // back). The SQLite ODBC driver returns no rows for RETURNING: there the key is read
    // with last_insert_rowid() on the same connection.
    QVariant insertReturning(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // A statement to run many times; see Statement.
    std::unique_ptr<Statement> prepareStatement(const QString& sql);

    // Transactions nest by depth: only the outermost begin/commit reach the engine.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const { return m_depth > 0; }
    // The number of the transaction begun last on the engine, unique in the process whatever
    // the connection: what one transaction has already done (a record held, a lock taken) is
    // known by its number.
    quint64 transactionNumber() const { return m_transaction; }

    // True when the last COMMIT failed and its answer may have been lost with the connection:
    // the server may have stored the transaction. Forgotten at the next transaction's begin.
    bool commitInDoubt() const { return m_doubt.pending; }
    // Asks the server, on a session opened since, what became of the transaction in doubt.
    // PostgreSQL knows it by the id noted before the COMMIT; a session that still holds it
    // open is ended first, so the answer is final. Unknown where the engine cannot tell (a
    // data source). Raises DbError when the server cannot be asked.
    CommitFate commitFate();
    void forgetCommitInDoubt() { m_doubt = {}; }

    // Waits for a statement sent ahead (Statement::send) and raises its failure.
    void awaitSent() { takeSent(false); }

    // How many statements have been started on the connection, opened again or not: a caller
    // notes it before a unit of work to tell afterwards whether a failure came at its first.
    // Queries sent together (readColumns of several on PostgreSQL) count as one.
    quint64 statementsStarted() const { return m_statements; }

    // The error list of the last failure.
    const QList<DbErrorItem>& errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

    QSqlDatabase& database() { return m_db; }

    // Engine facts the program asks by name rather than by engine.
    // A login with a password of its own that the user may change (a PostgreSQL login).
    bool hasLoginPassword() const;
    // A database made of files the program may copy (a SQLite file, directly or not).
    bool isFileDatabase() const { return m_settings.dialect == Dialect::Sqlite; }

    // Tests: called before each statement; returning true fails it as an engine error. The
    // connection's own look-ups (the note before a COMMIT apart) and ROLLBACK are not shown it.
    using FaultInjector = std::function<bool(const QString& sql)>;
    static void setFaultInjector(FaultInjector injector);
    // Tests: refuses a statement that writes rows (as the engine tells: SQLite as it compiles
    // it, before it runs; PostgreSQL by its command tag, once it has run; a data source, which
    // cannot tell, by its words) when a unit of work (WorkUnit) runs it outside a transaction:
    // run again after a lost connection, such a write could be stored twice.
    static void setWritesNeedTransaction(bool on);

    // The lowest PostgreSQL server the program works with (as the server numbers its versions),
    // and the refusal of an older one ("" when version will do). Checked at every open.
    static constexpr int kLowestPostgres = 130000;
    static QString postgresRefusal(int version);

    // Seconds a server or data source is given to answer a new connection, and to acknowledge
    // what was sent on one, before the client gives it up.
    static constexpr int kConnectTimeout = 10;
    static constexpr int kLinkTimeout = 30;
    // Seconds a data source's driver lets a statement run before it stops it (unless the
    // settings give their own).
    static constexpr int kQueryTimeout = 60;

private:
    friend class Statement;
    // The driver's opening of m_db, waited for in sight on a server or data source (Cancel:
    // giveUpWait). False with error when the driver refused.
    bool openDriver(class QSqlError& error);
    // A data source's opening, on the thread it lives on (m_source).
    void openSource();
    // A data source's call handed to its connection's thread and waited for (DriverThread::run).
    // A wait that ends otherwise than by the call's return gives the connection up: Cancel
    // raises WaitCancelled, the program's own time limit (for a statement: where the driver
    // keeps none) a failure. A call asked for meanwhile (from the wait's own events) is refused.
    void onSource(const QString& label, std::function<void(struct DriverSide& side)> call, bool statement);
    // The same in two steps: handed over (refused as above), then waited for.
    quint64 postToSource(std::function<void(struct DriverSide& side)> call);
    void awaitSource(quint64 id, const QString& label, bool statement);
    // Takes the outcome of a data source's statement sent ahead (Statement::send), as takeSent.
    void takeSourceSent(bool discard);
    // A data source's statement run whole on its thread: prepared, values bound, run and its
    // rows read there when asked for; its failure raised here.
    std::shared_ptr<SourceAnswer> runOnSource(const QString& sql, const QVariantList& params, bool rows);
    // Seconds a data source's driver lets a statement run.
    int queryTimeout() const;
    [[noreturn]] void fail(const class QSqlError& error, const QString& context);
    // The driver's connection to the server is broken (PostgreSQL's client says so).
    bool sessionLost();
    // Through the driver (SQLite, a data source), after checkStatement: prepared, the text is
    // compiled (it has values, or SQLite is asked what it writes first); else it runs as it is.
    class QSqlQuery prepare(const QString& sql, const QVariantList& params, bool& prepared);
    void run(QSqlQuery& q, const QString& sql, bool prepared);
    // A write inside a transaction marks it as one whose COMMIT is noted first; outside one, in
    // a unit of work, the tests' check refuses it (a statement the engine cannot tell about is
    // judged by its words).
    void noteDone(const QString& sql, Effect effect);
    bool checkingWrites() const;
    // SQLite: whether the statement as compiled changes the database. PostgreSQL: by the command
    // tag of its result; Unknown while its rows are still to come.
    Effect effectOf(const QSqlQuery& q);
    static Effect effectOf(const pg_result* result);
    static Effect effectOf(sqlite3_stmt* statement);
    // Reads the rest of a driver's query that returned rows nobody asks for, so that its
    // command tag is known, and notes what it did (PostgreSQL).
    void noteRan(QSqlQuery& q, const QString& sql);
    // The server's version number (PostgreSQL), 0 when the client cannot tell.
    int postgresVersion();
    void checkFault(const QString& sql);
    // Refuses a text holding NUL and runs the tests' fault injector, before anything runs; on
    // PostgreSQL the client is free for the statement after it (what was sent ahead is taken).
    void checkStatement(const QString& sql, const QVariantList& params);
    // The SQLite engine's own handle of this connection, when the driver's engine is the one
    // linked here; else null, and rows are read through the driver.
    sqlite3* sqliteHandle();
    int readSqliteColumns(sqlite3* handle, const QString& sql, const QVariantList& params,
                          const std::function<void(const RowView& row)>& onRow);
    // A statement readSqliteColumns compiled, kept between runs of its text: a click's handful
    // of statements run again each click, and compiling them cost more than running them.
    struct SqliteKept {
        QString sql;
        sqlite3_stmt* statement = nullptr;
        Effect effect = Effect::Unknown;
        bool keep = true; // false for what the engine would not compile again (keepSqlite)
    };
    static constexpr std::size_t kSqliteKept = 32;
    // The one kept for sql taken out while it runs (so that the same text run again from its own
    // rows compiles one of its own); an empty one when none is kept.
    SqliteKept takeSqlite(const QString& sql);
    // Reset with its values cleared, so that it holds no reading of the database open, and kept
    // unless compiled on a session since closed or the same text was kept meanwhile; the one
    // run longest ago goes beyond kSqliteKept.
    void keepSqlite(SqliteKept&& done, quint64 session);
    // Finalized before the session closes: SQLite keeps a connection open while one is left.
    void dropSqliteKept();
    // After checkStatement: the rows changed, as the driver counts them.
    int writeOnSqlite(sqlite3* handle, const QString& sql, const QVariantList& params);
    // The PostgreSQL client's connection under the driver, when it is free for a statement of
    // ours (no reading of the driver's half done on it) and speaks UTF-8; else null, and the
    // driver runs the statement.
    pg_conn* postgresHandle();
    // After checkStatement.
    int readPostgresColumns(pg_conn* handle, const QString& sql, const QVariantList& params,
                            const std::function<void(const RowView& row)>& onRow, RowsHeld held);
    // After checkStatement of each.
    // sentAhead: the queries went to the server before (readAhead), only their answers are taken.
    void readPostgresTogether(pg_conn* handle, std::span<const Read> reads, bool sentAhead,
                              const std::function<void()>& whileSent);
    // Takes (and drops) what is left of the client's pipeline up to its end, then leaves it;
    // queries: how many answers are still to come. The number of answers that ended.
    std::size_t leavePipeline(pg_conn* handle, std::size_t queries, const QString& sql);
    // A result of the PostgreSQL client's, cleared as it goes.
    struct PgClear {
        void operator()(pg_result* result) const;
    };
    using PgResult = std::unique_ptr<pg_result, PgClear>;
    // Sends sql to the PostgreSQL client without waiting for its answer: with values through the
    // extended protocol in one message, without as it is (several statements, the schema's).
    // Raises the client's refusal.
    void sendOnClient(pg_conn* handle, const QString& sql, const QVariantList& params);
    // Sends sql and takes its answer as one sent ahead (takeSent): awaited in sight of the user,
    // its failure raised. Every statement on PostgreSQL runs so. The last result.
    PgResult runOnClient(pg_conn* handle, const QString& sql, const QVariantList& params = {});
    std::unique_ptr<Recordset> recordsetOf(const pg_result* result) const;
    // The first column of a result's first row, as the driver makes it; invalid when none.
    QVariant firstValue(const pg_result* result) const;
    // A look-up of the connection's own, neither counted nor shown the tests' fault injector:
    // the first row's values (empty when none). Raises its failure.
    QVariantList lookUp(const QString& sql, const QVariantList& params = {});
    // ROLLBACK on the engine; a broken link is passed over (the server rolls back as it ends the
    // session). WaitCancelled when the user stops the wait for its answer.
    void rollbackOnEngine();
    // The text with each "?" outside quotes replaced by prefix and its number from 1, as the
    // drivers read marks; count is set to the number of marks.
    static QString numberedMarks(const QString& sql, QLatin1StringView prefix, int& count);
    // The session's server process and when it began, noted as it opens (PostgreSQL).
    struct Session {
        qint64 pid = 0;
        QString started;
        bool asciiByCode = false;
    };
    void noteSession();
    // Ends the session of an earlier opening where the server still holds it, and waits until
    // it has gone.
    void endSession(const Session& old);
    // The COMMIT itself; on PostgreSQL its answer is awaited with the wait shown. False with
    // error when the engine refused it or the link broke.
    bool commitOnEngine(class QSqlError& error);
    // Waits for the answer to what was sent on handle, shown after a while; false once the
    // user cancelled the wait.
    bool awaitReply(pg_conn* handle, const QString& label);
    // Asks the server to stop the query running on handle (its answer is then an error).
    // Gives the connection up (giveUpWait) when the user stops the wait for the request.
    void stopOnServer(pg_conn* handle);
    // PostgreSQL: a query still running on the session given up is stopped on the server, rather
    // than left to hold its locks until it ends; the request goes on a link of its own from a
    // thread that nothing waits for.
    void stopLeftOnServer();
    // Gives the connection up after a wait the user cancelled, and raises WaitCancelled.
    [[noreturn]] void giveUpWait(const QString& what);
    // Takes the outcome of the statement sent ahead, if any, its answer awaited in sight (Cancel:
    // giveUpWait), and gives its last result; raises its failure unless discard (a rollback that
    // drops it anyway, the rest of a reading).
    PgResult takeSent(bool discard);

    QString m_name;
    QString m_dbName; // m_db's name among the driver's connections
    QSqlDatabase m_db;
    ConnectionSettings m_settings;
    QList<DbErrorItem> m_errors;
    int m_depth = 0;
    quint64 m_transaction = 0;
    bool m_wrote = false; // the open transaction changed something, or may have
    bool m_rollbackOnly = false;
    quint64 m_generation = 0;             // one more at every open
    QSet<Statement*> m_alive;             // the statements made here and alive, released before a close
    std::vector<SqliteKept> m_sqliteKept; // the one run last at the back
    quint64 m_statements = 0;
    pg_conn* m_sent = nullptr; // a statement sent ahead whose outcome is still to be taken
    QString m_sentSql;
    // The statement sent ahead is a read (readAhead) with these values, kept for the read
    // asking for the same; m_keepAhead while that read starts.
    bool m_ahead = false;
    QVariantList m_aheadParams;
    // Or queries sent ahead together in the client's pipeline (readAhead of several).
    QStringList m_aheadTogether;
    bool m_keepAhead = false;
    // Rows are being read one at a time on PostgreSQL: the client is busy with them.
    bool m_readingOne = false;
    // The driver's opening of m_db runs aside (openDriver): a close meanwhile leaves it there.
    bool m_opening = false;
    // A data source's connection: the thread it lives on (see DriverThread).
    std::shared_ptr<DriverThread> m_source;
    quint64 m_sourceQueries = 0;                // the numbers of its statements' queries
    std::shared_ptr<SourceAnswer> m_sourceSent; // a statement of its sent ahead (m_sentSql)
    quint64 m_sourceSentId = 0;
    // The transaction of a COMMIT whose answer was lost: its id and its session's server
    // process, where noted (empty id: it wrote nothing).
    struct Doubt {
        bool pending = false;
        bool noted = false;
        QString transactionId;
        qint64 process = 0;
    } m_doubt;
    // The note of the open transaction taken with its last statements (readColumnsBeforeCommit):
    // its number (0: none taken), the id and the server process.
    struct Noted {
        quint64 transaction = 0;
        QString transactionId;
        qint64 process = 0;
    } m_noted;
    // What is asked of the server for that note.
    static const QString& commitNote();
    Session m_session;
};

// Rolls back unless committed: the one transaction guard.
class Transaction {
public:
    explicit Transaction(Connection& c) : m_c(c) { m_c.beginTransaction(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_c.rollbackTransaction();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_c.commitTransaction();
        m_done = true;
    }

private:
    Connection& m_c;
    bool m_done = false;
};

// Marks a unit of work while it runs on this thread, for the check of
// Connection::setWritesNeedTransaction. A write outside any unit (a test's own rows) is not
// checked.
class WorkUnit {
public:
    WorkUnit();
    ~WorkUnit();
    WorkUnit(const WorkUnit&) = delete;
    WorkUnit& operator=(const WorkUnit&) = delete;
};

QString engineName(Engine engine);

// A value as an ODBC connection string holds it: in braces, each "}" doubled, when it
// holds anything the string's syntax would read ( ";", braces, "=", outer blanks).
QString odbcQuoted(const QString& value);
// The values of a connection string ("key=value;..."), braces read as odbcQuoted writes them.
QList<QPair<QString, QString>> parseConnectionString(const QString& text);

} // namespace ado
