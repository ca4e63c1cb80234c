// The far end of a pseudo-terminal, standing in for a device on the line.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer {
public:
    PtyPeer()
    {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0)
            return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        path_ = QString::fromLocal8Bit(ptsname(fd_));
        // Hold the other side open so that reads here wait instead of
        // failing before the program under test opens it.
        hold_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    }
    ~PtyPeer()
    {
        if (hold_ >= 0)
            ::close(hold_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool ok() const { return fd_ >= 0 && hold_ >= 0; }
    QString path() const { return path_; }

    void write(const QByteArray &bytes) { (void)!::write(fd_, bytes.constData(), bytes.size()); }

    // Everything that arrives until the line has been quiet for QuietMs
    // (or MaxMs have passed in all).
    QByteArray read(int QuietMs = 50, int MaxMs = 2000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < MaxMs) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, QuietMs) <= 0 || !(p.revents & POLLIN))
                break;
            char buf[512];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<int>(n));
        }
        return got;
    }

private:
    int fd_ = -1;
    int hold_ = -1;
    QString path_;
};
