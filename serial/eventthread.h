// EventThread: waits for the events of a SerialPort's port and hands each
// one to the main thread, synchronously.
#pragma once

#include "serialport.h"

#include <atomic>
#include <cstdint>
#include <thread>

class EventThread {
public:
    // Creates the thread suspended: it runs only after start().
    explicit EventThread(SerialPort::Private *port);
    ~EventThread();
    EventThread(const EventThread &) = delete;
    EventThread &operator=(const EventThread &) = delete;

    void start();
    bool isStarted() const { return m_thread.joinable(); }
    // Asks the body to end at the top of its next pass.
    void terminate();
    bool isTerminated() const { return m_terminated.load(); }
    // True once the body has returned.
    bool isFinished() const { return m_finished.load(); }
    void join();
    // Passes of the body so far (each wait, or each idle wake-up, is one).
    std::uint64_t passes() const { return m_passes.load(); }

private:
    void run();

    SerialPort::Private *m_port;
    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<std::uint64_t> m_passes{0};
};
