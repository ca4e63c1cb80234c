// Test helpers for the rig simulator: the controller's end of the line (the
// pty device opened raw, as a serial port would be) and a small notation for
// the bytes of an exchange.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Bytes from a readable notation:
//   FE 1A        hex bytes
//   [64 E0 14 0C]  a frame: FE FE 64 E0 14 0C FD
//   'CQ TEST'    ASCII text;  'CQ'~55  the text padded with blanks to 55
inline QByteArray wire(const QString &notation)
{
    QByteArray out;
    const QByteArray s = notation.toLatin1();
    for (int i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (c == '[') {
            out.append("\xFE\xFE", 2);
            ++i;
        } else if (c == ']') {
            out.append('\xFD');
            ++i;
        } else if (c == '\'') {
            const int end = s.indexOf('\'', i + 1);
            if (end < 0)
                qFatal("unterminated text in %s", s.constData());
            QByteArray text = s.mid(i + 1, end - i - 1);
            i = end + 1;
            if (i < s.size() && s[i] == '~') {
                int j = i + 1;
                while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                    ++j;
                const int width = s.mid(i + 1, j - i - 1).toInt();
                text = text.leftJustified(width, ' ');
                i = j;
            }
            out.append(text);
        } else {
            bool ok = false;
            const int v = s.mid(i, 2).toInt(&ok, 16);
            if (!ok || i + 1 >= s.size())
                qFatal("bad byte at %d in %s", i, s.constData());
            out.append(static_cast<char>(v));
            i += 2;
        }
    }
    return out;
}

inline QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The controller's end: opens the device non-blocking and raw, 8N1.
class LineEnd {
public:
    explicit LineEnd(const std::string &path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) {
            termios t{};
            ::tcgetattr(fd_, &t);
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B9600);
            ::cfsetospeed(&t, B9600);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~LineEnd() { close(); }
    LineEnd(const LineEnd &) = delete;
    LineEnd &operator=(const LineEnd &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Sets the port to one of the standard rates 1200..115200, as a
    // controller probing for its rig would. False for any other rate.
    bool setSpeed(int baud)
    {
        speed_t s;
        switch (baud) {
        case 1200: s = B1200; break;
        case 2400: s = B2400; break;
        case 4800: s = B4800; break;
        case 9600: s = B9600; break;
        case 19200: s = B19200; break;
        case 38400: s = B38400; break;
        case 57600: s = B57600; break;
        case 115200: s = B115200; break;
        default: return false;
        }
        termios t{};
        return ::tcgetattr(fd_, &t) == 0 && ::cfsetispeed(&t, s) == 0 &&
               ::cfsetospeed(&t, s) == 0 && ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    // Writes `out` and reads until `expect` bytes have come back (reading
    // while writing, so a long echo cannot stall the line), the far end hangs
    // up, or timeoutMs passes. Returns what was read.
    QByteArray transfer(const QByteArray &out, int expect, int timeoutMs = 5000)
    {
        QByteArray in;
        int written = 0;
        QElapsedTimer t;
        t.start();
        hungUp_ = false;
        while ((written < out.size() || in.size() < expect) && !hungUp_) {
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0)
                break;
            pollfd p{fd_, static_cast<short>(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            if (p.revents & POLLIN) {
                char buf[4096];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    in.append(buf, static_cast<int>(n));
                else if (n == 0 || errno != EAGAIN)
                    hungUp_ = true;
            } else if (p.revents & (POLLHUP | POLLERR)) {
                hungUp_ = true;
            }
            if ((p.revents & POLLOUT) && written < out.size()) {
                const ssize_t n = ::write(fd_, out.constData() + written,
                                          static_cast<size_t>(out.size() - written));
                if (n > 0)
                    written += static_cast<int>(n);
            }
        }
        return in;
    }

    QByteArray read(int expect, int timeoutMs = 5000) { return transfer({}, expect, timeoutMs); }

    // Blocks until the far end hangs up; false when timeoutMs passes first.
    bool waitForHangUp(int timeoutMs)
    {
        transfer({}, INT_MAX, timeoutMs);
        return hungUp_;
    }

private:
    int fd_ = -1;
    bool hungUp_ = false;
};
