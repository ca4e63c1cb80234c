// The POSIX port layer on its own: what it refuses to open, exclusive use,
// the line settings it leaves behind, and how its event wait ends.
#include "commport.h"
#include "commport_baud.h"
#include "serialport.h"
#include "tcpline.h"
#include "ttyline.h"
#include "pty.h"
#include "tcpserver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <netdb.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A plain descriptor of the device, beside the port under test.
struct PlainFd {
    explicit PlainFd(const QByteArray &path)
        : fd(::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~PlainFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    PlainFd(const PlainFd &) = delete;
    PlainFd &operator=(const PlainFd &) = delete;
    int fd;
};

// The device's exclusive mode as a newly opened descriptor sees it (root
// opens a device in exclusive mode, so the mode cannot be seen by trying to
// open it); -1 when it cannot be read.
int exclusiveMode(const QByteArray &path)
{
    PlainFd probe(path);
    int on = -1;
    if (probe.fd < 0 || ioctl(probe.fd, TIOCGEXCL, &on) != 0)
        return -1;
    return on;
}

// A TCP port on 127.0.0.1 that nothing listens on.
int ClosedPort()
{
    TcpServer gone;
    return gone.port();
}

}  // namespace

class TestCommPort : public QObject {
    Q_OBJECT

private slots:
    void refusesWhatIsNoSerialPort_data();
    void refusesWhatIsNoSerialPort();
    void exclusive_data();
    void exclusive();
    void refusesExclusiveModeOfAnotherOpener();
    void closeRestoresLineSettings_data();
    void closeRestoresLineSettings();
    void waitEndsOnMaskAndClose();
    void termiosOfDcb_data();
    void termiosOfDcb();
    void waitFailsOnHangUp();
    void fullReceiveQueue();
    void networkAddressForms_data();
    void networkAddressForms();
    void silentNameServerEndsWithTheOpensLimit();
    void backgroundOpenLeavesTheThreadFree();
    void networkConnectionCarriesBytesUntilClosed();
    void openChoosesTheLineByTheName();
};

void TestCommPort::refusesWhatIsNoSerialPort_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<SerialError>("fault");
    QTest::newRow("regular file") << "file" << ENOTTY << SerialError::NotSerialPort;
    QTest::newRow("directory") << "dir" << EISDIR << SerialError::System;
    QTest::newRow("fifo") << "fifo" << ENOTTY << SerialError::NotSerialPort;
    QTest::newRow("character device, no tty") << "/dev/null" << ENOTTY << SerialError::NotSerialPort;
    QTest::newRow("missing") << "missing" << ENOENT << SerialError::NoDevice;
    QTest::newRow("shell text is a name") << "$HOME" << ENOENT << SerialError::NoDevice;
}

void TestCommPort::refusesWhatIsNoSerialPort()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = kind;
    if (kind == "file") {
        path = dir.filePath("file");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "dir") {
        path = dir.path();
    } else if (kind == "fifo") {
        path = dir.filePath("fifo");
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "missing") {
        path = dir.filePath("ttyNone");
    }
    comm::CommPort port;
    QVERIFY(!port.Open(QFile::encodeName(path).toStdString()));
    QTEST(comm::LastError(), "error");
    QTEST(port.LastFault(comm::Stage::Open).error, "fault");
    QVERIFY(!port.IsOpen());
}

void TestCommPort::exclusive_data()
{
    // Who holds the device, and the exclusive mode it has while refusing
    // the second opener: a refused open leaves the mode as it found it.
    QTest::addColumn<bool>("holderIsPort");
    QTest::addColumn<int>("exclusiveWhileHeld");
    QTest::newRow("another port") << true << 1;
    QTest::newRow("lock of a plain opener") << false << 0;
}

void TestCommPort::exclusive()
{
    QFETCH(bool, holderIsPort);
    Pty pty;
    const QByteArray path = QFile::encodeName(pty.path());
    {
        // flock belongs to the open file description, so a lock through
        // this descriptor conflicts with the port's own open in this process.
        comm::CommPort a;
        PlainFd plain(path);
        QVERIFY(plain.fd >= 0);
        if (holderIsPort)
            QVERIFY(a.Open(path.toStdString()));
        else
            QCOMPARE(flock(plain.fd, LOCK_EX | LOCK_NB), 0);

        comm::CommPort b;
        QVERIFY(!b.Open(path.toStdString()));
        QCOMPARE(comm::LastError(), EBUSY);
        QCOMPARE(b.LastFault(comm::Stage::Open).error, SerialError::Busy);
        QVERIFY(!b.IsOpen());
        QTEST(exclusiveMode(path), "exclusiveWhileHeld");
        if (holderIsPort)
            QVERIFY(a.Close());
        else
            QCOMPARE(flock(plain.fd, LOCK_UN), 0);
        QCOMPARE(exclusiveMode(path), 0);
    }
    comm::CommPort b;
    QVERIFY(b.Open(path.toStdString()));
    QCOMPARE(exclusiveMode(path), 1);
    QVERIFY(b.Close());
    QCOMPARE(exclusiveMode(path), 0);
}

