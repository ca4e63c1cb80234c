// The simulator's pseudo-terminal: opening it (raw, with the link), closing
// it, and telling when the controller opens and closes its end.
#include "rigsim_impl.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace rigsim {

bool RigSim::Impl::openPty()
{
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    slave = name;
    // Keep the device open ourselves: while no one holds it, the master end
    // reports a hang-up on every poll, and the controller's own close would
    // do the same. With this handle the controller can close and reopen the
    // port as often as it likes.
    slaveHandle = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slaveHandle < 0) {
        error = "cannot open " + slave + ": " + std::strerror(errno);
        return false;
    }
    // Raw on both ends: no echo by the tty layer, no line buffering, no
    // translation of CR/LF, every byte value passes.
    for (int fd : {slaveHandle, master}) {
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B9600);
            ::cfsetospeed(&t, B9600);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    // Watch the controller open and close the device. Without our handle the
    // kernel would discard unread input at its last close, as a real serial
    // port does; we do the same by hand (see readOpensAndCloses). Without
    // inotify the line still works, only without that discarding.
    opensWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opensWatch >= 0 && ::inotify_add_watch(opensWatch, slave.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(opensWatch);
        opensWatch = -1;
    }
    if (!options.linkPath.empty()) {
        struct stat st {};
        if (::lstat(options.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = options.linkPath + " exists and is not a symlink";
                return false;
            }
            ::unlink(options.linkPath.c_str());
        }
        if (::symlink(slave.c_str(), options.linkPath.c_str()) != 0) {
            error = "cannot make the link " + options.linkPath + ": " + std::strerror(errno);
            return false;
        }
        link = options.linkPath;
    }
    return true;
}

void RigSim::Impl::closePty()
{
    for (int *fd : {&opensWatch, &master, &slaveHandle, &wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void RigSim::Impl::removeLink()
{
    if (link.empty())
        return;
    // Remove it only while it still points at our device: someone else may
    // have put their own link there since.
    char target[256];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == slave)
        ::unlink(link.c_str());
    link.clear();
}

void RigSim::Impl::readOpensAndCloses()
{
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t got = ::read(opensWatch, buf, sizeof buf);
        if (got <= 0)
            return;
        for (ssize_t off = 0; off < got;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buf + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            std::lock_guard<std::mutex> lock(mu);
            if (e->mask & IN_OPEN) {
                ++controllerOpens;
                ++stats.portOpens;
            }
            if ((e->mask & IN_CLOSE) && controllerOpens > 0) {
                --controllerOpens;
                ++stats.portCloses;
                if (controllerOpens == 0) {
                    // Last close: what the controller had not read is gone,
                    // as with a real port; it must not greet the next open.
                    ::tcflush(slaveHandle, TCIFLUSH);
                    // A real last close also ends the exclusive mode that
                    // the controller may have set (TIOCEXCL); with our handle
                    // open it would outlive the close and refuse the
                    // controller's next open with EBUSY.
                    ::ioctl(slaveHandle, TIOCNXCL);
                    stats.bytesDiscarded += pendingOut.size();
                    pendingOut.clear();
                }
            }
            stats.portOpen = controllerOpens > 0;
        }
    }
}

}  // namespace rigsim
