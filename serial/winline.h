// What the files of the Windows serial line share: WinLine, a COM port
// opened overlapped and without sharing, each call the Win32 call itself;
// and the small holders its calls use (a lock that keeps the last error, an
// event, an OVERLAPPED with its event). winline.cpp opens, closes and sets
// the line up, winline_io.cpp waits for events and moves the bytes,
// winline_errors.cpp says what the error codes mean. Private to serial/,
// built only for Windows.
#pragma once

#include "commline.h"
#include "commport.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace comm::detail {

// Leaves `code` as the thread's last error and reports failure.
inline bool Fail(DWORD code)
{
    ::SetLastError(code);
    return false;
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

}  // namespace comm::detail
