#include "Serial4.h"

#include "comdevice.h"
#include "eventthread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

constexpr std::int32_t kValidBaudrates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};

// The events an open port waits for: EV_RXCHAR, EV_TXEMPTY, EV_CTS, EV_DSR,
// EV_RLSD, EV_BREAK and EV_RING.
constexpr std::uint32_t kEventMask = 0x17D;

// Up to this long the close waits for the event thread to go idle.
constexpr int kThreadIdleWaitMs = 750;
// While WriteString waits for room in the transmit queue, it looks again
// after at most this long (or sooner, when a window message arrives).
constexpr int kTxRoomCheckMs = 10;

const char *const kTextNotActive = "The port is not active";
const char *const kTextTooLong = "String too long for Tx buffer";
const char *const kTextBadBaudrate = "Baudrate is not valid";

// The modal error dialog. Without a widget application there is nobody to
// show it to.
void ShowDialog(const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox::critical(QApplication::activeWindow(), QObject::tr("Error"), text);
}

}  // namespace

// ---------------------------------------------------------------------------
// TEventThread

TEventThread::TEventThread(TSerial *Serial) : FSerial(Serial) {}

TEventThread::~TEventThread()
{
    Join();
}

void TEventThread::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
}

void TEventThread::Terminate()
{
    FTerminated = true;
}

void TEventThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TEventThread::Execute()
{
    TSerial *s = FSerial;
    using D = TSerial::TDelivery;
    while (!Terminated()) {
        ++FPasses;
        if (!s->FActive) {
            // Closed: say so to a close that waits for it, then sleep until
            // the port is opened again or the component goes away.
            s->FThreadActive = false;
            std::unique_lock<std::mutex> lock(s->FSyncLock);
            s->FSyncCond.notify_all();
            s->FSyncCond.wait(lock, [&] { return Terminated() || s->FActive.load(); });
            continue;
        }
        s->FThreadActive = true;
        const std::uint32_t open = s->FOpenCount;
        std::uint32_t events = 0;
        if (!s->FHandle.WaitCommEvent(events)) {
            const int code = comm::LastError();
            // A wait that the close ended is no error.
            if (s->FActive)
                s->Synchronize(D{D::WaitError, code, open});
            continue;
        }
        if (s->FClosing || !s->FActive)
            continue;

        auto deliver = [&](D::Kind kind) { s->Synchronize(D{kind, 0, open}); };
        // Each changed line gets a status read of its own, taken after the
        // event; an unreadable status counts as "off".
        auto lineState = [&](std::uint32_t bit) {
            std::uint32_t status = 0;
            return s->FHandle.GetCommModemStatus(status) && (status & bit) != 0;
        };
        if (events & comm::EV_CTS) {
            s->FCTSState = lineState(comm::MS_CTS_ON);
            deliver(D::CTS);
        }
        if (events & comm::EV_DSR) {
            s->FDSRState = lineState(comm::MS_DSR_ON);
            deliver(D::DSR);
        }
        if (events & comm::EV_RLSD) {
            s->FRLSDState = lineState(comm::MS_RLSD_ON);
            deliver(D::RLSD);
        }
        if (events & comm::EV_TXEMPTY)
            deliver(D::TxEmpty);
        if (events & comm::EV_BREAK)
            deliver(D::Break);
        if (events & comm::EV_RING)
            deliver(D::Ring);
        if (events & comm::EV_RXCHAR)
            deliver(D::RxChar);
    }
    s->FThreadActive = false;
    std::lock_guard<std::mutex> lock(s->FSyncLock);
    FFinished = true;
    s->FSyncCond.notify_all();
}

// ---------------------------------------------------------------------------
// TSerial: construction, properties

TSerial::TSerial(QObject *Owner) : QObject(Owner), FEventThread(std::make_unique<TEventThread>(this))
{
}

TSerial::~TSerial()
{
    SetActive(false);
    FEventThread->Terminate();
    WakeThread();
    // A thread that never ran is started only so that it ends by itself.
    if (!FEventThread->Started())
        FEventThread->Start();
    // The thread may be blocked in a delivery; serve it (it finds the port
    // closed and does nothing) until the thread has ended.
    WaitServingDeliveries([this] { return FEventThread->Finished(); }, -1);
    FEventThread->Join();
}

sPorts TSerial::Port() const { return FPort; }

void TSerial::SetPort(sPorts Value)
{
    if (Value == FPort)
        return;
    FPort = Value;
    Reopen();
}

std::int32_t TSerial::Baudrate() const { return FBaudrate; }

