// The one application and main window the fuzz targets share between inputs,
// and the reset that makes each input start from the same window state.
//
// The window is never shown and its port stays closed, so SendCommand sends
// nothing and no activation (settings load, port open, dialogs) runs behind
// the target's back. Its one-second timer is stopped: the read cycle moves
// only on the replies an input carries. The window is never destroyed, so
// its closing save never runs.
#pragma once

#include "addressedit.h"
#include "radiogroup.h"
#include "zevform_access.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

using A = TzevformAccess;

// Stops the run with a message; libFuzzer saves the input as a crash.
inline void Check(bool Ok, const char *What)
{
    if (!Ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", What);
        std::abort();
    }
}

// A folder of its own for the settings file, in memory where possible,
// removed when the process ends normally.
inline QTemporaryDir &SettingsDir()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tolvane-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tolvane-fuzz-XXXXXX"));
    return dir;
}

// Qt's warnings (a settings file naming a type that does not exist, say)
// would fill the log at thousands of inputs a second; fatal messages still
// end the run.
inline void QuietMessages(QtMsgType Type, const QMessageLogContext &, const QString &Text)
{
    if (Type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(Text));
        std::abort();
    }
}

// Creates the application (offscreen) and the window on first use.
inline Tzevform &Window()
{
    static Tzevform *form = [] {
        qInstallMessageHandler(QuietMessages);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Check(SettingsDir().isValid(), "temporary settings folder");
        // Nothing the targets do may touch the real settings of this user.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(SettingsDir().path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsDir().path());
        static int argc = 1;
        static char name[] = "tolvane-fuzz";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        auto *f = new Tzevform;
        f->Timer1->stop();
        return f;
    }();
    return *form;
}

// The rig control state and the fields back to how a new window has them.
inline void Reset(Tzevform &f)
{
    // The field first: a change of its text asks for a read (and records the
    // address it names), which the state below then takes back.
    f.edadr->SetText(QStringLiteral("5C"));
    A::LastValidAddress(f) = 0x5C;
    A::ResetReceiver(f);
    A::StoreBusyFlag(f) = false;
    A::CycleState(f) = csOff;
    A::ReadComplete(f) = false;
    A::BadAddressReported(f) = false;
    A::RetriesLeft(f) = 0;
    A::RigIdList(f).clear();
    A::ReceivedMemoryNumber(f) = 0;
    A::ReceivedMemoryText(f).clear();
    A::MemoryNumber(f) = 0;
    A::DataRead(f) = false;
    A::KeySpeedValue(f) = -1;
    A::NumberStyleValue(f) = -1;
    A::TriggerValue(f) = -1;
    A::SerialNumberValue(f) = -1;
    A::GotOk(f) = false;
    A::GotNg(f) = false;
    A::PortName(f).clear();
    A::PortNumber(f) = 0;
    A::Baudrate(f) = 0;
    A::CivAddress(f) = 0x5C;
    A::ModelName(f) = QStringLiteral("IC-756Pro");
    A::ModelId(f) = QStringLiteral("5C");
    A::HasKeySpeed(f) = false;
    A::HasNumberStyle(f) = false;
    A::HasSerialNumber(f) = false;
    A::HasTrigger(f) = false;
    // The history would otherwise grow from input to input.
    for (QComboBox *cb : {f.cb1, f.cb2, f.cb3, f.cb4}) {
        cb->clear();
        cb->setEditText(QString());
    }
    f.seSpeed->setValue(0);
    f.seSerNr->setValue(1);
    f.rgtrig->SetItemIndex(1);
    f.rgNumStyle->SetItemIndex(0);
    // A load of a damaged settings file leaves a notice for the activation
    // and, when it could not keep a copy, stops every later save.
    A::SettingsNotice(f).clear();
    A::SettingsUnsaved(f) = false;
}

}  // namespace fuzz
