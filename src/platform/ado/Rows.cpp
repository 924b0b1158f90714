// Long lists read by column position. The SQLite driver copies every column of every row into
// a variant of its own text as it steps; read from the engine, a list of thousands of rows
// takes about half the time.
#include "platform/ado/Connection.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QSqlRecord>
#include <atomic>
#include <sqlite3.h>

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

// Values bound as the SQLite driver binds them.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.isNull())
        return value.typeId() == QMetaType::QString ? sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC)
                                                    : sqlite3_bind_null(statement, index);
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

} // namespace

bool RowView::isNull(int column) const
{
    if (m_statement)
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    return m_query->isNull(column);
}

qint64 RowView::integer(int column) const
{
    if (m_statement)
        return sqlite3_column_int64(m_statement, column);
    return driverInteger(m_query->value(column));
}

QString RowView::text(int column) const
{
    if (m_statement) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
    }
    return m_query->value(column).toString();
}

QStringView RowView::text(int column, QString& into) const
{
    if (!m_statement) {
        into = m_query->value(column).toString();
        return into;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    // UTF-8 never takes more UTF-16 units than it has bytes.
    into.resize(bytes);
    QChar* out = into.data();
    // Names and paths are mostly ASCII, each byte its own unit; the decoder takes the rest.
    int ascii = 0;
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

int RowView::count() const
{
    if (m_statement)
        return sqlite3_column_count(m_statement);
    return m_query->record().count();
}

QString RowView::name(int column) const
{
    if (!m_statement)
        return m_query->record().fieldName(column);
    // As the SQLite driver names a column: quotes dropped, the table's name before a dot too.
    QString name = QString::fromUtf8(sqlite3_column_name(m_statement, column)).remove(QLatin1Char('"'));
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

QVariant RowView::value(int column) const
{
    if (!m_statement)
        return m_query->value(column);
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

bool RowView::utf8(int column, QByteArrayView& text) const
{
    if (!m_statement || sqlite3_column_type(m_statement, column) != SQLITE_TEXT)
        return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    text = QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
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

int Connection::readColumns(const QString& sql, const QVariantList& params,
                            const std::function<void(const RowView& row)>& onRow)
{
    if (sqlite3* handle = sqliteHandle())
        return readSqliteColumns(handle, sql, params, onRow);
    return readRows(sql, params, [&onRow](const QSqlQuery& q) {
        RowView row;
        row.m_query = &q;
        onRow(row);
    });
}

int Connection::readSqliteColumns(sqlite3* handle, const QString& sql, const QVariantList& params,
                                  const std::function<void(const RowView& row)>& onRow)
{
    checkStatement(sql, params);
    const auto failed = [&](int code) {
        if (m_depth > 0)
            m_rollbackOnly = true;
        fail(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                       QString::number(code)),
             sql);
    };
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        failed(sqlite3_extended_errcode(handle));
    // Finalized however the reading ends, a callback's exception included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(statement, sqlite3_finalize);
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(statement, i + 1, params[i]) != SQLITE_OK)
            failed(sqlite3_extended_errcode(handle));
    RowView row;
    row.m_statement = statement;
    int rows = 0;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        onRow(row);
        ++rows;
    }
    if (step != SQLITE_DONE)
        failed(sqlite3_extended_errcode(handle));
    return rows;
}

} // namespace ado
