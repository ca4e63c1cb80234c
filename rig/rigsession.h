// RigSession: the conversation with one rig over a RigLink. It reads the
// rig (identity, keyer memories, then each keyer setting of the model) as a
// plan of requests built from the model's rows, walked one request at a time
// by each awaited reply and by a one-second tick, and it stores memories and
// settings as a queue of writes built from the same rows, each waiting for
// the rig's OK or NG. It has no widgets: it reports typed results through
// signals, and whoever shows them (the window, a command-line tool) puts
// them into words with storeresult.h.
#pragma once

#include "civmessage.h"
#include "civreceiver.h"
#include "keyercontents.h"
#include "rigmodels.h"
#include "storeresult.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>
#include <vector>

class RigLink;

class RigSession : public QObject {
    Q_OBJECT

public:
    // Where the read stands.
    enum class ReadState : std::uint8_t {
        Off,      // nothing to do: no port, or stopped
        Connect,  // a fresh read is wanted: the next step asks for the IDs
        Reading,  // a request of the plan waits for its answer
        Idle      // finished, or given up
    };
    Q_ENUM(ReadState)

    // One request of the read plan.
    struct ReadRequest {
        enum class What : std::uint8_t { Id, Memory, Setting };
        What what;
        int memory = 0;                             // What::Memory: 1..n
        const civ::KeyerSetting *setting = nullptr; // What::Setting: a row of the model
        QByteArray body;                            // the frame's body after the addresses
        QString status;                             // the progress text while it is read
        int part = 1;                               // What::Setting: which of the row's parts, 1..parts()
    };

    static constexpr int TickMs = 1000;
    static constexpr int DefaultStoreTimeoutMs = 3000;
    // After a write that got no answer in time, the next write waits this
    // share of the store limit, so that a late OK or NG meant for the one
    // given up on arrives while no write waits and is dropped, never taken
    // for the next write's answer.
    static constexpr int LateAnswerShare = 3;
    // Steps without the awaited answer before the read gives up: the ID
    // query, then each of the rig's own requests.
    static constexpr int IdRetries = 3;
    static constexpr int ReadRetries = 4;

    explicit RigSession(RigLink *link, QObject *parent = nullptr);
    ~RigSession() override;

    // The rig model whose rows are in force; the read plan follows it.
    void setModel(const RigModel &model);
    const RigModel &model() const { return *m_model; }
    // The plan the next read walks: the ID query, M1..Mn, each setting.
    const std::vector<ReadRequest> &readPlan() const { return m_plan; }

    // The rig's address; nothing when the operator's text names none (a
    // read then stops with invalidAddress before anything is sent).
    void setAddress(std::optional<std::uint8_t> address) { m_address = address; }
    std::optional<std::uint8_t> address() const { return m_address; }

    // The port was opened: the read starts with the next step. From now on
    // a step that finds the link closed reports it lost.
    void linkOpened();
    // The port is being closed (or could not be opened): nothing is read,
    // and a store ends, its writes naming the reason.
    void linkClosed(store::StopReason reason = store::StopReason::PortClosed);
    // Starts a fresh read with the next step (a new model or address).
    void requestRead();
    // One step of the read, as the tick runs it.
    void step();
    ReadState readState() const { return m_state; }
    // The request the read waits for; null when none.
    const ReadRequest *pendingRequest() const;
    // The last read reached "Ready" and nothing has asked for a fresh one:
    // only then do the values shown match the rig, and only then may a store
    // write them.
    bool storesAllowed() const { return m_readComplete && m_state == ReadState::Idle; }
    // At least one memory arrived in the current read.
    bool dataRead() const { return m_dataRead; }
    // What the current (or last) read has found so far; once the read is
    // complete, each write that ends in OK is counted in, so that it stays
    // what the rig holds.
    const KeyerContents &readContents() const { return m_read; }
    // Unanswered steps the pending request may still take.
    int retriesLeft() const { return m_retriesLeft; }
    // The IDs that answered the current ID query ("5C 64 ").
    QString idList() const { return m_idList; }
    // The tick; tests stop it and step by hand.
    QTimer &ticker() { return m_ticker; }
    const CivReceiver &receiver() const { return m_receiver; }

