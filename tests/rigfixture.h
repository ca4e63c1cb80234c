// A main window connected to a simulated rig on a pseudo-terminal.
#pragma once

#include "rigsim.h"
#include "simrig.h"
#include "windowtest.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace rigfixture {

// Starts the simulator and points COM1 at its line.
inline std::unique_ptr<rigsim::RigSim> StartRig(rigsim::Options Options)
{
    auto sim = std::make_unique<rigsim::RigSim>(std::move(Options));
    if (!sim->start())
        return nullptr;
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim->slavePath()));
    return sim;
}

// Forgets the settings a previous window saved, so each test starts fresh.
inline void ClearSettings()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ").clear();
}

// Runs the window's first activation (no settings: COM1, 9600 baud) and
// chooses the model from the rig menu. The one-second tick is stopped so
// that the test decides when a step runs.
inline void Activate(MainWindow &Window, const QString &Model)
{
    Window.session()->ticker().stop();
    windowtest::activate(Window);
    windowtest::modelAction(Window, Model)->trigger();
}

inline QList<QByteArray> Bodies(const rigsim::RigSim &Sim)
{
    QList<QByteArray> bodies;
    for (const rigsim::Frame &f : Sim.receivedFrames())
        bodies << QByteArray(reinterpret_cast<const char *>(f.body.data()), int(f.body.size())).toHex(' ');
    return bodies;
}

}  // namespace rigfixture
