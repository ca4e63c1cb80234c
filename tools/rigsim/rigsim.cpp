// The simulator's engine: the I/O thread's loop, the simulated wire in both
// directions, and the answers to the controller's frames.
#include "rigsim.h"

#include "linespeed.h"
#include "rigsim_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rigsim {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr std::size_t kFrameLogLimit = 10000;
// Before dropping off the line, wait until the controller has read the last
// reply (closing the master end discards what the slave end has not read),
// but no longer than this.
constexpr milliseconds kDropGrace{1000};
constexpr milliseconds kDropSettle{20};
constexpr milliseconds kDropRecheck{5};

bool startsWith(const Bytes &body, const Bytes &prefix)
{
    return !prefix.empty() && body.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), body.begin());
}

bool matchesAny(const Bytes &body, const std::vector<Bytes> &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const Bytes &p) { return startsWith(body, p); });
}

}  // namespace

RigSim::RigSim(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    if (d->options.devices.empty())
        d->options.devices.push_back(DeviceOptions{});
    d->faults = d->options.faults;
    d->echo = d->options.echo;
}

RigSim::~RigSim()
{
    stop();
}

bool RigSim::start()
{
    std::lock_guard<std::mutex> lock(d->mu);
    if (d->started) {
        d->error = "already started";
        return false;
    }
    for (const DeviceOptions &o : d->options.devices) {
        const std::string e = validate(o);
        if (!e.empty()) {
            d->error = e;
            return false;
        }
    }
    for (std::size_t i = 0; i < d->options.devices.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            Device a(d->options.devices[i]);
            Device b(d->options.devices[j]);
            if (a.address() == b.address()) {
                d->error = "two devices share the address " + toHex(Bytes{a.address()});
                return false;
            }
        }
    if (d->options.lineRate < 0) {
        d->error = "the line rate must not be negative";
        return false;
    }
    const Faults &f = d->options.faults;
    if (f.replyDelayMs < 0 || f.lateMs < 0 || f.twiceGapMs < 0 || f.baud < 0 || f.noiseBytes < 0 || f.silentAfterFrames < -1 ||
        f.dropAfterFrames < -1) {
        d->error = "fault values must not be negative";
        return false;
    }
    d->rng.seed(d->options.seed ? d->options.seed : std::random_device{}());
    if (!d->openPty()) {
        d->closePty();
        return false;
    }
    for (const DeviceOptions &o : d->options.devices)
        d->devices.emplace_back(o);
    d->started = true;
    d->running = true;
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void RigSim::stop()
{
    if (d->thread.joinable()) {
        d->stopRequested = true;
        const std::uint64_t one = 1;
        if (::write(d->wake, &one, sizeof one) < 0) {
            // eventfd writes only fail on counter overflow; the flag is set.
        }
        d->thread.join();
    }
    std::lock_guard<std::mutex> lock(d->mu);
    d->closePty();
    d->removeLink();
    d->running = false;
    d->changed.notify_all();
}




void RigSim::Impl::run()
{
    std::optional<Clock::time_point> due;
    while (!stopRequested) {
        const bool lineUp = master >= 0;
        // Slot 0 the wake-up, 1 the opens watch (-1 when none: poll skips
        // it), 2 the pty.
        pollfd fds[3];
        fds[0] = {wake, POLLIN, 0};
        fds[1] = {lineUp ? opensWatch : -1, POLLIN, 0};
        fds[2] = {master, static_cast<short>(POLLIN | (pendingOut.empty() ? 0 : POLLOUT)), 0};
        const nfds_t n = lineUp ? 3 : 1;

        std::optional<Clock::time_point> wakeAt = lineUp ? due : std::nullopt;
        if (lineUp && dropPending) {
            const Clock::time_point recheck = Clock::now() + kDropRecheck;
            wakeAt = wakeAt ? std::min(*wakeAt, recheck) : recheck;
        }
        timespec ts{};
        timespec *timeout = nullptr;
        if (wakeAt) {
            const auto left = std::max(nanoseconds(0), std::chrono::duration_cast<nanoseconds>(
                                                           *wakeAt - Clock::now()));
            ts.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            ts.tv_nsec = static_cast<long>(left.count() % 1000000000);
            timeout = &ts;
        }
        const int r = ::ppoll(fds, n, timeout, nullptr);
        if (r < 0 && errno != EINTR)
            break;

        Faults f;
        bool echoOn;
        {
            std::lock_guard<std::mutex> lock(mu);
            ++stats.wakeups;
            f = faults;
            echoOn = echo;
        }
        if (stopRequested)
            break;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t v;
            while (::read(wake, &v, sizeof v) > 0) {
            }
        }
        if (!lineUp)
            continue;

        const Clock::time_point now = Clock::now();
        // Opens and closes first: they happened before any bytes that the
        // controller wrote after them.
        if (r > 0 && (fds[1].revents & POLLIN))
            readOpensAndCloses();
        if (r > 0 && fds[2].revents) {
            if (fds[2].revents & POLLIN)
                readController(now);
            else if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL))
                lineLost = true;  // not expected while we hold the device; never poll it again
        }
        releaseDeferred(now, f);
        due = advance(now, f, echoOn);
        // A reply deferred by a frame just answered is due on its own.
        if (const std::optional<Clock::time_point> next = releaseDeferred(now, f))
            due = due ? std::min(*due, *next) : *next;
        flush();
        if (lineLost || (dropPending && readyToDrop(Clock::now())))
            dropOff();
        publish();
    }
}


