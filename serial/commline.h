// One kind of line under a CommPort: a serial device of the system, or a
// serial line served over the network. CommPort picks the line at Open by
// the device's name and hands every call to it.
//
// The calls have the shape of the Windows communications API (see
// commport.h for what each must do). Each returns false on failure and
// leaves the system's code where LastError() finds it on the calling
// thread; LastFault() says what that code means on this kind of line.
//
// A platform supplies MakeSerialLine() (ttyline.cpp over POSIX termios; a
// Windows build supplies its own, see docs/windows-line.md) and
// MakeNetworkLine() (tcpline.cpp).
#pragma once

#include "serialfault.h"

#include <cstdint>
#include <memory>
#include <string>

namespace comm {

struct DCB;
struct COMMTIMEOUTS;
struct COMSTAT;

// Which kind of call failed: the same system code means one thing when a
// device is opened and another on a line that was open (ENXIO: no such
// device, or the adapter pulled out).
enum class Stage : std::uint8_t {
    Open,      // Open
    Settings,  // SetCommState
    Transfer,  // ReadFile, WriteFile, ClearCommError, WaitCommEvent
    Other,     // every other call
};

class CommLine {
public:
    virtual ~CommLine() = default;

    virtual bool Open(const std::string &path) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool SetupComm(std::uint32_t rxSize, std::uint32_t txSize) = 0;
    virtual bool SetCommState(const DCB &dcb) = 0;
    virtual bool SetCommTimeouts(const COMMTIMEOUTS &timeouts) = 0;
    virtual bool SetCommMask(std::uint32_t mask) = 0;
    virtual bool WaitCommEvent(std::uint32_t &events) = 0;
    virtual bool PurgeComm(std::uint32_t flags) = 0;
    virtual bool EscapeCommFunction(std::uint32_t func) = 0;
    virtual bool GetCommModemStatus(std::uint32_t &status) = 0;
    virtual bool ClearCommError(std::uint32_t &errors, COMSTAT &stat) = 0;
    virtual bool ReadFile(void *buffer, std::uint32_t size, std::uint32_t &read) = 0;
    virtual bool WriteFile(const void *data, std::uint32_t size, std::uint32_t &written,
                           std::uint32_t waitMs) = 0;
    // What the code LastError() holds on this thread means after a failed
    // call at `stage` on this kind of line.
    virtual SerialFault LastFault(Stage stage) const = 0;
    // How long Open waits for a connection (lines that connect only).
    virtual void SetConnectTimeout(int ms) { (void)ms; }
    // For an Open that runs on another thread: PrepareOpen, on the thread
    // that may cancel, comes before it; CancelOpen, from that thread, makes
    // a pending Open give up at once and fail with ECANCELED (lines whose
    // Open may wait on the network only).
    virtual void PrepareOpen() {}
    virtual void CancelOpen() {}
    // Adds `bytes` to the transmit count that ClearCommError reports, so
    // that tests can show a full transmit queue on a device that never has
    // one (a pty).
    virtual void InjectTxBacklog(std::uint32_t bytes) = 0;
};

// The system's serial device line.
std::unique_ptr<CommLine> MakeSerialLine();
// A serial line served over TCP ("tcp://HOST:PORT").
std::unique_ptr<CommLine> MakeNetworkLine();

}  // namespace comm
