// Long lists read by column position. The SQLite driver copies every column of every row into
// a variant of its own text as it steps, and the PostgreSQL driver makes a result of its own for
// every row before that; read from the engine or its client library, a list of thousands of rows
// takes about half the time.
#include "platform/ado/Connection.h"
#include "platform/ado/DriverThread.h"
#include "platform/ado/ServerWait.h"
#include "platform/shell/Processor.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <vector>

namespace ado {

namespace {

// The driver's engine is the one linked here when both name the same build: only then may its
// handle be used here.
bool sameSqliteEngine(QSqlDatabase& db)
{
    static std::atomic<int> same{-1};
    if (same.load() < 0) {
        QSqlQuery q(db);
        const bool answered = q.exec(QStringLiteral("SELECT sqlite_source_id()")) && q.next();
        same = answered && q.value(0).toString() == QLatin1String(sqlite3_sourceid()) ? 1 : 0;
    }
    return same.load() == 1;
}

// A value the drivers bind as NULL: none, or a byte array, date or time that holds none. A null
// text is bound as an empty one, as the program stores empty texts.
bool boundAsNull(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return false;
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDate: return !static_cast<const QDate*>(value.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime*>(value.constData())->isValid();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(value.constData())->isValid();
    default: return value.isNull();
    }
}

// Values bound as the SQLite driver binds them.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (boundAsNull(value))
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULongLong: return sqlite3_bind_int64(statement, index, qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QByteArray text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

// A key column through the driver, without the general conversion for each of thousands of
// rows: SQLite hands a 64-bit number over, PostgreSQL a 32-bit one.
qint64 driverInteger(const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(value.constData());
    if (value.typeId() == QMetaType::Int)
        return *static_cast<const int*>(value.constData());
    return value.toLongLong();
}

// UTF-8 into a text kept from row to row, which keeps its room.
QStringView decodeInto(const char* text, qsizetype bytes, QString& into)
{
    // UTF-8 never takes more UTF-16 units than it has bytes.
    into.resize(bytes);
    QChar* out = into.data();
    // Names and paths are mostly ASCII, each byte its own unit; the decoder takes the rest.
    qsizetype ascii = 0;
    while (ascii < bytes && uchar(text[ascii]) < 0x80) {
        out[ascii] = QLatin1Char(text[ascii]);
        ++ascii;
    }
    if (ascii < bytes) {
        QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        out = decode.appendToBuffer(out + ascii, QByteArrayView(text + ascii, bytes - ascii));
        into.truncate(out - into.constData());
    }
    return into;
}

// What the PostgreSQL driver makes of a column, by the number of its type.
enum class PgKind { Int, OtherInt, LongLong, Bool, Double, Numeric, Date, Time, DateTime, Bytes, Text };

PgKind pgKind(Oid type)
{
    switch (type) {
    case 21:                          // int2
    case 23: return PgKind::Int;      // int4
    case 24:                          // regproc
    case 28:                          // xid
    case 29: return PgKind::OtherInt; // cid
    case 20: return PgKind::LongLong;
    case 16: return PgKind::Bool;
    case 700:                        // float4
    case 701: return PgKind::Double; // float8
    case 1700: return PgKind::Numeric;
    case 1082: return PgKind::Date;
    case 1083:                          // time
    case 1266: return PgKind::Time;     // timetz
    case 1114:                          // timestamp
    case 1184: return PgKind::DateTime; // timestamptz
    case 17: return PgKind::Bytes;
    default: return PgKind::Text;
    }
}

QMetaType pgMetaType(PgKind kind)
{
    switch (kind) {
    case PgKind::Int:
    case PgKind::OtherInt: return QMetaType::fromType<int>();
    case PgKind::LongLong: return QMetaType::fromType<qlonglong>();
    case PgKind::Bool: return QMetaType::fromType<bool>();
    case PgKind::Double:
    case PgKind::Numeric: return QMetaType::fromType<double>();
    case PgKind::Date: return QMetaType::fromType<QDate>();
    case PgKind::Time: return QMetaType::fromType<QTime>();
    case PgKind::DateTime: return QMetaType::fromType<QDateTime>();
    case PgKind::Bytes: return QMetaType::fromType<QByteArray>();
    case PgKind::Text: break;
    }
    return QMetaType::fromType<QString>();
}

// A number the server wrote: digits after an optional sign.
qint64 pgInteger(const char* text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    quint64 n = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        n = n * 10 + quint64(*text - '0');
    return negative ? qint64(0 - n) : qint64(n);
}

QVariant pgDouble(const char* text)
{
    if (qstrcmp(text, "NaN") == 0)
        return qQNaN();
    if (qstrcmp(text, "Infinity") == 0)
        return qInf();
    if (qstrcmp(text, "-Infinity") == 0)
        return -qInf();
    bool ok = false;
    const double value = QByteArrayView(text).toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

// A value as the PostgreSQL driver binds it, as text (null for NULL), and the type it gives the
// server: none, so that the server takes the type the statement gives the value, but for the
// values the driver writes as typed constants (numbers with a fraction, points in time).
QByteArray pgText(const QVariant& value, Oid& type)
{
    type = 0;
    if (boundAsNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QByteArray text = static_cast<const QString*>(value.constData())->toUtf8();
        return text.isNull() ? QByteArray("") : text;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        type = 1700; // numeric
        const double number = value.toDouble();
        if (qIsNaN(number))
            return QByteArrayLiteral("NaN");
        if (qIsInf(number))
            return number < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
        return value.toString().toLatin1();
    }
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime: return QLocale::c().toString(value.toTime(), u"hh:mm:ss.zzz").toLatin1();
    case QMetaType::QDateTime:
        type = 1184; // timestamptz
        return (QLocale::c().toString(value.toDateTime().toUTC(), u"yyyy-MM-ddThh:mm:ss.zzz") + QLatin1Char('Z'))
            .toLatin1();
    case QMetaType::QByteArray: return QByteArrayLiteral("\\x") + value.toByteArray().toHex();
    default: return value.toString().toUtf8();
    }
}

// The error as the PostgreSQL driver reports it: the client's message with the SQLSTATE after
// it in brackets (empty when a lost session gave none), and the SQLSTATE as the native code.
QSqlError pgError(const PGconn* handle, const PGresult* result)
{
    QString text = QString::fromUtf8(PQerrorMessage(handle));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        text += QLatin1Char('(') + code + QLatin1Char(')');
    }
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, code);
}

} // namespace

