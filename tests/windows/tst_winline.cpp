// The Windows serial line against rigsim, through COM ports that Wine maps
// to rigsim's pseudo-terminals (run-serial.sh sets them up):
//   tst_winline RIG DROP GONE
// RIG: a simulated IC-756Pro2 (address 64); DROP: one that drops off the
// line after its first answer; GONE: a port mapped to a device that does
// not exist. Each case prints PASS or FAIL with what it found; the exit
// status is the number of failed cases.
#include "commport.h"

// After commport.h: windows.h makes macros of the names commport.h also
// defines (NOPARITY, EV_RXCHAR, ...), with the same values.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string g_rig, g_drop, g_gone;
int g_failures = 0;
bool g_caseFailed = false;

#define CHECK(cond)                                                                                 \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            std::printf("  line %d: %s (last error %lu)\n", __LINE__, #cond, ::GetLastError());     \
            g_caseFailed = true;                                                                    \
            return;                                                                                 \
        }                                                                                           \
    } while (0)

const char *ErrorName(SerialError e)
{
    switch (e) {
    case SerialError::None: return "None";
    case SerialError::NoDevice: return "NoDevice";
    case SerialError::Busy: return "Busy";
    case SerialError::NotSerialPort: return "NotSerialPort";
    case SerialError::SettingsRefused: return "SettingsRefused";
    case SerialError::FlowUnsupported: return "FlowUnsupported";
    case SerialError::LineLost: return "LineLost";
    case SerialError::Pending: return "Pending";
    case SerialError::System: return "System";
    default: return "other";
    }
}

#define CHECK_FAULT(fault, expected)                                                                \
    do {                                                                                            \
        const SerialFault f_ = (fault);                                                             \
        if (f_.error != (expected)) {                                                               \
            std::printf("  line %d: %s, code %d (%s), where %s was due\n", __LINE__,                \
                        ErrorName(f_.error), f_.systemCode, comm::ErrorText(f_.systemCode).c_str(), \
                        ErrorName(expected));                                                       \
            g_caseFailed = true;                                                                    \
            return;                                                                                 \
        }                                                                                           \
    } while (0)

std::wstring Device(const std::string &com)
{
    return L"\\\\.\\" + std::wstring(com.begin(), com.end());
}

// The port opened as another program would, without the layer.
struct RawPort {
    explicit RawPort(const std::string &com)
        : h(::CreateFileW(Device(com).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr))
    {
    }
    // Takes the lock that the line takes, as a second Tolvane would.
    bool lock()
    {
        OVERLAPPED ov{};
        return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov);
    }
    ~RawPort()
    {
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
    RawPort(const RawPort &) = delete;
    RawPort &operator=(const RawPort &) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    HANDLE h;
};

comm::DCB Frame(std::uint32_t baud, std::uint8_t bits = 8, std::uint8_t parity = NOPARITY,
                std::uint8_t stop = ONESTOPBIT)
{
    comm::DCB dcb;
    dcb.BaudRate = baud;
    dcb.Flags = comm::fBinary | (DTR_CONTROL_ENABLE << comm::kDtrControlShift) |
                (RTS_CONTROL_ENABLE << comm::kRtsControlShift);
    dcb.ByteSize = bits;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    return dcb;
}

bool OpenRig(comm::CommPort &port, const std::string &com)
{
    if (!port.Open(com))
        return false;
    comm::COMMTIMEOUTS t;
    t.ReadIntervalTimeout = MAXDWORD;
    return port.SetupComm(4096, 4096) && port.SetCommState(Frame(19200)) && port.SetCommTimeouts(t) &&
           port.SetCommMask(EV_RXCHAR);
}

// Reads until `frames` frames (FD-terminated) have come or 5 s passed;
// a wait that ends in failure is left in `failed` with its fault.
std::vector<unsigned char> ReadFrames(comm::CommPort &port, int frames, bool &failed, SerialFault &fault)
{
    std::vector<unsigned char> got;
    failed = false;
    const auto end = std::chrono::steady_clock::now() + 5s;
    int seen = 0;
    // A watchdog ends the wait if nothing comes.
    std::promise<void> done;
    std::future<void> doneFuture = done.get_future();
    std::thread watchdog([&] {
        if (doneFuture.wait_until(end) == std::future_status::timeout)
            port.SetCommMask(EV_RXCHAR);
    });
    while (seen < frames && std::chrono::steady_clock::now() < end) {
        std::uint32_t events = 0;
        if (!port.WaitCommEvent(events)) {
            fault = port.LastFault(comm::Stage::Transfer);
            failed = true;
            break;
        }
        unsigned char buffer[256];
        std::uint32_t n = 0;
        if (!port.ReadFile(buffer, sizeof buffer, n)) {
            fault = port.LastFault(comm::Stage::Transfer);
            failed = true;
            break;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            got.push_back(buffer[i]);
            if (buffer[i] == 0xFD)
                ++seen;
        }
    }
    done.set_value();
    watchdog.join();
    return got;
}