    // Stores one memory (1..n): trimmed, in upper case unless the model
    // keeps lower case, padded to the memory length. On a rig with a
    // count-up switch per memory, switches (the mask the operator set)
    // also writes that memory's switch where it differs from the rig's.
    // False when it was not started: not allowed now, a store runs, or a
    // character the rig cannot take (then textRefused says which).
    bool storeMemory(int number, const QString &text, std::optional<int> switches = std::nullopt);
    // Stores what is given: the memories by number, then the settings of
    // the model in the order of its rows (a setting it lacks is left out),
    // reporting progress as store-all does. All texts are checked before
    // anything is sent: the rig gets the whole set or nothing of it.
    // Texts and values AsRead (as a read found them in a rig) go as they
    // are, each character one byte; the rig says NG to what it cannot keep.
    bool storeAll(const KeyerContents &values, TextForm form = TextForm::Typed);
    bool isStoring() const { return m_storing; }
    // The items of the running or last store that did not end in OK, and
    // those that did.
    const QList<store::Failure> &storeFailures() const { return m_failures; }
    const QList<store::Item> &storedItems() const { return m_stored; }
    // Why the running or last store ended before its last write.
    store::StopReason stopReason() const { return m_stopReason; }
    // Ends a running store at once, without a report (the program ends).
    void cancelStore();
    int storeTimeoutMs() const { return m_storeTimeoutMs; }
    // After each write the rig answers OK, ask for the item again and
    // compare: what the rig did not keep ends the write as Kept, a read-back
    // without an answer as NotReadBack. A CI-V OK names no item, so a late
    // or doubled OK can be told from the write's own only by asking. On by
    // default; the operator may turn it off, except on a rig whose facts
    // are not published first-hand (RigModel::readsBack).
    void setReadBack(bool on) { m_readBackOption = on; }
    bool readBackOption() const { return m_readBackOption; }
    bool readsBack() const { return m_readBackOption || m_model->readsBack; }
    // Where each store first keeps what the rig held (backups.h); empty,
    // as in tests of the session alone: no backups.
    void setBackupFolder(const QString &folder) { m_backupFolder = folder; }
    QString backupFolder() const { return m_backupFolder; }
    void setStoreTimeoutMs(int ms) { m_storeTimeoutMs = ms; }

public slots:
    // Bytes from the line, one frame at a time through the receiver.
    void receive(const QByteArray &bytes);

signals:
    // Progress of reads and store-all ("Connecting...", "Reading M1 ...",
    // "Storing data...", "Ready", "Rig not responding", "Port closed").
    void progress(const QString &text);
    // A read began: the values shown no longer match the rig.
    void readStarted();
    // A memory's text, the bytes 00-20 at its ends left out: one character per byte
    // of the rig's (Latin-1), so a byte outside printable ASCII that the rig
    // repeated when asked again arrives as it is.
    void memoryRead(int number, const QString &text);
    // A setting's value; a trigger is a memory number 1..n. A value outside
    // the setting's range that the rig repeated arrives as it is.
    void settingRead(civ::SettingKind kind, int value);
    // Memory contents arrived from the rig: the link works.
    void dataArrived();
    // The read reached "Ready", or store-all ended: editing may go on.
    void ready();
    // No answer within the retry budget; the read has stopped.
    void notResponding();
    // The address names no rig; the read has stopped. firstReport is false
    // while no valid address has been read with since the last report.
    void invalidAddress(bool firstReport);
    // The link was found closed during a read; the read has stopped.
    void linkLost();
    // A memory text is about to be written (trimmed, upper case).
    void memoryStoring(int number, const QString &text);
    // A store was not started: the memory's text holds a character the rig
    // cannot send (the first one), or it cannot run now.
    void textRefused(int number, char32_t character);
    void storeRefused(store::Refusal refusal);
    // Store-all began, and a store ended (completed false when it was
    // cancelled or stopped before its last write: see storeFailures).
    void storeAllStarted();
    void storeFinished(bool completed);
    // Before its first write a store kept what the rig held in a backup
    // (path; written false when the newest backup held it already), or
    // could not: the store goes on all the same.
    void backupKept(const QString &path, bool written);
    void backupFailed(const QString &error);
    // One write goes out, and how it ended: with why the store stopped
    // (PortClosed, Stopped) and what the rig holds instead (Kept), so that
    // store::failureText(item, result, reason, kept) puts it into words.
    void writeStarted(const store::Item &item);
    void writeEnded(const store::Item &item, store::WriteResult result, store::StopReason reason,
                    const QString &kept);
    // An OK or NG came that answers no write waiting for it (it came late,
    // twice, or before the write's own echo); it was dropped.
    void staleAnswer(bool ok);

private:
    struct Write {
        store::Item item;
        QByteArray body;
        QString text;  // a memory's prepared text
        int value = 0; // a setting's value, as the frame carries it
        QByteArray readBody;  // the request that reads the item back
        const civ::KeyerSetting *row = nullptr;  // a setting's row, to decode the read-back
    };

