// Far ends for a rig over the network: a listening socket of the test's
// own, and socat serving a simulated rig's pseudo-terminal on a TCP port
// (as it, or ser2net in raw mode, serves a real rig's serial port).
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP port on 127.0.0.1 that accepts one connection at a time.
class TcpServer {
public:
    TcpServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~TcpServer()
    {
        dropClient();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TcpServer(const TcpServer &) = delete;
    TcpServer &operator=(const TcpServer &) = delete;

    bool ok() const { return m_port != 0; }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

    // Takes the next connection (waiting up to timeoutMs); false if none came.
    bool accept(int timeoutMs = 5000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        dropClient();
        m_client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }
    bool send(const QByteArray &bytes) { return ::send(m_client, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size(); }
    // Reads until `count` bytes came or timeoutMs passed without a byte.
    QByteArray receive(int count, int timeoutMs = 5000)
    {
        QByteArray got;
        char buffer[256];
        while (got.size() < count) {
            pollfd p{m_client, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1)
                break;
            const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, int(n));
        }
        return got;
    }
    // Closes the connection: the far end hangs up.
    void dropClient()
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = -1;
    }

private:
    int m_fd = -1;
    int m_client = -1;
    int m_port = 0;
};

// A TCP port on 127.0.0.1 where a connect hangs, as at an address whose
// packets vanish: its queue of connections not yet taken (none allowed
// beyond the first) is full, so the system drops every further SYN.
class Blackhole {
public:
    Blackhole()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            return;
        for (int &filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
            pollfd p{filler, POLLOUT, 0};
            ::poll(&p, 1, 50);  // taken into the queue, or dropped: either way the queue fills
        }
        m_port = ntohs(a.sin_port);
    }
    ~Blackhole()
    {
        for (int filler : m_fillers)
            if (filler >= 0)
                ::close(filler);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Blackhole(const Blackhole &) = delete;
    Blackhole &operator=(const Blackhole &) = delete;

    bool ok() const { return m_port != 0; }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

private:
    int m_fd = -1;
    int m_fillers[3] = {-1, -1, -1};
    int m_port = 0;
};

// socat passing a TCP port on 127.0.0.1 to and from a device (a simulated
// rig's pseudo-terminal). It serves one connection and ends with it.
class SocatBridge {
public:
    explicit SocatBridge(const QString &device) : m_device(device) {}
    ~SocatBridge() { stop(); }

    // Starts socat on a free port (or the port it had before, so that a
    // client can come back to the same address) and waits until it listens.
    bool start()
    {
        // The last socat ends with its connection; it may still be on its way out.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000))
            return false;
        if (m_port == 0) {
            TcpServer probe;  // a free port, handed to socat once closed
            m_port = probe.port();
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("socat"),
                        {QStringLiteral("-d"), QStringLiteral("-d"),
                         QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(m_port),
                         QStringLiteral("OPEN:%1,rawer").arg(m_device)});
        if (!m_process.waitForStarted(5000))
            return false;
        // socat says "listening on" once its socket is up.
        m_process.setReadChannel(QProcess::StandardError);
        QByteArray said;
        while (!said.contains("listening on")) {
            if (!m_process.waitForReadyRead(5000))
                return false;
            said += m_process.readAllStandardError();
        }
        return true;
    }
    // Ends socat and every connection it serves: the far end is gone.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

private:
    QString m_device;
    QProcess m_process;
    int m_port = 0;
};
