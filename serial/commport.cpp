#include "commport.h"

#include "commport_baud.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace comm {

namespace {

// While a write waits for the driver to send its last bytes, the queue count
// is looked at this often to report "transmit queue empty".
constexpr int kDrainCheckMs = 10;
// How often the modem lines are sampled while a wait wants their changes.
// Linux offers no pollable notice of a line change; a pty has no lines and
// is never sampled.
constexpr int kLineSampleMs = 100;
constexpr std::uint32_t kLineEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_BREAK;

using Clock = std::chrono::steady_clock;

speed_t StandardSpeed(std::uint32_t baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

// Leaves `code` in errno and reports failure.
bool Fail(int code)
{
    errno = code;
    return false;
}

}  // namespace

int LastError()
{
    return errno;
}

std::string ErrorText(int code)
{
    if (code == kErrorIoPending)
        return "Overlapped I/O operation is in progress";
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);
}

CommPort::CommPort()
{
    doorbell_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CommPort::~CommPort()
{
    if (IsOpen())
        Close();
    if (doorbell_ >= 0)
        ::close(doorbell_);
}

bool CommPort::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return fd_ >= 0;
}

bool CommPort::Open(const std::string &path)
{
    if (doorbell_ < 0) {
        doorbell_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (doorbell_ < 0)
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ >= 0)
            return Fail(EBUSY);
    }
    // O_NONBLOCK: neither the open (carrier) nor any transfer may block;
    // O_NOCTTY: the port never becomes our controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool exclusiveOurs = false;
    auto refuse = [fd, &exclusiveOurs](int code) {
        if (exclusiveOurs)
            ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(code);
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return refuse(errno);
    if (!S_ISCHR(st.st_mode) || !isatty(fd))
        return refuse(ENOTTY);
    // No sharing: the flock refuses root and any other program that locks
    // the device; TIOCEXCL also refuses later opens of ordinary users. The
    // lock comes first: a device that someone else holds is left as it is,
    // exclusive mode included. A device already in exclusive mode belongs
    // to another opener, whose mode we neither set nor end.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) != 0 || exclusive == 0)
        exclusiveOurs = ioctl(fd, TIOCEXCL) == 0;

    // The settings the device has now are given back at close, so that a
    // terminal is not left raw at another speed.
    detail::LineSettings found;
    if (!detail::GetLineSettings(fd, found))
        return refuse(errno);

    // A COM port has no line discipline: no echo, no line editing, no
    // translation. VMIN 1 makes a read without data fail with EAGAIN, so
    // that a read of 0 bytes means the line has hung up.
    struct termios t {};
    if (tcgetattr(fd, &t) != 0)
        return refuse(errno);
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);

    int bits = 0;
    const bool modemLines = ioctl(fd, TIOCMGET, &bits) == 0;

    std::lock_guard<std::mutex> lock(mu_);
    fd_ = fd;
    exclusiveOurs_ = exclusiveOurs;
    found_ = found;
    closing_ = false;
    mask_ = 0;
    rxQueue_.clear();
    timeouts_ = COMMTIMEOUTS{};
    txEmptyPending_ = false;
    txDraining_ = false;
    txBacklog_ = 0;
    modemLines_ = modemLines;
    lines_ = SampleLinesLocked();
    return true;
}

bool CommPort::Close()
{
    std::unique_lock<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    closing_ = true;
    Ring();
    waitersGone_.wait(lock, [this] { return waiters_ == 0; });
    // At once rather than after the output has drained: a device held up by
    // flow control would never let the close finish. A device that has hung
    // up refuses both (EIO); there is nothing left to give back then.
    detail::SetLineSettings(fd_, found_);
    if (exclusiveOurs_)
        ioctl(fd_, TIOCNXCL);
    exclusiveOurs_ = false;
    const int rc = ::close(fd_);  // also releases the flock
    const int code = errno;
    fd_ = -1;
    closing_ = false;
    rxQueue_.clear();
    txEmptyPending_ = false;
    txDraining_ = false;
    txBacklog_ = 0;
    return rc == 0 ? true : Fail(code);
}

bool CommPort::SetupComm(std::uint32_t rxSize, std::uint32_t txSize)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    rxCapacity_ = std::max<std::uint32_t>(rxSize, 16);
    txSize_ = txSize;
    return true;
}

