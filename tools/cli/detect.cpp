#include "detect.h"

#include "clirun.h"
#include "comdevices.h"
#include "rigfinder.h"
#include "rigmodels.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace {
// The COM port that opens this device (through the COM device map), else
// the device itself: what --port takes to reach it.
QString portName(const QString &device)
{
    const int number = portOfDevice(device);
    return number > 0 ? QStringLiteral("COM%1").arg(number) : device;
}
}  // namespace

int detectRigs(bool json)
{
    const SystemSerialDevices system;
    QStringList paths;
    for (const SerialDevice &d : knownDevices(system))
        paths << d.path;
    if (paths.isEmpty()) {
        std::fprintf(stderr, "tolvane-cli: no serial devices found\n");
        return exitcode::NoAnswer;
    }

    const bool progress = isatty(STDERR_FILENO);
    RigFinder finder;
    QObject::connect(&finder, &RigFinder::probing, [progress](const QString &device, int rate) {
        if (progress) {
            if (rate > 0)
                std::fprintf(stderr, "\r\033[Kprobing %s at %d baud", qUtf8Printable(device), rate);
            else
                std::fprintf(stderr, "\r\033[Kprobing %s", qUtf8Printable(device));
            std::fflush(stderr);
        }
    });
    QObject::connect(&finder, &RigFinder::deviceSkipped, [](const QString &device, const QString &reason) {
        std::fprintf(stderr, "%stolvane-cli: %s skipped: %s\n", isatty(STDERR_FILENO) ? "\r\033[K" : "",
                     qUtf8Printable(device), qUtf8Printable(reason));
    });
    QObject::connect(&finder, &RigFinder::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    finder.start(paths, QList<int>(civ::supportedBaudRates().begin(), civ::supportedBaudRates().end()));
    if (finder.isRunning())
        QCoreApplication::exec();
    if (progress)
        std::fprintf(stderr, "\r\033[K");

    const QList<FoundRig> found = finder.results();
    if (json) {
        QJsonArray rigs;
        for (const FoundRig &r : found) {
            QJsonObject o;
            o.insert(QStringLiteral("port"), portName(r.device));
            o.insert(QStringLiteral("device"), r.device);
            o.insert(QStringLiteral("baud"), r.baudRate > 0 ? QJsonValue(r.baudRate) : QJsonValue());
            o.insert(QStringLiteral("id"), civ::modelIdText(r.id));
            o.insert(QStringLiteral("address"), civ::modelIdText(r.address));
            o.insert(QStringLiteral("models"), QJsonArray::fromStringList(r.models));
            rigs.append(o);
        }
        std::printf("%s\n", QJsonDocument(rigs).toJson(QJsonDocument::Compact).constData());
    } else {
        // PORT BAUD MODEL ADDRESS DEVICE: the first field is what --port
        // takes; a rig on the network runs at its server's rate ("-").
        for (const FoundRig &r : found)
            std::printf("%s %s %s %s %s\n", qUtf8Printable(portName(r.device)),
                        r.baudRate > 0 ? qUtf8Printable(QString::number(r.baudRate)) : "-",
                        qUtf8Printable(r.models.isEmpty() ? QStringLiteral("unknown-%1").arg(civ::modelIdText(r.id))
                                                          : r.models.join(QLatin1Char('/'))),
                        qUtf8Printable(civ::modelIdText(r.address)), qUtf8Printable(r.device));
    }
    if (found.isEmpty()) {
        std::fprintf(stderr, "tolvane-cli: no rig answered on %s\n", qUtf8Printable(paths.join(QStringLiteral(", "))));
        return exitcode::NoAnswer;
    }
    return exitcode::Done;
}
