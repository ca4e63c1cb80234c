// Test access to what SerialPort keeps behind its interface (serialport_p.h):
// the records it built, its open count and its event thread.
#pragma once

#include "eventthread.h"
#include "serialport_p.h"

#include <chrono>

class SerialPortProbe {
public:
    explicit SerialPortProbe(SerialPort &s) : s_(SerialPort::Private::of(s)) {}

    const comm::DCB &dcb() const { return s_.m_dcb; }
    const comm::COMMTIMEOUTS &timeouts() const { return s_.m_timeouts; }
    std::uint32_t opens() const { return s_.m_openCount; }
    bool threadStarted() const { return s_.m_eventThread->isStarted(); }
    bool threadActive() const { return s_.m_threadActive; }
    std::uint64_t threadPasses() const { return s_.m_eventThread->passes(); }
    std::uint32_t rxDeliveries() const { return s_.m_rxDeliveries; }
    void injectTxBacklog(std::uint32_t bytes) { s_.m_handle.InjectTxBacklog(bytes); }

    // Blocks (without running events) until the event thread has posted a
    // delivery and waits for the main thread to run it.
    bool waitForPendingDelivery(int ms)
    {
        std::unique_lock<std::mutex> lock(s_.m_syncLock);
        return s_.m_syncCond.wait_for(lock, std::chrono::milliseconds(ms),
                                      [this] { return s_.m_pending.has_value(); });
    }

private:
    SerialPort::Private &s_;
};
