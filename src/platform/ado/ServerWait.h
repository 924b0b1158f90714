#pragma once
// A wait on the database server on the screen's thread, shown once it lasts: after a second
// the program's progress window tells what it waits for, with Cancel.
#include <QElapsedTimer>
#include <QString>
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

private:
    QString m_label;
    QElapsedTimer m_since;
    std::unique_ptr<dlg::Progress> m_shown;
};

// How long a wait goes unshown.
constexpr qint64 kQuietWaitMs = 1000;

} // namespace ado
