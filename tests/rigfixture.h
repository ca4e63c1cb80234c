// A main window connected to a simulated rig on a pseudo-terminal.
#pragma once

#include "rigsim.h"
#include "simrig.h"
#include "windowtest.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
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

// Starts the simulator with Options and a window on it for Model, and runs
// the window's read to "Ready". Shown: the window is shown and made active
// first, for tests of what the screen and its focus show.
inline void ReadyOn(std::unique_ptr<rigsim::RigSim> &Sim, MainWindow *&Window, rigsim::Options Options,
                    const QString &Model, bool Shown = false)
{
    Sim = StartRig(std::move(Options));
    QVERIFY(Sim);
    Window = new MainWindow;
    if (Shown) {
        Window->show();
        QApplication::setActiveWindow(Window);
    }
    Activate(*Window, Model);
    QVERIFY(Window->port()->isActive());
    Window->session()->step();
    QTRY_COMPARE(Window->statusText(0), QStringLiteral("Ready"));
}

inline QList<QByteArray> Bodies(const rigsim::RigSim &Sim)
{
    QList<QByteArray> bodies;
    for (const rigsim::Frame &f : Sim.receivedFrames())
        bodies << QByteArray(reinterpret_cast<const char *>(f.body.data()), int(f.body.size())).toHex(' ');
    return bodies;
}

}  // namespace rigfixture
