#pragma once
#include <QList>
#include <QString>
#include <stdexcept>

namespace ado {

// A failure raised by the platform layer itself (a missing field, a move past the end).
class PlatformError : public std::runtime_error {
public:
    PlatformError(long number, QString source, QString description)
        : std::runtime_error(description.toStdString()), m_number(number), m_source(std::move(source)),
          m_description(std::move(description))
    {
    }
    long number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }

private:
    long m_number;
    QString m_source;
    QString m_description;
};

// A value refused before any statement ran: retrying cannot help, the input must change.
class InputRefused : public PlatformError {
public:
    InputRefused(QString source, QString description) : PlatformError(0, std::move(source), std::move(description)) {}
};

// One entry of the engine's error list.
struct DbErrorItem {
    long number = 0;    // native code as a number where it is one, else 0
    QString nativeCode; // the engine's own code: SQLSTATE, extended result code, driver number
    QString source;
    QString description;
};

// A failure reported by the database engine, with the engine's whole error list.
class DbError : public PlatformError {
public:
    // sessionLost: the driver found its connection to the server broken.
    explicit DbError(QList<DbErrorItem> items, bool sessionLost = false)
        : PlatformError(items.isEmpty() ? 0 : items.first().number, items.isEmpty() ? QString() : items.first().source,
                        items.isEmpty() ? QString() : items.first().description),
          m_items(std::move(items)), m_sessionLost(sessionLost)
    {
    }
    const QList<DbErrorItem>& items() const { return m_items; }
    // True when the server refused the login (wrong user name or password).
    bool isLoginRefused() const;
    // True when a unique index or key refused the row (another one holds its values).
    bool isUniqueViolation() const;
    // True when the statement failed because the connection to the server was lost (the
    // session ended by the server, the link broken), not because of the statement itself.
    bool isConnectionLost() const;

private:
    QList<DbErrorItem> m_items;
    bool m_sessionLost = false;
};

// The user stopped a wait on the server (ServerWait): the connection was given up, with what
// it was doing; a COMMIT it was waiting for may have been stored (Connection::commitInDoubt).
class WaitCancelled : public DbError {
public:
    explicit WaitCancelled(QList<DbErrorItem> items) : DbError(std::move(items), true) {}
};

} // namespace ado
