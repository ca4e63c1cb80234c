#include "rigfinder.h"

#include "civcommands.h"
#include "civmessage.h"
#include "civreceiver.h"
#include "comdevice.h"
#include "requests.h"
#include "rigmodels.h"
#include "seriallink.h"
#include "serialport.h"

#include <QTimer>

#include <algorithm>

namespace {

// One probe on the wire: the ID query (FE FE 00 E0 19 00 FD), its echo,
// and one ID reply (FE FE E0 ra 19 00 id FD). The echo is counted as bytes
// of its own: an interface that echoes what it has received, as a rig's
// USB port with "CI-V USB Echo Back" does, sends it after the query.
constexpr int QueryBytes = 7;
constexpr int ReplyBytes = 8;
// A byte on the line is 10 bit times: start bit, 8 data bits, stop bit.
constexpr int BitsPerByte = 10;

int wireMs(int bytes, int baudRate)
{
    const int bits = bytes * BitsPerByte;
    return (bits * 1000 + baudRate - 1) / baudRate;
}

}  // namespace

// TurnaroundMs, 25 ms, covers what comes between the query's last byte and
// the reply's arrival besides the wire time, from two published figures:
// - the rig: an IC-7300 on its USB port answered a read (1A 03) 2.5 ms
//   after the query was written, its echo included, in the timed trace of
//   the Hamlib thread github.com/Hamlib/Hamlib/issues/1222 (2023-01-19);
//   9 ms leaves an older, slower rig more than three times that;
// - the interface: FTDI's application note AN232B-04 ("Data Throughput,
//   Latency and Handshaking", "Small Amounts of Data and End of Buffer
//   Conditions") says a USB serial chip holds a short message up to its
//   latency timer, 16 ms by default, before it passes it on. The echo has
//   left the chip before the reply's last byte arrives, so only the reply
//   waits so.
// Every rate of the menu then takes 8 x 25 ms plus 0.37 s of wire per
// device, and the devices are probed side by side (docs/models.md,
// "Finding the rig").
int RigFinder::listenMs(int baudRate, bool network)
{
    return wireMs(2 * QueryBytes + ReplyBytes, std::max(baudRate, 1)) + TurnaroundMs
        + (network ? NetworkAllowanceMs : 0);
}

int RigFinder::nextReplyMs(int baudRate, bool network)
{
    return wireMs(ReplyBytes, std::max(baudRate, 1)) + TurnaroundMs + (network ? NetworkAllowanceMs : 0);
}

// One device: its own port, its own receiver, its own listening time.
class RigFinder::Probe {
public:
    Probe(RigFinder *finder, const QString &device)
        : m_finder(finder), m_device(device), m_network(isNetworkDevice(device))
    {
        // Failures are the finder's to tell (a busy device is skipped), not
        // a dialog's.
        m_port.setNotifyMode(SerialPort::NotifyMode::None);
        SerialLink::setUpPort(m_port);
        m_port.setDevicePath(device);
        // A network device's name lookup and connect never hold up the
        // thread the finder runs on.
        m_port.setOpenInBackground(true);
        QObject::connect(&m_port, &SerialPort::rxData, &m_port, [this] { received(); });
        QObject::connect(&m_port, &SerialPort::openFinished, &m_port, [this] { opened(); });
        m_listen.setSingleShot(true);
        m_listen.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_listen, &QTimer::timeout, finder, [this] { next(); });
    }

    bool isDone() const { return m_done; }

    // The next rate, or the end of this device: past its last rate, after a
    // rig answered, or after the one probe of a network device.
    void next()
    {
        if (m_done)
            return;
        m_port.setActive(false);
        const QList<int> &rates = m_finder->m_rates;
        ++m_rate;
        if (m_answered || m_rate >= rates.size() || (m_network && m_rate > 0)) {
            end();
            return;
        }
        m_port.setBaudRate(rates.at(m_rate));
        m_port.setActive(true);
        if (!m_port.isOpening())
            opened();
    }

    // The device is open (or could not be): the query goes out.
    void opened()
    {
        if (m_done)
            return;
        const QList<int> &rates = m_finder->m_rates;
        const int rate = rates.at(m_rate);
        if (!m_port.isActive()) {
            const bool busy = m_port.error() == SerialError::Busy;
            emit m_finder->deviceSkipped(m_device, busy ? QStringLiteral("in use by another program")
                                                        : QStringLiteral("cannot be opened"));
            end();
            return;
        }
        m_receiver.reset();
        emit m_finder->probing(m_device, m_network ? 0 : rate);
        m_port.writeString(civ::encodeFrame(civ::BroadcastAddress, civ::idQueryBody()));
        // A network device's line may run at any rate: the slowest is allowed for.
        m_listen.start(listenMs(m_network ? rates.last() : rate, m_network));
    }

    void stop()
    {
        m_listen.stop();
        m_port.setActive(false);
        m_done = true;
    }