void RigSim::Impl::readController(Clock::time_point now)
{
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t got = ::read(master, buf, sizeof buf);
        if (got > 0) {
            // The speed the controller's port is set to as these bytes
            // arrive; only needed when the devices listen at a rate of
            // their own. One read of it per chunk of bytes.
            const long speed = options.lineRate > 0 ? terminalSpeed(master) : 0;
            for (ssize_t i = 0; i < got; ++i)
                controllerQueue.push_back({buf[i], now, speed});
            std::lock_guard<std::mutex> lock(mu);
            stats.bytesFromController += static_cast<std::uint64_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (got < 0 && errno != EAGAIN))
            lineLost = true;
        return;
    }
}

std::optional<Clock::time_point> RigSim::Impl::advance(Clock::time_point now, const Faults &f,
                                                       bool echoOn)
{
    const Clock::duration byteTime =
        f.baud > 0 ? std::chrono::duration_cast<Clock::duration>(
                         nanoseconds(10LL * 1000000000LL / f.baud))
                   : Clock::duration::zero();
    for (;;) {
        if (controllerQueue.empty() && rigQueue.empty())
            return std::nullopt;
        const Clock::time_point never = Clock::time_point::max();
        const Clock::time_point controllerReady =
            controllerQueue.empty() ? never : controllerQueue.front().readyAt;
        Clock::time_point rigReady = never;
        if (!rigQueue.empty()) {
            const RigByte &b = rigQueue.front();
            rigReady = b.notBefore;
            if (b.gap > Clock::duration::zero())
                rigReady = std::max(rigReady, lastRigByteAt + b.gap);
        }
        // One byte at a time on the shared wire, whichever was ready first.
        const bool fromController = controllerReady <= rigReady;
        const Clock::time_point start =
            std::max(lineBusyUntil, fromController ? controllerReady : rigReady);
        const Clock::time_point end = start + byteTime;
        if (end > now)
            return end;
        lineBusyUntil = end;
        {
            std::lock_guard<std::mutex> lock(mu);
            ++stats.wireBytes;
        }
        if (fromController) {
            const std::uint8_t b = controllerQueue.front().value;
            const long speed = controllerQueue.front().speed;
            controllerQueue.pop_front();
            if (echoOn) {
                pendingOut.push_back(b);
                std::lock_guard<std::mutex> lock(mu);
                ++stats.echoBytes;
            }
            if (std::optional<Frame> frame = reader.feed(b))
                handleFrame(*frame, end, speed);
        } else {
            const RigByte b = rigQueue.front();
            rigQueue.pop_front();
            lastRigByteAt = end;
            // A new piece of a split reply gets a write of its own even when
            // we woke too late to keep the gap.
            if (b.gap > Clock::duration::zero())
                flush();
            pendingOut.push_back(b.value);
            std::lock_guard<std::mutex> lock(mu);
            if (b.noise)
                ++stats.noiseBytes;
            if (b.endsReply)
                ++stats.repliesSent;
        }
    }
}

void RigSim::Impl::handleFrame(const Frame &frame, Clock::time_point at, long speed)
{
    // A rig at another rate than the controller's hears only garbage.
    const bool wrongRate = options.lineRate > 0 && speed > 0 && speed != options.lineRate;
    std::vector<Bytes> replies;
    Faults f;
    {
        std::lock_guard<std::mutex> lock(mu);
        ++stats.framesReceived;
        frames.push_back(frame);
        if (frames.size() > kFrameLogLimit)
            frames.pop_front();
        f = faults;
        const std::uint64_t sinceFaults = stats.framesReceived - faultsBaseFrame;
        if (wrongRate)
            ++stats.framesAtWrongRate;
        if (options.log)
            logLines.push_back("rx " + toHex(encodeFrame(frame.to, frame.from, frame.body)) +
                               (wrongRate ? " (sent at " + std::to_string(speed) +
                                                " baud, the rigs listen at " +
                                                std::to_string(options.lineRate) + ": ignored)"
                                          : std::string()));

        const bool silenced =
            wrongRate || dropPending ||
            (f.silentAfterFrames >= 0 &&
             sinceFaults > static_cast<std::uint64_t>(f.silentAfterFrames)) ||
            (f.dropAfterFrames >= 0 &&
             sinceFaults > static_cast<std::uint64_t>(f.dropAfterFrames)) ||
            matchesAny(frame.body, f.silentCommands);
        const bool refused = matchesAny(frame.body, f.ngCommands);
        if (!silenced) {
            const bool idQuery = frame.body == Bytes{0x19, 0x00};
            for (Device &dev : devices) {
                const bool addressed = frame.to == dev.address() ||
                                       (frame.to == kBroadcastAddress && idQuery);
                if (!addressed)
                    continue;
                const Bytes body = refused ? Bytes{kNg} : dev.answer(frame.body);
                replies.push_back(encodeFrame(frame.from, dev.address(), body));
            }
        }
        if (f.dropAfterFrames >= 0 && !dropPending &&
            sinceFaults >= static_cast<std::uint64_t>(f.dropAfterFrames)) {
            dropPending = true;
            dropPendingSince = at;
        }
        if (options.log)
            for (const Bytes &r : replies)
                logLines.push_back("tx " + toHex(r));
    }
    const bool late = matchesAny(frame.body, f.lateCommands);
    const Clock::time_point notBefore = at + milliseconds(f.replyDelayMs + (late ? f.lateMs : 0));
    const bool twice = matchesAny(frame.body, f.twiceCommands);
    for (const Bytes &r : replies) {
        queueReply(r, notBefore, f);
        if (twice && f.twiceGapMs > 0)
            deferredReplies.emplace_back(notBefore + milliseconds(f.twiceGapMs), r);
        else if (twice)
            queueReply(r, notBefore, f);
    }
}

