#pragma once
// A TCP relay between the program and a PostgreSQL server that can break the link at a COMMIT:
// before the COMMIT reaches the server, or after the server has committed but before its
// answer reaches the program, as a flaky network does.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tbtest {

class CommitRelay {
public:
    enum class Break {
        None,
        BeforeCommit,       // the COMMIT never reaches the server, which sees the link end
        BeforeCommitUnseen, // the same, but the server's side stays open, as over a network
                            // that fails without a word: its session waits in its transaction
        AfterCommit,        // the server commits; its answer never reaches the program
        Silent,             // nothing more passes either way and neither side is told, as when the
                            // network between them fails: the program's side is closed only after
                            // silentFor (its system timing the link out), the server's at the end
    };

    CommitRelay() = default;
    ~CommitRelay();
    CommitRelay(const CommitRelay&) = delete;
    CommitRelay& operator=(const CommitRelay&) = delete;

    // Listens on a free port of 127.0.0.1 and passes each connection on to the server at
    // host:port; false when that cannot be done.
    bool start(const QString& host, int port);
    int port() const { return m_port; }
    // At the next COMMIT through it, once, both sides of that link are closed at the moment
    // given; every other statement and link passes unchanged.
    void breakAtNextCommit(Break when)
    {
        m_fragment.clear();
        m_broke = false;
        m_break = when;
    }
    // The same at the next statement whose text holds fragment (a query's or a prepared one's).
    void breakAtNextStatement(const QByteArray& fragment, Break when)
    {
        m_fragment = fragment;
        m_broke = false;
        m_break = when;
    }
    // How long a silent break leaves the program's side open.
    void setSilentFor(int ms) { m_silentMs = ms; }
    // The server's answer to the next COMMIT is held back for ms, then passed on.
    void holdNextCommitAnswer(int ms)
    {
        m_holdFragment.clear();
        m_broke = false;
        m_holdMs = ms;
    }
    // The same for the next statement whose text holds fragment.
    void holdNextStatementAnswer(const QByteArray& fragment, int ms)
    {
        m_holdFragment = fragment;
        m_broke = false;
        m_holdMs = ms;
    }
    // True once it has broken a link since breakAtNextCommit.
    bool broke() const { return m_broke; }
    // While on, a new link is closed as soon as it is made, as by a server that cannot be
    // reached; links made before go on.
    void refuseNewLinks(bool on) { m_refusing = on; }
    // While on, a new link is taken and then left without a word either way, as by a server
    // whose network drops every packet; links made before go on.
    void ignoreNewLinks(bool on) { m_ignoring = on; }

private:
    void run();

    int m_listen = -1;
    // The server's sides of links broken unseen, closed after kUnseenFor (or at the end), so a
    // program that waits on such a session is seen to wait, not hang.
    struct Unseen {
        int fd = -1;
        std::chrono::steady_clock::time_point closeAt;
    };
    static constexpr std::chrono::seconds kUnseenFor{90};
    std::vector<Unseen> m_unseen;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    QString m_host;
    int m_serverPort = 0;
    std::atomic<Break> m_break{Break::None};
    std::atomic<bool> m_broke{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_ignoring{false};
    std::vector<int> m_ignored; // links taken and left unanswered, closed at the end
    std::atomic<int> m_silentMs{3000};
    std::atomic<int> m_holdMs{0};
    QByteArray m_fragment;     // set before the break is armed, read by the relay's thread after
    QByteArray m_holdFragment; // the same for a hold; empty: the next COMMIT
    std::thread m_thread;
};

} // namespace tbtest
