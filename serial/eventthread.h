// TEventThread: waits for the events of a TSerial's port and hands each one
// to the main thread, synchronously.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class TSerial;

class TEventThread {
public:
    // Creates the thread suspended: it runs only after Start().
    explicit TEventThread(TSerial *Serial);
    ~TEventThread();
    TEventThread(const TEventThread &) = delete;
    TEventThread &operator=(const TEventThread &) = delete;

    void Start();
    bool Started() const { return FThread.joinable(); }
    // Asks the body to end at the top of its next pass.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // True once the body has returned.
    bool Finished() const { return FFinished.load(); }
    void Join();
    // Passes of the body so far (each wait, or each idle wake-up, is one).
    std::uint64_t Passes() const { return FPasses.load(); }

private:
    void Execute();

    TSerial *FSerial;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<std::uint64_t> FPasses{0};
};
