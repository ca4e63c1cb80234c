// What SerialPort keeps behind its interface: the settings, the port of the
// POSIX layer under it with the records built for it, the message receiver,
// and the hand-over between the event thread and the main thread.
//
// Private to serial/: the component's own files and the event thread use
// it, and so do the tests of serial/, which look at the records built and
// at the thread. Nothing else includes it.
#pragma once

#include "commport.h"
#include "serialport.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class EventThread;

struct SerialPort::Private {
    explicit Private(SerialPort *owner);
    ~Private();
    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;

    // The state behind `port`.
    static Private &of(SerialPort &port) { return *port.d; }

    // One event handed from the event thread to the main thread.
    struct Delivery {
        enum Kind : std::uint8_t { RxChar, TxEmpty, Cts, Dsr, Rlsd, Break, Ring, WaitError };
        Kind kind = RxChar;
        SerialFault fault;            // WaitError: what the failed wait left
        std::uint32_t openCount = 0;  // the open of the port the event belongs to
    };
    // Where the message receiver stands in the received bytes.
    enum class RxMessageState : std::uint8_t { Idle, Collecting, Trailer, Complete };

    // serialport_open.cpp: opening and closing (reopen in serialport.cpp).
    void reopen();
    void closePort();
    void openPort();
    // The rest of an open once the device is open: queues, settings, lines,
    // the event thread.
    void completeOpen();
    // A network device opened on a thread of its own: its start, its end
    // on the main thread, and calling it off.
    void startBackgroundOpen(const ComDevice &device);
    void finishBackgroundOpen(std::uint64_t generation, bool ok, const SerialFault &fault);
    void cancelBackgroundOpen();
    void applySettings();
    // serialport.cpp: error reports. Stores `fault` and reports it by the
    // notify mode; `text` is what the dialog mode shows (the fault's own
    // text when empty). A Pending fault is stored and never reported. NotActive and StringTooLong, which no
    // system call causes, are stored only where the event mode reports
    // them to a connected slot.
    void report(const SerialFault &fault, const QString &text = QString());
    // The failure a call of the port layer at `stage` just left.
    SerialFault lastFault(comm::Stage stage) const;
    // The line is gone: close the port, report `fault` once.
    void loseConnection(const SerialFault &fault);
    // How the reports name the port: "COM2 (/dev/ttyUSB0)", or the device
    // alone when it was given by its path (setDevicePath).
    QString portName() const;
    // serialport_transfer.cpp: the queue counts and the wait for room.
    void updateComStat();
    bool waitForTxRoom(int length);

    // serialport_events.cpp. Event thread side: hands `d` to the main
    // thread and waits until it has been run there.
    void synchronize(const Delivery &d);
    // Main thread side: runs the delivery the event thread is waiting on
    // (SerialPort::serveDelivery, called by name, hands it here).
    void serveDelivery();
    void runDelivery(const Delivery &d);
    void runMessageReceiver();
    void takeMessageByte(char c);
    void deliverMessage();
    // The most bytes the message receiver takes from the line at a time.
    static constexpr int MessageReadBytes = 4096;
    // Waits until done() holds (or `timeoutMs` has passed, if not negative),
    // running the event thread's deliveries meanwhile, so that a thread
    // blocked in a delivery can always go on. Returns done().
    bool waitServingDeliveries(const std::function<bool()> &done, int timeoutMs);
    void wakeThread();

    SerialPort *const q;  // the component: its handlers, its public operations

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
    SerialFault m_fault;  // the last failure stored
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
    int m_connectTimeoutMs = comm::kConnectTimeoutMs;
    // Opening a network device on a thread of its own (main thread's side;
    // the thread touches only m_handle until it has posted its end).
    bool m_openInBackground = false;
    bool m_opening = false;
    std::uint64_t m_openGeneration = 0;  // which background open counts
    std::thread m_openThread;
    QString m_openMissingHint;
    // The open's end, handed from its thread under m_openEndLock; the thread
    // starts m_openEnded through Qt's own queue (a call by name, so that no
    // object of ours crosses the threads outside a lock we take), and its
    // timeout takes the end on the port's thread.
    std::mutex m_openEndLock;
    std::uint64_t m_openEndGeneration = 0;
    bool m_openEndOk = false;
    SerialFault m_openEndFault;
    QTimer m_openEnded;
    int m_inDelivery = 0;     // main thread: deliveries being run just now
    std::uint32_t m_rxDeliveries = 0;  // main thread: receive events run

    // The hand-over between the two threads, under m_syncLock.
    std::mutex m_syncLock;
    std::condition_variable m_syncCond;
    std::optional<Delivery> m_pending;  // posted, not yet taken
    std::uint64_t m_posted = 0;         // deliveries posted
    std::uint64_t m_served = 0;         // deliveries run to their end
};