bool RowView::isNull(int column) const
{
    if (m_statement)
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    if (m_result)
        return PQgetisnull(m_result, m_row, column);
    if (m_held)
        return driverValue(column).isNull();
    return m_query->isNull(column);
}

QVariant RowView::driverValue(int column) const
{
    if (m_held)
        return m_held->cells.at(qsizetype(m_row) * m_held->record.count() + column);
    return m_query->value(column);
}

qint64 RowView::integer(int column) const
{
    if (m_statement)
        return sqlite3_column_int64(m_statement, column);
    if (m_result) {
        const PgKind kind = pgKind(PQftype(m_result, column));
        if (kind == PgKind::Int || kind == PgKind::LongLong)
            return pgInteger(PQgetvalue(m_result, m_row, column)); // "" for NULL: 0
    }
    return driverInteger(value(column));
}

bool RowView::isWhole(int column, qint64& whole) const
{
    if (m_statement) {
        // The column's value looked up once (each sqlite3_column_ call looks it up again);
        // read here alone, on the thread stepping the statement.
        sqlite3_value* value = sqlite3_column_value(m_statement, column);
        if (sqlite3_value_type(value) != SQLITE_INTEGER)
            return false;
        whole = sqlite3_value_int64(value);
        return true;
    }
    if (m_result) {
        const PgKind kind = pgKind(PQftype(m_result, column));
        if ((kind != PgKind::Int && kind != PgKind::LongLong) || PQgetisnull(m_result, m_row, column))
            return false;
        whole = pgInteger(PQgetvalue(m_result, m_row, column));
        return true;
    }
    if (isNull(column))
        return false;
    const QVariant v = driverValue(column);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: whole = driverInteger(v); return true;
    default: return false;
    }
}

bool RowView::isReal(int column, double& real) const
{
    if (m_statement) {
        sqlite3_value* value = sqlite3_column_value(m_statement, column);
        if (sqlite3_value_type(value) != SQLITE_FLOAT)
            return false;
        real = sqlite3_value_double(value);
        return true;
    }
    // Elsewhere the driver's own making of it: only the kinds it makes a double of.
    QVariant v;
    if (!m_result) {
        v = driverValue(column);
    } else if (const PgKind kind = pgKind(PQftype(m_result, column));
               kind == PgKind::Double || kind == PgKind::Numeric) {
        v = pgValue(column);
    }
    if (v.typeId() != QMetaType::Double || v.isNull())
        return false;
    real = v.toDouble();
    return true;
}

// Whether a PostgreSQL column's text is the driver's text of its value (a text, a whole number,
// or a numeric kept as text), so that it can be taken as it is.
bool RowView::pgTextAsIs(int column) const
{
    switch (pgKind(PQftype(m_result, column))) {
    case PgKind::Text:
    case PgKind::Int:
    case PgKind::LongLong: return true;
    case PgKind::Numeric: return m_numericText;
    default: return false;
    }
}

QString RowView::text(int column) const
{
    if (m_statement) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
    }
    if (m_result && pgTextAsIs(column) && !PQgetisnull(m_result, m_row, column))
        return QString::fromUtf8(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    return value(column).toString();
}

QStringView RowView::text(int column, QString& into) const
{
    if (m_statement)
        return decodeInto(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column), into);
    if (m_result && pgTextAsIs(column) && !PQgetisnull(m_result, m_row, column))
        return decodeInto(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column), into);
    into = value(column).toString();
    return into;
}

int RowView::count() const
{
    if (m_statement)
        return sqlite3_column_count(m_statement);
    if (m_result)
        return PQnfields(m_result);
    return m_held ? m_held->record.count() : m_query->record().count();
}

QString RowView::name(int column) const
{
    if (m_result)
        return QString::fromUtf8(PQfname(m_result, column));
    if (!m_statement)
        return m_held ? m_held->record.fieldName(column) : m_query->record().fieldName(column);
    // As the SQLite driver names a column: quotes dropped, the table's name before a dot too.
    QString name = QString::fromUtf8(sqlite3_column_name(m_statement, column)).remove(QLatin1Char('"'));
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

QMetaType RowView::type(int column) const
{
    if (m_result)
        return pgMetaType(pgKind(PQftype(m_result, column)));
    if (!m_statement)
        return m_held ? m_held->record.field(column).metaType() : m_query->record().field(column).metaType();
    // As the SQLite driver names it: by the column's declared type, else by its value's kind.
    if (const char* declared = sqlite3_column_decltype(m_statement, column)) {
        const QByteArray name = QByteArray(declared).toLower();
        if (name == "integer" || name == "int")
            return QMetaType::fromType<int>();
        if (name == "double" || name == "float" || name == "real" || name.startsWith("numeric"))
            return QMetaType::fromType<double>();
        if (name == "blob")
            return QMetaType::fromType<QByteArray>();
        if (name == "boolean" || name == "bool")
            return QMetaType::fromType<bool>();
        return QMetaType::fromType<QString>();
    }
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return QMetaType::fromType<int>();
    case SQLITE_FLOAT: return QMetaType::fromType<double>();
    case SQLITE_BLOB: return QMetaType::fromType<QByteArray>();
    case SQLITE_TEXT: return QMetaType::fromType<QString>();
    default: return QMetaType();
    }
}

QVariant RowView::value(int column) const
{
    if (m_result)
        return pgValue(column);
    if (!m_statement)
        return driverValue(column);
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(m_statement, column);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    default: return text(column);
    }
}