void TSerial::SetBaudrate(std::int32_t Value)
{
    if (std::find(std::begin(kValidBaudrates), std::end(kValidBaudrates), Value) ==
        std::end(kValidBaudrates)) {
        ShowDialog(QString::fromLatin1(kTextBadBaudrate));  // whatever NotifyErrors says
        return;
    }
    if (Value == FBaudrate)
        return;
    FBaudrate = Value;
    Reopen();
}

eParity TSerial::Parity() const { return FParity; }

void TSerial::SetParity(eParity Value)
{
    if (Value == FParity)
        return;
    FParity = Value;
    Reopen();
}

eDataBits TSerial::DataBits() const { return FDataBits; }

void TSerial::SetDataBits(eDataBits Value)
{
    if (Value == FDataBits)
        return;
    FDataBits = Value;
    Reopen();
}

eStopBits TSerial::StopBits() const { return FStopBits; }

void TSerial::SetStopBits(eStopBits Value)
{
    if (Value == FStopBits)
        return;
    FStopBits = Value;
    Reopen();
}

std::uint16_t TSerial::RxQueueSize() const { return FRxQueueSize; }

void TSerial::SetRxQueueSize(std::uint16_t Value)
{
    FRxQueueSize = Value;
    Reopen();
}

std::uint16_t TSerial::TxQueueSize() const { return FTxQueueSize; }

void TSerial::SetTxQueueSize(std::uint16_t Value)
{
    FTxQueueSize = Value;
    Reopen();
}

eFlowControl TSerial::FlowMode() const { return FFlowMode; }

void TSerial::SetFlowMode(eFlowControl Value)
{
    if (Value == FFlowMode)
        return;
    FFlowMode = Value;
    Reopen();
}

bool TSerial::CheckParity() const { return FCheckParity; }

void TSerial::SetCheckParity(bool Value)
{
    if (Value == FCheckParity)
        return;
    FCheckParity = Value;
    Reopen();
}

eOpModes TSerial::RxEventMode() const { return FRxEventMode; }
void TSerial::SetRxEventMode(eOpModes Value) { FRxEventMode = Value; }
char TSerial::MessageStartChar() const { return FMessageStartChar; }
void TSerial::SetMessageStartChar(char Value) { FMessageStartChar = Value; }
char TSerial::MessageEndChar() const { return FMessageEndChar; }
void TSerial::SetMessageEndChar(char Value) { FMessageEndChar = Value; }
std::uint16_t TSerial::MessageAppendCount() const { return FMessageAppendCount; }
void TSerial::SetMessageAppendCount(std::uint16_t Value) { FMessageAppendCount = Value; }
eNotifyErr TSerial::NotifyErrors() const { return FNotifyErrors; }
void TSerial::SetNotifyErrors(eNotifyErr Value) { FNotifyErrors = Value; }
std::int32_t TSerial::ErrorCode() const { return FErrorCode; }
std::uint32_t TSerial::BytesTransferred() const { return FBytesTransferred; }
bool TSerial::WaitOnTxFull() const { return FWaitOnTxFull; }
void TSerial::SetWaitOnTxFull(bool Value) { FWaitOnTxFull = Value; }
std::uint32_t TSerial::Timeout() const { return FTimeout; }

void TSerial::SetTimeout(std::uint32_t Value)
{
    if (Value == FTimeout)
        return;
    FTimeout = Value;
    Reopen();
}

bool TSerial::Active() const { return FActive; }

void TSerial::Reopen()
{
    SetActive(FActive);
}

// ---------------------------------------------------------------------------
// Opening and closing

void TSerial::SetActive(bool Value)
{
    if (FActive)
        ClosePort();
    if (Value)
        OpenPort();
}

void TSerial::ClosePort()
{
    if (!FHandle.PurgeComm(comm::PURGE_TXABORT | comm::PURGE_RXABORT))
        ReportLastError(comm::LastError());
    SetModemLine(mlDTR, false);
    SetModemLine(mlRTS, false);
    FActive = false;
    // Clearing the mask ends the event thread's wait with no events; the
    // thread, finding the port closed, reports nothing.
    FClosing = true;
    if (!FHandle.SetCommMask(0))
        ReportLastError(comm::LastError());
    FClosing = false;
    if (!FHandle.Close())
        ReportLastError(comm::LastError());
    // Wait for the thread to go idle. Inside a delivery the thread is the
    // one waiting for us, and goes idle as soon as we return.
    if (FInDelivery == 0 && FEventThread->Started())
        WaitServingDeliveries([this] { return !FThreadActive; }, kThreadIdleWaitMs);
}

