// RigSession: the conversation with one rig over a RigLink. It reads the
// rig (identity, keyer memories, key speed, serial-number settings) one
// request at a time, moved on by each reply and by a one-second tick, and
// stores memories and settings one write at a time, each waiting for the
// rig's OK or NG. It has no widgets: it reports through signals, and whoever
// shows them (the window, a command-line tool) decides how.
#pragma once

#include "civmessage.h"
#include "civreceiver.h"
#include "rigmodels.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>

class RigLink;

class RigSession : public QObject {
    Q_OBJECT

public:
    // Where the read stands.
    enum class ReadState : std::uint8_t {
        Off,               // nothing to do: no port, or stopped
        Connect,           // a fresh read is wanted: the next step asks for the IDs
        AwaitId,
        ReadMemory,
        ReadKeySpeed,
        ReadNumberStyle,
        ReadTrigger,
        ReadSerialNumber,
        Idle               // finished, or given up
    };
    Q_ENUM(ReadState)

    // How one write ended.
    enum class WriteResult { Ok, Ng, NoAnswer, NotRead, PortClosed, Cancelled };
    Q_ENUM(WriteResult)

    // What store-all writes besides the memories.
    struct Settings {
        int keySpeed = 0;       // 0..255
        int numberStyle = 0;    // index 0..4
        int trigger = 0;        // index 0..3, the memory that counts up
        int serialNumber = 1;   // 1..9999
    };

    static constexpr int TickMs = 1000;
    static constexpr int DefaultStoreTimeoutMs = 3000;

    explicit RigSession(RigLink *link, QObject *parent = nullptr);
    ~RigSession() override;

    // The rig model whose profile is in force. An unknown name keeps the
    // profile it had, with no known memory length (stores are refused).
    void setModel(const QString &name);
    QString modelName() const { return m_modelName; }
    QString modelId() const { return m_modelId; }
    int memoryLength() const { return m_memoryLength; }
    int memoryCount() const { return m_memoryCount; }
    bool hasKeySpeed() const { return m_hasKeySpeed; }
    bool hasSerialNumberSettings() const { return m_hasSerialSettings; }

    // The rig's address as the operator wrote it; read at every send.
    void setAddressText(const QString &text) { m_addressText = text; }
    QString addressText() const { return m_addressText; }

    // The port was opened: the read starts with the next step. From now on
    // a step that finds the link closed reports it lost.
    void linkOpened();
    // The port is being closed (or could not be opened): nothing is read,
    // and a write that waits for its answer ends as "the port is closed".
    void linkClosed();
    // Starts a fresh read with the next step (a new model or address).
    void requestRead();
    // One step of the read, as the tick runs it.
    void step();
    ReadState readState() const { return m_state; }
    // The last read reached "Ready" and nothing has asked for a fresh one:
    // only then do the values shown match the rig, and only then may a store
    // write them.
    bool storesAllowed() const { return m_readComplete && m_state == ReadState::Idle; }
    // At least one memory arrived in the current read.
    bool dataRead() const { return m_dataRead; }
    // The tick; tests stop it and step by hand.
    QTimer &ticker() { return m_ticker; }

    // Stores one memory (1..memoryCount()): trimmed, in upper case unless the
    // model keeps lower case, padded to the memory length. False when it was not started (not allowed now, a store runs,
    // or a character the rig cannot take: then writeError says which).
    bool storeMemory(int number, const QString &text);
    // Stores the memories (each text as storeMemory prepares it), then the
    // settings the model has. All texts are checked before anything is sent.
    bool storeAll(const QStringList &memories, const Settings &settings);
    // What a selective store writes: only what is given, in the order of
    // store-all (memories by number, key speed, style, trigger, serial).
    struct Changes {
        QMap<int, QString> memories;  // memory number -> text
        std::optional<int> keySpeed;
        std::optional<int> numberStyle;
        std::optional<int> trigger;   // index 0..3, the memory that counts up
        std::optional<int> serialNumber;
    };
    // As store-all, with only the given items; a setting the model lacks is
    // left out.
    bool storeChanges(const Changes &changes);
    bool isStoring() const { return m_storing; }
    // Ends a running store at once, without a report (the program ends).
    void cancelStore();
    int storeTimeoutMs() const { return m_storeTimeoutMs; }
    void setStoreTimeoutMs(int ms) { m_storeTimeoutMs = ms; }

