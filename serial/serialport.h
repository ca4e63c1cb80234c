// SerialPort: a serial (COM) port component with its event thread.
//
// Public interface used by the rest of the program. What the component
// keeps behind it (its state, the port layer it drives, its event
// thread) is in serialport_p.h, which only serial/ and its tests include.
//
// The component uses Qt Core only. Every failure is one SerialError with
// the system's text; notifyMode says how it is reported: the dialog mode
// hands the text to a handler that the application installs
// (setDialogHandler; without one, the text goes to qWarning), the event
// mode emits errorOccurred, and the third mode says nothing. Whatever the
// mode, error() holds the last failure. The port's events (received data,
// a lost line, the modem lines) are signals, emitted on the main thread.
#pragma once

#include "comdevice.h"
#include "serialerror.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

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
    // Normal: rxData announces received bytes. Message: the component
    // cuts framed messages out of them and emits each as message.
    enum class RxEventMode : std::uint8_t { Normal, Message };
    Q_ENUM(RxEventMode)
    // How an error is reported: the dialog handler, errorOccurred, or not at all.
    enum class NotifyMode : std::uint8_t { Dialog, Event, None };
    Q_ENUM(NotifyMode)
    // The modem input lines whose changes signalChanged reports.
    enum class ModemSignal : std::uint8_t { Cts, Dsr, Rlsd };
    Q_ENUM(ModemSignal)
    // The modem output lines setModemLine sets.
    enum class ModemLine : std::uint8_t { Rts, Dtr };
    Q_ENUM(ModemLine)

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
    void setDevicePath(const QString &path);
    // The device of the current or last open.
    QString devicePath() const;
    // How long opening a tcp://HOST:PORT device waits for the connection, in
    // milliseconds (3000 unless set). Opening blocks the calling thread,
    // unless it runs in the background.
    int connectTimeout() const;
    void setConnectTimeout(int ms);
    // With this on, setActive(true) of a network device (tcp://) returns at
    // once: the name lookup and the connect run on a thread of their own,
    // isOpening() is true meanwhile, and openFinished() tells the end on
    // this thread, after the failure's report. setActive(false), or a
    // setting that reopens, calls a pending open off at once (without
    // openFinished). Other devices open as before. Off unless set.
    void setOpenInBackground(bool on);
    bool isOpening() const;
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
    // The last failure stored (None before any); reading it never resets it.
    SerialError error() const;
    // Its text: the component's own, or the system's for the code behind
    // it. The dialog mode's report of an open or a lost line adds the
    // port's name and, where one helps, advice.
    QString errorText() const;
    // The system's code behind error(), for a log or a test of serial/
    // itself (-1 for NotActive and -2 for StringTooLong, the component's
    // own codes); callers decide by error().
    std::int32_t errorCode() const;
    // Bytes the last writeString handed to the device (0 when it wrote
    // nothing, fewer than asked when its time ran out).
    std::uint32_t bytesTransferred() const;
    bool waitOnTxFull() const;
    void setWaitOnTxFull(bool value);
    std::uint32_t timeout() const;
    void setTimeout(std::uint32_t value);

    // Operations.
    bool isActive() const;
    void setActive(bool value);
    void writeString(const QByteArray &data);
    std::int32_t readChar(std::uint8_t &byte);
    // What has arrived, at most maxBytes, in the order it came; empty when
    // nothing has. Never waits. Like readChar, a failing read yields what
    // came before it and is not reported.
    QByteArray read(int maxBytes);
    void setModemLine(ModemLine line, bool state);

    // The state and the workings behind this interface, the event thread's
    // side included. Only named here: serialport_p.h defines it, for serial/
    // itself and its tests, which reach a port's state by Private::of().
    struct Private;

signals:
    // Bytes arrived (Normal mode); take them with read. One signal per
    // wake-up of the event thread, however many bytes came.
    void rxData();
    // A whole framed message arrived (Message mode). Only while something
    // is connected here does the component read the bytes in Message mode.
    void message(const QByteArray &message);
    // The transmit queue has drained after a write.
    void txEmpty();
    void breakDetected();
    void ring();
    void signalChanged(SerialPort::ModemSignal signal, bool state);
    // The event error mode's report. Only when something is connected does
    // a NotActive or StringTooLong failure change error().
    void errorOccurred(SerialError error);
    // The line went away (a device gone, a far end hung up): the port has
    // closed itself and reported it.
    void lineLost();
    // A background open ended: active, or failed (reported already).
    void openFinished(bool active);

private:
    // Runs the delivery the event thread is waiting on, on the main thread.
    // The thread asks for it by a queued call by name: Qt then keeps the
    // call in its own memory, where ThreadSanitizer, which cannot see Qt's
    // locks, does not mistake the hand-over for a race.
    Q_INVOKABLE void serveDelivery();

    std::unique_ptr<Private> d;
};
