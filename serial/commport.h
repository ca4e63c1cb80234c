// A serial port with the operations of the Windows communications API
// (open without sharing, queue sizes, device control block, time-outs,
// event mask and event wait, purge, DTR/RTS, modem status, status query,
// reads and writes), over a line chosen at Open by the device's name: the
// system's serial line (commline.h; over POSIX termios, poll and ioctl in
// ttyline.cpp), or a serial line served over TCP (tcpline.cpp).
//
// Every operation returns false on failure and leaves the system's code
// where LastError() finds it; LastFault() says what it means on the line
// in use, and ErrorText() gives the system's text for it.
//
// Threads: one thread at a time may wait in WaitCommEvent; every other
// operation may run on any other thread at the same time. Close() ends a
// pending wait and returns only when the waiter has let go of the device.
#pragma once

#include "commline.h"
#include "serialfault.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace comm {

// "Still in progress": a write that did not finish within its time limit.
// Far above every errno value, so it never means anything else.
constexpr int kErrorIoPending = 997;
// A network device's host name that the resolver does not know (the code
// Windows sockets give it).
constexpr int kErrorHostNotFound = 11001;
// A network device's host name whose lookup did not end within the time
// limit of the open (a name server that does not answer).
constexpr int kErrorLookupTimedOut = 11002;

// How long opening a network device waits for the connection at most.
constexpr int kConnectTimeoutMs = 3000;

// True for a device named "tcp://HOST:PORT": CI-V bytes over a raw TCP
// connection, as ser2net's raw mode or socat serve a rig's serial line.
bool IsNetworkDevice(const std::string &path);
// Splits "tcp://HOST:PORT" into its host (without the brackets of an IPv6
// address) and port 1..65535; false when the name is not of that form.
bool SplitNetworkAddress(const std::string &path, std::string &host, std::string &port);

// The system's last error code on this thread (errno; GetLastError on
// Windows).
int LastError();
// The failure a caller above this layer decided on (a device setting that
// names no device, a write that ran out of time), with the system code
// that stands for it here.
SerialFault FaultOf(SerialError error);
// The system's text for an error code (strerror; a text of our own for
// kErrorIoPending).
std::string ErrorText(int code);

// Device control block, field for field as the Windows DCB (28 bytes).
struct DCB {
    std::uint32_t DCBlength = sizeof(DCB);
    std::uint32_t BaudRate = 0;
    std::uint32_t Flags = 0;  // the bit fields below
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;
};
static_assert(sizeof(DCB) == 28, "DCB keeps the size of the Windows record");

// Bits of DCB::Flags.
constexpr std::uint32_t fBinary = 0x0001;
constexpr std::uint32_t fParity = 0x0002;
constexpr std::uint32_t fOutxCtsFlow = 0x0004;
constexpr std::uint32_t fOutxDsrFlow = 0x0008;
constexpr std::uint32_t fDtrControlMask = 0x0030;  // DTR_CONTROL_* << 4
constexpr std::uint32_t fDsrSensitivity = 0x0040;
constexpr std::uint32_t fTXContinueOnXoff = 0x0080;
constexpr std::uint32_t fOutX = 0x0100;
constexpr std::uint32_t fInX = 0x0200;
constexpr std::uint32_t fErrorChar = 0x0400;
constexpr std::uint32_t fNull = 0x0800;
constexpr std::uint32_t fRtsControlMask = 0x3000;  // RTS_CONTROL_* << 12
constexpr std::uint32_t fAbortOnError = 0x4000;
constexpr int kDtrControlShift = 4;
constexpr int kRtsControlShift = 12;

constexpr std::uint32_t DTR_CONTROL_DISABLE = 0;
constexpr std::uint32_t DTR_CONTROL_ENABLE = 1;
constexpr std::uint32_t DTR_CONTROL_HANDSHAKE = 2;
constexpr std::uint32_t RTS_CONTROL_DISABLE = 0;
constexpr std::uint32_t RTS_CONTROL_ENABLE = 1;
constexpr std::uint32_t RTS_CONTROL_HANDSHAKE = 2;
constexpr std::uint32_t RTS_CONTROL_TOGGLE = 3;

// DCB::Parity and DCB::StopBits codes.
constexpr std::uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr std::uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

constexpr std::uint32_t MAXDWORD = 0xFFFFFFFFu;

struct COMMTIMEOUTS {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
    std::uint32_t Flags = 0;
    std::uint32_t cbInQue = 0;   // bytes received and not yet read
    std::uint32_t cbOutQue = 0;  // bytes written and not yet sent
};

// Event mask bits.
constexpr std::uint32_t EV_RXCHAR = 0x0001;
constexpr std::uint32_t EV_RXFLAG = 0x0002;
constexpr std::uint32_t EV_TXEMPTY = 0x0004;
constexpr std::uint32_t EV_CTS = 0x0008;
constexpr std::uint32_t EV_DSR = 0x0010;
constexpr std::uint32_t EV_RLSD = 0x0020;
constexpr std::uint32_t EV_BREAK = 0x0040;
constexpr std::uint32_t EV_ERR = 0x0080;
constexpr std::uint32_t EV_RING = 0x0100;

// PurgeComm flags.
constexpr std::uint32_t PURGE_TXABORT = 0x0001;
constexpr std::uint32_t PURGE_RXABORT = 0x0002;
constexpr std::uint32_t PURGE_TXCLEAR = 0x0004;
constexpr std::uint32_t PURGE_RXCLEAR = 0x0008;

