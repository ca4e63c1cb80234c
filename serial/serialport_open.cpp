// SerialPort: opening and closing the port, on the caller's thread or, for
// a network device, on a thread of its own; the line settings applied at
// each open.
#include "serialport.h"

#include "comdevice.h"
#include "eventthread.h"
#include "serialport_p.h"

#include <QFile>

namespace {

// The events an open port waits for: EV_RXCHAR, EV_TXEMPTY, EV_CTS, EV_DSR,
// EV_RLSD, EV_BREAK and EV_RING.
constexpr std::uint32_t kEventMask = 0x17D;

// Up to this long the close waits for the event thread to go idle.
constexpr int kThreadIdleWaitMs = 750;

SerialPort::DeviceMap &installedDeviceMap()
{
    static SerialPort::DeviceMap map;
    return map;
}

}  // namespace

void SerialPort::setDeviceMap(DeviceMap map)
{
    installedDeviceMap() = std::move(map);
}

void SerialPort::setActive(bool value)
{
    if (d->m_active)
        d->closePort();
    if (d->m_opening)
        d->cancelBackgroundOpen();
    if (value)
        d->openPort();
}

void SerialPort::Private::closePort()
{
    if (!m_handle.PurgeComm(comm::PURGE_TXABORT | comm::PURGE_RXABORT))
        report(lastFault(comm::Stage::Other));
    q->setModemLine(ModemLine::Dtr, false);
    q->setModemLine(ModemLine::Rts, false);
    m_active = false;
    // Clearing the mask ends the event thread's wait with no events; the
    // thread, finding the port closed, reports nothing.
    m_closing = true;
    if (!m_handle.SetCommMask(0))
        report(lastFault(comm::Stage::Other));
    m_closing = false;
    if (!m_handle.Close())
        report(lastFault(comm::Stage::Other));
    // Wait for the thread to go idle. Inside a delivery the thread is the
    // one waiting for us, and goes idle as soon as we return.
    if (m_inDelivery == 0 && m_eventThread->isStarted())
        waitServingDeliveries([this] { return !m_threadActive; }, kThreadIdleWaitMs);
}

void SerialPort::Private::openPort()
{
    m_lineLost = false;
    const int number = static_cast<int>(m_port);
    const DeviceMap map = installedDeviceMap();
    const ComDevice device = !m_fixedDevicePath.isEmpty() ? ComDevice{m_fixedDevicePath, {}, {}}
                             : map                        ? map(number)
                                                          : defaultComDevice(number);
    m_devicePath = device.path;
    if (!device.problem.isEmpty()) {
        // The setting names no single device; opening a guess could reach
        // some other equipment.
        report(comm::FaultOf(SerialError::BadDeviceName), device.problem);
        return;
    }
    m_handle.PrepareOpen();
    if (m_openInBackground && isNetworkDevice(m_devicePath)) {
        startBackgroundOpen(device);
        return;
    }
    if (!m_handle.Open(QFile::encodeName(m_devicePath).toStdString())) {
        const SerialFault fault = lastFault(comm::Stage::Open);
        report(fault, openFailureText(portName(), m_devicePath, fault, device.missingHint));
        return;
    }
    completeOpen();
}

void SerialPort::Private::startBackgroundOpen(const ComDevice &device)
{
    m_opening = true;
    m_openMissingHint = device.missingHint;
    const std::uint64_t generation = ++m_openGeneration;
    const std::string path = QFile::encodeName(m_devicePath).toStdString();
    // The thread touches only the port layer's handle, which nothing on the
    // main thread uses while an open is pending, and hands its end back as
    // a queued call; what the failure means is read on the thread whose
    // error code it is.
    m_openThread = std::thread([this, generation, path] {
        const bool ok = m_handle.Open(path);
        const SerialFault fault = ok ? SerialFault{} : m_handle.LastFault(comm::Stage::Open);
        {
            const std::lock_guard<std::mutex> lock(m_openEndLock);
            m_openEndGeneration = generation;
            m_openEndOk = ok;
            m_openEndFault = fault;
        }
        QMetaObject::invokeMethod(&m_openEnded, "start", Qt::QueuedConnection);
    });
}