    void buildPlan();
    bool checkAddress();
    void startRead();
    void sendPending();
    void stopRead(ReadState state);
    void finishReady();
    void giveUp();
    void dispatch(const civ::Message &message);
    bool isReplyForUs(const civ::Message &message) const;
    void noteOwnFrame(char byte);
    void takeAnswer(const civ::Message &message);
    void answered();
    bool isRepeatedReply(const QByteArray &frameBody);
    bool canStore();
    bool checkTexts(const QMap<int, QString> &memories, TextForm form = TextForm::Typed);
    void stopStore(store::StopReason reason);
    void reportReadStateSoon();
    void reportProgress(const QString &text);
    void reportProgressOnce(const QString &text);
    QString readStateText() const;
    void startStore(std::deque<Write> writes, bool all);
    void sendNextWrite();
    void endWrite(store::WriteResult result, const QString &kept = QString());
    void readBack();
    void keepSettingPart(int value);
    bool takeReadBack(const civ::Message &message);
    void keepBackup();
    void onLinkLost();

    RigLink *m_link;
    CivReceiver m_receiver;
    QTimer m_ticker;
    QTimer m_storeDeadline;

    const RigModel *m_model;
    std::optional<std::uint8_t> m_address;
    std::vector<ReadRequest> m_plan;

    // The read.
    ReadState m_state = ReadState::Off;
    std::size_t m_pending = 0;  // index into m_plan while Reading
    bool m_answered = false;    // the pending request got its answer
    bool m_sentSinceTick = false;  // the pending request went out after the last tick
    int m_retriesLeft = 0;
    QByteArray m_oddReply;      // an odd reply to the pending request, awaiting its repeat
    bool m_oddAskedAgain = false;  // the request went out again since that reply
    QString m_idList;
    QString m_lastProgress;
    KeyerContents m_read;
    int m_partsRead = 0;        // a setting read in parts: the parts so far
    bool m_dataRead = false;
    bool m_readComplete = false;
    bool m_badAddressReported = false;
    bool m_linkExpected = false;

    // The store.
    bool m_storing = false;
    bool m_storeAll = false;
    bool m_waiting = false;
    // The line brings back what this side sends (a CI-V bus echoes every
    // frame): then a write's answer counts only after the write's own echo.
    bool m_lineEchoes = false;
    bool m_echoSeen = false;  // the waiting write's echo has come back
    bool m_readBackOption = true;
    bool m_verifying = false;  // the waiting write got OK; its read-back is asked for
    QByteArray m_lineBytes;   // received since the last frame end
    std::uint8_t m_storeAddress = 0;  // fixed when the store starts
    std::deque<Write> m_writes;
    Write m_current;
    QList<store::Failure> m_failures;
    QList<store::Item> m_stored;
    store::StopReason m_stopReason = store::StopReason::PortClosed;
    int m_storeTimeoutMs = DefaultStoreTimeoutMs;
    int m_storeGeneration = 0;
    QString m_backupFolder;
};
