// SerialPort: construction, properties, opening and closing, error reports.
#include "serialport.h"

#include "comdevice.h"
#include "eventthread.h"
#include "serialport_p.h"

#include <QFile>
#include <QMetaMethod>
#include <QtGlobal>

#include <algorithm>

namespace {

constexpr std::int32_t kValidBaudRates[] = {110,   300,   600,   1200,  2400,  4800,   9600,  14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};

// The events an open port waits for: EV_RXCHAR, EV_TXEMPTY, EV_CTS, EV_DSR,
// EV_RLSD, EV_BREAK and EV_RING.
constexpr std::uint32_t kEventMask = 0x17D;

// Up to this long the close waits for the event thread to go idle.
constexpr int kThreadIdleWaitMs = 750;

SerialPort::DialogHandler &installedDialogHandler()
{
    static SerialPort::DialogHandler handler;
    return handler;
}

// The dialog error mode's report: the application's handler shows it (a
// modal box, as a rule); without one it becomes a warning.
void showDialog(const QString &text)
{
    // A copy, so that the handler may install another one while it runs.
    const SerialPort::DialogHandler handler = installedDialogHandler();
    if (handler)
        handler(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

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

void SerialPort::setDialogHandler(DialogHandler handler)
{
    installedDialogHandler() = std::move(handler);
}

SerialPort::DialogHandler SerialPort::dialogHandler()
{
    return installedDialogHandler();
}

// ---------------------------------------------------------------------------
// Construction, properties

SerialPort::Private::Private(SerialPort *owner)
    : q(owner), m_eventThread(std::make_unique<EventThread>(this))
{
    m_openEnded.setSingleShot(true);
    m_openEnded.setInterval(0);
    QObject::connect(&m_openEnded, &QTimer::timeout, q, [this] {
        std::uint64_t generation;
        bool ok;
        SerialFault fault;
        {
            const std::lock_guard<std::mutex> lock(m_openEndLock);
            generation = m_openEndGeneration;
            ok = m_openEndOk;
            fault = m_openEndFault;
        }
        finishBackgroundOpen(generation, ok, fault);
    });
}

SerialPort::Private::~Private() = default;

SerialPort::SerialPort(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

SerialPort::~SerialPort()
{
    setActive(false);
    d->m_eventThread->terminate();
    d->wakeThread();
    // A thread that never ran is started only so that it ends by itself.
    if (!d->m_eventThread->isStarted())
        d->m_eventThread->start();
    // The thread may be blocked in a delivery; serve it (it finds the port
    // closed and does nothing) until the thread has ended.
    d->waitServingDeliveries([this] { return d->m_eventThread->isFinished(); }, -1);
    d->m_eventThread->join();
}

void SerialPort::setDevicePath(const QString &path) { d->m_fixedDevicePath = path; }
void SerialPort::setOpenInBackground(bool on) { d->m_openInBackground = on; }
bool SerialPort::isOpening() const { return d->m_opening; }
int SerialPort::connectTimeout() const { return d->m_connectTimeoutMs; }

void SerialPort::setConnectTimeout(int ms)
{
    d->m_connectTimeoutMs = std::max(ms, 1);
    d->m_handle.SetConnectTimeout(d->m_connectTimeoutMs);
}

QString SerialPort::devicePath() const { return d->m_devicePath; }

SerialPort::Port SerialPort::port() const { return d->m_port; }

void SerialPort::setPort(Port value)
{
    if (value == d->m_port)
        return;
    d->m_port = value;
    d->reopen();
}

std::int32_t SerialPort::baudRate() const { return d->m_baudRate; }

void SerialPort::setBaudRate(std::int32_t value)
{
    if (std::find(std::begin(kValidBaudRates), std::end(kValidBaudRates), value) ==
        std::end(kValidBaudRates)) {
        // Always a dialog, whatever notifyMode says; error() stays as it was.
        showDialog(serialErrorText({SerialError::BadBaudRate, 0}));
        return;
    }
    if (value == d->m_baudRate)
        return;
    d->m_baudRate = value;
    d->reopen();
}

SerialPort::Parity SerialPort::parity() const { return d->m_parity; }

void SerialPort::setParity(Parity value)
{
    if (value == d->m_parity)
        return;
    d->m_parity = value;
    d->reopen();
}

SerialPort::DataBits SerialPort::dataBits() const { return d->m_dataBits; }

void SerialPort::setDataBits(DataBits value)
{
    if (value == d->m_dataBits)
        return;
    d->m_dataBits = value;
    d->reopen();
}

SerialPort::StopBits SerialPort::stopBits() const { return d->m_stopBits; }

void SerialPort::setStopBits(StopBits value)
{
    if (value == d->m_stopBits)
        return;
    d->m_stopBits = value;
    d->reopen();
}

std::uint16_t SerialPort::rxQueueSize() const { return d->m_rxQueueSize; }

void SerialPort::setRxQueueSize(std::uint16_t value)
{
    d->m_rxQueueSize = value;
    d->reopen();
}

std::uint16_t SerialPort::txQueueSize() const { return d->m_txQueueSize; }

void SerialPort::setTxQueueSize(std::uint16_t value)
{
    d->m_txQueueSize = value;
    d->reopen();
}

SerialPort::FlowControl SerialPort::flowControl() const { return d->m_flowControl; }

void SerialPort::setFlowControl(FlowControl value)
{
    if (value == d->m_flowControl)
        return;
    d->m_flowControl = value;
    d->reopen();
}

bool SerialPort::checkParity() const { return d->m_checkParity; }

void SerialPort::setCheckParity(bool value)
{
    if (value == d->m_checkParity)
        return;
    d->m_checkParity = value;
    d->reopen();
}

SerialPort::RxEventMode SerialPort::rxEventMode() const { return d->m_rxEventMode; }
void SerialPort::setRxEventMode(RxEventMode value) { d->m_rxEventMode = value; }
char SerialPort::messageStartChar() const { return d->m_messageStartChar; }
void SerialPort::setMessageStartChar(char value) { d->m_messageStartChar = value; }
char SerialPort::messageEndChar() const { return d->m_messageEndChar; }
void SerialPort::setMessageEndChar(char value) { d->m_messageEndChar = value; }
std::uint16_t SerialPort::messageAppendCount() const { return d->m_messageAppendCount; }
void SerialPort::setMessageAppendCount(std::uint16_t value) { d->m_messageAppendCount = value; }
SerialPort::NotifyMode SerialPort::notifyMode() const { return d->m_notifyMode; }
void SerialPort::setNotifyMode(NotifyMode value) { d->m_notifyMode = value; }
SerialError SerialPort::error() const { return d->m_fault.error; }
QString SerialPort::errorText() const { return serialErrorText(d->m_fault); }

std::int32_t SerialPort::errorCode() const
{
    switch (d->m_fault.error) {
    case SerialError::NotActive:
        return -1;
    case SerialError::StringTooLong:
        return -2;
    default:
        return d->m_fault.systemCode;
    }
}
std::uint32_t SerialPort::bytesTransferred() const { return d->m_bytesTransferred; }
bool SerialPort::waitOnTxFull() const { return d->m_waitOnTxFull; }
void SerialPort::setWaitOnTxFull(bool value) { d->m_waitOnTxFull = value; }
std::uint32_t SerialPort::timeout() const { return d->m_timeout; }

void SerialPort::setTimeout(std::uint32_t value)
{
    if (value == d->m_timeout)
        return;
    d->m_timeout = value;
    d->reopen();
}

bool SerialPort::isActive() const { return d->m_active; }

void SerialPort::Private::reopen()
{
    // An open under way starts again with the new setting.
    q->setActive(m_active || m_opening);
}

// ---------------------------------------------------------------------------
// Opening and closing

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

// ---------------------------------------------------------------------------
// Error reporting

SerialFault SerialPort::Private::lastFault(comm::Stage stage) const
{
    return m_handle.LastFault(stage);
}

QString SerialPort::Private::portName() const
{
    if (!m_fixedDevicePath.isEmpty())
        return m_fixedDevicePath;
    return QStringLiteral("COM%1 (%2)").arg(static_cast<int>(m_port)).arg(m_devicePath);
}

void SerialPort::Private::report(const SerialFault &fault, const QString &text)
{
    // The component's own failures, which no system call causes, keep the
    // last stored failure unless a slot is told of them.
    const bool own = fault.error == SerialError::NotActive || fault.error == SerialError::StringTooLong;
    const bool connected = q->isSignalConnected(QMetaMethod::fromSignal(&SerialPort::errorOccurred));
    if (!own)
        m_fault = fault;
    if (fault.error == SerialError::Pending)
        return;  // merely pending: no error
    switch (m_notifyMode) {
    case NotifyMode::Dialog:
        showDialog(text.isEmpty() ? serialErrorText(fault) : text);
        break;
    case NotifyMode::Event:
        if (connected) {
            m_fault = fault;
            emit q->errorOccurred(fault.error);
        }
        break;
    case NotifyMode::None:
        break;
    }
}

void SerialPort::Private::loseConnection(const SerialFault &fault)
{
    // The far end hung up or the adapter was pulled out: close the port and
    // report the failure once. A later setActive(true) opens it afresh.
    // Whatever the system said, the line is lost now.
    const SerialFault lost{SerialError::LineLost, fault.systemCode};
    const QString text = QStringLiteral("The connection to %1 was lost: %2.\n"
                                        "The port has been closed.")
                             .arg(portName(), serialErrorText(lost));
    // The close's own steps fail on a dead line too; those failures are
    // part of this one report.
    m_lineLost = true;
    const NotifyMode mode = m_notifyMode;
    m_notifyMode = NotifyMode::None;
    closePort();
    m_notifyMode = mode;
    report(lost, text);
    emit q->lineLost();
}