void SerialPort::Private::finishBackgroundOpen(std::uint64_t generation, bool ok, const SerialFault &fault)
{
    if (!m_opening || generation != m_openGeneration)
        return;  // called off meanwhile
    if (m_openThread.joinable())
        m_openThread.join();  // it has posted this call: its end is near
    m_opening = false;
    if (!ok) {
        report(fault, openFailureText(portName(), m_devicePath, fault, m_openMissingHint));
        emit q->openFinished(false);
        return;
    }
    completeOpen();
    emit q->openFinished(m_active);
}

void SerialPort::Private::cancelBackgroundOpen()
{
    ++m_openGeneration;
    m_handle.CancelOpen();
    // The open gives up at once; one that had just connected is let go.
    if (m_openThread.joinable())
        m_openThread.join();
    if (m_handle.IsOpen())
        m_handle.Close();
    m_opening = false;
}

void SerialPort::Private::completeOpen()
{
    if (!m_handle.SetupComm(m_rxQueueSize, m_txQueueSize))
        report(lastFault(comm::Stage::Other));
    ++m_openCount;
    m_active = true;
    wakeThread();
    applySettings();
    // A handshake flow mode, or a device without modem lines, refuses these;
    // that is expected and not reported.
    q->setModemLine(ModemLine::Dtr, true);
    q->setModemLine(ModemLine::Rts, true);
    if (!m_handle.SetCommMask(kEventMask))
        report(lastFault(comm::Stage::Other));
    m_eventThread->start();
}

void SerialPort::Private::applySettings()
{
    m_dcb = comm::DCB{};
    m_dcb.DCBlength = sizeof(comm::DCB);
    m_dcb.BaudRate = static_cast<std::uint32_t>(m_baudRate);
    m_dcb.Flags = comm::fBinary;
    if (m_checkParity)
        m_dcb.Flags |= comm::fParity;
    switch (m_flowControl) {
    case FlowControl::None:
        break;
    case FlowControl::RtsCts:
        m_dcb.Flags |= comm::fOutxCtsFlow | (comm::RTS_CONTROL_HANDSHAKE << comm::kRtsControlShift);
        break;
    case FlowControl::DtrDsr:
        m_dcb.Flags |= comm::fOutxDsrFlow | (comm::DTR_CONTROL_HANDSHAKE << comm::kDtrControlShift);
        break;
    case FlowControl::XonXoff:
        m_dcb.Flags |= comm::fOutX | comm::fInX;
        break;
    }
    m_dcb.XonLim = m_rxQueueSize / 3;
    m_dcb.XoffLim = m_rxQueueSize / 3;
    m_dcb.ByteSize = m_dataBits == DataBits::Seven ? 7 : 8;
    m_dcb.Parity = static_cast<std::uint8_t>(m_parity);
    m_dcb.StopBits = m_stopBits == StopBits::One ? comm::ONESTOPBIT : comm::TWOSTOPBITS;
    m_dcb.XonChar = 17;
    m_dcb.XoffChar = 19;
    m_dcb.ErrorChar = 63;
    m_dcb.EofChar = 0;
    m_dcb.EvtChar = 0;
    if (!m_handle.SetCommState(m_dcb)) {
        const SerialFault fault = lastFault(comm::Stage::Settings);
        QString text = QStringLiteral("Cannot apply the line settings to %1: %2.")
                           .arg(portName(), serialErrorText(fault));
        if (fault.error == SerialError::SettingsRefused)
            text += QStringLiteral("\nThe device does not support %1 data bits with this parity "
                                   "and stop bits.")
                        .arg(m_dcb.ByteSize);
        else if (fault.error == SerialError::FlowUnsupported && m_flowControl == FlowControl::DtrDsr)
            text += QStringLiteral("\nThe DTR/DSR handshake is not available on this system; "
                                   "the port works without flow control.");
        report(fault, text);
    }

    // Reads return at once with what has arrived. The write limit is built
    // afresh too, so that it is 0 again without flow control.
    m_timeouts = comm::COMMTIMEOUTS{};
    m_timeouts.ReadIntervalTimeout = comm::MAXDWORD;
    if (m_flowControl != FlowControl::None)
        m_timeouts.WriteTotalTimeoutConstant = m_timeout;
    if (!m_handle.SetCommTimeouts(m_timeouts))
        report(lastFault(comm::Stage::Other));
}