// Made as the PostgreSQL driver makes it from the same text.
QVariant RowView::pgValue(int column) const
{
    const PgKind kind = pgKind(PQftype(m_result, column));
    if (PQgetisnull(m_result, m_row, column))
        return QVariant(pgMetaType(kind));
    const char* text = PQgetvalue(m_result, m_row, column);
    const int bytes = PQgetlength(m_result, m_row, column);
    switch (kind) {
    case PgKind::Int: return int(pgInteger(text));
    case PgKind::OtherInt: return QByteArrayView(text, bytes).toInt();
    case PgKind::LongLong:
        if (*text == '-')
            return QByteArrayView(text, bytes).toLongLong();
        return QByteArrayView(text, bytes).toULongLong();
    case PgKind::Bool: return *text == 't';
    case PgKind::Numeric:
        if (m_numericText)
            return QString::fromLatin1(text, bytes);
        return pgDouble(text);
    case PgKind::Double: return pgDouble(text);
    case PgKind::Date: return QDate::fromString(QString::fromLatin1(text, bytes), Qt::ISODate);
    case PgKind::Time: return QTime::fromString(QString::fromLatin1(text, bytes), Qt::ISODate);
    case PgKind::DateTime: return QDateTime::fromString(QString::fromLatin1(text, bytes), Qt::ISODate).toLocalTime();
    case PgKind::Bytes: {
        size_t length = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        const QByteArray data(reinterpret_cast<const char*>(raw), qsizetype(length));
        PQfreemem(raw);
        return data;
    }
    case PgKind::Text: break;
    }
    return QString::fromUtf8(text, bytes);
}

bool RowView::utf8(int column, QByteArrayView& text) const
{
    if (m_result) {
        if (pgKind(PQftype(m_result, column)) != PgKind::Text || PQgetisnull(m_result, m_row, column))
            return false;
        text = QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
        return true;
    }
    if (!m_statement)
        return false;
    // The column's value looked up once, as isWhole does: reports read millions of texts.
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    text = QByteArrayView(bytes, sqlite3_value_bytes(value));
    return true;
}

QStringView RowView::decode(QByteArrayView utf8, QString& into)
{
    return decodeInto(utf8.data(), utf8.size(), into);
}

bool RowView::numericText(int column, QByteArrayView& text) const
{
    if (!m_result || !m_numericText || pgKind(PQftype(m_result, column)) != PgKind::Numeric
        || PQgetisnull(m_result, m_row, column))
        return false;
    text = QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    return true;
}

sqlite3* Connection::sqliteHandle()
{
    if (m_settings.engine != Engine::Sqlite || !m_db.isOpen())
        return nullptr;
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 || !sameSqliteEngine(m_db))
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

Effect Connection::effectOf(sqlite3_stmt* statement)
{
    if (!statement || sqlite3_stmt_readonly(statement))
        return Effect::Read;
    // SQLite tells a write, not of what: a statement of the schema is left to the words.
    static const QRegularExpression schema(
        QStringLiteral("^(?:\\s|--[^\\n]*\\n?|/\\*.*?\\*/)*(?:CREATE|DROP|ALTER|ANALYZE|VACUUM|REINDEX|PRAGMA)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return schema.match(QString::fromUtf8(sqlite3_sql(statement))).hasMatch() ? Effect::Unknown : Effect::Write;
}

Effect Connection::effectOf(const pg_result* result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return Effect::Unknown;
    // The tag's first word, however the text began.
    const QByteArrayView tag(PQcmdStatus(const_cast<PGresult*>(result)));
    const qsizetype space = tag.indexOf(' ');
    const QByteArrayView verb = space < 0 ? tag : tag.first(space);
    for (const char* write : {"INSERT", "UPDATE", "DELETE", "MERGE", "COPY"})
        if (verb == QByteArrayView(write))
            return Effect::Write;
    static constexpr const char* reads[] = {
        "SELECT", "SHOW",    "SET",   "RESET",   "BEGIN", "START",   "COMMIT",     "ROLLBACK", "SAVEPOINT", "RELEASE",
        "LOCK",   "EXPLAIN", "FETCH", "DECLARE", "CLOSE", "PREPARE", "DEALLOCATE", "DISCARD",  "LISTEN",    "UNLISTEN"};
    for (const char* read : reads)
        if (verb == QByteArrayView(read))
            return Effect::Read;
    return Effect::Unknown; // the schema's statements, left to the words
}

Effect Connection::effectOf(const QSqlQuery& q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (!handle.isValid())
        return Effect::Unknown;
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return sqliteHandle() ? effectOf(*static_cast<sqlite3_stmt* const*>(handle.constData())) : Effect::Unknown;
    if (qstrcmp(handle.typeName(), "PGresult*") == 0 || qstrcmp(handle.typeName(), "pg_result*") == 0)
        return effectOf(*static_cast<const PGresult* const*>(handle.constData()));
    return Effect::Unknown;
}

void Connection::noteRan(QSqlQuery& q, const QString& sql)
{
    if (m_settings.engine != Engine::Postgres)
        return;
    Effect effect = effectOf(q);
    if (effect == Effect::Unknown && q.isActive() && q.isSelect()) {
        // Rows nobody reads (a lock taken by a query, RETURNING): the tag comes after them.
        while (q.next()) {}
        effect = effectOf(q);
    }
    noteDone(sql, effect);
}

int Connection::postgresVersion()
{
    if (m_settings.engine != Engine::Postgres || !m_db.isOpen())
        return 0;
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return 0;
    const PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection ? PQserverVersion(connection) : 0;
}

int Connection::readColumns(const QString& sql, const QVariantList& params,
                            const std::function<void(const RowView& row)>& onRow, RowsHeld held)
{
    if (sqlite3* handle = sqliteHandle()) {
        checkStatement(sql, params);
        return readSqliteColumns(handle, sql, params, onRow);
    }
    return readRows(sql, params, onRow, held);
}

int Connection::readSqliteColumns(sqlite3* handle, const QString& sql, const QVariantList& params,
                                  const std::function<void(const RowView& row)>& onRow)
{
    const auto failed = [&](int code) {
        if (m_depth > 0)
            m_rollbackOnly = true;
        fail(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                       QString::number(code)),
             sql);
    };
    SqliteKept running = takeSqlite(sql);
    if (!running.statement) {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &running.statement, &tail) != SQLITE_OK)
            failed(sqlite3_extended_errcode(handle));
        // One statement at a time, as the driver runs them: what follows a first one is refused,
        // not left unrun.
        if (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
            sqlite3_finalize(running.statement);
            if (m_depth > 0)
                m_rollbackOnly = true;
            fail(QSqlError(QString(), QStringLiteral("Unable to execute multiple statements at a time"),
                           QSqlError::StatementError),
                 sql);
        }
        running.sql = sql;
        running.effect = effectOf(running.statement);
        // A listing of a plan, or a pragma, is made from the schema as it was when compiled and
        // not made again when the schema changes, as a statement that reads or writes is.
        static const QRegularExpression pragma(QStringLiteral("^\\s*PRAGMA\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        running.keep = sqlite3_stmt_isexplain(running.statement) == 0 && !pragma.match(sql).hasMatch();
    }
    // Given back however the reading ends, a callback's exception included.
    const auto giveBack = qScopeGuard(
        [this, &running, session = m_generation] { keepSqlite(std::move(running), session); });
    sqlite3_stmt* statement = running.statement;
    noteDone(sql, running.effect);
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(statement, i + 1, params[i]) != SQLITE_OK)
            failed(sqlite3_extended_errcode(handle));
    RowView row;
    row.m_statement = statement;
    int rows = 0;
    int step;
    // The engine's steps and each row's decoding run with the vector registers clear, whatever
    // the caller or the last row hashed (Processor.h).
    while ((shell::clearVectorState(), step = sqlite3_step(statement)) == SQLITE_ROW) {
        onRow(row);
        ++rows;
    }
    if (step != SQLITE_DONE)
        failed(sqlite3_extended_errcode(handle));
    return rows;
}

