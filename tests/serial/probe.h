// Test access to what TSerial keeps private: the records it built, its open
// count and its event thread.
#pragma once

#include "Serial4.h"
#include "eventthread.h"

#include <chrono>

class TSerialProbe {
public:
    explicit TSerialProbe(TSerial &s) : s_(s) {}

    const comm::DCB &Dcb() const { return s_.FDCB; }
    const comm::COMMTIMEOUTS &Timeouts() const { return s_.FTimeouts; }
    std::uint32_t Opens() const { return s_.FOpenCount; }
    bool ThreadStarted() const { return s_.FEventThread->Started(); }
    bool ThreadActive() const { return s_.FThreadActive; }
    std::uint64_t ThreadPasses() const { return s_.FEventThread->Passes(); }
    std::uint32_t RxDeliveries() const { return s_.FRxDeliveries; }
    void InjectTxBacklog(std::uint32_t bytes) { s_.FHandle.InjectTxBacklog(bytes); }

    // Blocks (without running window messages) until the event thread has
    // posted a delivery and waits for the main thread to run it.
    bool WaitForPendingDelivery(int ms)
    {
        std::unique_lock<std::mutex> lock(s_.FSyncLock);
        return s_.FSyncCond.wait_for(lock, std::chrono::milliseconds(ms),
                                     [this] { return s_.FPending.has_value(); });
    }

private:
    TSerial &s_;
};
