// RigFinder: which rig answers where. It probes every device at once, each
// at each rate from the fastest down: it sends only the ID query to every
// device on the line (FE FE 00 E0 19 00 FD) and listens as long as the query
// and an answer take on the wire at that rate, plus the time a rig and its
// interface take to turn the query into an answer (counted from the query's
// echo when that comes back late).
// Every ID reply addressed to us is a rig found: its ID (the model), the
// address it answered from, the device and the rate. All rigs of one CI-V
// line share its rate, so a device where a rig answered is not tried at the
// slower rates: each rig is found once, at the fastest rate it answers
// (a rig whose port is set to "Auto" answers at several). The finder writes
// nothing else, and a device that is busy (another program has it) is
// skipped.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct FoundRig {
    QString device;
    int baudRate = 0;          // 0: a rig on the network, at whatever rate its server's line runs
    std::uint8_t id = 0;       // what the rig answered the ID query with
    std::uint8_t address = 0;  // the address its answer came from
    QStringList models;        // the models with that ID (several rigs may share one)
};

class RigFinder : public QObject {
    Q_OBJECT

public:
    // What is allowed beyond the wire time for a rig's answer to reach us:
    // the rig's own answer time and the hold of a USB serial chip (see
    // rigfinder.cpp for where the figures come from).
    static constexpr int TurnaroundMs = 25;
    // Beyond that, for a rig behind a network server: the way there and back.
    static constexpr int NetworkAllowanceMs = 100;
    // How long one rate of a device is listened to: the query, its echo and
    // one reply on the wire at that rate, and the turnaround. A network
    // device (rate 0 here) is allowed the slowest rate and the network's time.
    static int listenMs(int baudRate, bool network = false);
    // After a reply, how long a further rig on the same line has to answer.
    static int nextReplyMs(int baudRate, bool network = false);

    explicit RigFinder(QObject *parent = nullptr);
    ~RigFinder() override;

    // Probes the devices at the rates, all devices side by side; progress
    // and results come as signals, finished() last. A running search is
    // cancelled first. A network device (tcp://) is probed once: the rate
    // of the rig's line is its server's.
    void start(const QStringList &devices, QList<int> rates);
    void cancel();
    bool isRunning() const { return m_running; }
    QList<FoundRig> results() const { return m_found; }

signals:
    // A device is being listened to at a rate (0 for a network device).
    void probing(const QString &device, int baudRate);
    void deviceSkipped(const QString &device, const QString &reason);
    void found(const FoundRig &rig);
    void finished(bool cancelled);

private:
    class Probe;

    void rigAnswered(const FoundRig &rig);
    void probeEnded();

    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<std::unique_ptr<Probe>> m_retired;  // a finished search's, deleted from the event loop
    QList<int> m_rates;
    bool m_running = false;
    QList<FoundRig> m_found;
};