Connection::SqliteKept Connection::takeSqlite(const QString& sql)
{
    SqliteKept found;
    for (auto kept = m_sqliteKept.end(); kept != m_sqliteKept.begin();) {
        if ((--kept)->sql == sql) {
            found = std::move(*kept);
            m_sqliteKept.erase(kept);
            break;
        }
    }
    return found;
}

void Connection::keepSqlite(SqliteKept&& done, quint64 session)
{
    if (!done.statement)
        return;
    sqlite3_reset(done.statement);
    sqlite3_clear_bindings(done.statement);
    const bool twice = std::any_of(m_sqliteKept.begin(), m_sqliteKept.end(),
                                   [&](const SqliteKept& kept) { return kept.sql == done.sql; });
    if (session != m_generation || !isOpen() || twice || !done.keep) {
        sqlite3_finalize(done.statement);
        return;
    }
    if (m_sqliteKept.size() >= kSqliteKept) {
        sqlite3_finalize(m_sqliteKept.front().statement);
        m_sqliteKept.erase(m_sqliteKept.begin());
    }
    m_sqliteKept.push_back(std::move(done));
}

void Connection::dropSqliteKept()
{
    for (const SqliteKept& kept : m_sqliteKept)
        sqlite3_finalize(kept.statement);
    m_sqliteKept.clear();
}

int Connection::writeOnSqlite(sqlite3* handle, const QString& sql, const QVariantList& params)
{
    readSqliteColumns(handle, sql, params, [](const RowView&) {});
    return sqlite3_changes(handle);
}

bool Connection::sessionLost()
{
    if (m_settings.engine != Engine::Postgres || !m_db.isValid())
        return false;
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return false;
    const PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection && PQstatus(connection) == CONNECTION_BAD;
}

pg_conn* Connection::postgresHandle()
{
    if (m_settings.engine != Engine::Postgres || !m_db.isOpen())
        return nullptr;
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    if (!connection)
        return nullptr;
    // A reading of the driver's still under way holds the connection until its rows are taken;
    // a broken one has no state (the driver fails at once). A transaction that failed still
    // answers, if only with its refusal.
    const PGTransactionStatusType state = PQtransactionStatus(connection);
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS && state != PQTRANS_INERROR)
        return nullptr;
    // The driver asks for "UNICODE", the name UTF-8 also goes by.
    const char* encoding = PQparameterStatus(connection, "client_encoding");
    if (qstricmp(encoding, "UTF8") != 0 && qstricmp(encoding, "UNICODE") != 0)
        return nullptr;
    return connection;
}

int Connection::readPostgresColumns(pg_conn* handle, const QString& sql, const QVariantList& params,
                                    const std::function<void(const RowView& row)>& onRow, RowsHeld held)
{
    RowView row;
    row.m_numericText = m_db.numericalPrecisionPolicy() == QSql::HighPrecision;
    // The statement and its values go in one round trip. The driver's reading made a result of
    // its own for every row; all rows come in one here, unless the caller holds one at a time.
    if (held == RowsHeld::All) {
        // Sent ahead (readAhead): only its answer is waited for. Any other statement dropped it.
        const PgResult result = m_ahead && m_sent == handle ? (m_ahead = false, takeSent(false))
                                                            : runOnClient(handle, sql, params);
        row.m_result = result.get();
        const int rows = PQntuples(result.get());
        for (; row.m_row < rows; ++row.m_row) {
            shell::clearVectorState(); // as for SQLite
            onRow(row);
        }
        return rows;
    }
    sendOnClient(handle, sql, params);
    PQsetSingleRowMode(handle);
    const quint64 session = m_generation;
    const QScopedValueRollback<bool> reading(m_readingOne, true);
    int rows = 0;
    bool answered = false; // the server has sent its last result
    try {
        for (;;) {
            if (!awaitReply(handle, QStringLiteral("Waiting for the database to answer…")))
                giveUpWait(sql);
            const PgResult result(PQgetResult(handle));
            const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
            answered = status != PGRES_SINGLE_TUPLE;
            if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                const QSqlError error = pgError(handle, result.get());
                if (m_depth > 0)
                    m_rollbackOnly = true;
                fail(error, sql);
            }
            if (status != PGRES_SINGLE_TUPLE)
                noteDone(sql, effectOf(result.get()));
            // The last result holds no row, unless the client could not hand them over one by one.
            row.m_result = result.get();
            const int count = PQntuples(result.get());
            for (row.m_row = 0; row.m_row < count; ++row.m_row, ++rows) {
                shell::clearVectorState();
                onRow(row);
            }
            if (status != PGRES_SINGLE_TUPLE)
                break;
        }
    } catch (...) {
        // Broken off (Stop): the server is told to stop the query, rather than every row left
        // being read, and what it still sends is taken, so the connection is free for the next
        // statement; a connection given up meanwhile has nothing left to take.
        if (isOpen() && m_generation == session) {
            if (!answered)
                stopOnServer(handle);
            m_sent = handle;
            m_sentSql = sql;
            takeSent(true);
            // The query's transaction failed with it: it can only be rolled back now.
            if (m_depth > 0 && PQtransactionStatus(handle) == PQTRANS_INERROR)
                m_rollbackOnly = true;
        }
        throw;
    }
    m_sent = handle; // the end of the answer
    m_sentSql = sql;
    takeSent(true);
    return rows;
}

