// TSerial: a serial (COM) port component with its event thread.
//
// Public interface used by the rest of the program. The implementation
// (serial/Serial4.cpp and the POSIX port layer beside it) may add private
// members but keeps these names and meanings.
#pragma once

#include "commport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TEventThread;

using sPorts = std::uint8_t;  // 1 .. 9

enum eParity : std::uint8_t { paNone, PaOdd, paEven, paMark, paSpace };
enum eDataBits : std::uint8_t { d7bit, d8bit };
enum eStopBits : std::uint8_t { st1bit, st2bit };
enum eFlowControl : std::uint8_t { fcNone, fcRTS_CTS, fcDTR_DSR, fcXON_XOF };
enum eOpModes : std::uint8_t { rxNormal, rxMessage };
enum eNotifyErr : std::uint8_t { neDialog, neEvent, neNone };
enum eModemInSignal : std::uint8_t { miCTS, miDSR, miRLSD };

constexpr std::uint8_t mlRTS = 0;
constexpr std::uint8_t mlDTR = 1;

class TSerial;
using TNotifyEvent = std::function<void(TSerial *Sender)>;
using TRxMessageEvent = std::function<void(TSerial *Sender, const QByteArray &RxMessage)>;
using TSignalChangeEvent =
    std::function<void(TSerial *Sender, eModemInSignal Signal, bool SignalState)>;

class TSerial : public QObject {
    Q_OBJECT
public:
    explicit TSerial(QObject *Owner = nullptr);
    ~TSerial() override;

    // Published properties (getter / setter pairs).
    sPorts Port() const;
    void SetPort(sPorts Value);
    std::int32_t Baudrate() const;
    void SetBaudrate(std::int32_t Value);
    eParity Parity() const;
    void SetParity(eParity Value);
    eDataBits DataBits() const;
    void SetDataBits(eDataBits Value);
    eStopBits StopBits() const;
    void SetStopBits(eStopBits Value);
    std::uint16_t RxQueueSize() const;
    void SetRxQueueSize(std::uint16_t Value);
    std::uint16_t TxQueueSize() const;
    void SetTxQueueSize(std::uint16_t Value);
    eFlowControl FlowMode() const;
    void SetFlowMode(eFlowControl Value);
    bool CheckParity() const;
    void SetCheckParity(bool Value);
    std::int32_t RxWaiting();
    std::int32_t TxWaiting();
    eOpModes RxEventMode() const;
    void SetRxEventMode(eOpModes Value);
    char MessageStartChar() const;
    void SetMessageStartChar(char Value);
    char MessageEndChar() const;
    void SetMessageEndChar(char Value);
    std::uint16_t MessageAppendCount() const;
    void SetMessageAppendCount(std::uint16_t Value);
    eNotifyErr NotifyErrors() const;
    void SetNotifyErrors(eNotifyErr Value);
    std::int32_t ErrorCode() const;
    // Bytes the last WriteString handed to the device (0 when it wrote
    // nothing, fewer than asked when its time ran out).
    std::uint32_t BytesTransferred() const;
    bool WaitOnTxFull() const;
    void SetWaitOnTxFull(bool Value);
    std::uint32_t Timeout() const;
    void SetTimeout(std::uint32_t Value);

    TNotifyEvent OnRxData;
    TNotifyEvent OnTxEmpty;
    TRxMessageEvent OnMessage;
    TNotifyEvent OnError;
    TNotifyEvent OnBreak;
    TNotifyEvent OnRing;
    TSignalChangeEvent OnSignalChange;

    // Public operations.
    bool Active() const;
    void SetActive(bool Value);
    void WriteString(const QByteArray &S);
    std::int32_t ReadChar(std::uint8_t &B);
    void SetModemLine(std::uint8_t Line, bool State);

private:
    friend class TEventThread;
    friend class TSerialProbe;  // tests look at the built records and the thread

    // One event handed from the event thread to the main thread.
    struct TDelivery {
        enum Kind : std::uint8_t { RxChar, TxEmpty, CTS, DSR, RLSD, Break, Ring, WaitError };
        Kind kind = RxChar;
        int code = 0;                 // WaitError: the failed wait's error code
        std::uint32_t openCount = 0;  // the open of the port the event belongs to
    };
    enum : std::uint8_t { rmIdle, rmCollecting, rmTrailer, rmComplete };

    void Reopen();
    void ClosePort();
    void OpenPort();
    void ApplySettings();
    void ReportLastError(int Code, const QString &Text = QString());
    // The line is gone (error Code): close the port, report it once.
    void LoseConnection(int Code);
    static bool IsLineGone(int Code);
    void ReportError(std::int32_t Code);
    void ShowError(std::int32_t Code, const QString &Text = QString());
    void UpdateComStat();
    bool WaitForTxRoom(int Length);

    // Event thread side: hands `d` to the main thread and waits until it has
    // been run there.
    void Synchronize(const TDelivery &d);
    // Main thread side: runs the delivery the event thread is waiting on.
    Q_INVOKABLE void ServeDelivery();
    void RunDelivery(const TDelivery &d);
    void RunMessageReceiver();
    void DoMessage();
    // Waits until done() holds (or `timeoutMs` has passed, if not negative),
    // running the event thread's deliveries meanwhile, so that a thread
    // blocked in a delivery can always go on. Returns done().
    bool WaitServingDeliveries(const std::function<bool()> &done, int timeoutMs);
    void WakeThread();

    sPorts FPort = 1;
    std::int32_t FBaudrate = 9600;
    eParity FParity = paNone;
    eDataBits FDataBits = d7bit;
    eStopBits FStopBits = st1bit;
    std::atomic<bool> FActive{false};
    std::uint16_t FRxQueueSize = 1024;
    std::uint16_t FTxQueueSize = 1024;
    eFlowControl FFlowMode = fcNone;
    bool FCheckParity = true;
    eOpModes FRxEventMode = rxNormal;
    char FMessageStartChar = 2;
    char FMessageEndChar = 3;
    std::uint16_t FMessageAppendCount = 0;
    eNotifyErr FNotifyErrors = neDialog;
    std::int32_t FErrorCode = 0;
    bool FWaitOnTxFull = true;
    std::uint32_t FTimeout = 10000;
    comm::CommPort FHandle;
    comm::DCB FDCB;
    comm::COMMTIMEOUTS FTimeouts;
    comm::COMSTAT FComStat;
    std::uint8_t FRxMsgState = rmIdle;
    std::uint16_t FRxMsgRemaining = 0;
    QByteArray FRxMessage;
    std::atomic<bool> FThreadActive{false};
    std::atomic<bool> FCTSState{false};
    std::atomic<bool> FDSRState{false};
    std::atomic<bool> FRLSDState{false};
    std::uint32_t FBytesTransferred = 0;
    std::atomic<bool> FClosing{false};
    std::unique_ptr<TEventThread> FEventThread;

    // Counts the opens, so that an event taken from one open of the port is
    // never delivered after a close and re-open.
    std::atomic<std::uint32_t> FOpenCount{0};
    bool FLineLost = false;  // the last open ended because the line was lost
    QString FDevicePath;  // the device of the current or last open
    int FInDelivery = 0;  // main thread: deliveries being run just now
    std::uint32_t FRxDeliveries = 0;  // main thread: receive events run

    // The hand-over between the two threads, under FSyncLock.
    std::mutex FSyncLock;
    std::condition_variable FSyncCond;
    std::optional<TDelivery> FPending;  // posted, not yet taken
    std::uint64_t FPosted = 0;          // deliveries posted
    std::uint64_t FServed = 0;          // deliveries run to their end
};
