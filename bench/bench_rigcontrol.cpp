// Prints how close a full read and a store-all (also one that reads every
// write back) come to the time their bytes need on the wire, and how much
// CPU a store uses while it waits for a rig that does not answer. Figures,
// not pass/fail.
//
// The session runs as the program runs it, without the window: a
// RigSession over a SerialLink on a SerialPort, opened on the pseudo-
// terminal of the simulated rig, which paces every byte at the baud rate.
//
//   build/bench/bench_rigcontrol
#include "rigsession.h"
#include "rigmodels.h"
#include "rigsim.h"
#include "seriallink.h"
#include "serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Starts Action and runs the event loop until Signal is emitted (or 30 s
// pass). True when the signal came.
template <typename Signal, typename Action>
bool RunUntil(RigSession &Session, Signal Which, Action Start)
{
    bool came = false;
    QEventLoop loop;
    const QMetaObject::Connection c = QObject::connect(&Session, Which, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    Start();
    if (!came)
        loop.exec();
    QObject::disconnect(c);
    return came;
}

// The program's port and session on the simulator's line, the read cycle
// stepped by hand (the one-second tick is stopped).
struct Line {
    SerialPort port;
    SerialLink link{&port};
    RigSession session{&link};

    Line(const rigsim::RigSim &Sim, int Baud, const QString &Model)
    {
        const QString path = QString::fromStdString(Sim.slavePath());
        SerialPort::setDeviceMap([path](int) { return ComDevice{path, {}, {}}; });
        port.setPort(SerialPort::Port::Com1);
        port.setBaudRate(Baud);
        SerialLink::setUpPort(port);
        session.ticker().stop();
        const RigModel *model = civ::findRigModel(Model);
        session.setModel(model ? *model : civ::defaultRigModel());
        session.setAddress(session.model().id);
    }

    bool open()
    {
        port.setActive(true);
        if (!port.isActive())
            return false;
        session.linkOpened();
        return true;
    }

    // A whole read: the first step sends the ID query, the replies drive
    // the rest up to "Ready".
    bool read()
    {
        return RunUntil(session, &RigSession::ready, [this] { session.step(); }) && session.storesAllowed();
    }
};

struct Figure {
    double seconds = 0;
    double wireSeconds = 0;
};

void Print(const char *What, int Baud, const Figure &F)
{
    std::printf("%-34s %6d baud  %7.3f s  wire %7.3f s  ratio %.3f\n", What, Baud, F.seconds, F.wireSeconds,
                F.seconds / F.wireSeconds);
}

// A rig with contest messages, every byte taking its wire time.
rigsim::Options SimulatedRig(int Baud, const std::string &Model = "IC-756Pro2")
{
    rigsim::Options o;
    rigsim::DeviceOptions d;
    d.model = Model;
    d.memories = {"CQ TEST DE K1ABC K1ABC TEST", "TU 5NN 001", "AGN?", "K1ABC"};
    if (const rigsim::ModelProfile *m = rigsim::findModel(Model); m && m->memoryCount == 8) {
        d.memories[4] = "QRZ?";
        d.memories[5] = "73 TU";
        d.memories[6] = "NR?";
        d.memories[7] = "CALL?";
    }
    o.devices = {d};
    o.faults.baud = Baud;
    return o;
}

// With ReadBack every write is read back and compared, as every store is
// unless the operator turns it off (and always on a rig whose facts are not
// published first-hand); its figure counts its own wire time, the
// read-backs included. Without it, each write takes the rig's OK alone.
void ReadAndStore(int Baud, const std::string &Model = "IC-756Pro2", bool ReadBack = false)
{
    rigsim::Options o = SimulatedRig(Baud, Model);
    rigsim::RigSim sim(o);
    if (!sim.start()) {
        std::printf("rigsim: %s\n", sim.errorString().c_str());
        return;
    }
    const QString model = QString::fromStdString(Model);
    const QByteArray readLabel = "full read, " + model.toLatin1();
    // A rig whose facts are second-hand reads back whatever the option says.
    const bool readsBack = ReadBack || civ::findRigModel(model)->readsBack;
    const QByteArray storeLabel = (readsBack ? "store all + read-back, " : "store all, read-back off, ") + model.toLatin1();
    Line line(sim, Baud, model);
    if (!line.open()) {
        std::printf("the port did not open\n");
        return;
    }

    Figure read;
    std::uint64_t before = sim.stats().wireBytes;
    QElapsedTimer t;
    t.start();
    if (!line.read()) {
        std::printf("read did not reach Ready\n");
        return;
    }
    read.seconds = t.nsecsElapsed() / 1e9;
    sim.waitForStats([&](const rigsim::LineStats &s) { return s.wireBytes > before; }, 1000);
    read.wireSeconds = (sim.stats().wireBytes - before) * 10.0 / Baud;
    Print(readLabel.constData(), Baud, read);

    // Store-all writes back what the read found, the memories and the
    // settings the model has, M1 changed; each write waits for the rig's OK.
    Figure store;
    line.session.setReadBack(ReadBack);
    KeyerContents values = line.session.readContents();
    values.memories[1] = QStringLiteral("cq cq test");
    bool completed = false;
    QObject::connect(&line.session, &RigSession::storeFinished, [&completed](bool c) { completed = c; });
    int errors = 0;
    QObject::connect(&line.session, &RigSession::writeEnded,
                     [&errors](const store::Item &, store::WriteResult r) { errors += r != store::WriteResult::Ok; });
    before = sim.stats().wireBytes;
    t.restart();
    const bool finished = RunUntil(line.session, &RigSession::storeFinished, [&] {
        if (!line.session.storeAll(values))
            std::printf("store-all did not start\n");
    });
    store.seconds = t.nsecsElapsed() / 1e9;
    store.wireSeconds = (sim.stats().wireBytes - before) * 10.0 / Baud;
    if (!finished || !completed || errors > 0) {
        std::printf("store-all did not complete (%d write errors)\n", errors);
        return;
    }
    Print(storeLabel.constData(), Baud, store);
}

// tolvane-cli read as a script runs it: the whole process, from start to
// exit, against the wire time of the bytes its read needs.
void CliRead(const QString &Cli, int Baud)
{
    rigsim::Options o = SimulatedRig(Baud);
    QTemporaryDir dir;
    o.linkPath = dir.filePath(QStringLiteral("link")).toStdString();
    rigsim::RigSim sim(o);
    if (!dir.isValid() || !sim.start()) {
        std::printf("rigsim: %s\n", sim.errorString().c_str());
        return;
    }
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    cli.setProcessEnvironment(env);
    const std::uint64_t before = sim.stats().wireBytes;
    QElapsedTimer t;
    t.start();
    cli.start(Cli, {QStringLiteral("--port"), QString::fromStdString(o.linkPath), QStringLiteral("--baud"),
                    QString::number(Baud), QStringLiteral("--model"), QStringLiteral("IC-756Pro2"), QStringLiteral("read")});
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
        std::printf("tolvane-cli read failed: %s\n", cli.readAllStandardError().constData());
        return;
    }
    Figure f;
    f.seconds = t.nsecsElapsed() / 1e9;
    sim.waitForStats([&](const rigsim::LineStats &s) { return s.wireBytes > before; }, 1000);
    f.wireSeconds = (sim.stats().wireBytes - before) * 10.0 / Baud;
    Print("tolvane-cli read (process)", Baud, f);
}