void Connection::readAhead(const QStringList& queries)
{
    if (queries.size() == 1) {
        readAhead(queries.front(), {});
        return;
    }
    // Only on a free connection, as one read ahead.
    pg_conn* handle = !queries.isEmpty() && m_depth == 0 && !m_sent && !m_readingOne ? postgresHandle() : nullptr;
    if (!handle || !PQenterPipelineMode(handle))
        return;
    bool sent = true;
    try {
        // Each answer sent as it is made, as readColumns asks for them.
        for (const QString& sql : queries) {
            sendOnClient(handle, sql, {});
            if (!PQsendFlushRequest(handle)) {
                sent = false;
                break;
            }
        }
    } catch (const DbError&) {
        sent = false; // asked for, the reads fail again and say so then
    }
    sent = PQpipelineSync(handle) == 1 && sent;
    if (!sent) {
        leavePipeline(handle, size_t(queries.size()), queries.front());
        return;
    }
    m_sent = handle;
    m_sentSql = queries.front();
    m_aheadParams.clear();
    m_aheadTogether = queries;
    m_ahead = true;
}

void Connection::readColumns(std::span<const Read> reads, const std::function<void()>& whileSent)
{
    pg_conn* handle = nullptr;
    // The same queries sent ahead (readAhead): their answers are taken where they went.
    const bool ahead = m_ahead && m_aheadTogether.size() == qsizetype(reads.size())
                       && std::equal(reads.begin(), reads.end(), m_aheadTogether.cbegin(),
                                     [](const Read& read, const QString& sql) {
                                         return read.params.isEmpty() && read.sql == sql;
                                     });
    if (reads.size() > 1 && m_settings.engine == Engine::Postgres && !m_readingOne) {
        if (!ahead)
            takeSent(false); // the client is free for the pipeline only after it
        handle = ahead ? m_sent : postgresHandle();
    }
    if (!handle) {
        if (whileSent)
            whileSent();
        for (const Read& read : reads) {
            readColumns(read.sql, read.params, read.onRow);
            if (read.onEnd)
                read.onEnd();
        }
        return;
    }
    const quint64 started = m_statements;
    // A statement refused before anything is sent fails as one the server refused: those
    // before it are read all the same, those after it not run.
    std::exception_ptr refused;
    std::size_t checked = 0;
    {
        const QScopedValueRollback<bool> keep(m_keepAhead, ahead); // left to be taken
        try {
            for (; checked < reads.size(); ++checked)
                checkStatement(reads[checked].sql, reads[checked].params);
        } catch (...) {
            if (ahead || checked == 0)
                throw;
            refused = std::current_exception();
        }
    }
    // Sent at once, they start as one: a session the server ended fails them all at the first.
    m_statements = started + 1;
    if (ahead) {
        m_ahead = false;
        m_sent = nullptr;
        m_aheadTogether.clear();
    }
    readPostgresTogether(handle, reads.first(checked), ahead, whileSent);
    if (refused)
        std::rethrow_exception(refused);
}

void Connection::readColumnsBeforeCommit(std::span<const Read> reads)
{
    if (m_settings.engine != Engine::Postgres || m_depth == 0 || reads.empty()) {
        readColumns(reads);
        return;
    }
    Noted noted{m_transaction, {}, 0};
    std::vector<Read> all(reads.begin(), reads.end());
    all.push_back({commitNote(),
                   {},
                   [&noted](const RowView& row) {
                       noted.transactionId = row.isNull(0) ? QString() : row.text(0);
                       noted.process = row.integer(1);
                   },
                   {}});
    readColumns(all);
    m_noted = noted;
}

std::size_t Connection::leavePipeline(pg_conn* handle, std::size_t queries, const QString& sql)
{
    std::size_t ended = 0; // the queries whose answers ended; a broken link sends no more
    while (PQstatus(handle) == CONNECTION_OK) {
        if (!awaitReply(handle, QStringLiteral("Waiting for the database to answer…")))
            giveUpWait(sql);
        const PgResult result(PQgetResult(handle));
        if (!result) {
            if (++ended > queries)
                break;
            continue;
        }
        if (PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC)
            break;
    }
    PQexitPipelineMode(handle);
    return ended;
}