void TSerial::OpenPort()
{
    FLineLost = false;
    const ComDevice device = ResolveComDevice(FPort);
    FDevicePath = device.path;
    if (!device.problem.isEmpty()) {
        // The setting names no single device; opening a guess could reach
        // some other equipment.
        ReportLastError(EINVAL, device.problem);
        return;
    }
    if (!FHandle.Open(QFile::encodeName(FDevicePath).toStdString())) {
        const int code = comm::LastError();
        ReportLastError(code, OpenFailureText(FPort, FDevicePath, code));
        return;
    }
    if (!FHandle.SetupComm(FRxQueueSize, FTxQueueSize))
        ReportLastError(comm::LastError());
    ++FOpenCount;
    FActive = true;
    WakeThread();
    ApplySettings();
    // A handshake flow mode, or a device without modem lines, refuses these;
    // that is expected and not reported.
    SetModemLine(mlDTR, true);
    SetModemLine(mlRTS, true);
    if (!FHandle.SetCommMask(kEventMask))
        ReportLastError(comm::LastError());
    FEventThread->Start();
}

void TSerial::ApplySettings()
{
    FDCB = comm::DCB{};
    FDCB.DCBlength = sizeof(comm::DCB);
    FDCB.BaudRate = static_cast<std::uint32_t>(FBaudrate);
    FDCB.Flags = comm::fBinary;
    if (FCheckParity)
        FDCB.Flags |= comm::fParity;
    switch (FFlowMode) {
    case fcNone:
        break;
    case fcRTS_CTS:
        FDCB.Flags |= comm::fOutxCtsFlow | (comm::RTS_CONTROL_HANDSHAKE << comm::kRtsControlShift);
        break;
    case fcDTR_DSR:
        FDCB.Flags |= comm::fOutxDsrFlow | (comm::DTR_CONTROL_HANDSHAKE << comm::kDtrControlShift);
        break;
    case fcXON_XOF:
        FDCB.Flags |= comm::fOutX | comm::fInX;
        break;
    }
    FDCB.XonLim = FRxQueueSize / 3;
    FDCB.XoffLim = FRxQueueSize / 3;
    FDCB.ByteSize = FDataBits == d7bit ? 7 : 8;
    FDCB.Parity = static_cast<std::uint8_t>(FParity);
    FDCB.StopBits = FStopBits == st1bit ? comm::ONESTOPBIT : comm::TWOSTOPBITS;
    FDCB.XonChar = 17;
    FDCB.XoffChar = 19;
    FDCB.ErrorChar = 63;
    FDCB.EofChar = 0;
    FDCB.EvtChar = 0;
    if (!FHandle.SetCommState(FDCB)) {
        const int code = comm::LastError();
        QString text = QStringLiteral("Cannot apply the line settings to COM%1 (%2): %3.")
                           .arg(FPort)
                           .arg(FDevicePath, QString::fromStdString(comm::ErrorText(code)));
        if (code == EINVAL)
            text += QStringLiteral("\nThe device does not support %1 data bits with this parity "
                                   "and stop bits.")
                        .arg(FDCB.ByteSize);
        else if (code == ENOTSUP && FFlowMode == fcDTR_DSR)
            text += QStringLiteral("\nThe DTR/DSR handshake is not available on this system; "
                                   "the port works without flow control.");
        ReportLastError(code, text);
    }

    // Reads return at once with what has arrived. The write limit is built
    // afresh too, so that it is 0 again under fcNone.
    FTimeouts = comm::COMMTIMEOUTS{};
    FTimeouts.ReadIntervalTimeout = comm::MAXDWORD;
    if (FFlowMode != fcNone)
        FTimeouts.WriteTotalTimeoutConstant = FTimeout;
    if (!FHandle.SetCommTimeouts(FTimeouts))
        ReportLastError(comm::LastError());
}

// ---------------------------------------------------------------------------
// Error reporting

void TSerial::ReportLastError(int Code, const QString &Text)
{
    FErrorCode = Code;
    if (Code == comm::kErrorIoPending)
        return;  // merely pending: no error
    switch (FNotifyErrors) {
    case neDialog:
        ShowError(Code, Text);
        break;
    case neEvent:
        if (TNotifyEvent handler = OnError)
            handler(this);
        break;
    case neNone:
        break;
    }
}

void TSerial::ReportError(std::int32_t Code)
{
    switch (FNotifyErrors) {
    case neDialog:
        ShowError(Code);
        break;
    case neEvent:
        if (TNotifyEvent handler = OnError) {
            FErrorCode = Code;
            handler(this);
        }
        break;
    case neNone:
        break;
    }
}

