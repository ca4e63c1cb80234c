// The serial line of Windows: a COM port opened overlapped and without
// sharing, each call the Win32 call itself, and what its error codes mean.
// Also the system's error codes and texts on Windows, and the network line,
// which Windows does not have yet: opening tcp://HOST:PORT is refused.
#include "commline.h"
#include "commport.h"

#include <windows.h>

#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>

namespace comm {

static_assert(sizeof(::DCB) == sizeof(comm::DCB), "comm::DCB is the Windows DCB field for field");
static_assert(sizeof(::COMMTIMEOUTS) == sizeof(comm::COMMTIMEOUTS), "the same time-out record");

namespace {

bool Fail(DWORD code)
{
    ::SetLastError(code);
    return false;
}

std::wstring Widen(const std::string &text)
{
    if (text.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const wchar_t *text, std::size_t length)
{
    if (length == 0)
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string narrow(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// "COM5" and "com12" name the port \\.\COM5, \\.\COM12: only the \\.\ form
// reaches COM10 and up, and it names the same port below 10. Anything else
// is opened as it stands.
std::wstring DevicePath(const std::string &path)
{
    std::wstring wide = Widen(path);
    if (wide.size() > 3 && (wide[0] == L'C' || wide[0] == L'c') && (wide[1] == L'O' || wide[1] == L'o') &&
        (wide[2] == L'M' || wide[2] == L'm')) {
        bool digits = true;
        for (std::size_t i = 3; i < wide.size(); ++i)
            digits = digits && std::iswdigit(wide[i]);
        if (digits)
            return L"\\\\.\\" + wide;
    }
    return wide;
}

// The name of the object that marks `device` as ours, the same for \\.\COM5,
// com5 and COM5 (an object's name holds no backslash after its namespace,
// so they become slashes).
std::wstring ClaimName(std::wstring device)
{
    for (wchar_t &c : device)
        c = c == L'\\' ? L'/' : wchar_t(std::towupper(c));
    return L"Local\\Tolvane port " + device;
}

// Holds a mutex. Unlocking may change the thread's last error (MinGW's
// threads), which a failed call leaves for LastFault(): it is kept.
class Guard {
public:
    explicit Guard(std::mutex &mu) : mu_(mu) { mu_.lock(); }
    ~Guard()
    {
        const DWORD code = ::GetLastError();
        mu_.unlock();
        ::SetLastError(code);
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    std::mutex &mu_;
};

// A manual-reset event, closed with its owner.
struct Event {
    Event() : handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event()
    {
        if (handle)
            ::CloseHandle(handle);
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    HANDLE handle;
};

// An OVERLAPPED with an event of its own, for one transfer.
struct Overlapped {
    Overlapped() { ov.hEvent = event.handle; }
    Event event;
    OVERLAPPED ov{};
};

}  // namespace

int LastError()
{
    return int(::GetLastError());
}

std::string ErrorText(int code)
{
    // The network line's own failures, in the words the POSIX build uses.
    if (code == kErrorLookupTimedOut)
        return "The host name could not be looked up in time (no answer from the name server)";
    wchar_t *buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, DWORD(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                     reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer)
        text = Narrow(buffer, n);
    if (buffer)
        ::LocalFree(buffer);
    // The reports add ": ... ." themselves.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "Windows error " + std::to_string(code);
    return text;
}

SerialFault FaultOf(SerialError error)
{
    switch (error) {
    case SerialError::None:
        return {error, 0};
    case SerialError::Pending:
        return {error, ERROR_IO_PENDING};
    case SerialError::BadDeviceName:
    case SerialError::SettingsRefused:
        return {error, ERROR_INVALID_PARAMETER};
    case SerialError::NoDevice:
        return {error, ERROR_FILE_NOT_FOUND};
    case SerialError::AccessDenied:
        return {error, ERROR_ACCESS_DENIED};
    case SerialError::Busy:
        return {error, ERROR_SHARING_VIOLATION};
    case SerialError::NotSerialPort:
        return {error, ERROR_INVALID_FUNCTION};
    case SerialError::FlowUnsupported:
        return {error, ERROR_NOT_SUPPORTED};
    case SerialError::ConnectionRefused:
        return {error, 10061};  // WSAECONNREFUSED
    case SerialError::HostNotFound:
        return {error, kErrorHostNotFound};
    case SerialError::LookupTimedOut:
        return {error, kErrorLookupTimedOut};
    case SerialError::Unreachable:
        return {error, 10065};  // WSAEHOSTUNREACH
    case SerialError::LineLost:
        return {error, ERROR_DEVICE_REMOVED};
    case SerialError::NotActive:
    case SerialError::StringTooLong:
    case SerialError::BadBaudRate:
    case SerialError::System:
        break;
    }
    return {error, 0};
}

namespace {

// How long a read may take at most: the read time-outs make the driver
// complete it at once, so this only guards against a driver that does not.
constexpr DWORD kReadLimitMs = 1000;
// How often a wait samples the queues on a driver that cannot wait (Wine
// polls its own waits as often).
constexpr DWORD kSampleMs = 10;

class WinLine final : public CommLine {
public:
    ~WinLine() override
    {
        if (IsOpen())
            Close();
    }

    bool Open(const std::string &path) override;
    bool IsOpen() const override
    {
        Guard lock(mu_);
        return h_ != INVALID_HANDLE_VALUE;
    }
    bool Close() override;
    bool SetupComm(std::uint32_t rxSize, std::uint32_t txSize) override;
    bool SetCommState(const DCB &dcb) override;
    bool SetCommTimeouts(const COMMTIMEOUTS &timeouts) override;
    bool SetCommMask(std::uint32_t mask) override;
    bool WaitCommEvent(std::uint32_t &events) override;
    bool PurgeComm(std::uint32_t flags) override;
    bool EscapeCommFunction(std::uint32_t func) override;
    bool GetCommModemStatus(std::uint32_t &status) override;
    bool ClearCommError(std::uint32_t &errors, COMSTAT &stat) override;
    bool ReadFile(void *buffer, std::uint32_t size, std::uint32_t &read) override;
    bool WriteFile(const void *data, std::uint32_t size, std::uint32_t &written,
                   std::uint32_t waitMs) override;
    SerialFault LastFault(Stage stage) const override;
    void InjectTxBacklog(std::uint32_t bytes) override
    {
        Guard lock(mu_);
        txBacklog_ = bytes;
    }

private:
    // Counts a call that uses the handle outside the lock, so that Close
    // waits for it before the handle goes.
    struct Use {
        explicit Use(WinLine *line) : line(line) {}
        ~Use()
        {
            const DWORD code = ::GetLastError();
            {
                Guard lock(line->mu_);
                if (--line->users_ == 0)
                    line->usersGone_.notify_all();
            }
            ::SetLastError(code);
        }
        WinLine *line;
    };
    // The open handle, counted as in use; nullptr (ERROR_INVALID_HANDLE)
    // when the port is closed or closing.
    HANDLE Enter();
    // Waits for `ov`'s transfer at most `ms`, and while the port is not
    // being closed (ending it then); false with the transfer cancelled when
    // it did not end in time. `extra`: one more event that ends the wait.
    enum class Ended { Done, TimedOut, Closing, Extra };
    Ended Await(HANDLE h, Overlapped &o, DWORD ms, HANDLE extra = nullptr);
    // WaitCommEvent by sampling the queues every kSampleMs.
    bool SampleEvents(HANDLE h, std::uint32_t &events);

    mutable std::mutex mu_;
    std::condition_variable usersGone_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
    HANDLE claim_ = nullptr;  // the port's named object while we hold it
    int users_ = 0;
    bool closing_ = false;
    Event closeEvent_;  // set while Close waits: ends every pending transfer
    Event maskEvent_;   // set by SetCommMask: ends the pending event wait
    // The driver cannot wait for events: Wine on a device without modem
    // lines (a pseudo-terminal) ends every WaitCommEvent at once with
    // ERROR_OPERATION_ABORTED. The wait then samples the queues instead.
    bool sampling_ = false;
    std::uint32_t mask_ = 0;
    bool txPending_ = false;  // a write went out; EV_TXEMPTY once it has drained
    // Bytes received so far, as the sampling wait counts them: what ReadFile
    // took plus what waits in the driver. EV_RXCHAR means it grew, as on
    // Windows a character received since the last wait (not bytes that
    // wait unread, which would end every wait at once).
    std::uint64_t readTotal_ = 0;
    std::uint64_t seenTotal_ = 0;
    ::DCB foundState_{};
    ::COMMTIMEOUTS foundTimeouts_{};
    std::uint32_t txBacklog_ = 0;
};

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

bool WinLine::Open(const std::string &path)
{
    {
        Guard lock(mu_);
        if (h_ != INVALID_HANDLE_VALUE)
            return Fail(ERROR_BUSY);
    }
    if (!closeEvent_.handle || !maskEvent_.handle)
        return false;
    const std::wstring device = DevicePath(path);
    if (device.empty())
        return Fail(ERROR_INVALID_NAME);
    // Share mode 0: no other program may open the port while we hold it,
    // and a port another program holds is refused (ERROR_ACCESS_DENIED).
    const HANDLE h = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    auto refuse = [h](DWORD code) {
        ::CloseHandle(h);
        return Fail(code);
    };
    // Only a serial port has a device control block; a file or another
    // device is refused before anything is changed. A name that leads to a
    // device of no kind Windows can tell is no device (under Wine: a COM
    // port mapped to a device that is not there).
    const DWORD type = ::GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN)
        return refuse(ERROR_FILE_NOT_FOUND);
    ::DCB state{};
    state.DCBlength = sizeof state;
    if (type != FILE_TYPE_CHAR || !::GetCommState(h, &state))
        return refuse(ERROR_INVALID_FUNCTION);
    // Windows' serial driver refuses a second open itself; Wine does not.
    // A named object per port makes two of our programs (the window and
    // tolvane-cli) refuse each other there too.
    HANDLE claim = ::CreateEventW(nullptr, TRUE, FALSE, ClaimName(device).c_str());
    if (!claim)
        return refuse(::GetLastError());
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(claim);
        return refuse(ERROR_SHARING_VIOLATION);
    }
    auto refuseClaimed = [&](DWORD code) {
        ::CloseHandle(claim);
        return refuse(code);
    };
    ::COMMTIMEOUTS timeouts{};
    if (!::GetCommTimeouts(h, &timeouts))
        return refuseClaimed(ERROR_INVALID_FUNCTION);
    // A read takes what has arrived and returns at once; no write limit of
    // the driver's until the caller sets one.
    ::COMMTIMEOUTS raw{MAXDWORD, 0, 0, 0, 0};
    if (!::SetCommTimeouts(h, &raw))
        return refuseClaimed(::GetLastError());
    ::SetCommMask(h, 0);
    DWORD modem = 0;
    const bool sampling = !::GetCommModemStatus(h, &modem);

    Guard lock(mu_);
    h_ = h;
    claim_ = claim;
    sampling_ = sampling;
    mask_ = 0;
    txPending_ = false;
    readTotal_ = 0;
    seenTotal_ = 0;
    closing_ = false;
    foundState_ = state;
    foundTimeouts_ = timeouts;
    txBacklog_ = 0;
    ::ResetEvent(closeEvent_.handle);
    return true;
}

bool WinLine::Close()
{
    std::unique_lock<std::mutex> lock(mu_);
    if (h_ == INVALID_HANDLE_VALUE || closing_) {
        lock.unlock();
        return Fail(ERROR_INVALID_HANDLE);
    }
    closing_ = true;
    // Ends a pending event wait (SetCommMask(0) is how Windows ends one;
    // the event ends it on a driver that does not) and every transfer.
    ::SetCommMask(h_, 0);
    ::SetEvent(closeEvent_.handle);
    usersGone_.wait(lock, [this] { return users_ == 0; });
    // The port is given back with the settings it had when it was opened.
    // A device that is gone refuses both; there is nothing to give back.
    ::SetCommState(h_, &foundState_);
    ::SetCommTimeouts(h_, &foundTimeouts_);
    const BOOL closed = ::CloseHandle(h_);
    const DWORD code = ::GetLastError();
    ::CloseHandle(claim_);
    claim_ = nullptr;
    h_ = INVALID_HANDLE_VALUE;
    closing_ = false;
    txBacklog_ = 0;
    lock.unlock();
    return closed ? true : Fail(code);
}

bool WinLine::SetupComm(std::uint32_t rxSize, std::uint32_t txSize)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    return ::SetupComm(h, rxSize < 16 ? 16 : rxSize, txSize);
}

bool WinLine::SetCommState(const DCB &dcb)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    if (dcb.BaudRate == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    ::DCB state{};
    std::memcpy(&state, &dcb, sizeof state);
    state.DCBlength = sizeof state;
    if (!::SetCommState(h, &state)) {
        const DWORD code = ::GetLastError();
        // ERROR_NOT_SUPPORTED means a handshake the driver does not have
        // only when one was asked for; a rate or frame it does not take is
        // a refused setting.
        const std::uint32_t dtr = (dcb.Flags & fDtrControlMask) >> kDtrControlShift;
        const std::uint32_t rts = (dcb.Flags & fRtsControlMask) >> kRtsControlShift;
        const bool flow = (dcb.Flags & (fOutxCtsFlow | fOutxDsrFlow | fOutX | fInX)) ||
                          dtr == DTR_CONTROL_HANDSHAKE || rts == RTS_CONTROL_HANDSHAKE ||
                          rts == RTS_CONTROL_TOGGLE;
        return Fail(code == ERROR_NOT_SUPPORTED && !flow ? ERROR_INVALID_PARAMETER : code);
    }
    // Some drivers (and a pseudo-terminal under Wine) take the call and
    // keep other frame settings: read them back, as the tty line does.
    ::DCB now{};
    now.DCBlength = sizeof now;
    if (!::GetCommState(h, &now))
        return false;
    if (now.ByteSize != state.ByteSize || now.Parity != state.Parity || now.StopBits != state.StopBits)
        return Fail(ERROR_INVALID_PARAMETER);
    return true;
}

bool WinLine::SetCommTimeouts(const COMMTIMEOUTS &timeouts)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    // The write limits go to the driver; reads always return at once with
    // what has arrived, whatever the caller's read limits say.
    ::COMMTIMEOUTS t{MAXDWORD, 0, 0, timeouts.WriteTotalTimeoutMultiplier, timeouts.WriteTotalTimeoutConstant};
    return ::SetCommTimeouts(h, &t);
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

bool WinLine::PurgeComm(std::uint32_t flags)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!::PurgeComm(h, flags))
        return false;
    Guard lock(mu_);
    // What was thrown away was not received for the count.
    if (flags & PURGE_RXCLEAR)
        seenTotal_ = readTotal_;
    if (flags & PURGE_TXCLEAR)
        txPending_ = false;
    return true;
}

bool WinLine::EscapeCommFunction(std::uint32_t func)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    if (func != SETRTS && func != CLRRTS && func != SETDTR && func != CLRDTR)
        return Fail(ERROR_INVALID_PARAMETER);
    return ::EscapeCommFunction(h, func);
}

bool WinLine::GetCommModemStatus(std::uint32_t &status)
{
    const HANDLE h = Enter();
    if (!h)
        return false;
    Use use(this);
    DWORD bits = 0;
    if (!::GetCommModemStatus(h, &bits))
        return false;
    status = bits;
    return true;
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

SerialFault WinLine::LastFault(Stage stage) const
{
    const DWORD code = ::GetLastError();
    if (code == ERROR_IO_PENDING)
        return {SerialError::Pending, int(code)};
    SerialError meaning = SerialError::System;
    switch (stage) {
    case Stage::Open:
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            meaning = SerialError::NoDevice;
            break;
        // Windows says "access denied" for a port another program holds.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            meaning = SerialError::Busy;
            break;
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_HANDLE:
            meaning = SerialError::NotSerialPort;
            break;
        default:
            break;
        }
        break;
    case Stage::Settings:
        if (code == ERROR_INVALID_PARAMETER)
            meaning = SerialError::SettingsRefused;
        else if (code == ERROR_NOT_SUPPORTED)
            meaning = SerialError::FlowUnsupported;
        break;
    case Stage::Transfer:
        // What a port answers once its device is gone (a USB adapter
        // pulled out, the far end of a mapped pseudo-terminal closed).
        switch (code) {
        case ERROR_BAD_COMMAND:
        case ERROR_NOT_READY:
        case ERROR_ACCESS_DENIED:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_REMOVED:
        case ERROR_OPERATION_ABORTED:
            meaning = SerialError::LineLost;
            break;
        default:
            break;
        }
        break;
    case Stage::Other:
        break;
    }
    return {meaning, int(code)};
}

// Windows has no network line yet: a device named tcp://HOST:PORT is
// refused at open with ERROR_NOT_SUPPORTED, and every other call finds the
// line closed.
class NoNetworkLine final : public CommLine {
public:
    bool Open(const std::string &) override { return Fail(ERROR_NOT_SUPPORTED); }
    bool IsOpen() const override { return false; }
    bool Close() override { return Fail(ERROR_INVALID_HANDLE); }
    bool SetupComm(std::uint32_t, std::uint32_t) override { return Fail(ERROR_INVALID_HANDLE); }
    bool SetCommState(const DCB &) override { return Fail(ERROR_INVALID_HANDLE); }
    bool SetCommTimeouts(const COMMTIMEOUTS &) override { return Fail(ERROR_INVALID_HANDLE); }
    bool SetCommMask(std::uint32_t) override { return Fail(ERROR_INVALID_HANDLE); }
    bool WaitCommEvent(std::uint32_t &) override { return Fail(ERROR_INVALID_HANDLE); }
    bool PurgeComm(std::uint32_t) override { return Fail(ERROR_INVALID_HANDLE); }
    bool EscapeCommFunction(std::uint32_t) override { return Fail(ERROR_INVALID_HANDLE); }
    bool GetCommModemStatus(std::uint32_t &) override { return Fail(ERROR_INVALID_HANDLE); }
    bool ClearCommError(std::uint32_t &, COMSTAT &) override { return Fail(ERROR_INVALID_HANDLE); }
    bool ReadFile(void *, std::uint32_t, std::uint32_t &read) override
    {
        read = 0;
        return Fail(ERROR_INVALID_HANDLE);
    }
    bool WriteFile(const void *, std::uint32_t, std::uint32_t &written, std::uint32_t) override
    {
        written = 0;
        return Fail(ERROR_INVALID_HANDLE);
    }
    SerialFault LastFault(Stage) const override
    {
        return {SerialError::System, int(::GetLastError())};
    }
    void InjectTxBacklog(std::uint32_t) override {}
};

}  // namespace

std::unique_ptr<CommLine> MakeSerialLine()
{
    return std::make_unique<WinLine>();
}

std::unique_ptr<CommLine> MakeNetworkLine()
{
    return std::make_unique<NoNetworkLine>();
}

}  // namespace comm