void CpuWhileWaiting()
{
    rigsim::Options o;
    rigsim::RigSim sim(o);
    if (!sim.start())
        return;
    Line line(sim, 19200, QStringLiteral("IC-756Pro2"));
    // A store needs a whole read; then the rig falls silent.
    if (!line.open() || !line.read()) {
        std::printf("read did not reach Ready\n");
        return;
    }
    rigsim::Faults silent = sim.faults();
    silent.silentAfterFrames = 0;
    sim.setFaults(silent);
    line.session.setStoreTimeoutMs(2000);
    const double cpu0 = CpuSeconds();
    QElapsedTimer t;
    t.start();
    const bool finished = RunUntil(line.session, &RigSession::storeFinished, [&] {
        if (!line.session.storeMemory(1, QStringLiteral("cq")))
            std::printf("the store did not start\n");
    });
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    if (!finished) {
        std::printf("store did not end\n");
        return;
    }
    std::printf("store waiting for a silent rig: %.3f s, CPU %.4f s = %.2f %% of one core\n", wall, cpu,
                100.0 * cpu / wall);
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int baud : {9600, 19200})
        ReadAndStore(baud);
    ReadAndStore(9600, "IC-756Pro2", true);
    // An eight-memory rig on a fast USB line.
    ReadAndStore(115200, "IC-705");
    // The command-line tool beside this program, as the build puts it.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/cli/tolvane-cli");
    if (QFileInfo::exists(cli)) {
        for (int baud : {9600, 19200})
            CliRead(cli, baud);
    } else {
        std::printf("tolvane-cli not built beside the benchmark: %s\n", qPrintable(cli));
    }
    CpuWhileWaiting();
    return 0;
}