private:
    void end()
    {
        stop();
        m_finder->probeEnded();
    }

    void received()
    {
        // A listener of the answer may stop the search, closing the port:
        // the bytes read from it then go no further.
        while (m_port.isActive()) {
            const QByteArray bytes = m_port.read(ReadBytes);
            if (bytes.isEmpty())
                return;
            for (const char byte : bytes) {
                if (!m_port.isActive())
                    return;
                take(static_cast<std::uint8_t>(byte));
            }
        }
    }

    // One byte of the line; an answer to the ID query names a rig.
    void take(std::uint8_t byte)
    {
        const std::optional<civ::Message> m = m_receiver.feed(byte);
        if (!m || m->command != civ::command::ReadId)
            return;
        const int rate = m_finder->m_rates.value(m_rate);
        // The query's echo: it has crossed the line now, however late (a slow
        // interface, a busy computer), and a rig answers within its reply's
        // wire time and the turnaround from here.
        if (m->from == civ::ControllerAddress && m->to == civ::BroadcastAddress) {
            if (!m_answered)
                m_listen.start(std::max(m_listen.remainingTime(),
                                        nextReplyMs(m_network ? m_finder->m_rates.last() : rate, m_network)));
            return;
        }
        if (m->to != civ::ControllerAddress)
            return;
        m_answered = true;
        // Another rig on this line answers after this one.
        m_listen.start(std::max(m_listen.remainingTime(), nextReplyMs(m_network ? m_finder->m_rates.last() : rate, m_network)));
        m_finder->rigAnswered(FoundRig{m_device, m_network ? 0 : rate, m->at(1), m->from, civ::modelsWithId(m->at(1))});
    }

    // The most bytes taken from the line at a time.
    static constexpr int ReadBytes = 4096;

    RigFinder *m_finder;
    QString m_device;
    bool m_network;
    SerialPort m_port;
    CivReceiver m_receiver;
    QTimer m_listen;
    int m_rate = -1;
    bool m_answered = false;
    bool m_done = false;
};

RigFinder::RigFinder(QObject *parent) : QObject(parent) {}

RigFinder::~RigFinder() = default;

void RigFinder::start(const QStringList &devices, QList<int> rates)
{
    cancel();
    // The last search's probes may be on the stack that called us (a
    // finished() handler that starts again); they go once it has unwound.
    for (std::unique_ptr<Probe> &p : m_probes)
        m_retired.push_back(std::move(p));
    m_probes.clear();
    if (!m_retired.empty())
        QMetaObject::invokeMethod(this, [this] { m_retired.clear(); }, Qt::QueuedConnection);

    std::sort(rates.begin(), rates.end(), std::greater<int>());
    m_rates = rates;
    m_found.clear();
    m_running = true;
    if (devices.isEmpty() || rates.isEmpty()) {
        m_running = false;
        emit finished(false);
        return;
    }
    for (const QString &device : devices)
        m_probes.push_back(std::make_unique<Probe>(this, device));
    // Every device's first rate goes out before any listening ends.
    for (std::size_t i = 0; i < m_probes.size() && m_running; ++i)
        m_probes[i]->next();
}

void RigFinder::cancel()
{
    if (!m_running)
        return;
    for (std::unique_ptr<Probe> &p : m_probes)
        p->stop();
    m_running = false;
    emit finished(true);
}

void RigFinder::rigAnswered(const FoundRig &rig)
{
    const bool known = std::any_of(m_found.begin(), m_found.end(), [&rig](const FoundRig &f) {
        return f.device == rig.device && f.address == rig.address;
    });
    if (known)
        return;
    m_found << rig;
    emit found(rig);
}

void RigFinder::probeEnded()
{
    if (!m_running)
        return;
    const bool allDone =
        std::all_of(m_probes.begin(), m_probes.end(), [](const std::unique_ptr<Probe> &p) { return p->isDone(); });
    if (!allDone)
        return;
    m_running = false;
    emit finished(false);
}
