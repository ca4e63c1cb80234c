// A pseudo-terminal for tests: the program under test opens the slave side
// (path()), the test plays the far end (a rig, a device) on the master side.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class Pty {
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0)
            return;
        path_ = QString::fromLocal8Bit(name);
        // Raw, or the line discipline echoes and buffers lines.
        struct termios t {};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    ~Pty()
    {
        if (hold_ >= 0)
            ::close(hold_);
        closeFarEnd();
    }

    // Holds the slave side open as well, so that reads here wait for data
    // instead of failing while the program under test has not opened it.
    bool holdOpen()
    {
        hold_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        return hold_ >= 0;
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return master_ >= 0 && !path_.isEmpty(); }
    QString path() const { return path_; }
    int fd() const { return master_; }

    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            else if (n < 0 && errno == EAGAIN && !waitFor(POLLOUT, 1000))
                return false;
        }
        return true;
    }

    // Reads what arrives until `count` bytes are there or `ms` have passed.
    QByteArray receive(qsizetype count, int ms = 5000)
    {
        QByteArray got;
        QDeadlineTimer deadline(ms);
        while (got.size() < count && !deadline.hasExpired()) {
            if (!waitFor(POLLIN, int(deadline.remainingTime())))
                break;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        return got;
    }

    // Everything that arrives until the line has been quiet for quietMs (or
    // maxMs have passed in all).
    QByteArray receiveUntilQuiet(int quietMs = 50, int maxMs = 2000)
    {
        QByteArray got;
        QDeadlineTimer deadline(maxMs);
        while (!deadline.hasExpired() && waitFor(POLLIN, quietMs)) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        return got;
    }

    // Reads until `marker` arrives; returns what came before it.
    QByteArray receiveUntil(char marker, int ms = 5000)
    {
        QByteArray got;
        QDeadlineTimer deadline(ms);
        while (!got.contains(marker) && !deadline.hasExpired()) {
            const QByteArray more = receive(1, int(deadline.remainingTime()));
            if (more.isEmpty())
                break;
            got += more;
        }
        const qsizetype at = got.indexOf(marker);
        return at < 0 ? QByteArray("<no marker>") : got.left(at);
    }

    void closeFarEnd()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    bool waitFor(short events, int ms)
    {
        struct pollfd p = {master_, events, 0};
        int rc;
        do
            rc = poll(&p, 1, ms);
        while (rc < 0 && errno == EINTR);
        return rc > 0 && (p.revents & events);
    }

    int master_ = -1;
    int hold_ = -1;
    QString path_;
};
