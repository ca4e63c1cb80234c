// SerialPort: construction, properties, opening and closing, error reports.
#include "serialport.h"

#include "comdevice.h"
#include "eventthread.h"
#include "serialport_p.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::int32_t kValidBaudRates[] = {110,   300,   600,   1200,  2400,  4800,   9600,  14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};

// The events an open port waits for: EV_RXCHAR, EV_TXEMPTY, EV_CTS, EV_DSR,
// EV_RLSD, EV_BREAK and EV_RING.
constexpr std::uint32_t kEventMask = 0x17D;

// Up to this long the close waits for the event thread to go idle.
constexpr int kThreadIdleWaitMs = 750;

const char *const kTextNotActive = "The port is not active";
const char *const kTextTooLong = "String too long for Tx buffer";
const char *const kTextBadBaudRate = "Baudrate is not valid";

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
        showDialog(QString::fromLatin1(kTextBadBaudRate));  // whatever notifyMode says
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
std::int32_t SerialPort::errorCode() const { return d->m_errorCode; }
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
    q->setActive(m_active);
}

// ---------------------------------------------------------------------------
// Opening and closing

void SerialPort::setActive(bool value)
{
    if (d->m_active)
        d->closePort();
    if (value)
        d->openPort();
}

void SerialPort::Private::closePort()
{
    if (!m_handle.PurgeComm(comm::PURGE_TXABORT | comm::PURGE_RXABORT))
        reportLastError(comm::LastError());
    q->setModemLine(ModemLine::Dtr, false);
    q->setModemLine(ModemLine::Rts, false);
    m_active = false;
    // Clearing the mask ends the event thread's wait with no events; the
    // thread, finding the port closed, reports nothing.
    m_closing = true;
    if (!m_handle.SetCommMask(0))
        reportLastError(comm::LastError());
    m_closing = false;
    if (!m_handle.Close())
        reportLastError(comm::LastError());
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
        reportLastError(EINVAL, device.problem);
        return;
    }
    if (!m_handle.Open(QFile::encodeName(m_devicePath).toStdString())) {
        const int code = comm::LastError();
        reportLastError(code, openFailureText(number, m_devicePath, code, device.missingHint));
        return;
    }
    if (!m_handle.SetupComm(m_rxQueueSize, m_txQueueSize))
        reportLastError(comm::LastError());
    ++m_openCount;
    m_active = true;
    wakeThread();
    applySettings();
    // A handshake flow mode, or a device without modem lines, refuses these;
    // that is expected and not reported.
    q->setModemLine(ModemLine::Dtr, true);
    q->setModemLine(ModemLine::Rts, true);
    if (!m_handle.SetCommMask(kEventMask))
        reportLastError(comm::LastError());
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
        const int code = comm::LastError();
        QString text = QStringLiteral("Cannot apply the line settings to COM%1 (%2): %3.")
                           .arg(static_cast<int>(m_port))
                           .arg(m_devicePath, QString::fromStdString(comm::ErrorText(code)));
        if (code == EINVAL)
            text += QStringLiteral("\nThe device does not support %1 data bits with this parity "
                                   "and stop bits.")
                        .arg(m_dcb.ByteSize);
        else if (code == ENOTSUP && m_flowControl == FlowControl::DtrDsr)
            text += QStringLiteral("\nThe DTR/DSR handshake is not available on this system; "
                                   "the port works without flow control.");
        reportLastError(code, text);
    }

    // Reads return at once with what has arrived. The write limit is built
    // afresh too, so that it is 0 again without flow control.
    m_timeouts = comm::COMMTIMEOUTS{};
    m_timeouts.ReadIntervalTimeout = comm::MAXDWORD;
    if (m_flowControl != FlowControl::None)
        m_timeouts.WriteTotalTimeoutConstant = m_timeout;
    if (!m_handle.SetCommTimeouts(m_timeouts))
        reportLastError(comm::LastError());
}

// ---------------------------------------------------------------------------
// Error reporting

void SerialPort::Private::reportLastError(int code, const QString &text)
{
    m_errorCode = code;
    if (code == comm::kErrorIoPending)
        return;  // merely pending: no error
    switch (m_notifyMode) {
    case NotifyMode::Dialog:
        showError(code, text);
        break;
    case NotifyMode::Event:
        if (NotifyHandler handler = q->onError)
            handler(q);
        break;
    case NotifyMode::None:
        break;
    }
}

void SerialPort::Private::reportError(std::int32_t code)
{
    switch (m_notifyMode) {
    case NotifyMode::Dialog:
        showError(code);
        break;
    case NotifyMode::Event:
        if (NotifyHandler handler = q->onError) {
            m_errorCode = code;
            handler(q);
        }
        break;
    case NotifyMode::None:
        break;
    }
}

void SerialPort::Private::showError(std::int32_t code, const QString &text)
{
    QString shown;
    if (code == -1)
        shown = QString::fromLatin1(kTextNotActive);
    else if (code == -2)
        shown = QString::fromLatin1(kTextTooLong);
    else if (!text.isEmpty())
        shown = text;
    else
        shown = QString::fromStdString(comm::ErrorText(code));
    showDialog(shown);
}

bool SerialPort::Private::isLineGone(int code)
{
    // What a tty answers once its far end has hung up or its device is gone,
    // and a connection once its far end has closed or vanished.
    return code == EIO || code == ENXIO || code == ENODEV || code == EPIPE || code == ECONNRESET ||
           code == ETIMEDOUT || code == ENOTCONN;
}

void SerialPort::Private::loseConnection(int code)
{
    // The far end hung up or the adapter was pulled out: close the port and
    // report the failure once. A later setActive(true) opens it afresh.
    const QString text = QStringLiteral("The connection to COM%1 (%2) was lost: %3.\n"
                                        "The port has been closed.")
                             .arg(static_cast<int>(m_port))
                             .arg(m_devicePath, QString::fromStdString(comm::ErrorText(code)));
    // The close's own steps fail on a dead line too; those failures are
    // part of this one report.
    m_lineLost = true;
    const NotifyMode mode = m_notifyMode;
    m_notifyMode = NotifyMode::None;
    closePort();
    m_notifyMode = mode;
    reportLastError(code, text);
    if (q->onLineLost)
        q->onLineLost(q);
}
