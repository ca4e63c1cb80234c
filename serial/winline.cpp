// The serial line of Windows: opening a COM port overlapped and without
// sharing, closing it, and its settings; and the network line, which
// Windows does not have yet: opening tcp://HOST:PORT is refused.
#include "winline.h"

#include <cstring>
#include <cwctype>

namespace comm {

static_assert(sizeof(::DCB) == sizeof(comm::DCB), "comm::DCB is the Windows DCB field for field");
static_assert(sizeof(::COMMTIMEOUTS) == sizeof(comm::COMMTIMEOUTS), "the same time-out record");

namespace detail {
namespace {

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

}  // namespace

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

namespace {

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
}  // namespace detail

std::unique_ptr<CommLine> MakeSerialLine()
{
    return std::make_unique<detail::WinLine>();
}

std::unique_ptr<CommLine> MakeNetworkLine()
{
    return std::make_unique<detail::NoNetworkLine>();
}

}  // namespace comm