const std::vector<unsigned char> kIdQuery = {0xFE, 0xFE, 0x64, 0xE0, 0x19, 0x00, 0xFD};
const std::vector<unsigned char> kIdReply = {0xFE, 0xFE, 0xE0, 0x64, 0x19, 0x00, 0x64, 0xFD};

bool Send(comm::CommPort &port, const std::vector<unsigned char> &bytes)
{
    std::uint32_t written = 0;
    return port.WriteFile(bytes.data(), std::uint32_t(bytes.size()), written, 2000) && written == bytes.size();
}

// ---- the cases ----

void openRefusesWhatIsNoPort()
{
    struct Case {
        std::string device;
        SerialError expected;
    };
    const Case cases[] = {
        {"COM42", SerialError::NoDevice},             // not mapped at all
        {g_gone, SerialError::NoDevice},              // mapped to a device that is not there
        {"\\\\.\\NUL", SerialError::NotSerialPort},   // a character device without a DCB
        {"C:\\windows\\win.ini", SerialError::NotSerialPort},  // a file
    };
    for (const Case &c : cases) {
        comm::CommPort port;
        std::printf("  %s\n", c.device.c_str());
        CHECK(!port.Open(c.device));
        CHECK_FAULT(port.LastFault(comm::Stage::Open), c.expected);
        CHECK(!port.IsOpen());
        // The system's own words, for the report ("Cannot open COM3: ...").
        const std::string text = comm::ErrorText(port.LastFault(comm::Stage::Open).systemCode);
        std::printf("    \"%s\"\n", text.c_str());
        CHECK(!text.empty() && text.rfind("Windows error", 0) != 0 && text.back() != '.');
    }
}

void heldPortIsRefusedBothWays()
{
    // Another program holds the port: Windows refuses it with "access
    // denied"; Wine does not refuse it, so under Wine this is shown by a
    // second port of ours, as the window and tolvane-cli would hold it.
    comm::CommPort first;
    CHECK(first.Open(g_rig));
    comm::CommPort second;
    // The same port by its other name.
    CHECK(!second.Open("\\\\.\\" + g_rig));
    CHECK_FAULT(second.LastFault(comm::Stage::Open), SerialError::Busy);
    CHECK(!second.IsOpen());
    // The holder keeps its port; a second open of the same port object is
    // refused too.
    CHECK(!first.Open(g_rig));
    CHECK(first.IsOpen());
    CHECK(first.Close());
    CHECK(second.Open(g_rig));
    CHECK(second.Close());
}

void settingsTakenOrRefused()
{
    comm::CommPort port;
    CHECK(port.Open(g_rig));
    CHECK(port.SetCommState(Frame(19200)));
    CHECK(port.SetCommState(Frame(115200)));
    CHECK(port.SetCommState(Frame(1200)));
    // A frame the device does not keep (a pseudo-terminal has 8 bits
    // without parity only), and values that mean nothing.
    const comm::DCB refused[] = {Frame(9600, 7, EVENPARITY), Frame(9600, 9), Frame(0),
                                 Frame(9600, 8, 7)};
    for (const comm::DCB &dcb : refused) {
        std::printf("  %u baud, %u bits, parity %u\n", dcb.BaudRate, dcb.ByteSize, dcb.Parity);
        CHECK(!port.SetCommState(dcb));
        CHECK_FAULT(port.LastFault(comm::Stage::Settings), SerialError::SettingsRefused);
    }
    CHECK(!port.EscapeCommFunction(99));
    CHECK(port.Close());
}