void TSerial::ShowError(std::int32_t Code, const QString &Text)
{
    QString text;
    if (Code == -1)
        text = QString::fromLatin1(kTextNotActive);
    else if (Code == -2)
        text = QString::fromLatin1(kTextTooLong);
    else if (!Text.isEmpty())
        text = Text;
    else
        text = QString::fromStdString(comm::ErrorText(Code));
    ShowDialog(text);
}

// ---------------------------------------------------------------------------
// Transfers

void TSerial::WriteString(const QByteArray &S)
{
    FBytesTransferred = 0;
    if (!FActive) {
        ReportError(-1);
        return;
    }
    if (FWaitOnTxFull) {
        if (S.size() > FTxQueueSize) {
            ReportError(-2);
            return;
        }
        if (!WaitForTxRoom(static_cast<int>(S.size())))
            return;
    }
    std::uint32_t written = 0;
    if (!FHandle.WriteFile(S.constData(), static_cast<std::uint32_t>(S.size()), written, FTimeout)) {
        const int code = comm::LastError();
        FBytesTransferred = written;
        // A line that is gone fails every write from now on: the same single
        // report as a failing event wait, not one per write.
        if (IsLineGone(code))
            LoseConnection(code);
        else
            ReportLastError(code);  // a time-out leaves 997, never shown
        return;
    }
    FBytesTransferred = written;
}

bool TSerial::WaitForTxRoom(int Length)
{
    // Window messages are processed meanwhile (deliveries, timers and other
    // handlers run), but between two looks the thread sleeps until the next
    // message or a short timer. The wait ends after Timeout at most, like a
    // write that timed out.
    const QDeadlineTimer deadline(static_cast<qint64>(FTimeout));
    while (FActive && static_cast<int>(FTxQueueSize) - TxWaiting() < Length) {
        if (deadline.hasExpired()) {
            ReportLastError(comm::kErrorIoPending);
            return false;
        }
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, kTxRoomCheckMs)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!FActive) {
        // A line lost meanwhile has been reported already.
        if (!FLineLost)
            ReportError(-1);
        return false;
    }
    return true;
}

std::int32_t TSerial::ReadChar(std::uint8_t &B)
{
    if (!FActive) {
        ReportError(-1);
        return 0;
    }
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    // Reads complete at once with what has arrived; a failing read yields
    // nothing and is not reported (the event wait reports a dead line).
    if (!FHandle.ReadFile(&byte, 1, count)) {
        FBytesTransferred = 0;
        return 0;
    }
    FBytesTransferred = count;
    if (count == 1) {
        B = byte;
        return 1;
    }
    return 0;
}

void TSerial::UpdateComStat()
{
    std::uint32_t errors = 0;
    comm::COMSTAT stat;
    if (!FHandle.ClearCommError(errors, stat)) {
        const int code = comm::LastError();
        if (IsLineGone(code))
            LoseConnection(code);  // the counts read 0 from now on
        else
            ReportLastError(code);
        return;  // the counts of the previous query stay
    }
    FComStat = stat;  // line errors are discarded
}

std::int32_t TSerial::RxWaiting()
{
    if (!FActive)
        return 0;
    UpdateComStat();
    return static_cast<std::int32_t>(FComStat.cbInQue);
}

std::int32_t TSerial::TxWaiting()
{
    if (!FActive)
        return 0;
    UpdateComStat();
    return static_cast<std::int32_t>(FComStat.cbOutQue);
}

void TSerial::SetModemLine(std::uint8_t Line, bool State)
{
    if (!FActive) {
        ReportError(-1);
        return;
    }
    std::uint32_t code = 0;  // refused by the layer
    if (Line == mlRTS)
        code = State ? comm::SETRTS : comm::CLRRTS;
    else if (Line == mlDTR)
        code = State ? comm::SETDTR : comm::CLRDTR;
    FHandle.EscapeCommFunction(code);  // the result is ignored by design
}

// ---------------------------------------------------------------------------
// Deliveries from the event thread

void TSerial::WakeThread()
{
    { std::lock_guard<std::mutex> lock(FSyncLock); }
    FSyncCond.notify_all();
}

void TSerial::Synchronize(const TDelivery &d)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(FSyncLock);
        FPending = d;
        ticket = ++FPosted;
    }
    FSyncCond.notify_all();  // a close or destruction waiting on us serves it
    QMetaObject::invokeMethod(this, "ServeDelivery", Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(FSyncLock);
    FSyncCond.wait(lock, [&] { return FServed >= ticket; });
}

