/*
 * Keeps a blocking wait on the server in view and open to Cancel. Polling through stillWaiting,
 * directly or by pause, measures time from construction and puts up the progress window late.
 * runAside moves a blocking call to a worker thread and polls from the screen's thread until the
 * call ends or is given up. Calls given up are counted under one lock, and endOfProgram reads that
 * count to choose how the process ends.
 */
#include "platform/ado/ServerWait.h"

#include "platform/ado/DriverThread.h"
#include "platform/dialogs/Progress.h"

#include <QApplication>
#include <QThread>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ado {

ServerWait::ServerWait(QString label) : m_label(std::move(label))
{
    m_since.start();
}

ServerWait::~ServerWait() = default;

bool ServerWait::stillWaiting()
{
    const qint64 waited = m_since.elapsed();
    if (!m_shown) {
        // A window only where there is a screen, and only on its thread.
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // Without a window there is no Cancel, so the answer here is true however long the wait
        // lasts.
        if (waited < kQuietWaitMs || !app || QThread::currentThread() != app->thread())
            return true;
        m_shown = std::make_unique<dlg::Progress>(QStringLiteral("Database"), m_label, 0, QApplication::activeWindow());
    }
    return m_shown->setValue(int(qMin<qint64>(waited, INT_MAX)));
}

namespace {

bool onScreenThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Calls left to go on alone after a Cancel. Nothing waits for them: the program's end ends them.
std::mutex g_asideLock;
std::condition_variable g_asideDone;
// Read and changed only under g_asideLock.
int g_orphans = 0;

// Shared by waiter and worker under g_asideLock: whichever flag is set first decides whether the
// waiter joins the thread or the worker cleans up alone.
struct AsideCall {
    bool done = false;
    bool abandoned = false;
};

} // namespace

int ServerWait::leftRunning()
{
    const std::lock_guard<std::mutex> lock(g_asideLock);
    return g_orphans + DriverThread::leftRunning();
}

int ServerWait::endOfProgram(int code)
{
    if (leftRunning() > 0) {
        // _Exit flushes no streams, so buffered output would be lost without this.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

void ServerWait::leaveAside(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> lock(g_asideLock);
        // Counted before the thread starts, so leftRunning cannot miss it.
        ++g_orphans;
    }
    std::thread([work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> lock(g_asideLock);
        --g_orphans;
        g_asideDone.notify_all();
    }).detach();
}

ServerWait::Aside ServerWait::runAside(const QString& label, std::function<void()> call,
                                       const std::function<void()>& onCancel, std::function<void()> orphaned)
{
    if (!onScreenThread()) {
        call();
        return Aside::Finished;
    }
    auto state = std::make_shared<AsideCall>();
    // After Abandoned this thread outlives the caller's frame, so call and orphaned must not refer
    // to its locals.
    std::thread worker([state, call = std::move(call), orphaned = std::move(orphaned)] {
        call();
        std::unique_lock<std::mutex> lock(g_asideLock);
        state->done = true;
        if (state->abandoned) {
            // orphaned runs unlocked so it holds up no other call, and is still counted until it
            // ends.
            lock.unlock();
            if (orphaned)
                orphaned();
            lock.lock();
            --g_orphans;
        }
        g_asideDone.notify_all();
    });
    const auto finished = [&](int ms) {
        std::unique_lock<std::mutex> lock(g_asideLock);
        return g_asideDone.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->done; });
    };
    ServerWait wait(label);
    bool cancelled = false;
    QElapsedTimer sinceCancel;
    while (!finished(kSlice)) {
        if (!cancelled) {
            if (wait.stillWaiting())
                continue;
            cancelled = true;
            sinceCancel.start();
            if (onCancel)
                onCancel();
            continue;
        }
        // A call the driver stops ends within a moment; one it cannot (or nothing asked to stop)
        // is left to go on alone.
        if (onCancel && sinceCancel.elapsed() < 1000)
            continue;
        std::unique_lock<std::mutex> lock(g_asideLock);
        // The call may have ended since the last look; then it is joined and reported as Stopped,
        // and orphaned does not run.
        if (state->done)
            break;
        state->abandoned = true;
        ++g_orphans;
        lock.unlock();
        worker.detach();
        return Aside::Abandoned;
    }
    worker.join();
    return cancelled ? Aside::Stopped : Aside::Finished;
}

bool ServerWait::pause(int ms)
{
    QElapsedTimer slept;
    slept.start();
    // With ms 25, a pass at 3 sleeps 10, and one at 18 sleeps 8.
    while (slept.elapsed() < ms) {
        if (!stillWaiting())
            return false;
        // Never less than nothing: the window, shown just now, may have taken longer than ms.
        QThread::msleep(ulong(qBound(qint64(1), ms - slept.elapsed() + 1, qint64(10))));
    }
    return stillWaiting();
}

} // namespace ado