void closeGivesThePortBackAsFound()
{
    {
        RawPort raw(g_rig);
        CHECK(raw.ok());
        ::DCB state{};
        state.DCBlength = sizeof state;
        CHECK(::GetCommState(raw.h, &state));
        state.BaudRate = 4800;
        CHECK(::SetCommState(raw.h, &state));
        ::COMMTIMEOUTS t{7, 3, 11, 5, 13};
        CHECK(::SetCommTimeouts(raw.h, &t));
    }
    // What the next program that opens the port finds (Windows keeps the
    // time-outs with the port, Wine with each handle).
    ::COMMTIMEOUTS found{};
    {
        RawPort raw(g_rig);
        CHECK(raw.ok());
        CHECK(::GetCommTimeouts(raw.h, &found));
    }
    {
        comm::CommPort port;
        CHECK(OpenRig(port, g_rig));
        comm::COMMTIMEOUTS t;
        t.WriteTotalTimeoutConstant = 500;
        CHECK(port.SetCommTimeouts(t));
        CHECK(port.Close());
    }
    RawPort raw(g_rig);
    CHECK(raw.ok());
    ::DCB after{};
    after.DCBlength = sizeof after;
    CHECK(::GetCommState(raw.h, &after));
    std::printf("  baud %lu after close\n", after.BaudRate);
    CHECK(after.BaudRate == 4800);
    ::COMMTIMEOUTS timeoutsAfter{};
    CHECK(::GetCommTimeouts(raw.h, &timeoutsAfter));
    CHECK(std::memcmp(&timeoutsAfter, &found, sizeof found) == 0);
}

void transferReachesTheRig()
{
    comm::CommPort port;
    CHECK(OpenRig(port, g_rig));
    CHECK(port.PurgeComm(PURGE_RXCLEAR | PURGE_TXCLEAR));
    const auto start = std::chrono::steady_clock::now();
    CHECK(Send(port, kIdQuery));
    bool failed = false;
    SerialFault fault;
    const std::vector<unsigned char> got = ReadFrames(port, 2, failed, fault);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("  %zu bytes in %lld ms:", got.size(), static_cast<long long>(ms.count()));
    for (unsigned char b : got)
        std::printf(" %02X", b);
    std::printf("\n");
    CHECK(!failed);
    // The line's echo of the query, then the rig's answer.
    std::vector<unsigned char> expected = kIdQuery;
    expected.insert(expected.end(), kIdReply.begin(), kIdReply.end());
    CHECK(got == expected);
    // Nothing is left once both were read.
    std::uint32_t errors = 0;
    comm::COMSTAT stat;
    CHECK(port.ClearCommError(errors, stat));
    CHECK(stat.cbInQue == 0);
    std::uint32_t n = 99;
    unsigned char byte;
    CHECK(port.ReadFile(&byte, 1, n) && n == 0);
    CHECK(port.Close());
}

// Runs WaitCommEvent on a thread of its own; `end` is what ends the wait.
struct Waiter {
    bool stillWaiting = false;  // the wait was still pending before `end`
    bool ended = false;         // the wait returned within 10 s of `end`
    bool ok = false;            // what it returned
    std::uint32_t events = 0xFFFF;
    int code = 0;               // the thread's last error after a failed wait
};

Waiter WaitAndEnd(comm::CommPort &port, const std::function<void()> &end)
{
    Waiter w;
    std::promise<bool> result;
    std::future<bool> future = result.get_future();
    std::thread waiter([&] {
        const bool ok = port.WaitCommEvent(w.events);
        w.code = ok ? 0 : int(::GetLastError());
        result.set_value(ok);
    });
    // Nothing arrives, so the wait is still pending after a while.
    w.stillWaiting = future.wait_for(300ms) == std::future_status::timeout;
    end();
    w.ended = future.wait_for(10s) == std::future_status::ready;
    if (!w.ended)
        port.Close();
    waiter.join();
    w.ok = future.get();
    return w;
}

void waitEndsOnMaskAndOnClose()
{
    comm::CommPort port;
    CHECK(OpenRig(port, g_rig));
    // A mask set anew ends a pending wait with no events.
    Waiter w = WaitAndEnd(port, [&] { port.SetCommMask(EV_RXCHAR); });
    CHECK(w.stillWaiting && w.ended);
    CHECK(w.ok && w.events == 0);
    // Close ends a pending wait, which fails, and returns once it has.
    bool closed = false;
    w = WaitAndEnd(port, [&] { closed = port.Close(); });
    CHECK(w.stillWaiting && w.ended && closed);
    // As a wait on a handle that is gone fails.
    CHECK(!w.ok && w.code == ERROR_INVALID_HANDLE);
    CHECK(!port.IsOpen());
    // The port can be opened again at once.
    CHECK(port.Open(g_rig));
    CHECK(port.Close());
}

