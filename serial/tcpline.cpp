// TcpLine: a serial line reached over the network. A server at the far
// end (ser2net in raw mode, socat) passes the bytes of a TCP connection to
// and from the rig's serial port unchanged, so once connected the socket is
// read, written and waited on exactly like a tty.
#include "tcpline.h"

#include "posixline.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace comm {

using detail::Fail;

namespace {

using Clock = std::chrono::steady_clock;

// A connection whose far end vanished without closing it (a router or the
// remote station switched off) is noticed by TCP keep-alive probes: the
// first after this many idle seconds, then every kKeepIntervalS, giving up
// after kKeepCount unanswered. Data not acknowledged within
// kUserTimeoutMs fails the connection too. About 11 s either way: soon
// enough to tell the user, long enough not to cut a slow link.
constexpr int kKeepIdleS = 5;
constexpr int kKeepIntervalS = 2;
constexpr int kKeepCount = 3;
constexpr unsigned kUserTimeoutMs = 11000;

}  // namespace

namespace {

// Connects `fd` (non-blocking) to `address` by `deadline`; 0 or an errno,
// ECANCELED as soon as `cancelFd` turns readable.
int ConnectBy(int fd, const addrinfo &address, Clock::time_point deadline, int cancelFd)
{
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        struct pollfd p[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
        const int rc = poll(p, cancelFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return errno;
        if (rc == 0)
            return ETIMEDOUT;
        if (p[1].revents)
            return ECANCELED;
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }
}

void TuneConnection(int fd)
{
    const int on = 1;
    // A CI-V frame is a few bytes that the rig waits for: send it at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
}

}  // namespace

namespace {
std::atomic<NameLookup> nameLookup{&::getaddrinfo};

// One lookup, shared by the thread that runs it and the open that waits
// for it; whichever ends last frees it.
struct Lookup {
    std::mutex mu;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    bool cancelled = false;  // the open was called off
    int rc = 0;
    int error = 0;
    addrinfo *result = nullptr;
};

// Looks the host up on a thread of its own, so that a name server that
// does not answer holds the open no longer than its deadline or its
// cancelling (the lookup runs on, unseen, and frees what it finds). 0 with
// the addresses, or the code to fail with.
int LookUp(const std::shared_ptr<Lookup> &lookup, const std::string &host, const std::string &port,
           Clock::time_point deadline, addrinfo **found)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    const NameLookup function = nameLookup.load();
    try {
        std::thread([lookup, host, port, hints, function] {
            addrinfo *result = nullptr;
            const int rc = function(host.c_str(), port.c_str(), &hints, &result);
            const int error = errno;
            std::lock_guard<std::mutex> lock(lookup->mu);
            if (lookup->abandoned) {
                if (rc == 0 && result)
                    freeaddrinfo(result);
                return;
            }
            lookup->rc = rc;
            lookup->error = error;
            lookup->result = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error &e) {
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    std::unique_lock<std::mutex> lock(lookup->mu);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished || lookup->cancelled; })) {
        lookup->abandoned = true;
        return kErrorLookupTimedOut;
    }
    if (!lookup->finished) {
        lookup->abandoned = true;
        return ECANCELED;
    }
    if (lookup->rc != 0)
        return lookup->rc == EAI_SYSTEM ? lookup->error : kErrorHostNotFound;
    *found = lookup->result;
    return 0;
}
}  // namespace

void SetNameLookup(NameLookup lookup)
{
    nameLookup = lookup ? lookup : &::getaddrinfo;
}

