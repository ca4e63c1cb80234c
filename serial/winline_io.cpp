// The Windows serial line's events and transfers: the event wait (the
// driver's own, or sampling the queues where the driver cannot wait), the
// queue counts, and the overlapped reads and writes, each bounded in time
// and ended at once by a close.
#include "winline.h"

namespace comm::detail {

namespace {

// How long a read may take at most: the read time-outs make the driver
// complete it at once, so this only guards against a driver that does not.
constexpr DWORD kReadLimitMs = 1000;
// How often a wait samples the queues on a driver that cannot wait (Wine
// polls its own waits as often).
constexpr DWORD kSampleMs = 10;

}  // namespace

HANDLE WinLine::Enter()
{
    Guard lock(mu_);
    if (h_ == INVALID_HANDLE_VALUE || closing_) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++users_;
    return h_;
}

WinLine::Ended WinLine::Await(HANDLE h, Overlapped &o, DWORD ms, HANDLE extra)
{
    HANDLE events[3] = {o.event.handle, closeEvent_.handle, extra};
    const DWORD count = extra ? 3 : 2;
    const DWORD rc = ::WaitForMultipleObjects(count, events, FALSE, ms);
    if (rc == WAIT_OBJECT_0)
        return Ended::Done;
    // Not done: end the transfer and wait until the driver has let go of
    // the buffer and the OVERLAPPED.
    ::CancelIoEx(h, &o.ov);
    DWORD ignored = 0;
    ::GetOverlappedResult(h, &o.ov, &ignored, TRUE);
    if (rc == WAIT_OBJECT_0 + 1)
        return Ended::Closing;
    if (rc == WAIT_OBJECT_0 + 2)
        return Ended::Extra;
    return Ended::TimedOut;
}

bool WinLine::SetCommMask(std::uint32_t mask)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    {
        Guard lock(mu_);
        mask_ = mask;
        ::SetEvent(maskEvent_.handle);
    }
    return ::SetCommMask(h, mask);
}

bool WinLine::WaitCommEvent(std::uint32_t &events)
{
    events = 0;
    HANDLE h;
    {
        Guard lock(mu_);
        if (h_ == INVALID_HANDLE_VALUE || closing_)
            return Fail(ERROR_INVALID_HANDLE);
        ++users_;
        h = h_;
        ::ResetEvent(maskEvent_.handle);
    }
    Use use(this);
    if (sampling_)
        return SampleEvents(h, events);
    Overlapped o;
    if (!o.event.handle)
        return false;
    DWORD found = 0;
    if (!::WaitCommEvent(h, &found, &o.ov)) {
        if (::GetLastError() != ERROR_IO_PENDING)
            return false;
        switch (Await(h, o, INFINITE, maskEvent_.handle)) {
        case Ended::Done:
            break;
        case Ended::Closing:
        case Ended::TimedOut:
            return Fail(ERROR_INVALID_HANDLE);
        case Ended::Extra: {
            // A mask set anew ends the wait with an empty set of events.
            Guard lock(mu_);
            if (closing_)
                return Fail(ERROR_INVALID_HANDLE);
            return true;
        }
        }
        DWORD ignored = 0;
        if (!::GetOverlappedResult(h, &o.ov, &ignored, FALSE)) {
            Guard lock(mu_);
            return closing_ ? Fail(ERROR_INVALID_HANDLE) : false;
        }
    }
    Guard lock(mu_);
    if (closing_)
        return Fail(ERROR_INVALID_HANDLE);
    events = found;
    return true;
}

