// SerialPort: a serial (COM) port component with its event thread.
//
// Public interface used by the rest of the program. The implementation
// (serial/serialport*.cpp and the POSIX port layer beside it) may add
// private members but keeps these names and meanings.
//
// The component uses Qt Core only. Its dialog error mode hands the text of
// an error to a handler that the application installs (setDialogHandler);
// without one, the text goes to qWarning.
#pragma once

#include "comdevice.h"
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

class EventThread;

class SerialPort : public QObject {
    Q_OBJECT
public:
    // COM1 .. COM9. Other values pass through unchanged to the device map.
    enum class Port : std::uint8_t { Com1 = 1, Com2, Com3, Com4, Com5, Com6, Com7, Com8, Com9 };
    Q_ENUM(Port)
    // The values are the device control block's parity codes.
    enum class Parity : std::uint8_t { None, Odd, Even, Mark, Space };
    Q_ENUM(Parity)
    enum class DataBits : std::uint8_t { Seven, Eight };
    Q_ENUM(DataBits)
    enum class StopBits : std::uint8_t { One, Two };
    Q_ENUM(StopBits)
    enum class FlowControl : std::uint8_t { None, RtsCts, DtrDsr, XonXoff };
    Q_ENUM(FlowControl)
    // Normal: onRxData announces received bytes. Message: the component
    // cuts framed messages out of them and hands each to onMessage.
    enum class RxEventMode : std::uint8_t { Normal, Message };
    Q_ENUM(RxEventMode)
    // How an error is reported: the dialog handler, onError, or not at all.
    enum class NotifyMode : std::uint8_t { Dialog, Event, None };
    Q_ENUM(NotifyMode)
    // The modem input lines whose changes onSignalChange reports.
    enum class ModemSignal : std::uint8_t { Cts, Dsr, Rlsd };
    Q_ENUM(ModemSignal)
    // The modem output lines setModemLine sets.
    enum class ModemLine : std::uint8_t { Rts, Dtr };
    Q_ENUM(ModemLine)

    using NotifyHandler = std::function<void(SerialPort *sender)>;
    using MessageHandler = std::function<void(SerialPort *sender, const QByteArray &message)>;
    using SignalChangeHandler =
        std::function<void(SerialPort *sender, ModemSignal signal, bool state)>;
    using DialogHandler = std::function<void(const QString &text)>;
    // Which device COM<n> opens; without one, /dev/ttyS<n-1>.
    using DeviceMap = std::function<ComDevice(int port)>;

    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    // The dialog error mode calls this handler with the text, synchronously,
    // on the main thread, where the component showed its error box. It may
    // run a nested event loop (a modal box does): timers and the event
    // thread's deliveries are served inside it. One handler serves every
    // component; an empty one sends the text to qWarning.
    static void setDialogHandler(DialogHandler handler);
    static void setDeviceMap(DeviceMap map);
    // Opens this device instead of what the map says for the port number
    // (empty: the map again). For a port that probes devices one by one.
    void setDevicePath(const QString &path) { m_fixedDevicePath = path; }
    // The device of the current or last open.
    QString devicePath() const { return m_devicePath; }
    static DialogHandler dialogHandler();

    // Properties (getter / setter pairs).
    Port port() const;
    void setPort(Port value);
    std::int32_t baudRate() const;
    void setBaudRate(std::int32_t value);
    Parity parity() const;
    void setParity(Parity value);
    DataBits dataBits() const;
    void setDataBits(DataBits value);
    StopBits stopBits() const;
    void setStopBits(StopBits value);
    std::uint16_t rxQueueSize() const;
    void setRxQueueSize(std::uint16_t value);
    std::uint16_t txQueueSize() const;
    void setTxQueueSize(std::uint16_t value);
    FlowControl flowControl() const;
    void setFlowControl(FlowControl value);
    bool checkParity() const;
    void setCheckParity(bool value);
    std::int32_t rxWaiting();
    std::int32_t txWaiting();
    RxEventMode rxEventMode() const;
    void setRxEventMode(RxEventMode value);
    char messageStartChar() const;
    void setMessageStartChar(char value);
    char messageEndChar() const;
    void setMessageEndChar(char value);
    std::uint16_t messageAppendCount() const;
    void setMessageAppendCount(std::uint16_t value);
    NotifyMode notifyMode() const;
    void setNotifyMode(NotifyMode value);
    std::int32_t errorCode() const;
    // Bytes the last writeString handed to the device (0 when it wrote
    // nothing, fewer than asked when its time ran out).
    std::uint32_t bytesTransferred() const;
    bool waitOnTxFull() const;
    void setWaitOnTxFull(bool value);
    std::uint32_t timeout() const;
    void setTimeout(std::uint32_t value);