bool BuildTermios(const DCB &dcb, struct termios &t)
{
    cfmakeraw(&t);
    t.c_iflag &= ~(INPCK | IGNPAR | IXON | IXOFF | IXANY);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;

    switch (dcb.ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return Fail(EINVAL);
    }
    switch (dcb.Parity) {
    case NOPARITY: break;
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: return Fail(EINVAL);
    }
    switch (dcb.StopBits) {
    case ONESTOPBIT: break;
    case ONE5STOPBITS:  // 1.5 stop bits exist only with 5 data bits; termios says 2
    case TWOSTOPBITS: t.c_cflag |= CSTOPB; break;
    default: return Fail(EINVAL);
    }
    // With parity checking off, received bytes pass unchanged; with it on, a
    // byte with a parity error reads as 0 (nothing is dropped).
    if (dcb.Flags & fParity)
        t.c_iflag |= INPCK;

    const std::uint32_t rtsControl = (dcb.Flags & fRtsControlMask) >> kRtsControlShift;
    // Linux ties both directions of the RTS/CTS handshake to one flag.
    if ((dcb.Flags & fOutxCtsFlow) || rtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    if (dcb.Flags & fOutX)
        t.c_iflag |= IXON;
    if (dcb.Flags & fInX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;

    const speed_t speed = StandardSpeed(dcb.BaudRate);
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    return true;
}

bool CommPort::SetCommState(const DCB &dcb)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    if (dcb.BaudRate == 0)
        return Fail(EINVAL);

    struct termios t {};
    if (tcgetattr(fd_, &t) != 0 || !BuildTermios(dcb, t))
        return false;
    // tcsetattr succeeds when any part was taken; a device may drop others
    // without a word, so the frame settings are read back.
    if (tcsetattr(fd_, TCSANOW, &t) != 0 && errno != EINVAL)
        return false;
    struct termios now {};
    if (tcgetattr(fd_, &now) != 0)
        return false;
    constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    constexpr tcflag_t kInput = INPCK | IXON | IXOFF;
    const bool taken = (now.c_cflag & kFrame) == (t.c_cflag & kFrame) &&
                       (now.c_iflag & kInput) == (t.c_iflag & kInput);
    if (StandardSpeed(dcb.BaudRate) == B0 && !detail::SetAnyBaudRate(fd_, dcb.BaudRate))
        return false;

    // The DTR and RTS control modes set the lines as the block is applied;
    // a device without modem lines (a pty) simply has none to set.
    const std::uint32_t rtsControl = (dcb.Flags & fRtsControlMask) >> kRtsControlShift;
    const std::uint32_t dtrControl = (dcb.Flags & fDtrControlMask) >> kDtrControlShift;
    const int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    if (dtrControl == DTR_CONTROL_ENABLE)
        ioctl(fd_, TIOCMBIS, &dtr);
    else if (dtrControl == DTR_CONTROL_DISABLE)
        ioctl(fd_, TIOCMBIC, &dtr);
    if (rtsControl == RTS_CONTROL_ENABLE)
        ioctl(fd_, TIOCMBIS, &rts);
    else if (rtsControl == RTS_CONTROL_DISABLE)
        ioctl(fd_, TIOCMBIC, &rts);

    if (!taken)
        return Fail(EINVAL);
    // Linux has no DTR/DSR handshake. Everything else is in force; the
    // caller learns that this part is not.
    if ((dcb.Flags & fOutxDsrFlow) || dtrControl == DTR_CONTROL_HANDSHAKE)
        return Fail(ENOTSUP);
    return true;
}

bool CommPort::SetCommTimeouts(const COMMTIMEOUTS &timeouts)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    timeouts_ = timeouts;
    return true;
}

bool CommPort::SetCommMask(std::uint32_t mask)
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ < 0)
            return Fail(EBADF);
        mask_ = mask;
        ++maskGeneration_;
        lines_ = SampleLinesLocked();
    }
    Ring();
    return true;
}