// EscapeCommFunction codes.
constexpr std::uint32_t SETRTS = 3;
constexpr std::uint32_t CLRRTS = 4;
constexpr std::uint32_t SETDTR = 5;
constexpr std::uint32_t CLRDTR = 6;

// GetCommModemStatus bits.
constexpr std::uint32_t MS_CTS_ON = 0x0010;
constexpr std::uint32_t MS_DSR_ON = 0x0020;
constexpr std::uint32_t MS_RING_ON = 0x0040;
constexpr std::uint32_t MS_RLSD_ON = 0x0080;

class CommPort {
public:
    CommPort();
    ~CommPort();
    CommPort(const CommPort &) = delete;
    CommPort &operator=(const CommPort &) = delete;

    // CreateFile: takes the line that `path` names ("tcp://..." the network
    // line, anything else the serial line), then opens the device. The
    // tty line opens the character device at `path` for reading and
    // writing, without sharing. The path is opened as it stands (no shell,
    // no expansion). Anything that is not a terminal device is refused
    // (ENOTTY); a device that another opener holds, by a lock or in
    // exclusive mode (TIOCEXCL, which would not stop root), is refused with
    // EBUSY.
    // The line is set raw (no echo, no line editing) at once. A refused
    // open leaves the device as it was.
    //
    // "tcp://HOST:PORT" (HOST a name, an IPv4 address or [an IPv6
    // address]) connects to the serial line that a server there carries,
    // within kConnectTimeoutMs. The far end's line settings are the
    // server's: SetCommState takes the block and applies nothing, and the
    // modem lines fail as on a pty. The far end closing the connection ends
    // an event wait with EIO, as a hang-up does.
    bool Open(const std::string &path);
    // The open device is a network connection.
    bool IsNetwork() const;
    // What the last failing call at `stage` on this thread means (the code
    // LastError() holds, as the device of the last Open sees it).
    SerialFault LastFault(Stage stage) const;
    // How long a later Open() of a network device waits for the connection
    // (kConnectTimeoutMs unless set; at least 1 ms).
    void SetConnectTimeout(int ms);
    // An Open of a network device may run on a thread of its own: call
    // PrepareOpen before it starts; CancelOpen, from the thread that
    // prepared it, makes it give up at once (it fails with ECANCELED, and
    // a connection it made meanwhile is still to be closed).
    void PrepareOpen();
    void CancelOpen();
    bool IsOpen() const;
    // CloseHandle: ends a pending event wait, gives the device back the line
    // settings it had when it was opened, then releases it. A device that is
    // gone keeps whatever it has; closing it still succeeds.
    bool Close();

    // SetupComm: the receive queue holds up to `rxSize` bytes (at least 16);
    // the transmit size is kept for the caller's information only, since
    // the kernel sizes its own output buffer.
    bool SetupComm(std::uint32_t rxSize, std::uint32_t txSize);
    // SetCommState: maps the block onto termios (BuildTermios). Fails with
    // EINVAL when the device does not take the frame settings (a pty knows
    // only 8 data bits without parity), and with ENOTSUP for a DTR/DSR
    // handshake (Linux has none); either way after applying what it can.
    bool SetCommState(const DCB &dcb);
    bool SetCommTimeouts(const COMMTIMEOUTS &timeouts);
    // SetCommMask: the events that end a wait. Ends a pending wait at once,
    // which then reports an empty set of events.
    bool SetCommMask(std::uint32_t mask);
    // WaitCommEvent: blocks until an event of the mask occurs, the mask is
    // set anew (events 0) or the device fails. A hang-up (the far end of a
    // pty closed, a USB adapter pulled out) fails with EIO; a wait ended by
    // Close() fails with EBADF.
    bool WaitCommEvent(std::uint32_t &events);
    bool PurgeComm(std::uint32_t flags);
    // EscapeCommFunction: SETRTS, CLRRTS, SETDTR, CLRDTR; anything else
    // fails with EINVAL. A pty refuses (ENOTTY).
    bool EscapeCommFunction(std::uint32_t func);
    bool GetCommModemStatus(std::uint32_t &status);
    // ClearCommError: the queue counts. Line errors are not tracked; the
    // error word is always 0.
    bool ClearCommError(std::uint32_t &errors, COMSTAT &stat);

    // ReadFile: takes up to `size` bytes that have already been received
    // and returns at once, possibly with none.
    bool ReadFile(void *buffer, std::uint32_t size, std::uint32_t &read);
    // WriteFile: writes all bytes, waiting for room at most `waitMs`
    // milliseconds in all. A write that is not done by then fails with
    // kErrorIoPending; what was not written by then is abandoned. Under a
    // write time-out of SetCommTimeouts that ends sooner, the write ends
    // there successfully with fewer bytes written, as Windows does.
    bool WriteFile(const void *data, std::uint32_t size, std::uint32_t &written,
                   std::uint32_t waitMs);

    // Adds `bytes` to the transmit count that ClearCommError reports.
    // A pty never reports a transmit backlog, so tests use this to show a
    // full transmit queue.
    void InjectTxBacklog(std::uint32_t bytes);

private:
    CommLine &Line() const { return *line_.load(); }

    // Both kinds of line live as long as the port, so that a thread that
    // asks for the last failure never meets a line that is gone.
    const std::unique_ptr<CommLine> serial_;
    const std::unique_ptr<CommLine> network_;
    std::atomic<CommLine *> line_;  // the line of the current or last Open
};

}  // namespace comm