namespace {

class TcpLine final : public detail::FdLine {
public:
    TcpLine() : cancelFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TcpLine() override
    {
        if (IsOpen())
            Close();
        if (cancelFd_ >= 0)
            ::close(cancelFd_);
    }
    TcpLine(const TcpLine &) = delete;
    TcpLine &operator=(const TcpLine &) = delete;
    bool Open(const std::string &path) override;
    // The server at the far end drives the serial line at the settings it
    // was given (ser2net's port line, socat's options); nothing travels
    // over the connection to change them.
    bool SetCommState(const DCB &dcb) override
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ < 0)
            return Fail(EBADF);
        return dcb.BaudRate == 0 ? Fail(EINVAL) : true;
    }
    SerialError Meaning(int code, Stage stage) const override;
    void SetConnectTimeout(int ms) override { connectTimeoutMs_ = ms < 1 ? 1 : ms; }
    void PrepareOpen() override
    {
        std::lock_guard<std::mutex> lock(openMu_);
        cancelled_ = false;
        std::uint64_t count = 0;
        if (cancelFd_ >= 0)
            while (::read(cancelFd_, &count, sizeof count) > 0) {
            }
        lookup_.reset();
    }
    void CancelOpen() override
    {
        std::lock_guard<std::mutex> lock(openMu_);
        cancelled_ = true;
        const std::uint64_t one = 1;
        if (cancelFd_ >= 0)
            (void)!::write(cancelFd_, &one, sizeof one);
        if (lookup_) {
            std::lock_guard<std::mutex> lookupLock(lookup_->mu);
            lookup_->cancelled = true;
            lookup_->done.notify_all();
        }
    }

private:
    // What a connection has taken cannot be called back; what has arrived
    // is read and dropped (the caller empties the line's queue after).
    bool PurgeDeviceLocked(std::uint32_t flags) override
    {
        if (flags & PURGE_RXCLEAR) {
            rxQueue_.clear();
            FillRxLocked();
        }
        return true;
    }
    // A connection the far end has closed fails with EPIPE instead of
    // raising SIGPIPE, which would end the program.
    ssize_t Send(int fd, const void *data, std::size_t size) override
    {
        return ::send(fd, data, size, MSG_NOSIGNAL);
    }

    std::atomic<int> connectTimeoutMs_{kConnectTimeoutMs};
    // Calling off an open that runs on another thread: the flag and the
    // lookup under openMu_, and a descriptor that turns readable for the
    // connect's wait.
    std::mutex openMu_;
    bool cancelled_ = false;
    std::shared_ptr<Lookup> lookup_;
    const int cancelFd_;
};

}  // namespace

bool TcpLine::Open(const std::string &path)
{
    if (!CanOpen())
        return false;
    std::string host, port;
    if (!SplitNetworkAddress(path, host, port))
        return Fail(EINVAL);

    // The lookup and every address of the name in turn, within one time
    // limit in all.
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectTimeoutMs_);
    auto lookup = std::make_shared<Lookup>();
    {
        std::lock_guard<std::mutex> lock(openMu_);
        if (cancelled_)
            return Fail(ECANCELED);
        lookup_ = lookup;
    }
    addrinfo *found = nullptr;
    const int lookedUp = LookUp(lookup, host, port, deadline, &found);
    {
        std::lock_guard<std::mutex> lock(openMu_);
        lookup_.reset();
    }
    if (lookedUp)
        return Fail(lookedUp);

    int fd = -1;
    int code = EHOSTUNREACH;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            code = errno;
            continue;
        }
        code = ConnectBy(s, *a, deadline, cancelFd_);
        if (code == 0) {
            fd = s;
            break;
        }
        ::close(s);
        if (code == ETIMEDOUT || code == ECANCELED)
            break;
    }
    freeaddrinfo(found);
    if (fd < 0)
        return Fail(code);

    TuneConnection(fd);
    std::lock_guard<std::mutex> lock(mu_);
    AdoptLocked(fd, false);  // a connection has no modem lines
    return true;
}

SerialError TcpLine::Meaning(int code, Stage stage) const
{
    switch (stage) {
    case Stage::Open:
        switch (code) {
        case EINVAL: return SerialError::BadDeviceName;
        case ECONNREFUSED: return SerialError::ConnectionRefused;
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH: return SerialError::Unreachable;
        case kErrorHostNotFound: return SerialError::HostNotFound;
        case kErrorLookupTimedOut: return SerialError::LookupTimedOut;
        default: break;
        }
        break;
    case Stage::Settings:
        break;
    case Stage::Transfer:
        // What a connection answers once its far end has closed or vanished.
        if (code == EIO || code == EPIPE || code == ECONNRESET || code == ETIMEDOUT || code == ENOTCONN)
            return SerialError::LineLost;
        break;
    case Stage::Other:
        break;
    }
    return SerialError::System;
}

std::unique_ptr<CommLine> MakeNetworkLine()
{
    return std::make_unique<TcpLine>();
}

}  // namespace comm