bool WinLine::SampleEvents(HANDLE h, std::uint32_t &events)
{
    for (;;) {
        std::uint32_t mask;
        bool txPending;
        std::uint64_t readTotal;
        {
            Guard lock(mu_);
            if (closing_)
                return Fail(ERROR_INVALID_HANDLE);
            mask = mask_;
            txPending = txPending_;
            readTotal = readTotal_;
        }
        DWORD errors = 0;
        ::COMSTAT stat{};
        if (!::ClearCommError(h, &errors, &stat))
            return false;  // the device is gone
        std::uint32_t found = 0;
        {
            Guard lock(mu_);
            // A read between the two looks makes the count smaller, never
            // larger: at worst one event too many, never one missed.
            const std::uint64_t total = readTotal + stat.cbInQue;
            if (total > seenTotal_)
                found |= mask & EV_RXCHAR;
            seenTotal_ = total;
            if (txPending && stat.cbOutQue == 0) {
                txPending_ = false;
                found |= mask & EV_TXEMPTY;
            }
        }
        if (found) {
            events = found;
            return true;
        }
        HANDLE ends[2] = {closeEvent_.handle, maskEvent_.handle};
        const DWORD rc = ::WaitForMultipleObjects(2, ends, FALSE, kSampleMs);
        if (rc == WAIT_OBJECT_0)
            return Fail(ERROR_INVALID_HANDLE);
        if (rc == WAIT_OBJECT_0 + 1)
            return true;  // a mask set anew: no events
    }
}

bool WinLine::ClearCommError(std::uint32_t &errors, COMSTAT &stat)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    DWORD found = 0;
    ::COMSTAT s{};
    if (!::ClearCommError(h, &found, &s))
        return false;
    errors = found;
    Guard lock(mu_);
    stat.Flags = 0;
    stat.cbInQue = s.cbInQue;
    stat.cbOutQue = s.cbOutQue + txBacklog_;
    return true;
}

bool WinLine::ReadFile(void *buffer, std::uint32_t size, std::uint32_t &read)
{
    read = 0;
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    // Only what has arrived is asked for, so the read ends at once whatever
    // the driver makes of the read time-outs (Wine keeps a read for nothing
    // pending).
    DWORD errors = 0;
    ::COMSTAT stat{};
    if (!::ClearCommError(h, &errors, &stat))
        return false;
    if (size > stat.cbInQue)
        size = stat.cbInQue;
    if (size == 0)
        return true;
    Overlapped o;
    if (!o.event.handle)
        return false;
    DWORD n = 0;
    if (!::ReadFile(h, buffer, size, &n, &o.ov)) {
        if (::GetLastError() != ERROR_IO_PENDING)
            return false;
        const Ended ended = Await(h, o, kReadLimitMs);
        if (ended == Ended::Closing)
            return Fail(ERROR_OPERATION_ABORTED);
        // A read cut short by the limit keeps what it took.
        if (!::GetOverlappedResult(h, &o.ov, &n, FALSE) && ::GetLastError() != ERROR_OPERATION_ABORTED)
            return false;
    }
    read = n;
    Guard lock(mu_);
    readTotal_ += n;
    return true;
}

bool WinLine::WriteFile(const void *data, std::uint32_t size, std::uint32_t &written, std::uint32_t waitMs)
{
    written = 0;
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    if (size == 0)
        return true;
    Overlapped o;
    if (!o.event.handle)
        return false;
    {
        Guard lock(mu_);
        txPending_ = true;
    }
    DWORD n = 0;
    if (::WriteFile(h, data, size, &n, &o.ov)) {
        written = n;
        return true;
    }
    if (::GetLastError() != ERROR_IO_PENDING)
        return false;
    switch (Await(h, o, waitMs)) {
    case Ended::Done:
        if (!::GetOverlappedResult(h, &o.ov, &n, FALSE))
            return false;
        // The driver's write limit (SetCommTimeouts) ended it early: fewer
        // bytes, and success, as Windows reports it.
        written = n;
        return true;
    case Ended::Closing:
        ::GetOverlappedResult(h, &o.ov, &n, FALSE);
        written = n;
        return Fail(ERROR_OPERATION_ABORTED);
    case Ended::TimedOut:
    case Ended::Extra:
        break;
    }
    // Not done in the caller's time: what was sent counts, the rest is
    // abandoned, and the write is reported as still pending.
    ::GetOverlappedResult(h, &o.ov, &n, FALSE);
    written = n;
    return Fail(ERROR_IO_PENDING);
}

}  // namespace comm::detail