    // The text a store sends for a field's text (before padding), for the
    // given model (null: upper case).
    static QString preparedText(const QString &text, const RigModel *model);
    // "Error writing Mn: cannot send 'x'" for the first character of a
    // memory text that the model cannot take; empty when all can go.
    static QString unsendableReport(int number, const QString &text, const RigModel *model);
    // The model in force; null when the chosen name is unknown.
    const RigModel *model() const { return m_model; }

    // What the replies since the last requests delivered; -1 (or memory
    // number 0) where nothing came since the value was asked for.
    struct Received {
        int memoryNumber = 0;
        QString memoryText;
        int keySpeed = -1;
        int numberStyle = -1;
        int trigger = -1;
        int serialNumber = -1;
    };
    Received received() const
    {
        return {m_receivedMemoryNumber, m_receivedMemoryText, m_keySpeed, m_numberStyle, m_trigger, m_serialNumber};
    }
    // Unanswered steps the pending request may still take.
    int retriesLeft() const { return m_retriesLeft; }
    // The IDs that answered the current ID query ("5C 64 ").
    QString idList() const { return m_idList; }
    const CivReceiver &receiver() const { return m_receiver; }

public slots:
    // Bytes from the line, one frame at a time through the receiver.
    void receive(const QByteArray &bytes);

signals:
    // Progress of reads and store-all ("Connecting...", "Reading M1 ...",
    // "Storing data...", "Ready", "Rig not responding", "Port closed").
    void progress(const QString &text);
    // A write's error, or an empty text when a memory store begins.
    void writeError(const QString &text);
    // A read began: the values shown no longer match the rig.
    void readStarted();
    void memoryRead(int number, const QString &text);
    void keySpeedRead(int value);
    void numberStyleRead(int value);
    void triggerRead(int value);
    void serialNumberRead(int value);
    // Memory contents arrived from the rig: the link works.
    void dataArrived();
    // The read reached "Ready", or store-all ended: editing may go on.
    void ready();
    // No answer within the retry budget; the read has stopped.
    void notResponding();
    // The address text names no address; the read has stopped. firstReport
    // is false while the previous invalid text has not been replaced by a
    // valid one.
    void invalidAddress(const QString &text, bool firstReport);
    // The link was found closed during a read; the read has stopped.
    void linkLost();
    // A memory text is about to be written (trimmed, upper case).
    void memoryStoring(int number, const QString &text);
    // Store-all began, and ended (completed false when it was cancelled).
    void storeAllStarted();
    void storeFinished(bool completed);
    // One write ended: its item as the error texts name it ("M1", "key
    // speed", "number style", "count up trigger mem", "serial number").
    void writeEnded(const QString &item, RigSession::WriteResult result);

private:
    struct Write {
        QByteArray body;
        QString errorText;
    };

    bool checkAddress();
    void request(const QByteArray &body, const QString &status, ReadState next);
    void finishReady();
    void giveUp();
    void dispatch(const civ::Message &message);
    bool isReplyForUs(const civ::Message &message) const;
    void onMemoryReply(const civ::Message &message);
    QByteArray memoryWriteBody(int number, const QString &text) const;
    QByteArray itemBody(const SettingItem &item) const;
    void startStore(std::deque<Write> writes, bool all);
    void sendNextWrite();
    void endWrite(WriteResult result);
    void onLinkLost();

    RigLink *m_link;
    CivReceiver m_receiver;
    QTimer m_ticker;
    QTimer m_storeDeadline;

    // Profile of the model in force.
    QString m_modelName;
    QString m_modelId = QStringLiteral("5C");
    int m_memoryLength = 55;
    int m_memoryCount = 4;
    bool m_hasKeySpeed = false;
    bool m_hasSerialSettings = false;
    SettingItem m_items[3];
    const RigModel *m_model = nullptr;
    QString m_addressText;

    // The read.
    ReadState m_state = ReadState::Off;
    int m_retriesLeft = 0;
    QString m_idList;
    int m_receivedMemoryNumber = 0;
    QString m_receivedMemoryText;
    int m_memoryNumber = 0;
    bool m_dataRead = false;
    bool m_readComplete = false;
    bool m_badAddressReported = false;
    bool m_linkExpected = false;
    int m_keySpeed = -1;
    int m_numberStyle = -1;
    int m_trigger = -1;
    int m_serialNumber = -1;

    // The store.
    bool m_storing = false;
    bool m_storeAll = false;
    bool m_waiting = false;
    std::deque<Write> m_writes;
    Write m_current;
    int m_storeTimeoutMs = DefaultStoreTimeoutMs;
    int m_storeGeneration = 0;
};
