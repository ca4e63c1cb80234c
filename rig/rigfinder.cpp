#include "rigfinder.h"

#include "civcommands.h"
#include "civmessage.h"
#include "rigmodels.h"
#include "serialport.h"

#include <algorithm>
#include <cerrno>

RigFinder::RigFinder(QObject *parent) : QObject(parent), m_port(new SerialPort(this))
{
    // Failures are the finder's to tell (a busy device is skipped), not a
    // dialog's.
    m_port->setNotifyMode(SerialPort::NotifyMode::None);
    m_port->setDataBits(SerialPort::DataBits::Eight);
    m_port->setCheckParity(false);
    m_port->setWaitOnTxFull(true);
    m_port->onRxData = [this](SerialPort *) { received(); };
    m_listen.setSingleShot(true);
    m_listen.setTimerType(Qt::PreciseTimer);
    connect(&m_listen, &QTimer::timeout, this, &RigFinder::listenEnded);
}

RigFinder::~RigFinder()
{
    m_port->setActive(false);
}

void RigFinder::start(const QStringList &devices, QList<int> rates)
{
    cancel();
    std::sort(rates.begin(), rates.end(), std::greater<int>());
    m_devices = devices;
    m_rates = rates;
    m_device = 0;
    m_rate = 0;
    m_found.clear();
    m_running = true;
    next();
}

void RigFinder::cancel()
{
    if (!m_running)
        return;
    m_listen.stop();
    m_port->setActive(false);
    m_running = false;
    emit finished(true);
}

// The next rate of this device or, past its last rate, the first rate of
// the next device that opens.
void RigFinder::next()
{
    while (m_running) {
        const bool sameDevice = m_port->isActive() && m_rate + 1 < m_rates.size();
        if (m_port->isActive()) {
            m_port->setActive(false);
            if (!sameDevice)
                ++m_device;
        }
        if (m_device >= m_devices.size() || m_rates.isEmpty()) {
            m_running = false;
            emit finished(false);
            return;
        }
        m_rate = sameDevice ? m_rate + 1 : 0;
        m_port->setDevicePath(m_devices.at(m_device));
        m_port->setBaudRate(m_rates.at(m_rate));
        m_port->setActive(true);
        if (!m_port->isActive()) {
            emit deviceSkipped(m_devices.at(m_device), m_port->errorCode() == EBUSY
                                                           ? QStringLiteral("in use by another program")
                                                           : QStringLiteral("cannot be opened"));
            ++m_device;
            continue;
        }
        m_receiver.reset();
        emit probing(m_devices.at(m_device), m_rates.at(m_rate));
        QByteArray query;
        query.append(char(civ::command::ReadId));
        query.append(char(civ::subcommand::Id));
        m_port->writeString(civ::encodeFrame(civ::BroadcastAddress, query));
        m_listen.start(ListenMs);
        return;
    }
}

void RigFinder::received()
{
    std::uint8_t byte = 0;
    while (m_port->isActive() && m_port->readChar(byte) == 1) {
        const std::optional<civ::Message> m = m_receiver.feed(byte);
        if (!m || m->to != civ::ControllerAddress || m->command != civ::command::ReadId)
            continue;
        FoundRig rig{m_devices.value(m_device), m_rates.value(m_rate), m->at(1), m->from,
                     civ::modelsWithId(m->at(1))};
        const bool known = std::any_of(m_found.begin(), m_found.end(), [&rig](const FoundRig &f) {
            return f.device == rig.device && f.address == rig.address && f.baudRate == rig.baudRate;
        });
        if (known)
            continue;
        m_found << rig;
        emit found(rig);
    }
}

void RigFinder::listenEnded()
{
    next();
}
