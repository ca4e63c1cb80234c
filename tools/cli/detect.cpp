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
            std::fprintf(stderr, "\r\033[Kprobing %s at %d baud", qUtf8Printable(device), rate);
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
            o.insert(QStringLiteral("device"), r.device);
            o.insert(QStringLiteral("baud"), r.baudRate);
            o.insert(QStringLiteral("id"), civ::modelIdText(r.id));
            o.insert(QStringLiteral("address"), civ::modelIdText(r.address));
            o.insert(QStringLiteral("models"), QJsonArray::fromStringList(r.models));
            rigs.append(o);
        }
        std::printf("%s\n", QJsonDocument(rigs).toJson(QJsonDocument::Compact).constData());
    } else {
        for (const FoundRig &r : found)
            std::printf("%s %d %s %s\n", qUtf8Printable(r.device), r.baudRate,
                        qUtf8Printable(r.models.isEmpty() ? QStringLiteral("unknown-%1").arg(civ::modelIdText(r.id))
                                                          : r.models.join(QLatin1Char('/'))),
                        qUtf8Printable(civ::modelIdText(r.address)));
    }
    if (found.isEmpty()) {
        std::fprintf(stderr, "tolvane-cli: no rig answered on %s\n", qUtf8Printable(paths.join(QStringLiteral(", "))));
        return exitcode::NoAnswer;
    }
    return exitcode::Done;
}