// EV_RXCHAR says bytes came since the last wait; bytes left unread do not
// end the next wait at once (an event thread would spin on them).
void unreadBytesDoNotEndTheNextWait()
{
    comm::CommPort port;
    CHECK(OpenRig(port, g_rig));
    CHECK(Send(port, kIdQuery));
    // Until the echo and the answer have all come.
    const std::size_t all = kIdQuery.size() + kIdReply.size();
    std::uint32_t errors = 0;
    comm::COMSTAT stat;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (port.ClearCommError(errors, stat) && stat.cbInQue < all && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    CHECK(stat.cbInQue == all);
    std::uint32_t events = 0;
    CHECK(port.WaitCommEvent(events) && (events & EV_RXCHAR));
    Waiter w = WaitAndEnd(port, [&] { port.SetCommMask(EV_RXCHAR); });
    CHECK(w.stillWaiting && w.ended && w.ok && w.events == 0);
    unsigned char buffer[64];
    std::uint32_t n = 0;
    CHECK(port.ReadFile(buffer, sizeof buffer, n) && n == all);
    CHECK(port.Close());
}

void vanishedDeviceEndsTheLine()
{
    comm::CommPort port;
    CHECK(OpenRig(port, g_drop));
    CHECK(Send(port, kIdQuery));
    bool failed = false;
    SerialFault fault;
    std::vector<unsigned char> got = ReadFrames(port, 2, failed, fault);
    CHECK(!failed && got.size() == kIdQuery.size() + kIdReply.size());
    // The simulated rig drops off the line after its answer: the wait
    // fails, and the failure means the line is lost.
    got = ReadFrames(port, 1, failed, fault);
    CHECK(failed);
    CHECK_FAULT(fault, SerialError::LineLost);
    std::printf("  \"%s\"\n", comm::ErrorText(fault.systemCode).c_str());
    // Closing a port whose device is gone succeeds.
    CHECK(port.Close());
}

void networkDeviceIsRefused()
{
    comm::CommPort port;
    CHECK(!port.Open("tcp://127.0.0.1:4000"));
    const SerialFault fault = port.LastFault(comm::Stage::Open);
    CHECK(fault.systemCode == ERROR_NOT_SUPPORTED);
    CHECK(!port.IsOpen());
    // The serial line is still there after the refusal.
    CHECK(port.Open(g_rig));
    CHECK(port.Close());
}

void errorTextsWithoutEnding()
{
    struct Case {
        SerialError error;
        int code;
    };
    const Case cases[] = {{SerialError::Pending, ERROR_IO_PENDING},
                          {SerialError::NoDevice, ERROR_FILE_NOT_FOUND},
                          {SerialError::Busy, ERROR_SHARING_VIOLATION},
                          {SerialError::SettingsRefused, ERROR_INVALID_PARAMETER},
                          {SerialError::LineLost, ERROR_DEVICE_REMOVED}};
    for (const Case &c : cases) {
        const SerialFault f = comm::FaultOf(c.error);
        CHECK(f.systemCode == c.code);
        const std::string text = comm::ErrorText(f.systemCode);
        std::printf("  %d \"%s\"\n", f.systemCode, text.c_str());
        CHECK(!text.empty() && text.back() != '.' && text.back() != '\n');
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: tst_winline RIG-COM DROP-COM GONE-COM\n");
        return 100;
    }
    g_rig = argv[1];
    g_drop = argv[2];
    g_gone = argv[3];
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"openRefusesWhatIsNoPort", openRefusesWhatIsNoPort},
        {"heldPortIsRefusedBothWays", heldPortIsRefusedBothWays},
        {"settingsTakenOrRefused", settingsTakenOrRefused},
        {"closeGivesThePortBackAsFound", closeGivesThePortBackAsFound},
        {"transferReachesTheRig", transferReachesTheRig},
        {"waitEndsOnMaskAndOnClose", waitEndsOnMaskAndOnClose},
        {"networkDeviceIsRefused", networkDeviceIsRefused},
        {"errorTextsWithoutEnding", errorTextsWithoutEnding},
        {"unreadBytesDoNotEndTheNextWait", unreadBytesDoNotEndTheNextWait},
        {"vanishedDeviceEndsTheLine", vanishedDeviceEndsTheLine},
    };
    for (const auto &c : cases) {
        if (argc == 5 && std::string(argv[4]).find(c.first) == std::string::npos)
            continue;
        g_caseFailed = false;
        const auto start = std::chrono::steady_clock::now();
        c.second();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("%s %s (%lld ms)\n", g_caseFailed ? "FAIL" : "PASS", c.first,
                    static_cast<long long>(ms.count()));
        std::fflush(stdout);
        if (g_caseFailed)
            ++g_failures;
    }
    std::printf("%d of %zu failed\n", g_failures, std::size(cases));
    return g_failures;
}
