// rigsim: one or more simulated CI-V transceivers on the far end of a
// pseudo-terminal. The controller (the program under test, rigctl, a test)
// opens the pty's device, or a symlink to it, as its serial port.
//
// The line behaves like a CI-V bus: every byte the controller sends comes
// back to it (echo), the ID query to the broadcast address is answered by
// every device in turn, any other frame only by the device it is addressed
// to. Faults can be switched on to test a controller's error handling, and
// a baud rate makes the line take the wire time of every byte. The rigs can
// be given a CI-V rate of their own: then they answer only a controller
// whose port is set to that rate.
//
// I/O runs on a thread of its own that blocks in poll(); every accessor is
// thread-safe.
#pragma once

#include "device.h"
#include "frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rigsim {

struct Faults {
    // Pause between the end of a request and the start of its reply.
    int replyDelayMs = 0;
    // 0: bytes pass at memory speed. Otherwise every byte on the line, the
    // controller's and the rig's alike, takes 10 bit times at this rate, one
    // byte at a time, as on the shared wire.
    int baud = 0;
    // Write each reply in random pieces with gaps of 1..3 ms between them.
    bool splitReplies = false;
    // Random bytes (never FE, so they cannot begin a frame) sent before each
    // reply frame.
    int noiseBytes = 0;
    // Requests whose body starts with one of these byte strings are answered
    // with NG (and not carried out), or not answered at all.
    std::vector<Bytes> ngCommands;
    std::vector<Bytes> silentCommands;
    // Requests whose body starts with one of these are answered lateMs
    // later than the others (every reply after them waits too, as the rig
    // answers in order), or answered twice.
    std::vector<Bytes> lateCommands;
    int lateMs = 0;
    std::vector<Bytes> twiceCommands;
    // With twiceCommands: the second answer comes this much after the first
    // is due, on its own, whatever the rig answers meanwhile (a line that
    // repeats a frame late). 0: right after the first, in the rig's order.
    int twiceGapMs = 0;
    // Counted from start() or from the setFaults() call that set them: after
    // this many frames from the controller, answer nothing more (the echo
    // goes on), or close the pty after the last of them has been answered
    // and read. -1: never.
    long silentAfterFrames = -1;
    long dropAfterFrames = -1;
};

struct Options {
    // The devices on the line, in the order they answer the ID query.
    // Empty: one IC-756Pro2 with default state.
    std::vector<DeviceOptions> devices;
    bool echo = true;
    // The rate the devices listen at, in baud; 0: any. A pty carries bytes
    // whatever speed its ends are set to, so when this is set the simulator
    // reads the speed the controller set on its port each time it reads the
    // controller's bytes, and a frame whose last byte came at another speed
    // is not answered, as a rig at another rate hears only garbage. Such a
    // frame still counts as received (framesReceived, receivedFrames(),
    // silentAfterFrames, dropAfterFrames) and is echoed: on a CI-V line the
    // interface makes the echo, not the rig. The speed is read when the
    // bytes are read from the pty, so a controller that changes its speed
    // right after writing a frame should wait for the echo first. When the
    // speed cannot be read the frame is answered. Independent of
    // Faults::baud, which only paces the bytes.
    int lineRate = 0;
    Faults faults;
    // When set, a symlink to the pty's device made at start() and removed at
    // stop() (or when the line is dropped). An existing symlink there is
    // replaced; any other file is an error.
    std::string linkPath;
    // Seed of the random bytes and piece sizes; 0 picks a random seed.
    std::uint32_t seed = 0;
    // Called on the I/O thread with one line per frame received and sent.
    std::function<void(const std::string &)> log;
};

struct LineStats {
    std::uint64_t bytesFromController = 0;  // read from the pty
    std::uint64_t bytesToController = 0;    // written: echo, noise and replies
    std::uint64_t echoBytes = 0;
    std::uint64_t noiseBytes = 0;
    // Bytes that crossed the simulated wire, both directions (the echo is
    // not counted again: it is the controller's own byte seen on the line).
    // With a baud rate set, wireBytes * 10 / baud is the least time they took.
    std::uint64_t wireBytes = 0;
    std::uint64_t framesReceived = 0;       // complete frames from the controller
    // Frames among them not answered because the controller's port was set
    // to a speed other than Options::lineRate.
    std::uint64_t framesAtWrongRate = 0;
    std::uint64_t repliesSent = 0;          // reply frames whose last byte was written
    std::uint64_t writeCalls = 0;           // write() calls that put bytes on the pty
    std::uint64_t wakeups = 0;              // returns from the I/O thread's poll()
    // The controller opening and closing the pty device. Bytes sent while it
    // is closed, and what it left unread at its close, are discarded, as on a
    // real serial port.
    std::uint64_t portOpens = 0;
    std::uint64_t portCloses = 0;
    bool portOpen = false;
    std::uint64_t bytesDiscarded = 0;
    bool droppedOff = false;                // the pty was closed by dropAfterFrames
};

class RigSim {
public:
    explicit RigSim(Options options = {});
    ~RigSim();  // stop()
    RigSim(const RigSim &) = delete;
    RigSim &operator=(const RigSim &) = delete;

    // Checks the options, creates the pty (raw, with a handle on its device
    // kept open so that the controller may close and reopen it at will) and
    // the link, and starts the I/O thread. False with errorString() set on
    // failure. Call once (a stopped simulator does not start again).
    bool start();
    std::string errorString() const;
    // Ends the thread, closes the pty and removes the link. Idempotent.
    void stop();
    bool isRunning() const;

    std::string slavePath() const;  // "/dev/pts/N"
    std::string linkPath() const;   // the symlink, "" without one
    std::string portPath() const;   // the link when there is one, else the device

    std::size_t deviceCount() const;
    DeviceState device(std::size_t index = 0) const;
    // Replaces a device's state (model and ID stay). Memory texts are padded
    // or cut to the model's length, the list of them to its memory count.
    void setDevice(std::size_t index, const DeviceState &state);
    Faults faults() const;
    void setFaults(const Faults &faults);
    void setEcho(bool on);

    LineStats stats() const;
    // Every frame received from the controller (the newest 10000).
    std::vector<Frame> receivedFrames() const;
    // Block until `count` frames in all have been received and handled (any
    // immediate reply written), or the time is up. True when reached.
    bool waitForFrames(std::uint64_t count, int timeoutMs) const;
    // Block until the line has been dropped, or the time is up.
    bool waitForDropOff(int timeoutMs) const;
    // Block until `condition` holds for the line counters (checked each time
    // the I/O thread has handled an event), or the time is up. The condition
    // runs under the simulator's lock: it must not call back into the RigSim.
    bool waitForStats(const std::function<bool(const LineStats &)> &condition,
                      int timeoutMs) const;

    // State of every device and the line counters as one line of JSON.
    std::string stateJson() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rigsim