void TestCommPort::refusesExclusiveModeOfAnotherOpener()
{
    // Another program holds the device in exclusive mode without a lock.
    // The kernel refuses it to ordinary users only; root must be refused
    // as well, with the "in use" of a lock, and the other's mode left on.
    Pty pty;
    const QByteArray path = QFile::encodeName(pty.path());
    PlainFd other(path);
    QVERIFY(other.fd >= 0);
    QCOMPARE(ioctl(other.fd, TIOCEXCL), 0);
    comm::CommPort port;
    QVERIFY(!port.Open(path.toStdString()));
    QCOMPARE(comm::LastError(), EBUSY);
    QVERIFY(!port.IsOpen());
    QCOMPARE(exclusiveMode(path), 1);

    // Once the other program lets go, the port is ours, and the mode it
    // sets ends with each close, so it opens again.
    QCOMPARE(ioctl(other.fd, TIOCNXCL), 0);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(port.Open(path.toStdString()));
        QCOMPARE(exclusiveMode(path), 1);
        QVERIFY(port.Close());
        QCOMPARE(exclusiveMode(path), 0);
    }
}

void TestCommPort::closeRestoresLineSettings_data()
{
    QTest::addColumn<uint>("baud");
    QTest::newRow("standard speed") << 4800u;
    QTest::newRow("speed without a B-constant") << 14400u;
}

void TestCommPort::closeRestoresLineSettings()
{
    // A terminal with line editing and echo: the port makes it raw at 19200
    // baud, and closing gives it back as it was.
    QFETCH(uint, baud);
    Pty pty;
    const QByteArray path = QFile::encodeName(pty.path());
    PlainFd plain(path);
    QVERIFY(plain.fd >= 0);
    struct termios before {};
    QCOMPARE(tcgetattr(plain.fd, &before), 0);
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_cc[VMIN] = 0;
    before.c_cc[VTIME] = 7;
    cfsetispeed(&before, B4800);
    cfsetospeed(&before, B4800);
    QCOMPARE(tcsetattr(plain.fd, TCSANOW, &before), 0);
    if (baud != 4800)
        QVERIFY(comm::detail::SetAnyBaudRate(plain.fd, baud));
    QCOMPARE(tcgetattr(plain.fd, &before), 0);

    comm::CommPort port;
    QVERIFY(port.Open(path.toStdString()));
    comm::DCB dcb;
    dcb.BaudRate = 19200;
    dcb.Flags = comm::fBinary;
    QVERIFY(port.SetCommState(dcb));
    struct termios during {};
    QCOMPARE(tcgetattr(plain.fd, &during), 0);
    QCOMPARE(uint(during.c_lflag & (ICANON | ECHO)), 0u);
    std::uint32_t speed = 0;
    QVERIFY(comm::DeviceBaudRate(plain.fd, speed));
    QCOMPARE(speed, 19200u);
    QVERIFY(port.Close());

    struct termios after {};
    QCOMPARE(tcgetattr(plain.fd, &after), 0);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(after.c_cc), sizeof after.c_cc),
             QByteArray(reinterpret_cast<const char *>(before.c_cc), sizeof before.c_cc));
    QVERIFY(comm::DeviceBaudRate(plain.fd, speed));
    QCOMPARE(speed, std::uint32_t(baud));
}