    NotifyHandler onRxData;
    NotifyHandler onTxEmpty;
    MessageHandler onMessage;
    NotifyHandler onError;
    NotifyHandler onBreak;
    NotifyHandler onRing;
    SignalChangeHandler onSignalChange;
    // The line went away (a device gone, a far end hung up): the port has
    // closed itself and reported it.
    NotifyHandler onLineLost;

    // Operations.
    bool isActive() const;
    void setActive(bool value);
    void writeString(const QByteArray &data);
    std::int32_t readChar(std::uint8_t &byte);
    void setModemLine(ModemLine line, bool state);

private:
    friend class EventThread;
    friend class SerialPortProbe;  // tests look at the built records and the thread

    // One event handed from the event thread to the main thread.
    struct Delivery {
        enum Kind : std::uint8_t { RxChar, TxEmpty, Cts, Dsr, Rlsd, Break, Ring, WaitError };
        Kind kind = RxChar;
        int code = 0;                 // WaitError: the failed wait's error code
        std::uint32_t openCount = 0;  // the open of the port the event belongs to
    };
    // Where the message receiver stands in the received bytes.
    enum class RxMessageState : std::uint8_t { Idle, Collecting, Trailer, Complete };

    // serialport.cpp: opening, closing, error reports.
    void reopen();
    void closePort();
    void openPort();
    void applySettings();
    void reportLastError(int code, const QString &text = QString());
    // The line is gone (error `code`): close the port, report it once.
    void loseConnection(int code);
    static bool isLineGone(int code);
    void reportError(std::int32_t code);
    void showError(std::int32_t code, const QString &text = QString());

    // serialport_transfer.cpp: the queue counts and the wait for room.
    void updateComStat();
    bool waitForTxRoom(int length);

    // serialport_events.cpp. Event thread side: hands `d` to the main
    // thread and waits until it has been run there.
    void synchronize(const Delivery &d);
    // Main thread side: runs the delivery the event thread is waiting on.
    Q_INVOKABLE void serveDelivery();
    void runDelivery(const Delivery &d);
    void runMessageReceiver();
    void deliverMessage();
    // Waits until done() holds (or `timeoutMs` has passed, if not negative),
    // running the event thread's deliveries meanwhile, so that a thread
    // blocked in a delivery can always go on. Returns done().
    bool waitServingDeliveries(const std::function<bool()> &done, int timeoutMs);
    void wakeThread();

    Port m_port = Port::Com1;
    std::int32_t m_baudRate = 9600;
    Parity m_parity = Parity::None;
    DataBits m_dataBits = DataBits::Seven;
    StopBits m_stopBits = StopBits::One;
    std::atomic<bool> m_active{false};
    std::uint16_t m_rxQueueSize = 1024;
    std::uint16_t m_txQueueSize = 1024;
    FlowControl m_flowControl = FlowControl::None;
    bool m_checkParity = true;
    RxEventMode m_rxEventMode = RxEventMode::Normal;
    char m_messageStartChar = 2;
    char m_messageEndChar = 3;
    std::uint16_t m_messageAppendCount = 0;
    NotifyMode m_notifyMode = NotifyMode::Dialog;
    std::int32_t m_errorCode = 0;
    bool m_waitOnTxFull = true;
    std::uint32_t m_timeout = 10000;
    comm::CommPort m_handle;
    comm::DCB m_dcb;
    comm::COMMTIMEOUTS m_timeouts;
    comm::COMSTAT m_comStat;
    RxMessageState m_rxMsgState = RxMessageState::Idle;
    std::uint16_t m_rxMsgRemaining = 0;
    QByteArray m_rxMessage;
    std::atomic<bool> m_threadActive{false};
    std::atomic<bool> m_ctsState{false};
    std::atomic<bool> m_dsrState{false};
    std::atomic<bool> m_rlsdState{false};
    std::uint32_t m_bytesTransferred = 0;
    std::atomic<bool> m_closing{false};
    std::unique_ptr<EventThread> m_eventThread;

    // Counts the opens, so that an event taken from one open of the port is
    // never delivered after a close and re-open.
    std::atomic<std::uint32_t> m_openCount{0};
    bool m_lineLost = false;  // the last open ended because the line was lost
    QString m_devicePath;     // the device of the current or last open
    QString m_fixedDevicePath;
    int m_inDelivery = 0;     // main thread: deliveries being run just now
    std::uint32_t m_rxDeliveries = 0;  // main thread: receive events run

    // The hand-over between the two threads, under m_syncLock.
    std::mutex m_syncLock;
    std::condition_variable m_syncCond;
    std::optional<Delivery> m_pending;  // posted, not yet taken
    std::uint64_t m_posted = 0;         // deliveries posted
    std::uint64_t m_served = 0;         // deliveries run to their end
};
