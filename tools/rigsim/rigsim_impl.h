// The simulator's engine, shared by its parts: rigsim.cpp moves bytes over
// the simulated wire and answers frames, rigsim_pty.cpp owns the
// pseudo-terminal, rigsim_access.cpp is what other threads read and change.
// Private to the simulator.
#pragma once

#include "device.h"
#include "frame.h"
#include "rigsim.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rigsim {

using Clock = std::chrono::steady_clock;

// A byte of the controller's that has been read from the pty and waits for
// its turn on the wire, with the speed the controller's port was set to when
// it was read (0: not read, or unreadable).
struct ControllerByte {
    std::uint8_t value;
    Clock::time_point readyAt;
    long speed = 0;
};

// A byte the rig side sends: reply, noise. The first byte of a reply may not
// start before notBefore (the reply delay); the first byte of a later piece
// of a split reply waits `gap` after the byte before it.
struct RigByte {
    std::uint8_t value;
    Clock::time_point notBefore;
    Clock::duration gap{};
    bool endsReply = false;
    bool noise = false;
};

struct RigSim::Impl {
    Options options;

    // Shared with the other threads; guarded by mu.
    mutable std::mutex mu;
    mutable std::condition_variable changed;
    std::vector<Device> devices;
    Faults faults;
    std::uint64_t faultsBaseFrame = 0;  // framesReceived when the faults were set
    bool echo = true;
    LineStats stats;
    std::uint64_t framesHandled = 0;  // frames whose immediate output has been written
    std::deque<Frame> frames;
    std::string error;
    bool started = false;
    bool running = false;

    std::string slave;
    std::string link;

    // I/O thread only.
    int master = -1;
    int slaveHandle = -1;
    int wake = -1;
    // inotify on the device: tells when the controller opens and closes it.
    int opensWatch = -1;
    int controllerOpens = 0;  // opens not yet matched by a close
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    std::mt19937 rng;
    FrameReader reader;
    std::deque<ControllerByte> controllerQueue;
    std::deque<RigByte> rigQueue;
    // Replies due later on their own (the second answer of --twice with a
    // gap): each joins rigQueue when its time comes.
    std::vector<std::pair<Clock::time_point, Bytes>> deferredReplies;
    Clock::time_point lineBusyUntil{};
    Clock::time_point lastRigByteAt{};
    Bytes pendingOut;
    bool dropPending = false;
    bool lineLost = false;  // the pty failed under us: give up at once
    Clock::time_point dropPendingSince{};
    Clock::time_point lastWriteAt{};
    std::vector<std::string> logLines;

    bool openPty();
    void closePty();
    void removeLink();
    void run();
    // Moves bytes across the simulated wire up to `now`; returns the time the
    // next byte will be due, or nothing when both queues are empty.
    std::optional<Clock::time_point> advance(Clock::time_point now, const Faults &f,
                                             bool echoOn);
    // `speed`: the controller's port speed when the frame's last byte was
    // read, 0 when unknown.
    void handleFrame(const Frame &frame, Clock::time_point at, long speed);
    void queueReply(const Bytes &frameBytes, Clock::time_point notBefore, const Faults &f);
    // Moves the deferred replies due by `now` into rigQueue; returns when
    // the next one is due, if any.
    std::optional<Clock::time_point> releaseDeferred(Clock::time_point now, const Faults &f);
    void readController(Clock::time_point now);
    void readOpensAndCloses();
    bool controllerPresent() const { return opensWatch < 0 || controllerOpens > 0; }
    void flush();
    bool readyToDrop(Clock::time_point now);
    void dropOff();
    void publish();
};

}  // namespace rigsim
