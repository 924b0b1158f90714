#pragma once
// A wait on the database server on the screen's thread, shown once it lasts: after a second
// the program's progress window tells what it waits for, with Cancel.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

namespace dlg {
class Progress;
}

namespace ado {

class ServerWait {
public:
    explicit ServerWait(QString label);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Called between looks at the server: shows the window once the wait has lasted, lets
    // its Cancel through, and returns false once it was pressed.
    bool stillWaiting();
    // Lets ms pass (events go on while the window shows); false once Cancel was pressed.
    bool pause(int ms);
    // How long to wait on the server's socket before looking again.
    static constexpr int kSlice = 50;

    // Runs a call that blocks inside a client library (a PostgreSQL connection being made, a
    // request to stop a query) on a thread of its own, and waits for it here in sight. At Cancel, onCancel
    // runs here (asking the driver to stop the call): Stopped when the call then returned within
    // a moment; Abandoned when it did not (at once without onCancel), and it goes on alone,
    // orphaned running after it there to free what it used. Off the screen's thread the call
    // simply runs here.
    enum class Aside { Finished, Stopped, Abandoned };
    // Runs work on a thread of its own, not waited for (what a connection given up still does
    // on the way out); the program's end does not wait for it either.
    static void leaveAside(std::function<void()> work);
    // Calls given up that still run (leaveAside's, runAside's abandoned, a data source's
    // connection given up): the program ends without waiting for them.
    static int leftRunning();
    // The end of main: where such calls still run, the process ends here with code, so that
    // none of them meets the libraries being torn down under it. Otherwise returns code.
    static int endOfProgram(int code);
    static Aside runAside(const QString& label, std::function<void()> call, const std::function<void()>& onCancel = {},
                          std::function<void()> orphaned = {});

private:
    QString m_label;
    QElapsedTimer m_since;
    std::unique_ptr<dlg::Progress> m_shown;
};

// How long a wait goes unshown.
constexpr qint64 kQuietWaitMs = 1000;

} // namespace ado
