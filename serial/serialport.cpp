// SerialPort: construction, properties, error reports; opening and closing
// are in serialport_open.cpp.
#include "serialport.h"

#include "eventthread.h"
#include "serialport_p.h"

#include <QMetaMethod>
#include <QtGlobal>

#include <algorithm>

namespace {

constexpr std::int32_t kValidBaudRates[] = {110,   300,   600,   1200,  2400,  4800,   9600,  14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};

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

}  // namespace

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