bool CommPort::WaitCommEvent(std::uint32_t &events)
{
    events = 0;
    // Empty the doorbell before the generation is taken: a ring after this
    // point stays pending and ends the poll below.
    DrainDoorbell();
    std::unique_lock<std::mutex> lock(mu_);
    if (fd_ < 0 || closing_)
        return Fail(EBADF);
    ++waiters_;
    struct Leave {
        CommPort *port;
        ~Leave()
        {
            if (--port->waiters_ == 0)
                port->waitersGone_.notify_all();
        }
    } leave{this};

    const std::uint64_t generation = maskGeneration_;
    const int fd = fd_;
    bool hungUp = false;
    for (;;) {
        if (closing_)
            return Fail(EBADF);
        if (maskGeneration_ != generation)
            return true;  // the mask was set anew: an empty set of events

        std::uint32_t found = 0;
        if (txEmptyPending_) {
            txEmptyPending_ = false;
            found |= EV_TXEMPTY;
        } else if (txDraining_) {
            int out = 0;
            if (ioctl(fd, TIOCOUTQ, &out) != 0 || out == 0) {
                txDraining_ = false;
                found |= EV_TXEMPTY;
            }
        }
        if (RxSpaceLocked() > 0) {
            const long moved = FillRxLocked();
            if (moved > 0)
                found |= EV_RXCHAR;
            else if (moved < 0)
                hungUp = true;
        }
        const bool sampleLines = modemLines_ && (mask_ & kLineEvents);
        if (sampleLines) {
            const LineSample now = SampleLinesLocked();
            found |= LineEvents(lines_, now);
            lines_ = now;
        }
        found &= mask_;
        if (found) {
            events = found;
            return true;
        }
        if (hungUp)
            return Fail(EIO);

        struct pollfd fds[2] = {};
        fds[0].fd = doorbell_;
        fds[0].events = POLLIN;
        fds[1].fd = fd;
        // With the receive queue full the device is watched for a hang-up
        // only; the reader's next read rings the doorbell.
        fds[1].events = RxSpaceLocked() > 0 ? POLLIN : 0;
        int timeout = -1;
        if (txDraining_)
            timeout = kDrainCheckMs;
        else if (sampleLines)
            timeout = kLineSampleMs;

        lock.unlock();
        const int rc = poll(fds, 2, timeout);
        const int code = errno;
        lock.lock();
        if (rc < 0) {
            if (code == EINTR)
                continue;
            return Fail(code);
        }
        if (fds[0].revents & POLLIN)
            DrainDoorbell();
        if (fds[1].revents & POLLNVAL)
            return Fail(EBADF);
        if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Bytes that came before the hang-up are still delivered; the
            // next pass finds nothing more and fails.
            if (RxSpaceLocked() == 0)
                return Fail(EIO);
        }
    }
}

bool CommPort::PurgeComm(std::uint32_t flags)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return Fail(EINVAL);
    // Transfers run to their end inside ReadFile and WriteFile, so no
    // transfer is ever left pending for the abort flags to end.
    if (flags & PURGE_TXCLEAR) {
        if (tcflush(fd_, TCOFLUSH) != 0)
            return false;
        txDraining_ = false;
    }
    if (flags & PURGE_RXCLEAR) {
        if (tcflush(fd_, TCIFLUSH) != 0)
            return false;
        rxQueue_.clear();
    }
    return true;
}

bool CommPort::EscapeCommFunction(std::uint32_t func)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    int bits = 0;
    unsigned long request = 0;
    switch (func) {
    case SETRTS: bits = TIOCM_RTS; request = TIOCMBIS; break;
    case CLRRTS: bits = TIOCM_RTS; request = TIOCMBIC; break;
    case SETDTR: bits = TIOCM_DTR; request = TIOCMBIS; break;
    case CLRDTR: bits = TIOCM_DTR; request = TIOCMBIC; break;
    default: return Fail(EINVAL);
    }
    return ioctl(fd_, request, &bits) == 0;
}

bool CommPort::GetCommModemStatus(std::uint32_t &status)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0)
        return false;
    status = ((bits & TIOCM_CTS) ? MS_CTS_ON : 0) | ((bits & TIOCM_DSR) ? MS_DSR_ON : 0) |
             ((bits & TIOCM_RI) ? MS_RING_ON : 0) | ((bits & TIOCM_CD) ? MS_RLSD_ON : 0);
    return true;
}

bool CommPort::ClearCommError(std::uint32_t &errors, COMSTAT &stat)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0)
        return Fail(EBADF);
    int in = 0, out = 0;
    if (ioctl(fd_, TIOCINQ, &in) != 0 || ioctl(fd_, TIOCOUTQ, &out) != 0)
        return false;
    errors = 0;
    stat.Flags = 0;
    stat.cbInQue = static_cast<std::uint32_t>(rxQueue_.size()) + static_cast<std::uint32_t>(in);
    stat.cbOutQue = static_cast<std::uint32_t>(out) + txBacklog_;
    return true;
}

bool CommPort::ReadFile(void *buffer, std::uint32_t size, std::uint32_t &read)
{
    read = 0;
    bool wasFull = false;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ < 0)
            return Fail(EBADF);
        if (rxQueue_.empty())
            FillRxLocked();  // a hang-up is the event wait's to report
        wasFull = RxSpaceLocked() == 0;
        auto *out = static_cast<unsigned char *>(buffer);
        while (read < size && !rxQueue_.empty()) {
            out[read++] = rxQueue_.front();
            rxQueue_.pop_front();
        }
    }
    if (wasFull && read > 0)
        Ring();  // the event wait may watch the device for data again
    return true;
}

