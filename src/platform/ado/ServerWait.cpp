#include "platform/ado/ServerWait.h"

#include "platform/dialogs/Progress.h"

#include <QApplication>
#include <QThread>
#include <climits>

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
        if (waited < kQuietWaitMs || !app || QThread::currentThread() != app->thread())
            return true;
        m_shown = std::make_unique<dlg::Progress>(QStringLiteral("Database"), m_label, 0, QApplication::activeWindow());
    }
    return m_shown->setValue(int(qMin<qint64>(waited, INT_MAX)));
}

bool ServerWait::pause(int ms)
{
    QElapsedTimer slept;
    slept.start();
    while (slept.elapsed() < ms) {
        if (!stillWaiting())
            return false;
        QThread::msleep(ulong(qMin<qint64>(10, ms - slept.elapsed() + 1)));
    }
    return stillWaiting();
}

} // namespace ado
