#pragma once
// The one thread a data source's (ODBC) connection lives on for its whole life. Its driver
// blocks in every call that may wait on a server or a lock, and its handles belong to the
// thread that made them: the connection is made there, its statements prepared, run and freed
// there, and it is closed there. The thread that owns the Connection hands each call over and
// waits for it, in sight on the screen's thread.
#include "platform/ado/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace ado {

// What of a data source's connection lives on its thread: touched there alone.
struct DriverSide {
    QSqlDatabase db;
    QString name; // db's name among the driver's connections
    // The statements kept between calls (Statement's), by their number.
    std::unordered_map<quint64, std::unique_ptr<QSqlQuery>> queries;
    bool inTransaction = false;
    // Around a statement's run: the handle a Cancel stops from the waiting thread (null after).
    void running(void* statement)
    {
        const std::lock_guard<std::mutex> hold(stopLock);
        stoppable = statement;
    }
    // Where the driver's SQLCancel also closes the statement it is given (the SQLite driver,
    // from the calling thread, under the call still running on it): a statement of the same
    // connection made for nothing else, through which a Cancel interrupts the connection's
    // call and frees nothing the call uses. Made and freed on this thread, under stopLock.
    void keepStopper();
    // The one thing of it the waiting thread touches, under stopLock: SQLCancel on stopper, or
    // on stoppable where there is none.
    std::mutex stopLock;
    void* stoppable = nullptr;
    void* stopper = nullptr;
};

// What a call on the thread hands back.
struct SourceAnswer {
    bool ok = false;
    QSqlError error;
    int changed = -1;
    QVariant first;
    HeldRows rows;
    QString sql; // of the statement that failed, among those sent ahead or run with it
};

class DriverThread {
public:
    using Call = std::function<void(DriverSide& side)>;
    // Starts the thread; its connection is to be named name among the driver's.
    explicit DriverThread(const QString& name);
    // Ends the thread as end(false) does, unless ended already.
    ~DriverThread();
    DriverThread(const DriverThread&) = delete;
    DriverThread& operator=(const DriverThread&) = delete;

    enum class Outcome {
        Done,      // the call returned
        Cancelled, // the user cancelled the wait
        TimedOut,  // limitMs passed
        Ended,     // the connection was given up meanwhile (a close from the wait's own events)
    };
    // Runs call on the thread and waits for it: a moment awake, then asleep; on the screen's
    // thread the wait shows after a second with Cancel. At Cancel, or once limitMs (if any)
    // has passed, the statement running is asked to stop (SQLCancel, which ODBC allows from
    // another thread) and given a second to end. Anything but Done leaves the call to the
    // thread: the caller gives the connection up (end(false)) and touches nothing of it.
    Outcome run(const QString& label, Call call, int limitMs = 0);
    // Queued after what the thread has to do, not waited for (a statement freed, or one whose
    // outcome is taken later): its number, 0 once the thread is ending.
    quint64 post(Call call);
    // Waits for the call of that number (and those before it) as run does.
    Outcome wait(quint64 id, const QString& label, int limitMs = 0);
    // Whether it has been answered already.
    bool answered(quint64 id) const;
    // True while a call is handed over and not yet answered.
    bool busy() const;
    // Ends the thread once it has done what it was given: it frees the statements it holds, rolls
    // back a transaction left open and closes the connection. wait: that is waited for in sight
    // (Cancel leaves it). Otherwise nothing waits for it, the program's end neither.
    void end(bool wait);

    // Threads of connections given up that have not ended yet.
    static int leftRunning();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace ado
