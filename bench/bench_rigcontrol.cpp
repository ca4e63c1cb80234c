// Prints how close a full read and a store-all come to the time their bytes
// need on the wire, and how much CPU a store uses while it waits for a rig
// that does not answer. Figures, not pass/fail.
//
//   build/bench/bench_rigcontrol
#include "Serial4.h"
#include "application.h"
#include "rigsim.h"
#include "zevform_access.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using A = TzevformAccess;

namespace {
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until panel 0 shows Text (or 30 s pass).
bool WaitForStatus(Tzevform &Form, const QString &Text)
{
    if (Form.PanelText(0) == Text)
        return true;
    QEventLoop loop;
    QObject::connect(&Form, &Tzevform::StatusChanged, &loop, [&](int Panel, const QString &Shown) {
        if (Panel == 0 && Shown == Text)
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return Form.PanelText(0) == Text;
}

struct Figure {
    double seconds = 0;
    double wireSeconds = 0;
};

void Print(const char *What, int Baud, const Figure &F)
{
    std::printf("%-28s %6d baud  %7.3f s  wire %7.3f s  ratio %.3f\n", What, Baud, F.seconds, F.wireSeconds,
                F.seconds / F.wireSeconds);
}

void ReadAndStore(int Baud)
{
    rigsim::Options o;
    rigsim::DeviceOptions d;
    d.model = "IC-756Pro2";
    d.memories = {"CQ TEST DE K1ABC K1ABC TEST", "TU 5NN 001", "AGN?", "K1ABC"};
    o.devices = {d};
    o.faults.baud = Baud;
    rigsim::RigSim sim(o);
    if (!sim.start()) {
        std::printf("rigsim: %s\n", sim.errorString().c_str());
        return;
    }
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim.slavePath()));
    Tzevform form;
    form.Timer1->stop();
    form.FormActivate();
    form.IC756Pro21Click();
    form.N12001Click(Baud);

    Figure read;
    std::uint64_t before = sim.stats().wireBytes;
    QElapsedTimer t;
    t.start();
    form.Timer1Timer();  // sends the ID query; the replies drive the rest
    if (!WaitForStatus(form, QStringLiteral("Ready"))) {
        std::printf("read did not reach Ready\n");
        return;
    }
    read.seconds = t.nsecsElapsed() / 1e9;
    sim.waitForStats([&](const rigsim::LineStats &s) { return s.wireBytes > before; }, 1000);
    read.wireSeconds = (sim.stats().wireBytes - before) * 10.0 / Baud;
    Print("full read, IC-756Pro2", Baud, read);

    Figure store;
    form.cb1->setEditText(QStringLiteral("cq cq test"));
    before = sim.stats().wireBytes;
    t.restart();
    form.btStoreAllClick();
    store.seconds = t.nsecsElapsed() / 1e9;
    store.wireSeconds = (sim.stats().wireBytes - before) * 10.0 / Baud;
    Print("store all, IC-756Pro2", Baud, store);
}

void CpuWhileWaiting()
{
    rigsim::Options o;
    o.faults.silentAfterFrames = 0;
    rigsim::RigSim sim(o);
    if (!sim.start())
        return;
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim.slavePath()));
    Tzevform form;
    form.Timer1->stop();
    form.FormActivate();
    form.IC756Pro21Click();
    A::StoreTimeoutMs(form) = 2000;
    const double cpu0 = CpuSeconds();
    QElapsedTimer t;
    t.start();
    form.btStore1Click(1);
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    std::printf("store waiting for a silent rig: %.3f s, CPU %.4f s = %.2f %% of one core\n", wall, cpu,
                100.0 * cpu / wall);
}
}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    for (int baud : {9600, 19200})
        ReadAndStore(baud);
    CpuWhileWaiting();
    return 0;
}