void Connection::readPostgresTogether(pg_conn* handle, std::span<const Read> reads, bool sentAhead,
                                      const std::function<void()>& whileSent)
{
    const quint64 session = m_generation;
    const auto failed = [&](const QSqlError& error, const QString& sql) {
        if (m_depth > 0)
            m_rollbackOnly = true;
        fail(error, sql);
    };
    if (!sentAhead && !PQenterPipelineMode(handle))
        failed(pgError(handle, nullptr), reads.front().sql);
    std::size_t taken = 0; // the queries whose answers are taken
    bool synced = false;   // the pipeline's end is taken: the client is idle again
    std::optional<QSqlError> error;
    QString errorSql;
    // Each answer in turn, until the pipeline's end; a broken link ends it early.
    const auto nextResult = [&](const QString& sql) -> PgResult {
        if (!awaitReply(handle, QStringLiteral("Waiting for the database to answer…")))
            giveUpWait(sql);
        return PgResult(PQgetResult(handle));
    };
    bool syncSent = sentAhead;
    const auto leave = [&] {
        if (!syncSent)
            syncSent = PQpipelineSync(handle) == 1;
        if (syncSent && !synced)
            taken += leavePipeline(handle, reads.size() - std::min(taken, reads.size()),
                                   reads[std::min(taken, reads.size() - 1)].sql);
        else
            PQexitPipelineMode(handle);
    };
    try {
        // The server sends each answer as it is made (it would hold them all until the end),
        // so that the caller works on one while the server makes the next.
        if (!sentAhead) {
            for (const Read& read : reads) {
                sendOnClient(handle, read.sql, read.params);
                if (!PQsendFlushRequest(handle))
                    failed(pgError(handle, nullptr), read.sql);
            }
            syncSent = PQpipelineSync(handle) == 1;
            if (!syncSent)
                failed(pgError(handle, nullptr), reads.front().sql);
        }
        if (whileSent)
            whileSent();
        RowView row;
        row.m_numericText = m_db.numericalPrecisionPolicy() == QSql::HighPrecision;
        while (!synced) {
            const QString& sql = reads[std::min(taken, reads.size() - 1)].sql;
            const PgResult result = nextResult(sql);
            if (!result) {
                // One query's answer ends; a link broken meanwhile sends nothing more.
                if (++taken > reads.size() || PQstatus(handle) != CONNECTION_OK)
                    break;
                continue;
            }
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_PIPELINE_SYNC) {
                synced = true;
            } else if (status == PGRES_PIPELINE_ABORTED) {
                // Not run, after the failure of one before it.
            } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_SINGLE_TUPLE) {
                if (!error) {
                    error = pgError(handle, result.get());
                    errorSql = sql;
                }
            } else if (!error && taken < reads.size()) {
                // The client's single-row mode, left on by a reading before (its next query
                // outside a pipeline would end it), hands a first query's rows over one by one.
                const bool last = status != PGRES_SINGLE_TUPLE;
                if (last)
                    noteDone(sql, effectOf(result.get()));
                const Read& read = reads[taken];
                row.m_result = result.get();
                const int rows = PQntuples(result.get());
                for (row.m_row = 0; row.m_row < rows; ++row.m_row) {
                    shell::clearVectorState(); // as for one query
                    read.onRow(row);
                }
                if (last && read.onEnd)
                    read.onEnd();
            }
        }
    } catch (...) {
        // Broken off (Stop, or the caller's own failure): the server is told to stop what it
        // still works on, and the rest of the answers are taken, so the connection is free for
        // the next statement; a connection given up meanwhile has nothing left to take.
        if (isOpen() && m_generation == session) {
            if (!synced && taken + 1 < reads.size())
                stopOnServer(handle);
            leave();
            if (m_depth > 0 && PQtransactionStatus(handle) == PQTRANS_INERROR)
                m_rollbackOnly = true;
        }
        throw;
    }
    leave();
    if (!error && PQstatus(handle) != CONNECTION_OK) {
        error = pgError(handle, nullptr);
        errorSql = reads[std::min(taken, reads.size() - 1)].sql;
    }
    if (error)
        failed(*error, errorSql);
}

// Statements run many times (an import's writes) go through the client on PostgreSQL: the
// driver would turn each run into an EXECUTE whose text holds every value, made by the driver
// and parsed again by the server, and would wait for each before the next line is read.
bool Statement::sendPostgres(const QVariantList& params)
{
    m_c.checkStatement(m_sql, params); // takes the outcome of one sent ahead, so the client is free
    pg_conn* handle = m_c.postgresHandle();
    if (!handle)
        return false;
    if (handle != m_pgHandle || m_pgGeneration != m_c.m_generation) { // prepared anew on a connection opened again
        static std::atomic<quint64> serial{0};
        int marks = 0;
        const QByteArray text = Connection::numberedMarks(m_sql, QLatin1StringView("$"), marks).toUtf8();
        const QByteArray name = QByteArrayLiteral("tb_statement_") + QByteArray::number(serial.fetch_add(1) + 1);
        if (!PQsendPrepare(handle, name.constData(), text.constData(), 0, nullptr)) {
            const QSqlError error = pgError(handle, nullptr);
            if (m_c.m_depth > 0)
                m_c.m_rollbackOnly = true;
            m_c.fail(error, m_sql);
        }
        m_c.m_sent = handle;
        m_c.m_sentSql = m_sql;
        m_c.takeSent(false);
        m_pgHandle = handle;
        m_pgGeneration = m_c.m_generation;
        m_pgName = name;
        m_pgMarks = marks;
    }
    if (params.size() != m_pgMarks) {
        m_c.m_errors = {
            DbErrorItem{0,
                        {},
                        engineName(m_c.engine()),
                        QStringLiteral("The statement takes %1 values, not %2.").arg(m_pgMarks).arg(params.size())}};
        throw DbError(m_c.m_errors);
    }
    std::vector<QByteArray> texts(params.size());
    std::vector<const char*> values(params.size());
    Oid type = 0; // the server reads each value by the type of its place in the statement
    for (qsizetype i = 0; i < params.size(); ++i) {
        texts[i] = pgText(params[i], type);
        values[i] = texts[i].isNull() ? nullptr : texts[i].constData();
    }
    if (!PQsendQueryPrepared(handle, m_pgName.constData(), int(params.size()), values.data(), nullptr, nullptr, 0)) {
        const QSqlError error = pgError(handle, nullptr);
        if (m_c.m_depth > 0)
            m_c.m_rollbackOnly = true;
        m_c.fail(error, m_sql);
    }
    m_c.m_sent = handle;
    m_c.m_sentSql = m_sql;
    return true;
}

int Statement::changedRows(const pg_result* result)
{
    return QByteArrayView(PQcmdTuples(const_cast<PGresult*>(result))).toInt();
}

QVariant Connection::firstValue(const pg_result* result) const
{
    if (PQntuples(result) == 0 || PQnfields(result) == 0)
        return {};
    RowView row;
    row.m_result = result;
    row.m_numericText = m_db.numericalPrecisionPolicy() == QSql::HighPrecision;
    return row.pgValue(0);
}

std::unique_ptr<Recordset> Connection::recordsetOf(const pg_result* result) const
{
    RowView row;
    row.m_result = result;
    row.m_numericText = m_db.numericalPrecisionPolicy() == QSql::HighPrecision;
    const int columns = PQnfields(result);
    const int rows = PQntuples(result);
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names << row.name(i);
    QVector<QVariant> cells;
    cells.reserve(qsizetype(columns) * rows);
    for (; row.m_row < rows; ++row.m_row)
        for (int i = 0; i < columns; ++i)
            cells.append(row.pgValue(i));
    return std::make_unique<Recordset>(std::move(names), std::move(cells));
}

