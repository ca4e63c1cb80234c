// Fuzz target: the settings loader, with any contents of the settings file.
//
// Each input is written as the whole settings file and loaded into the
// window. A missing or unusable value ends the load with std::runtime_error
// (the window shows its text); that is the loader's answer, not a fault.
// Any other exception, a crash, a sanitizer report or a hang is a fault.
//
// A load that succeeds must leave values the window can use: port 1 to 8
// named COM1 to COM8, a baud rate of the menu, a known rig, a valid address
// in the field, and a history of at most ten distinct, trimmed, non-empty
// entries, the same in all four fields. Saving that state and loading the
// saved file must give the same state again.
//
// QSettings keeps each file's parsed contents and reads the file again only
// when its size or modification time differ, so every file written here gets
// a modification time of its own.
#include "fuzz_window.h"

#include <QDateTime>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>

namespace {
using fuzz::A;
using fuzz::Check;

QString SettingsFile()
{
    return fuzz::SettingsDir().path() + QStringLiteral("/Marvek-soft/icom-civ.conf");
}

// Gives the file a modification time no earlier write had.
void Touch()
{
    static qint64 seconds = 1'000'000'000;
    QFile file(SettingsFile());
    Check(file.open(QIODevice::ReadWrite), "settings file opens for its time stamp");
    Check(file.setFileTime(QDateTime::fromSecsSinceEpoch(++seconds, Qt::UTC), QFileDevice::FileModificationTime),
          "settings file time stamp set");
}

void WriteFile(const QByteArray &Contents)
{
    QFile file(SettingsFile());
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "settings file opens for writing");
    Check(file.write(Contents) == Contents.size(), "settings file written");
    file.close();
    Touch();
}

struct Loaded {
    QString PortName;
    int PortNumber;
    int Baudrate;
    QString ModelName;
    std::uint8_t CivAddress;
    QString Address;
    QStringList History;

    bool operator==(const Loaded &o) const
    {
        return PortName == o.PortName && PortNumber == o.PortNumber && Baudrate == o.Baudrate &&
               ModelName == o.ModelName && CivAddress == o.CivAddress && Address == o.Address &&
               History == o.History;
    }
};

QStringList Items(const QComboBox *Field)
{
    QStringList items;
    for (int i = 0; i < Field->count(); ++i)
        items << Field->itemText(i);
    return items;
}

Loaded State(Tzevform &f)
{
    return {A::PortName(f), A::PortNumber(f), A::Baudrate(f), A::ModelName(f), A::CivAddress(f), f.edadr->Text(),
            Items(f.cb1)};
}

// Runs the loader; false when it stopped with its own kind of error.
bool Load(Tzevform &f, bool &Result)
{
    try {
        Result = f.LoadSettings();
        return true;
    } catch (const std::runtime_error &Error) {
        Check(typeid(Error) == typeid(std::runtime_error), "only std::runtime_error itself stops a load");
        const QString text = QString::fromStdString(Error.what());
        Check(text.startsWith(QLatin1String("The setting '")) || text.startsWith(QLatin1String("Invalid data type for '")),
              "a load stops with one of its two texts");
        return false;
    }
}

void CheckUsable(Tzevform &f)
{
    Check(A::PortNumber(f) >= 1 && A::PortNumber(f) <= 8, "port number 1 to 8");
    Check(A::PortName(f) == QStringLiteral("COM%1").arg(A::PortNumber(f)), "port name matches its number");
    const int b = A::Baudrate(f);
    Check(b == 1200 || b == 2400 || b == 4800 || b == 9600 || b == 19200, "baud rate of the menu");
    const QString &m = A::ModelName(f);
    Check(m == QLatin1String("IC-746") || m == QLatin1String("IC-746Pro") || m == QLatin1String("IC-756Pro") ||
              m == QLatin1String("IC-756Pro2"),
          "known rig");
    Check(Tzevform::IsHexNumber(f.edadr->Text()) && f.GetCivAddress() == A::CivAddress(f),
          "address field holds the loaded address");

    const QStringList history = Items(f.cb1);
    Check(history.size() <= 10, "at most ten history entries");
    QStringList distinct = history;
    Check(distinct.removeDuplicates() == 0, "history entries distinct");
    for (const QString &entry : history) {
        Check(!entry.isEmpty(), "history entry not empty");
        Check(entry.front().unicode() > 0x20 && entry.back().unicode() > 0x20, "history entry trimmed");
    }
    for (const QComboBox *cb : {f.cb2, f.cb3, f.cb4})
        Check(Items(cb) == history, "all fields offer the same history");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Tzevform &f = fuzz::Window();
    Check(QDir().mkpath(fuzz::SettingsDir().path() + QStringLiteral("/Marvek-soft")), "settings folder");

    // Every input must really be read: two files of the same size written
    // one after the other must load as different settings.
    bool result = false;
    for (const char *pnum : {"2", "3", "2"}) {
        fuzz::Reset(f);
        WriteFile(QByteArray("[General]\nport=COM1\nspeed=9600\npnum=") + pnum + "\nmod=IC-746\nadr=86\n");
        Check(Load(f, result) && result, "start check file loads");
        Check(A::PortNumber(f) == QByteArray(pnum).toInt(), "each written file is read again");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    Tzevform &f = fuzz::Window();
    fuzz::Reset(f);
    const Loaded before = State(f);
    WriteFile(QByteArray(reinterpret_cast<const char *>(Data), static_cast<int>(Size)));

    bool loaded = false;
    if (!Load(f, loaded))
        return 0;
    if (!loaded) {
        Check(State(f) == before, "a file without settings changes nothing");
        return 0;
    }
    CheckUsable(f);

    // What was loaded survives a save and a load. The file is removed
    // first: a rewrite keeps keys the loader does not know, and QSettings
    // may write such a key back under another name (a key "/km8" read from
    // the file comes back as "km8").
    const Loaded first = State(f);
    Check(QFile::remove(SettingsFile()), "settings file removed");
    f.SaveSettings();
    Touch();
    fuzz::Reset(f);
    Check(Load(f, loaded) && loaded, "saved settings load");
    Check(State(f) == first, "saved settings load as they were saved");
    return 0;
}
