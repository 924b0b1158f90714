#include "platform/ado/DriverThread.h"

#include "platform/ado/ServerWait.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <sched.h>
#include <QSqlDriver>
#include <sql.h>
#include <sqlext.h>
#include <utility>
#include <thread>

namespace ado {

namespace {

std::atomic<int> g_left{0};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Each side stays awake a moment for the other before it sleeps: an import's next statement
// comes within microseconds, and waking a thread that slept cost more than the statement.
// Staying awake helps only while the other runs on another processor: where the two last ran
// on the same one, a thread awake would only hold the other off, and sleeps at once. The
// moment is fixed: one learnt from the waits would shrink at a pause of the person's and not
// grow back.
constexpr int kAwakeUs = 50;
// The owner, which has nothing to do but wait, stays awake for a server's round trip too: woken
// from sleep at each of a save's statements, it took twice the driver's own time.
constexpr int kOwnerAwakeUs = 1000;

template <class Ready>
bool awake(const Ready& ready, std::atomic<int>& mine, const std::atomic<int>& theirs, int us = kAwakeUs)
{
    const int cpu = sched_getcpu();
    mine.store(cpu, std::memory_order_relaxed);
    if (cpu >= 0 && cpu == theirs.load(std::memory_order_relaxed))
        return ready();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    for (unsigned i = 0;; ++i) {
        if (ready())
            return true;
        if ((i & 15) == 15 && std::chrono::steady_clock::now() >= until)
            return false;
        relax();
    }
}

void release(DriverSide& side)
{
    // The statements first: the driver refuses to close a connection that still has some.
    side.queries.clear();
    {
        const std::lock_guard<std::mutex> hold(side.stopLock);
        if (side.stopper)
            SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(std::exchange(side.stopper, nullptr)));
    }
    if (!side.db.isValid())
        return;
    if (side.db.isOpen()) {
        if (side.inTransaction && !side.db.rollback()) {
            // SQLite rolls back a write it was told to stop, and its driver still counts the
            // transaction, refusing to close: one begun anew is rolled back in its place.
            QSqlQuery(side.db).exec(QStringLiteral("BEGIN"));
            side.db.rollback();
        }
        side.db.close();
    }
    side.inTransaction = false;
    side.db = QSqlDatabase();
    QSqlDatabase::removeDatabase(side.name);
}

} // namespace

void DriverSide::keepStopper()
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "SQLHANDLE") != 0)
        return;
    SQLHSTMT statement = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, *static_cast<const SQLHANDLE*>(handle.constData()), &statement)))
        return;
    const std::lock_guard<std::mutex> hold(stopLock);
    stopper = statement;
}

struct DriverThread::State {
    DriverSide side;
    std::mutex lock;
    std::condition_variable work;     // the thread waits for a call
    std::condition_variable answered; // the caller waits for its answer
    std::deque<Call> queue;
    bool ending = false;       // under lock
    bool finished = false;     // under lock: the thread is past its last call
    bool left = false;         // under lock: nobody waits for the thread
    bool driverAsleep = false; // under lock: the thread waits on work, to be woken by a post
    // The call the owner sleeps on answered for (0: none), set under lock around its sleep:
    // the thread, which answers without the lock, takes it to wake the owner only at that call.
    std::atomic<quint64> ownerWants{0};
    // Each side's own line, written by it alone, that the other reads while it stays awake: a
    // line shared with the lock or the queue would move between the processors at every touch.
    alignas(64) std::atomic<quint64> posted{0};
    std::atomic<int> ownerCpu{-1}; // the processor each side last waited on (awake)
    alignas(64) std::atomic<quint64> done{0};
    std::atomic<int> driverCpu{-1};
    // The owner's side alone.
    alignas(64) bool waiting = false;
    bool given = false;
    std::thread thread;

    void loop();
    // ODBC lets another thread ask the driver to stop a statement that runs.
    void stop()
    {
        const std::lock_guard<std::mutex> hold(side.stopLock);
        if (side.stoppable)
            SQLCancel(static_cast<SQLHSTMT>(side.stopper ? side.stopper : side.stoppable));
    }
};

