/*
 * Relays connections between the program under test and a database server, and breaks or delays
 * one around a COMMIT. start opens a loopback port and a thread, in which run polls the sockets
 * until the destructor wakes and joins it. Bytes from the program are cut into whole messages, so
 * that a commit or a message with a chosen fragment can be recognised; bytes from the server pass
 * unparsed unless an answer is being held. A pending break or delay is used up by the first
 * message that matches, and m_broke records that a break took place.
 */
#include "CommitRelay.h"

#include <QByteArray>
#include <chrono>
#include <arpa/inet.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tbtest {

namespace {

// The protocol's version in a startup message; requests for encryption come before it.
constexpr quint32 kProtocolVersion3 = 196608;

// The bytes are read as unsigned, since a plain char above 127 could be negative and spoil the
// upper bits. The bytes 0, 3, 0, 0 give 3 << 16, which is 196608, the version above.
quint32 bigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// send may take only part of the data, so the rest is offered again until nothing is left.
// MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would end the
// process.
bool sendAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Tries the host's addresses in turn and keeps the first that connects. The caller owns the
// descriptor; -1 means that the name could not be resolved or no address answered.
int connectTo(const QString& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

// One connection of the program, passed on to the server.
struct Link {
    int client = -1;
    int server = -1;
    QByteArray pending;   // from the program, short of a whole message
    bool started = false; // the startup message has passed: every message is typed from here
    bool holding = false; // the COMMIT went on; the server's answer is held back
    QByteArray held;
    // The server's answer is passed on only from this moment (a held answer), or nothing
    // passes at all and the program's side closes then (a silent break).
    std::chrono::steady_clock::time_point until{};
    bool delaying = false;
    bool silent = false;

    bool open() const { return client >= 0; }
    // Can be called twice, as closed descriptors become -1 and are skipped. A descriptor that must
    // outlive the link has to be moved out first. Link has no destructor, so dropping one closes
    // nothing.
    void close()
    {
        for (int* fd : {&client, &server}) {
            if (*fd >= 0) {
                ::shutdown(*fd, SHUT_RDWR);
                ::close(*fd);
            }
            *fd = -1;
        }
    }
};

// A simple query that commits ("COMMIT", as the drivers send it).
bool isCommit(const QByteArray& message)
{
    if (message.isEmpty() || message[0] != 'Q')
        return false;
    // Skips the type byte and the four length bytes, then drops the closing zero, so that only the
    // text is compared: "commit;" matches after trimming and upper-casing.
    const QByteArray text = message.mid(5).chopped(1).trimmed().toUpper();
    return text == "COMMIT" || text == "COMMIT;" || text == "END";
}

// A simple query or a statement prepared whose text holds fragment.
bool holds(const QByteArray& message, const QByteArray& fragment)
{
    return !message.isEmpty() && (message[0] == 'Q' || message[0] == 'P') && message.contains(fragment);
}

} // namespace

CommitRelay::~CommitRelay()
{
    // The thread is joined before anything is closed, because run uses these descriptors and
    // lists. If start failed early there is no thread, and only what was opened gets closed.
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (const Unseen& u : m_unseen)
        ::close(u.fd);
    for (int fd : m_ignored)
        ::close(fd);
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

bool CommitRelay::start(const QString& host, int port)
{
    m_host = host;
    m_serverPort = port;
    if (::pipe(m_wake) != 0)
        return false;
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0)
        return false;
    // The port stays 0, so the system picks a free one, which getsockname then reads back into
    // m_port. After a failure the descriptors opened so far are left for the destructor.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    m_port = ntohs(a.sin_port);
    // Started last, when the host, port and sockets that run reads are in place.
    m_thread = std::thread([this] { run(); });
    return true;
}

void CommitRelay::run()
{
    std::vector<std::unique_ptr<Link>> links;
    char buffer[65536];
    // Passes on the program's whole messages; false when the link was broken here.
    const auto fromClient = [&](Link& link) {
        for (;;) {
            qsizetype size = 0;
            if (!link.started) {
                if (link.pending.size() < 8)
                    return true;
                // A startup message has no type byte: four bytes of length, which count
                // themselves, then four of version. A request for encryption carries another
                // number there, so started stays false and the next message is read in the same
                // form.
                size = bigEndian32(link.pending.constData());
                if (link.pending.size() < size)
                    return true;
                link.started = bigEndian32(link.pending.constData() + 4) == kProtocolVersion3;
            } else {
                if (link.pending.size() < 5)
                    return true;
                // The length counts itself but not the type byte, hence the 1: a "COMMIT" query
                // has 4 + 6 + 1 = 11 as its length and takes 12 bytes.
                size = 1 + qsizetype(bigEndian32(link.pending.constData() + 1));
                if (link.pending.size() < size)
                    return true;
            }
            const QByteArray message = link.pending.left(size);
            link.pending.remove(0, size);
            if (link.silent)
                continue;
            Break when = m_break.load();
            // The exchange comes last, so the break is used up only by a message that matches, and
            // only if it is still the one loaded above.
            if (link.started && when != Break::None
                && (m_fragment.isEmpty() ? isCommit(message) : holds(message, m_fragment))
                && m_break.compare_exchange_strong(when, Break::None)) {
                if (when == Break::Silent) {
                    m_broke = true;
                    link.silent = true;
                    link.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_silentMs.load());
                    continue;
                }
                if (when == Break::BeforeCommit || when == Break::BeforeCommitUnseen) {
                    m_broke = true; // before the program can see the link end
                    if (when == Break::BeforeCommitUnseen) {
                        // The server's socket is set aside open, so the server doesn't notice yet
                        // that the program's side has gone. Clearing link.server keeps the close
                        // below from ending it.
                        m_unseen.push_back({link.server, std::chrono::steady_clock::now() + kUnseenFor});
                        link.server = -1;
                    }
                    link.close();
                    return false;
                }
                // For the remaining kind of break the message still goes to the server, and only
                // the answer is kept back.
                link.holding = true;
            } else if (link.started && m_holdMs.load() > 0
                       && (m_holdFragment.isEmpty() ? isCommit(message) : holds(message, m_holdFragment))) {
                link.delaying = true;
                // Taking the time with exchange(0) makes the delay apply to one message only. The
                // message itself is sent on at once.
                link.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_holdMs.exchange(0));
            }
            if (!sendAll(link.server, message.constData(), message.size())) {
                link.close();
                return false;
            }
        }
    };
    for (;;) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& link : links) {
            // poll skips a descriptor of -1. The entry is still added, so that link i always has
            // its pair at 2 + 2i and 3 + 2i.
            fds.push_back({link->silent ? -1 : link->client, POLLIN, 0});
            fds.push_back({link->silent ? -1 : link->server, POLLIN, 0});
        }
        // Links waiting for a moment are looked at often.
        bool timed = !m_unseen.empty();
        for (const auto& link : links)
            timed = timed || link->silent || link->delaying;
        // With a moment to wait for, poll returns after 20 ms at the latest; otherwise it sleeps
        // until something happens. A failed call, for instance one interrupted by a signal, starts
        // the round again.
        if (::poll(fds.data(), fds.size(), timed ? 20 : -1) < 0)
            continue;
        const auto now = std::chrono::steady_clock::now();
        // A server notices a link gone unseen by itself, if late.
        std::erase_if(m_unseen, [&](const Unseen& u) {
            if (now < u.closeAt)
                return false;
            ::close(u.fd);
            return true;
        });
        for (auto& link : links) {
            if (link->silent && now >= link->until) {
                m_unseen.push_back({link->server, now + kUnseenFor});
                link->server = -1;
                link->close();
            } else if (link->delaying && now >= link->until) {
                link->delaying = false;
                // What the server sent during the delay goes out in one piece, and from here the
                // link passes bytes straight through again.
                if (!sendAll(link->client, link->held.constData(), link->held.size()))
                    link->close();
                link->held.clear();
            }
        }
        if (fds[0].revents)
            break;
        // Taken before a new link is added, since that one has no entries in fds yet. Links closed
        // by the step above stay in the list until the end of the round, so the indexes still
        // agree.
        const size_t polled = links.size();
        if (fds[1].revents & POLLIN) {
            auto link = std::make_unique<Link>();
            link->client = ::accept(m_listen, nullptr, nullptr);
            if (link->client >= 0 && m_refusing) {
                link->close();
            } else if (link->client >= 0 && m_ignoring) {
                // Accepted but never served: the program's connection stays open without an answer
                // until the destructor closes it.
                m_ignored.push_back(link->client);
            } else if (link->client >= 0) {
                link->server = connectTo(m_host, m_serverPort);
                if (link->server < 0)
                    link->close();
                else
                    links.push_back(std::move(link));
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Link& link = *links[i];
            const short fromProgram = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            if (link.silent || !link.open())
                continue; // nothing is read from a silent link
            if (link.open() && fromProgram) {
                const ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    link.close();
                else {
                    link.pending.append(buffer, n);
                    fromClient(link);
                }
            }
            // Asked again because fromClient may have closed the link a moment ago.
            if (link.open() && fromServer) {
                const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    link.close();
                } else if (link.delaying) {
                    link.held.append(buffer, n);
                } else if (link.holding) {
                    // Once the server is ready for the next query the COMMIT is done there:
                    // its answer never reaches the program.
                    link.held.append(buffer, n);
                    // The server's ready message has six bytes: 'Z', a length of 5 and a status
                    // byte, which is not looked at. Testing the end of all the held bytes finds it
                    // even when it arrives split over two reads. The explicit size 4 is needed
                    // because the text begins with zeros.
                    if (link.held.size() >= 6 && link.held.at(link.held.size() - 6) == 'Z'
                        && link.held.right(5).left(4) == QByteArray("\0\0\0\5", 4)) {
                        m_broke = true;
                        link.close();
                    }
                } else if (!sendAll(link.client, buffer, n)) {
                    link.close();
                }
            }
        }
        // Removed only now, as erasing inside the loop would shift the links against their entries
        // in fds.
        std::erase_if(links, [](const std::unique_ptr<Link>& link) { return !link->open(); });
    }
    for (auto& link : links)
        link->close();
}

} // namespace tbtest
