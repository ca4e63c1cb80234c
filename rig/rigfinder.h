// RigFinder: which rig answers where. It opens each device in turn, at each
// rate (fastest first), sends only the ID query to every device on the line
// (FE FE 00 E0 19 00 FD) and listens for a short while; every ID reply
// addressed to us is a rig found: its ID (the model), the address it
// answered from, the device and the rate. It writes nothing else, and a
// device that is busy (another program has it) is skipped.
#pragma once

#include "civreceiver.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>

class SerialPort;

struct FoundRig {
    QString device;
    int baudRate = 0;
    std::uint8_t id = 0;       // what the rig answered the ID query with
    std::uint8_t address = 0;  // the address its answer came from
    QStringList models;        // the models with that ID (several rigs may share one)
};

class RigFinder : public QObject {
    Q_OBJECT

public:
    // How long each rate of each device is listened to.
    static constexpr int ListenMs = 300;

    explicit RigFinder(QObject *parent = nullptr);
    ~RigFinder() override;

    // Probes the devices at the rates; progress and results come as signals,
    // finished() last. A running search is cancelled first.
    void start(const QStringList &devices, QList<int> rates);
    void cancel();
    bool isRunning() const { return m_running; }
    QList<FoundRig> results() const { return m_found; }

signals:
    void probing(const QString &device, int baudRate);
    void deviceSkipped(const QString &device, const QString &reason);
    void found(const FoundRig &rig);
    void finished(bool cancelled);

private:
    void next();
    void listenEnded();
    void received();

    SerialPort *m_port;
    CivReceiver m_receiver;
    QTimer m_listen;
    QStringList m_devices;
    QList<int> m_rates;
    int m_device = 0;
    int m_rate = 0;
    bool m_running = false;
    QList<FoundRig> m_found;
};