QVariantList Connection::lookUp(const QString& sql, const QVariantList& params)
{
    QVariantList values;
    if (pg_conn* handle = postgresHandle()) {
        const PgResult result = runOnClient(handle, sql, params);
        RowView row;
        row.m_result = result.get();
        row.m_numericText = m_db.numericalPrecisionPolicy() == QSql::HighPrecision;
        if (PQntuples(result.get()) > 0)
            for (int i = 0; i < PQnfields(result.get()); ++i)
                values << row.pgValue(i);
        return values;
    }
    if (m_source) {
        const std::shared_ptr<SourceAnswer> answer = runOnSource(sql, params, true);
        const int columns = answer->rows.record.count();
        if (columns > 0 && answer->rows.cells.size() >= columns)
            values = answer->rows.cells.mid(0, columns);
        return values;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ran = false;
    if (params.isEmpty()) {
        ran = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& value : params)
            q.addBindValue(value);
        ran = q.exec();
    }
    if (!ran)
        fail(q.lastError(), sql);
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    return values;
}

void Connection::PgClear::operator()(pg_result* result) const
{
    PQclear(result);
}

void Connection::sendOnClient(pg_conn* handle, const QString& sql, const QVariantList& params)
{
    bool sent = false;
    // In the client's pipeline every statement goes through the extended protocol.
    if (params.isEmpty() && PQpipelineStatus(handle) == PQ_PIPELINE_OFF) {
        sent = PQsendQuery(handle, sql.toUtf8().constData());
    } else {
        int marks = 0;
        const QByteArray text = numberedMarks(sql, QLatin1StringView("$"), marks).toUtf8();
        std::vector<QByteArray> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<Oid> types(params.size());
        for (qsizetype i = 0; i < params.size(); ++i) {
            texts[i] = pgText(params[i], types[i]);
            values[i] = texts[i].isNull() ? nullptr : texts[i].constData();
        }
        sent = PQsendQueryParams(handle, text.constData(), int(params.size()), types.data(), values.data(), nullptr,
                                 nullptr, 0);
    }
    if (!sent) {
        const QSqlError error = pgError(handle, nullptr);
        if (m_depth > 0)
            m_rollbackOnly = true;
        fail(error, sql);
    }
}

Connection::PgResult Connection::runOnClient(pg_conn* handle, const QString& sql, const QVariantList& params)
{
    sendOnClient(handle, sql, params);
    m_sent = handle;
    m_sentSql = sql;
    return takeSent(false);
}

void Connection::rollbackOnEngine()
{
    if (m_source) {
        onSource(
            QStringLiteral("Waiting for the database to answer…"),
            [](DriverSide& side) {
                side.db.rollback();
                side.inTransaction = false;
            },
            false);
        return;
    }
    if (!m_db.isOpen())
        return;
    pg_conn* handle = postgresHandle();
    if (!handle) {
        m_db.rollback();
        return;
    }
    if (!PQsendQuery(handle, "ROLLBACK"))
        return; // the link is gone, and the transaction with its session
    m_sent = handle;
    m_sentSql = QStringLiteral("ROLLBACK");
    takeSent(true);
}

void Statement::runOnSqlite(sqlite3* handle, const QString& sql, const QVariantList& params)
{
    const auto failed = [&](int code, const QString& message) {
        if (m_c.m_depth > 0)
            m_c.m_rollbackOnly = true;
        m_c.fail(QSqlError(QString(), message, QSqlError::StatementError, code ? QString::number(code) : QString()),
                 sql);
    };
    if (m_sqlite && (m_sqliteGeneration != m_c.m_generation || m_sqliteSql != sql))
        releaseSqlite();
    if (!m_sqlite) {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_sqlite, &tail)
            != SQLITE_OK) {
            releaseSqlite();
            failed(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
        }
        // One statement at a time, as the driver runs them: what follows a first one is refused.
        if (!m_sqlite || (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty())) {
            releaseSqlite();
            failed(0, QStringLiteral("Unable to execute multiple statements at a time"));
        }
        m_sqliteSql = sql;
        m_sqliteGeneration = m_c.m_generation;
        m_effect = Connection::effectOf(m_sqlite);
    }
    m_c.noteDone(sql, m_effect);
    if (params.size() != sqlite3_bind_parameter_count(m_sqlite)) { // values left from the last run would stand in
        m_c.m_errors = {DbErrorItem{0,
                                    {},
                                    engineName(m_c.engine()),
                                    QStringLiteral("The statement takes %1 values, not %2.")
                                        .arg(sqlite3_bind_parameter_count(m_sqlite))
                                        .arg(params.size())}};
        throw DbError(m_c.m_errors);
    }
    sqlite3_reset(m_sqlite);
    for (int i = 0; i < params.size(); ++i) {
        if (bindValue(m_sqlite, i + 1, params[i]) != SQLITE_OK)
            failed(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    const int step = sqlite3_step(m_sqlite);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(handle);
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_reset(m_sqlite);
        failed(code, message);
    }
    m_sqliteFirst = QVariant();
    if (step == SQLITE_ROW && sqlite3_column_count(m_sqlite) > 0) {
        RowView row;
        row.m_statement = m_sqlite;
        m_sqliteFirst = row.value(0);
    }
    // Reset at once, so that it holds no reading of the database open between runs.
    sqlite3_reset(m_sqlite);
    m_sqliteChanged = sqlite3_changes(handle);
    m_sqliteKey = sqlite3_last_insert_rowid(handle);
    m_ranOnSqlite = true;
}

void Statement::releaseSqlite()
{
    sqlite3_finalize(m_sqlite);
    m_sqlite = nullptr;
}

Statement::~Statement()
{
    releaseSqlite();
    m_c.m_alive.remove(this);
    // A data source's query is freed on the thread it was made on; one of a connection given
    // up or closed since went with it there.
    if (m_sourceQuery && m_queryGeneration == m_c.m_generation && m_c.m_source)
        m_c.m_source->post([id = m_sourceQuery](DriverSide& side) { side.queries.erase(id); });
    // Its name would stay taken on the server until the connection closes; where the
    // connection cannot run anything now (a transaction that failed) it is left so. Prepared
    // on a session since closed, it went with that session: the one open now never knew it,
    // and a DEALLOCATE there would fail the transaction it runs in.
    // Sent ahead: its answer is taken, in sight, by whatever runs next.
    if (m_pgHandle && m_pgGeneration == m_c.m_generation && !m_c.m_sent && m_c.postgresHandle() == m_pgHandle
        && PQtransactionStatus(m_pgHandle) != PQTRANS_INERROR
        && PQsendQuery(m_pgHandle, (QByteArrayLiteral("DEALLOCATE ") + m_pgName).constData())) {
        m_c.m_sent = m_pgHandle;
        m_c.m_sentSql = QStringLiteral("DEALLOCATE");
    }
}