void TSerial::ServeDelivery()
{
    TDelivery d;
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(FSyncLock);
        if (!FPending)
            return;  // already run by a wait that serves deliveries
        d = *FPending;
        FPending.reset();
        ticket = FPosted;
    }
    // The event thread goes on when the delivery ends, also when a handler
    // throws.
    struct Done {
        TSerial *s;
        std::uint64_t ticket;
        ~Done()
        {
            --s->FInDelivery;
            {
                std::lock_guard<std::mutex> lock(s->FSyncLock);
                s->FServed = ticket;
            }
            s->FSyncCond.notify_all();
        }
    };
    ++FInDelivery;
    Done done{this, ticket};
    RunDelivery(d);
}

void TSerial::RunDelivery(const TDelivery &d)
{
    // The port may have been closed (or closed and opened again) since the
    // event was taken.
    if (!FActive || d.openCount != FOpenCount)
        return;
    auto signal = [this](eModemInSignal which, bool state) {
        if (TSignalChangeEvent handler = OnSignalChange)
            handler(this, which, state);
    };
    auto notify = [this](const TNotifyEvent &event) {
        if (TNotifyEvent handler = event)
            handler(this);
    };
    switch (d.kind) {
    case TDelivery::RxChar:
        ++FRxDeliveries;
        if (FRxEventMode == rxNormal)
            notify(OnRxData);
        else if (OnMessage)
            RunMessageReceiver();
        break;
    case TDelivery::TxEmpty:
        notify(OnTxEmpty);
        break;
    case TDelivery::CTS:
        signal(miCTS, FCTSState);
        break;
    case TDelivery::DSR:
        signal(miDSR, FDSRState);
        break;
    case TDelivery::RLSD:
        signal(miRLSD, FRLSDState);
        break;
    case TDelivery::Break:
        notify(OnBreak);
        break;
    case TDelivery::Ring:
        notify(OnRing);
        break;
    case TDelivery::WaitError:
        // The device failed under the wait. Waiting again would fail again
        // at once.
        LoseConnection(d.code);
        break;
    }
}

bool TSerial::IsLineGone(int Code)
{
    // What a tty answers once its far end has hung up or its device is gone.
    return Code == EIO || Code == ENXIO || Code == ENODEV || Code == EPIPE;
}

void TSerial::LoseConnection(int Code)
{
    // The far end hung up or the adapter was pulled out: close the port and
    // report the failure once. A later SetActive(True) opens it afresh.
    const QString text = QStringLiteral("The connection to COM%1 (%2) was lost: %3.\n"
                                        "The port has been closed.")
                             .arg(FPort)
                             .arg(FDevicePath, QString::fromStdString(comm::ErrorText(Code)));
    // The close's own steps fail on a dead line too; those failures are
    // part of this one report.
    FLineLost = true;
    const eNotifyErr mode = FNotifyErrors;
    FNotifyErrors = neNone;
    ClosePort();
    FNotifyErrors = mode;
    ReportLastError(Code, text);
}

void TSerial::RunMessageReceiver()
{
    // Cuts framed messages out of the received bytes. The state carries
    // over from one event to the next, and over a close and re-open.
    std::uint8_t b = 0;
    while (FActive && ReadChar(b) == 1) {
        const char c = static_cast<char>(b);
        if (FRxMsgState == rmTrailer) {
            FRxMessage.append(c);
            if (--FRxMsgRemaining == 0) {
                FRxMsgState = rmComplete;
                DoMessage();
            }
        } else if (c == FMessageStartChar) {
            FRxMsgState = rmCollecting;
            FRxMessage = QByteArray(1, c);
        } else if (c == FMessageEndChar) {
            if (FRxMsgState == rmCollecting) {
                FRxMessage.append(c);
                if (FMessageAppendCount == 0) {
                    FRxMsgState = rmComplete;
                    DoMessage();
                } else {
                    FRxMsgRemaining = FMessageAppendCount;
                    FRxMsgState = rmTrailer;
                }
            }
        } else if (FRxMsgState == rmCollecting) {
            FRxMessage.append(c);
        }
    }
}

void TSerial::DoMessage()
{
    if (!FActive)
        return;
    if (TRxMessageEvent handler = OnMessage) {
        const QByteArray message = FRxMessage;
        handler(this, message);
    }
}

bool TSerial::WaitServingDeliveries(const std::function<bool()> &done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(FSyncLock);
    for (;;) {
        if (done())
            return true;
        if (FPending) {
            lock.unlock();
            ServeDelivery();
            lock.lock();
            continue;
        }
        if (timeoutMs < 0) {
            FSyncCond.wait(lock);
        } else if (FSyncCond.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (done())
                return true;
            if (!FPending)
                return false;
        }
    }
}