void TestCommPort::waitEndsOnMaskAndClose()
{
    Pty pty;
    comm::CommPort port;
    QVERIFY(port.Open(QFile::encodeName(pty.path()).toStdString()));
    QVERIFY(port.SetCommMask(comm::EV_RXCHAR));

    auto wait = [&port] {
        std::uint32_t events = 0xFFFF;
        const bool ok = port.WaitCommEvent(events);
        return std::make_pair(ok ? 0 : comm::LastError(), events);
    };
    auto pending = std::async(std::launch::async, wait);
    QCOMPARE(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    QVERIFY(port.SetCommMask(0));
    QCOMPARE(pending.get(), std::make_pair(0, 0u));

    QVERIFY(port.SetCommMask(comm::EV_RXCHAR));
    pending = std::async(std::launch::async, wait);
    QVERIFY(pty.send("a"));
    QCOMPARE(pending.get(), std::make_pair(0, comm::EV_RXCHAR));

    pending = std::async(std::launch::async, wait);
    QCOMPARE(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    QVERIFY(port.Close());
    QCOMPARE(pending.get().first, EBADF);
}

void TestCommPort::termiosOfDcb_data()
{
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("cflag");  // of CSIZE|PARENB|PARODD|CMSPAR|CSTOPB|CRTSCTS
    QTest::addColumn<uint>("iflag");  // of INPCK|IXON|IXOFF

    QTest::newRow("8N1") << 8 << 0 << 0 << 0x0001u << true << uint(CS8) << 0u;
    QTest::newRow("7, parity checked") << 7 << 0 << 0 << 0x0003u << true << uint(CS7) << uint(INPCK);
    QTest::newRow("odd") << 8 << 1 << 0 << 0x0001u << true << uint(CS8 | PARENB | PARODD) << 0u;
    QTest::newRow("even, 2 stop") << 7 << 2 << 2 << 0x0001u << true << uint(CS7 | PARENB | CSTOPB)
                                  << 0u;
    QTest::newRow("mark") << 8 << 3 << 0 << 0x0001u << true
                          << uint(CS8 | PARENB | PARODD | CMSPAR) << 0u;
    QTest::newRow("space") << 8 << 4 << 0 << 0x0001u << true << uint(CS8 | PARENB | CMSPAR) << 0u;
    QTest::newRow("5 bits, 1.5 stop") << 5 << 0 << 1 << 0x0001u << true << uint(CS5 | CSTOPB) << 0u;
    QTest::newRow("rts/cts") << 8 << 0 << 0 << 0x2005u << true << uint(CS8 | CRTSCTS) << 0u;
    QTest::newRow("xon/xoff") << 8 << 0 << 0 << 0x0301u << true << uint(CS8) << uint(IXON | IXOFF);
    QTest::newRow("byte size 9") << 9 << 0 << 0 << 0x0001u << false << 0u << 0u;
    QTest::newRow("parity 5") << 8 << 5 << 0 << 0x0001u << false << 0u << 0u;
    QTest::newRow("stop bits 3") << 8 << 0 << 3 << 0x0001u << false << 0u << 0u;
}

void TestCommPort::termiosOfDcb()
{
    QFETCH(int, byteSize);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(uint, flags);
    QFETCH(bool, ok);

    comm::DCB dcb;
    dcb.BaudRate = 19200;
    dcb.Flags = flags;
    dcb.ByteSize = std::uint8_t(byteSize);
    dcb.Parity = std::uint8_t(parity);
    dcb.StopBits = std::uint8_t(stopBits);
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    struct termios t {};
    t.c_lflag = ECHO | ICANON;  // whatever the device had: it goes
    t.c_iflag = ICRNL | IXANY;
    QCOMPARE(comm::BuildTermios(dcb, t), ok);
    if (!ok) {
        QCOMPARE(comm::LastError(), EINVAL);
        return;
    }
    QTEST(uint(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)), "cflag");
    QTEST(uint(t.c_iflag & (INPCK | IXON | IXOFF)), "iflag");
    QCOMPARE(uint(t.c_iflag & (ICRNL | IXANY)), 0u);
    QCOMPARE(uint(t.c_cflag & (CREAD | CLOCAL)), uint(CREAD | CLOCAL));
    QCOMPARE(uint(t.c_lflag & (ECHO | ICANON)), 0u);
    QCOMPARE(cfgetospeed(&t), speed_t(B19200));
    QCOMPARE(int(t.c_cc[VSTART]), 17);
    QCOMPARE(int(t.c_cc[VSTOP]), 19);
}

void TestCommPort::waitFailsOnHangUp()
{
    Pty pty;
    comm::CommPort port;
    QVERIFY(port.Open(QFile::encodeName(pty.path()).toStdString()));
    QVERIFY(port.SetCommMask(comm::EV_RXCHAR));
    QVERIFY(pty.send("last"));
    std::uint32_t events = 0;
    QVERIFY(port.WaitCommEvent(events));
    QCOMPARE(events, comm::EV_RXCHAR);

    // The far end goes away: the wait fails, and what was received before
    // can still be read.
    pty.closeFarEnd();
    QVERIFY(!port.WaitCommEvent(events));
    QCOMPARE(comm::LastError(), EIO);
    QCOMPARE(port.LastFault(comm::Stage::Transfer).error, SerialError::LineLost);
    char buffer[8] = {};
    std::uint32_t read = 0;
    QVERIFY(port.ReadFile(buffer, sizeof buffer, read));
    QCOMPARE(QByteArray(buffer, int(read)), QByteArray("last"));
    // The settings of a device that is gone cannot be given back; closing
    // it still succeeds.
    QVERIFY(port.Close());
    QVERIFY(!port.IsOpen());
}

void TestCommPort::fullReceiveQueue()
{
    // A receive queue of 16 bytes and 40 bytes sent: the queue fills, the
    // rest waits in the kernel, nothing is lost, and the wait does not
    // report the same bytes again.
    Pty pty;
    comm::CommPort port;
    QVERIFY(port.Open(QFile::encodeName(pty.path()).toStdString()));
    QVERIFY(port.SetupComm(16, 16));
    QVERIFY(port.SetCommMask(comm::EV_RXCHAR));
    QByteArray sent;
    for (int i = 0; i < 40; ++i)
        sent.append(char('A' + i % 26));
    QVERIFY(pty.send(sent));

    std::uint32_t events = 0;
    QVERIFY(port.WaitCommEvent(events));
    QCOMPARE(events, comm::EV_RXCHAR);
    std::uint32_t errors = 0;
    comm::COMSTAT stat;
    QTRY_VERIFY(port.ClearCommError(errors, stat) && stat.cbInQue == 40);

    auto pending = std::async(std::launch::async, [&port] {
        std::uint32_t ev = 0xFFFF;
        return port.WaitCommEvent(ev) ? ev : 0xDEAD;
    });
    QCOMPARE(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Room in the queue: the waiting bytes move in and are announced.
    char buffer[64];
    std::uint32_t read = 0;
    QVERIFY(port.ReadFile(buffer, 16, read));
    QCOMPARE(read, 16u);
    QCOMPARE(pending.get(), comm::EV_RXCHAR);

    QByteArray got(buffer, 16);
    while (got.size() < sent.size()) {
        QVERIFY(port.ReadFile(buffer, sizeof buffer, read));
        QVERIFY(read > 0);
        got.append(buffer, int(read));
    }
    QCOMPARE(got, sent);
}

// What a network device may be called; a name that is not of the form is
// refused before anything is looked up or connected.
void TestCommPort::networkAddressForms_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("error");  // 0: connects
    QTest::addColumn<SerialError>("fault");

    // PORT: a port the case listens on.
    QTest::newRow("IPv4") << QStringLiteral("tcp://127.0.0.1:PORT") << 0 << SerialError::None;
    QTest::newRow("name") << QStringLiteral("tcp://localhost:PORT") << 0 << SerialError::None;
    QTest::newRow("nothing listens") << QStringLiteral("tcp://127.0.0.1:") + QString::number(ClosedPort())
                                     << int(ECONNREFUSED) << SerialError::ConnectionRefused;
    for (const char *bad : {"tcp://", "tcp://host", "tcp://host:", "tcp://:4000", "tcp://host:0", "tcp://host:65536",
                            "tcp://host:40a0", "tcp://host:+400", "tcp://::1:4000", "tcp://[::1]4000",
                            "tcp://[::1", "tcp://a/b:4000", "tcp://host:4000/x"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << int(EINVAL) << SerialError::BadDeviceName;
}

void TestCommPort::networkAddressForms()
{
    QFETCH(QString, address);
    QFETCH(int, error);
    TcpServer server;
    QVERIFY(server.ok());
    address.replace(QLatin1String("PORT"), QString::number(server.port()));
    comm::CommPort port;
    const bool opened = port.Open(address.toStdString());
    QCOMPARE(opened ? 0 : comm::LastError(), error);
    QFETCH(SerialError, fault);
    if (!opened)
        QCOMPARE(port.LastFault(comm::Stage::Open).error, fault);
    QCOMPARE(port.IsOpen(), opened);
    QCOMPARE(port.IsNetwork(), opened);
}

namespace {
// A name server that does not answer until the case lets it: the lookup
// stand-in blocks until released, then knows no host.
std::mutex lookupMutex;
std::condition_variable lookupReleased;
bool lookupRelease = false;
int lookupsEnded = 0;

int SilentLookup(const char *, const char *, const addrinfo *, addrinfo **)
{
    std::unique_lock<std::mutex> lock(lookupMutex);
    lookupReleased.wait(lock, [] { return lookupRelease; });
    ++lookupsEnded;
    lookupReleased.notify_all();
    return EAI_NONAME;
}
}  // namespace

// A lookup that does not end holds the open no longer than its limit: the
// open fails with its own reason, and the lookup, when it ends at last,
// touches nothing of the open that gave up on it.
void TestCommPort::silentNameServerEndsWithTheOpensLimit()
{
    comm::SetNameLookup(&SilentLookup);
    comm::CommPort port;
    port.SetConnectTimeout(200);
    const bool opened = port.Open("tcp://shack-pi:4402");
    const int error = comm::LastError();
    const SerialError fault = port.LastFault(comm::Stage::Open).error;
    comm::SetNameLookup(nullptr);
    QVERIFY(!opened);
    QCOMPARE(error, comm::kErrorLookupTimedOut);
    QCOMPARE(fault, SerialError::LookupTimedOut);
    QVERIFY(QString::fromStdString(comm::ErrorText(error)).contains(QLatin1String("name server")));
    std::unique_lock<std::mutex> lock(lookupMutex);
    lookupRelease = true;
    lookupReleased.notify_all();
    QVERIFY(lookupReleased.wait_for(lock, std::chrono::seconds(30), [] { return lookupsEnded == 1; }));
}

// A port that opens network devices in the background returns from
// setActive at once: its thread's event loop runs while the name server is
// silent or the connect hangs, and calling the open off ends it at once
// (the open's own limit is far away: a call-off that waited for it would
// hang the case) without a report. A lookup that fails is reported as an
// open failure is; a server that listens is connected to.
void TestCommPort::backgroundOpenLeavesTheThreadFree()
{
    {
        std::lock_guard<std::mutex> lock(lookupMutex);
        lookupRelease = false;
        lookupsEnded = 0;
    }
    Blackhole blackhole;
    QVERIFY(blackhole.ok());
    SerialPort port;
    port.setNotifyMode(SerialPort::NotifyMode::Event);
    QSignalSpy errors(&port, &SerialPort::errorOccurred);
    QSignalSpy finished(&port, &SerialPort::openFinished);
    port.setOpenInBackground(true);
    port.setConnectTimeout(600000);
    const std::pair<QString, comm::NameLookup> opens[] = {{QStringLiteral("tcp://shack-pi:4402"), &SilentLookup},
                                                          {blackhole.address(), nullptr}};
    for (const auto &[device, lookup] : opens) {
        comm::SetNameLookup(lookup);
        port.setDevicePath(device);
        port.setActive(true);
        QVERIFY2(port.isOpening() && !port.isActive(), qPrintable(device));
        bool served = false;
        QTimer::singleShot(20, &port, [&served] { served = true; });
        QTRY_VERIFY2(served, qPrintable(device));
        QVERIFY(port.isOpening());
        port.setActive(false);
        QVERIFY(!port.isOpening() && !port.isActive());
    }
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(errors.count(), 0);

    // The name server answers: no such host, reported at the open's end.
    comm::SetNameLookup(&SilentLookup);
    port.setDevicePath(QStringLiteral("tcp://shack-pi:4402"));
    port.setActive(true);
    {
        std::lock_guard<std::mutex> lock(lookupMutex);
        lookupRelease = true;
        lookupReleased.notify_all();
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(port.error(), SerialError::HostNotFound);
    QCOMPARE(errors.count(), 1);
    comm::SetNameLookup(nullptr);

    TcpServer server;
    QVERIFY(server.ok());
    port.setDevicePath(server.address());
    port.setActive(true);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last().first().toBool(), true);
    QVERIFY(port.isActive());
    QVERIFY(server.accept());
    port.setActive(false);
    std::unique_lock<std::mutex> lock(lookupMutex);
    QVERIFY(lookupReleased.wait_for(lock, std::chrono::seconds(30), [] { return lookupsEnded == 2; }));
}

// Bytes both ways, the serial-only calls a connection cannot honour, and
// the far end hanging up: the wait then fails as on a tty whose line is
// gone, and a write fails instead of raising SIGPIPE.
void TestCommPort::networkConnectionCarriesBytesUntilClosed()
{
    TcpServer server;
    QVERIFY(server.ok());
    comm::CommPort port;
    QVERIFY(port.Open(server.address().toStdString()));
    QVERIFY(server.accept());

    comm::DCB dcb;
    dcb.BaudRate = 19200;
    QVERIFY(port.SetCommState(dcb));  // the server's line settings stand
    std::uint32_t status = 0;
    QVERIFY(!port.GetCommModemStatus(status));
    QVERIFY(!port.EscapeCommFunction(comm::SETDTR));
    QVERIFY(port.SetCommMask(comm::EV_RXCHAR | comm::EV_TXEMPTY));

    auto wait = [&port] {
        std::uint32_t events = 0;
        const bool ok = port.WaitCommEvent(events);
        return std::make_pair(ok ? 0 : comm::LastError(), events);
    };
    const QByteArray query = QByteArray::fromHex("fefe00e01900fd");
    std::uint32_t written = 0;
    QVERIFY(port.WriteFile(query.constData(), std::uint32_t(query.size()), written, 1000));
    QCOMPARE(written, std::uint32_t(query.size()));
    QCOMPARE(server.receive(query.size()), query);
    QCOMPARE(wait(), std::make_pair(0, comm::EV_TXEMPTY));

    // Bytes received before a purge are dropped by it.
    char buffer[64] = {};
    std::uint32_t read = 0;
    QVERIFY(server.send("stale"));
    QCOMPARE(wait(), std::make_pair(0, comm::EV_RXCHAR));
    QVERIFY(port.PurgeComm(comm::PURGE_RXCLEAR | comm::PURGE_TXCLEAR));
    QVERIFY(port.ReadFile(buffer, sizeof buffer, read));
    QCOMPARE(read, 0u);

    const QByteArray reply = QByteArray::fromHex("fefee0641900 64fd");
    QVERIFY(server.send(reply));
    QCOMPARE(wait(), std::make_pair(0, comm::EV_RXCHAR));
    QVERIFY(port.ReadFile(buffer, sizeof buffer, read));
    QCOMPARE(QByteArray(buffer, int(read)), reply);

    server.dropClient();
    QCOMPARE(wait().first, EIO);
    written = 0;
    bool sent = true;
    // The first write after the hang-up may still be taken by the kernel;
    // the reset it draws fails the next.
    for (int i = 0; i < 3 && sent; ++i) {
        sent = port.WriteFile(query.constData(), std::uint32_t(query.size()), written, 1000);
        if (sent)
            QTest::qWait(20);
    }
    QVERIFY(!sent);
    QVERIFY2(comm::LastError() == EPIPE || comm::LastError() == ECONNRESET, strerror(comm::LastError()));
    QCOMPARE(port.LastFault(comm::Stage::Transfer).error, SerialError::LineLost);
    QVERIFY(port.Close());
}

// One port, the line its device's name asks for at each open: a
// connection, then a tty. Each line says what its own codes mean: EINVAL at
// open is a malformed tcp:// name on the network line and no such thing on
// the tty line; ENXIO is a missing device at open and a pulled adapter on
// an open tty.
void TestCommPort::openChoosesTheLineByTheName()
{
    TcpServer server;
    QVERIFY(server.ok());
    Pty pty;
    comm::CommPort port;
    QVERIFY(port.Open("tcp://127.0.0.1:" + std::to_string(server.port())));
    QVERIFY(port.IsNetwork());
    QVERIFY(port.Close());

    QVERIFY(port.Open(QFile::encodeName(pty.path()).toStdString()));
    QVERIFY(!port.IsNetwork());
    comm::DCB dcb;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 7;  // a pty takes 8 data bits only: the tty line looks
    QVERIFY(!port.SetCommState(dcb));
    QCOMPARE(port.LastFault(comm::Stage::Settings).error, SerialError::SettingsRefused);
    errno = ENXIO;
    QCOMPARE(port.LastFault(comm::Stage::Open).error, SerialError::NoDevice);
    QCOMPARE(port.LastFault(comm::Stage::Transfer).error, SerialError::LineLost);
    QVERIFY(port.Close());

    QVERIFY(!port.Open("tcp://no-port-given"));
    QCOMPARE(port.LastFault(comm::Stage::Open).error, SerialError::BadDeviceName);
    QVERIFY(!port.Open("/dev/null"));
    QCOMPARE(port.LastFault(comm::Stage::Open).error, SerialError::NotSerialPort);
    errno = EINVAL;
    QCOMPARE(port.LastFault(comm::Stage::Open).error, SerialError::System);
}

QTEST_GUILESS_MAIN(TestCommPort)
#include "tst_commport.moc"
