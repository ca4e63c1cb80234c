// Prints how long Find rig takes: every rate of the Baudrate menu on N
// devices (the rig on each answers only at the slowest rate, so every rate
// of every device is listened to), and a rig at 115200 baud (the time until
// it is found, and until the search ends). The simulated lines take the
// wire time of every byte at the rig's rate. Figures, not pass/fail; the
// goals they are held against are printed beside them.
//
//   build/bench/bench_findrig
#include "rigfinder.h"
#include "rigmodels.h"
#include "rigsim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

QList<int> MenuRates()
{
    const std::vector<int> &rates = civ::supportedBaudRates();
    return QList<int>(rates.begin(), rates.end());
}

// `count` lines with an IC-756Pro2 on each, answering at `rate` only, every
// byte taking its wire time at that rate.
bool StartRigs(const QTemporaryDir &dir, int count, int rate, std::vector<std::unique_ptr<rigsim::RigSim>> &sims,
               QStringList &devices)
{
    for (int i = 0; i < count; ++i) {
        rigsim::Options o;
        o.lineRate = rate;
        o.faults.baud = rate;
        o.linkPath = dir.filePath(QStringLiteral("rig%1").arg(i)).toStdString();
        sims.push_back(std::make_unique<rigsim::RigSim>(o));
        if (!sims.back()->start()) {
            std::printf("rigsim: %s\n", sims.back()->errorString().c_str());
            return false;
        }
        devices << QString::fromStdString(o.linkPath);
    }
    return true;
}

struct Search {
    double firstFoundSeconds = -1;
    double seconds = 0;
    int found = 0;
    int probes = 0;
};

Search Run(const QStringList &devices)
{
    RigFinder finder;
    Search s;
    QElapsedTimer t;
    QEventLoop loop;
    QObject::connect(&finder, &RigFinder::finished, &loop, &QEventLoop::quit);
    QObject::connect(&finder, &RigFinder::probing, [&s] { ++s.probes; });
    QObject::connect(&finder, &RigFinder::found, [&s, &t] {
        if (s.firstFoundSeconds < 0)
            s.firstFoundSeconds = t.nsecsElapsed() / 1e9;
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    t.start();
    finder.start(devices, MenuRates());
    if (finder.isRunning())
        loop.exec();
    s.seconds = t.nsecsElapsed() / 1e9;
    s.found = int(finder.results().size());
    return s;
}

// The wire time of one probe at every rate: query, echo and reply.
double WireSecondsEveryRate()
{
    double seconds = 0;
    for (int rate : MenuRates())
        seconds += (7 + 7 + 8) * 10.0 / rate;
    return seconds;
}

void EveryRate(int devices)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<rigsim::RigSim>> sims;
    QStringList paths;
    if (!StartRigs(dir, devices, 1200, sims, paths))
        return;
    const Search s = Run(paths);
    std::printf("every rate (%d) on %2d devices: %.3f s (goal 0.7 s), %d probes, %d of %d rigs found; "
                "wire %.3f s + %d x %d ms turnaround per device\n",
                int(MenuRates().size()), devices, s.seconds, s.probes, s.found, devices, WireSecondsEveryRate(),
                int(MenuRates().size()), RigFinder::TurnaroundMs);
}

void FastRig()
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<rigsim::RigSim>> sims;
    QStringList paths;
    if (!StartRigs(dir, 1, 115200, sims, paths))
        return;
    const Search s = Run(paths);
    std::printf("a rig at 115200: found after %.3f s, search ended after %.3f s (goal 0.3 s), %d probe(s), "
                "%d rig found\n",
                s.firstFoundSeconds, s.seconds, s.probes, s.found);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int devices : {1, 2, 4, 8, 16})
        EveryRate(devices);
    FastRig();
    return 0;
}
