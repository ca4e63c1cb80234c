// TSerial: a serial (COM) port component with its event thread.
//
// Public interface used by the rest of the program. The implementation
// (serial/Serial4.cpp and the POSIX port layer beside it) may add private
// members but keeps these names and meanings.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>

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
};