Connection::PgResult Connection::takeSent(bool discard)
{
    if (m_sourceSent) {
        takeSourceSent(discard);
        return {};
    }
    if (!m_sent)
        return {};
    // A read sent ahead is taken here only by another statement, which drops it.
    if (std::exchange(m_ahead, false))
        discard = true;
    PGconn* handle = m_sent;
    m_sent = nullptr;
    if (!m_aheadTogether.isEmpty()) {
        const QStringList together = std::exchange(m_aheadTogether, {});
        leavePipeline(handle, size_t(together.size()), together.front());
        return {};
    }
    // Several statements in one text answer one after another; the last answer is the one
    // the driver would give.
    PgResult last;
    std::optional<QSqlError> error;
    Effect effect = Effect::Read;
    for (;;) {
        if (!awaitReply(handle, QStringLiteral("Waiting for the database to answer…")))
            giveUpWait(m_sentSql);
        PgResult result(PQgetResult(handle));
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (!error)
                error = pgError(handle, result.get());
        } else {
            const Effect one = effectOf(result.get());
            if (one == Effect::Write || effect == Effect::Read)
                effect = one;
            if (!error)
                last = std::move(result);
        }
    }
    if (!error && PQstatus(handle) != CONNECTION_OK)
        error = pgError(handle, nullptr);
    if (discard)
        return {};
    if (!error) {
        noteDone(m_sentSql, effect);
        return last;
    }
    if (m_depth > 0)
        m_rollbackOnly = true;
    fail(*error, m_sentSql);
}

bool Connection::awaitReply(pg_conn* handle, const QString& label)
{
    if (!PQisBusy(handle))
        return true;
    ServerWait wait(label);
    while (PQisBusy(handle)) {
        const int socket = PQsocket(handle);
        if (socket < 0)
            return true; // the result tells of the broken link
        pollfd ready{socket, POLLIN, 0};
        ::poll(&ready, 1, ServerWait::kSlice);
        if (!PQconsumeInput(handle))
            return true;
        if (!wait.stillWaiting())
            return false;
    }
    return true;
}

void Connection::stopOnServer(pg_conn* handle)
{
    // The request goes on a link of its own, made and awaited on a thread while the wait shows:
    // a server out of reach would hold it as long as a connection.
    PGcancel* request = PQgetCancel(handle);
    if (!request)
        return;
    const auto stop = ServerWait::runAside(QStringLiteral("Stopping the database's work…"), [request] {
        char error[256];
        PQcancel(request, error, int(sizeof error));
        PQfreeCancel(request);
    });
    if (stop != ServerWait::Aside::Finished)
        giveUpWait(QStringLiteral("the stop of a query"));
}

void Connection::stopLeftOnServer()
{
    if (m_settings.engine != Engine::Postgres || m_opening || !m_db.isValid() || !m_db.isOpen())
        return;
    const QVariant held = m_db.driver()->handle();
    if (!held.isValid() || (qstrcmp(held.typeName(), "pg_conn*") != 0 && qstrcmp(held.typeName(), "PGconn*") != 0))
        return;
    PGconn* handle = *static_cast<PGconn* const*>(held.constData());
    if (!handle || PQtransactionStatus(handle) != PQTRANS_ACTIVE)
        return;
    if (PGcancel* request = PQgetCancel(handle))
        ServerWait::leaveAside([request] {
            char error[256];
            PQcancel(request, error, int(sizeof error));
            PQfreeCancel(request);
        });
}

bool Connection::commitOnEngine(QSqlError& error)
{
    if (m_source) {
        auto answer = std::make_shared<SourceAnswer>();
        onSource(
            QStringLiteral("Waiting for the database to confirm that the change is saved…"),
            [answer](DriverSide& side) {
                answer->ok = side.db.commit();
                if (answer->ok)
                    side.inTransaction = false;
                else
                    answer->error = side.db.lastError();
            },
            false);
        error = answer->error;
        return answer->ok;
    }
    pg_conn* handle = postgresHandle();
    if (!handle) {
        if (m_db.commit())
            return true;
        error = m_db.lastError();
        return false;
    }
    // Sent by hand, so that a held answer is waited for in sight of the user.
    if (!PQsendQuery(handle, "COMMIT")) {
        error = pgError(handle, nullptr);
        return false;
    }
    if (!awaitReply(handle, QStringLiteral("Waiting for the database to confirm that the change is saved…")))
        giveUpWait(QStringLiteral("COMMIT"));
    std::optional<QSqlError> failed;
    while (PGresult* result = PQgetResult(handle)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
            failed = pgError(handle, result);
        PQclear(result);
    }
    if (!failed && PQstatus(handle) != CONNECTION_OK)
        failed = pgError(handle, nullptr);
    if (!failed)
        return true;
    error = *failed;
    return false;
}

void Connection::noteSession()
{
    m_session = {};
    pg_conn* handle = postgresHandle();
    if (!handle)
        return;
    // Noted once: a session keeps its server process for as long as it lasts.
    m_session.pid = PQbackendPID(handle);
    try {
        // Asked in the same statement: how the database sorts texts (before 15 libc's alone).
        const QVariantList noted = lookUp(QStringLiteral(
            "SELECT a.backend_start::text, COALESCE(to_jsonb(d) ->> 'datlocprovider', 'c') = 'c' AND "
            "lower(d.datcollate) IN ('c', 'posix', 'c.utf8', 'c.utf-8') AND lower(d.datctype) IN ('c', 'posix', "
            "'c.utf8', 'c.utf-8') FROM pg_stat_activity a INNER JOIN pg_database d ON d.datname = current_database() "
            "WHERE a.pid = pg_backend_pid()"));
        m_session.started = noted.value(0).toString();
        m_session.asciiByCode = noted.value(1).toBool();
    } catch (const WaitCancelled&) {
        throw;
    } catch (const DbError&) {
        // Not ended by the next opening, then: the server ends it once it notices.
    }
}

} // namespace ado