bool CommPort::WriteFile(const void *data, std::uint32_t size, std::uint32_t &written,
                         std::uint32_t waitMs)
{
    written = 0;
    int fd;
    COMMTIMEOUTS timeouts;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ < 0)
            return Fail(EBADF);
        fd = fd_;
        timeouts = timeouts_;
    }
    if (size == 0)
        return true;

    const auto start = Clock::now();
    const auto callerEnd = start + std::chrono::milliseconds(waitMs);
    auto end = callerEnd;
    bool ownLimit = false;
    if (timeouts.WriteTotalTimeoutConstant || timeouts.WriteTotalTimeoutMultiplier) {
        const auto own = start + std::chrono::milliseconds(
                                     std::uint64_t(timeouts.WriteTotalTimeoutConstant) +
                                     std::uint64_t(timeouts.WriteTotalTimeoutMultiplier) * size);
        if (own < callerEnd) {
            end = own;
            ownLimit = true;
        }
    }

    const auto *bytes = static_cast<const unsigned char *>(data);
    bool ok = true;
    int code = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            ok = false;
            code = errno;
            break;
        }
        // The driver's buffer is full: wait for room, within the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            if (!ownLimit) {
                ok = false;
                code = kErrorIoPending;
            }
            break;
        }
        struct pollfd p = {fd, POLLOUT, 0};
        const int rc = poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (rc < 0 && errno != EINTR) {
            ok = false;
            code = errno;
            break;
        }
        if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            ok = false;
            code = EIO;
            break;
        }
    }
    if (written > 0) {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ == fd)
            NoteWriteDoneLocked();
    }
    if (written > 0)
        Ring();
    return ok ? true : Fail(code);
}

void CommPort::InjectTxBacklog(std::uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(mu_);
    txBacklog_ = bytes;
}

void CommPort::Ring()
{
    if (doorbell_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(doorbell_, &one, sizeof one);
}

void CommPort::DrainDoorbell()
{
    if (doorbell_ < 0)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(doorbell_, &count, sizeof count);
}

std::size_t CommPort::RxSpaceLocked() const
{
    return rxQueue_.size() < rxCapacity_ ? rxCapacity_ - rxQueue_.size() : 0;
}

long CommPort::FillRxLocked()
{
    long moved = 0;
    unsigned char chunk[4096];
    for (;;) {
        const std::size_t space = std::min(RxSpaceLocked(), sizeof chunk);
        if (space == 0)
            return moved;
        const ssize_t n = ::read(fd_, chunk, space);
        if (n > 0) {
            rxQueue_.insert(rxQueue_.end(), chunk, chunk + n);
            moved += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return moved;
        // End of file (hung up) or a failing device.
        return moved > 0 ? moved : -1;
    }
}

CommPort::LineSample CommPort::SampleLinesLocked() const
{
    LineSample s;
    if (fd_ < 0 || !modemLines_)
        return s;
    s.valid = ioctl(fd_, TIOCMGET, &s.modem) == 0;
    struct serial_icounter_struct ic {};
    if (ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
        s.haveCounts = true;
        s.cts = ic.cts;
        s.dsr = ic.dsr;
        s.rng = ic.rng;
        s.dcd = ic.dcd;
        s.brk = ic.brk;
    }
    return s;
}

std::uint32_t CommPort::LineEvents(const LineSample &before, const LineSample &now) const
{
    std::uint32_t ev = 0;
    if (before.haveCounts && now.haveCounts) {
        // Transition counters also catch a change that came and went
        // between two samples.
        if (now.cts != before.cts) ev |= EV_CTS;
        if (now.dsr != before.dsr) ev |= EV_DSR;
        if (now.dcd != before.dcd) ev |= EV_RLSD;
        if (now.rng != before.rng) ev |= EV_RING;
        if (now.brk != before.brk) ev |= EV_BREAK;
        return ev;
    }
    if (before.valid && now.valid) {
        const int changed = before.modem ^ now.modem;
        if (changed & TIOCM_CTS) ev |= EV_CTS;
        if (changed & TIOCM_DSR) ev |= EV_DSR;
        if (changed & TIOCM_CD) ev |= EV_RLSD;
        if ((changed & TIOCM_RI) && (now.modem & TIOCM_RI)) ev |= EV_RING;
    }
    return ev;
}

void CommPort::NoteWriteDoneLocked()
{
    // "Transmit queue empty" is reported once per write, when the driver
    // has sent it: at once if nothing is left, else when the count drops
    // to 0. A tty is nearly always writable, so POLLOUT cannot tell.
    int out = 0;
    if (ioctl(fd_, TIOCOUTQ, &out) != 0 || out == 0) {
        txEmptyPending_ = true;
        txDraining_ = false;
    } else {
        txDraining_ = true;
    }
}

}  // namespace comm