std::optional<Clock::time_point> RigSim::Impl::releaseDeferred(Clock::time_point now, const Faults &f)
{
    std::optional<Clock::time_point> next;
    for (auto it = deferredReplies.begin(); it != deferredReplies.end();) {
        if (it->first <= now) {
            queueReply(it->second, it->first, f);
            it = deferredReplies.erase(it);
        } else {
            next = next ? std::min(*next, it->first) : it->first;
            ++it;
        }
    }
    return next;
}

void RigSim::Impl::queueReply(const Bytes &frameBytes, Clock::time_point notBefore,
                              const Faults &f)
{
    std::uniform_int_distribution<int> noiseValue(0x00, 0xFD);  // FE never: no false preamble
    for (int i = 0; i < f.noiseBytes; ++i)
        rigQueue.push_back({static_cast<std::uint8_t>(noiseValue(rng)), notBefore, {}, false, true});

    std::vector<bool> cutBefore(frameBytes.size(), false);
    if (f.splitReplies && frameBytes.size() >= 2) {
        std::uniform_int_distribution<std::size_t> where(1, frameBytes.size() - 1);
        cutBefore[where(rng)] = true;  // at least two pieces
        std::bernoulli_distribution extraCut(0.2);
        for (std::size_t i = 1; i < frameBytes.size(); ++i)
            if (extraCut(rng))
                cutBefore[i] = true;
    }
    std::uniform_int_distribution<int> gapMs(1, 3);
    for (std::size_t i = 0; i < frameBytes.size(); ++i) {
        RigByte b{frameBytes[i], notBefore, {}, i + 1 == frameBytes.size(), false};
        if (cutBefore[i])
            b.gap = milliseconds(gapMs(rng));
        rigQueue.push_back(b);
    }
}

void RigSim::Impl::flush()
{
    if (!controllerPresent()) {
        // Bytes sent while nobody has the port open are lost on the wire.
        std::lock_guard<std::mutex> lock(mu);
        stats.bytesDiscarded += pendingOut.size();
        pendingOut.clear();
        return;
    }
    while (!pendingOut.empty() && master >= 0) {
        const ssize_t n = ::write(master, pendingOut.data(), pendingOut.size());
        if (n > 0) {
            pendingOut.erase(pendingOut.begin(), pendingOut.begin() + n);
            lastWriteAt = Clock::now();
            std::lock_guard<std::mutex> lock(mu);
            stats.bytesToController += static_cast<std::uint64_t>(n);
            ++stats.writeCalls;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            lineLost = true;
        // EAGAIN: the controller is not reading; poll() waits for POLLOUT.
        return;
    }
}

bool RigSim::Impl::readyToDrop(Clock::time_point now)
{
    if (!rigQueue.empty())
        return false;
    if (now - dropPendingSince >= kDropGrace)
        return true;
    if (!pendingOut.empty() || now - lastWriteAt < kDropSettle)
        return false;
    int unread = 0;
    if (::ioctl(slaveHandle, FIONREAD, &unread) != 0)
        return true;
    return unread == 0;
}

void RigSim::Impl::dropOff()
{
    std::lock_guard<std::mutex> lock(mu);
    if (master >= 0)
        ::close(master);
    if (slaveHandle >= 0)
        ::close(slaveHandle);
    if (opensWatch >= 0)
        ::close(opensWatch);
    master = slaveHandle = opensWatch = -1;
    controllerQueue.clear();
    rigQueue.clear();
    pendingOut.clear();
    removeLink();
    stats.droppedOff = true;
    if (options.log)
        logLines.push_back("dropped off the line");
}

void RigSim::Impl::publish()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mu);
        lines.swap(logLines);
        framesHandled = stats.framesReceived;
    }
    changed.notify_all();
    if (options.log)
        for (const std::string &l : lines)
            options.log(l);
}

}  // namespace rigsim