void DriverThread::State::loop()
{
    quint64 taken = 0;
    std::deque<Call> taking; // the calls taken from queue, in order
    for (;;) {
        awake([&] { return posted.load(std::memory_order_acquire) != taken; }, driverCpu, ownerCpu);
        {
            // Every call queued is taken at once: the lock, which each post takes too, is held
            // once for all of them.
            std::unique_lock<std::mutex> hold(lock);
            driverAsleep = true;
            work.wait(hold, [&] { return !queue.empty() || ending; });
            driverAsleep = false;
            if (queue.empty())
                break;
            taking.swap(queue);
        }
        for (Call& call : taking) {
            try {
                call(side);
            } catch (...) {
                // A call keeps its failure in its answer; nothing may end the thread early.
            }
            call = nullptr; // what it holds goes here, on this thread
            done.store(++taken, std::memory_order_seq_cst);
            if (const quint64 wants = ownerWants.load(std::memory_order_seq_cst); wants != 0 && taken >= wants) {
                {
                    const std::lock_guard<std::mutex> hold(lock);
                }
                answered.notify_all();
            }
        }
        taking.clear();
    }
    release(side);
    const std::lock_guard<std::mutex> hold(lock);
    finished = true;
    if (left)
        --g_left;
}

DriverThread::DriverThread(const QString& name) : m_state(std::make_shared<State>())
{
    m_state->side.name = name;
    m_state->thread = std::thread([state = m_state] { state->loop(); });
}

DriverThread::~DriverThread()
{
    end(false);
}

quint64 DriverThread::post(Call call)
{
    State& s = *m_state;
    quint64 id = 0;
    bool asleep = false;
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        if (s.ending)
            return 0;
        s.queue.push_back(std::move(call));
        id = s.posted.fetch_add(1, std::memory_order_release) + 1;
        asleep = s.driverAsleep;
    }
    if (asleep)
        s.work.notify_one();
    return id;
}

bool DriverThread::busy() const
{
    return m_state->waiting;
}

bool DriverThread::answered(quint64 id) const
{
    return m_state->done.load(std::memory_order_acquire) >= id;
}

DriverThread::Outcome DriverThread::run(const QString& label, Call call, int limitMs)
{
    return wait(post(std::move(call)), label, limitMs);
}

DriverThread::Outcome DriverThread::wait(quint64 id, const QString& label, int limitMs)
{
    State& s = *m_state;
    // The calls before it were answered in order, waited for or not.
    const auto answered = [&] { return s.done.load(std::memory_order_seq_cst) >= id; };
    if (awake(answered, s.ownerCpu, s.driverCpu, kOwnerAwakeUs))
        return Outcome::Done;
    // Held by the state as the wait's events may give the connection up and drop this owner.
    const std::shared_ptr<State> keep = m_state;
    s.waiting = true;
    struct Free {
        State& s;
        ~Free() { s.waiting = false; }
    } free{s};
    ServerWait wait(label);
    QElapsedTimer took;
    took.start();
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.ownerWants.store(id, std::memory_order_seq_cst);
            const bool done = s.answered.wait_for(hold, std::chrono::milliseconds(ServerWait::kSlice), answered);
            s.ownerWants.store(0, std::memory_order_relaxed);
            if (done)
                return Outcome::Done;
        }
        if (s.given)
            return Outcome::Ended;
        const bool late = limitMs > 0 && took.elapsed() >= limitMs;
        if (!late && wait.stillWaiting())
            continue;
        if (s.given)
            return Outcome::Ended;
        s.stop();
        return late ? Outcome::TimedOut : Outcome::Cancelled;
    }
}

void DriverThread::end(bool wait)
{
    State& s = *m_state;
    if (s.given)
        return;
    if (wait && !s.waiting && run(QStringLiteral("Closing the connection to the database…"), [](DriverSide& side) {
                                  release(side);
                              }) == Outcome::Done) {
        s.given = true;
        {
            const std::lock_guard<std::mutex> hold(s.lock);
            s.ending = true;
        }
        s.work.notify_one();
        s.thread.join();
        return;
    }
    s.given = true;
    if (s.waiting) // given up from the wait's own events: what runs is asked to stop
        s.stop();
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        s.ending = true;
        if (!s.finished) {
            s.left = true;
            ++g_left;
        }
    }
    s.work.notify_one();
    s.thread.detach();
}

int DriverThread::leftRunning()
{
    return g_left.load();
}

} // namespace ado
