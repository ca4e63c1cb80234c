// The per-user settings: port, baud rate, rig model, CI-V address and the
// first ten entries of the message history.
#include "zevu.h"

#include "addressedit.h"
#include "civtext.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <stdexcept>

namespace {
const char *const Organisation = "Marvek-soft";
const char *const Application = "icom-civ";
constexpr int StoredHistoryEntries = 10;
const int MenuBaudrates[] = {1200, 2400, 4800, 9600, 19200};
const char *const ModelNames[] = {"IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2"};
const char *const SettingNames[] = {"port", "speed", "pnum", "mod", "adr"};
// How many copies of damaged settings files are kept at most.
constexpr int MaxDamagedCopies = 100;

QString HistoryName(int i)
{
    return QStringLiteral("km%1").arg(i);
}

std::runtime_error SettingsError(const QString &Text)
{
    return std::runtime_error(Text.toStdString());
}

// Reads a text value; a missing one reads as empty text.
QString ReadString(const QSettings &s, const QString &Name)
{
    const QVariant v = s.value(Name);
    if (!v.isValid())
        return QString();
    if (v.typeId() != QMetaType::QString)
        throw SettingsError(QStringLiteral("Invalid data type for '%1' in %2").arg(Name, s.fileName()));
    return v.toString();
}

// Reads a whole number; a missing value or one that is not a whole number
// stops the load.
int ReadInteger(const QSettings &s, const QString &Name)
{
    const QVariant v = s.value(Name);
    if (!v.isValid())
        throw SettingsError(QStringLiteral("The setting '%1' is missing in %2").arg(Name, s.fileName()));
    // Read back from the file a number is a text; written in this run it is
    // still the number that was written.
    bool ok = false;
    int value = 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        value = v.toString().trimmed().toInt(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        value = v.toInt(&ok);
        break;
    default:
        break;
    }
    if (!ok)
        throw SettingsError(QStringLiteral("Invalid data type for '%1' in %2").arg(Name, s.fileName()));
    return value;
}

// Writes what was set and throws when it did not reach the file. The status
// alone cannot tell: once it reports a file that was damaged before the save
// replaced it, it no longer reports a failed write. So when it is not clean,
// what is on disk now is read back, from a copy: a QSettings on the file
// itself would share this one's unsaved values.
void CheckWritten(QSettings &s, const QStringList &Names)
{
    s.sync();
    if (s.status() == QSettings::NoError)
        return;
    const auto failed = [&s] {
        return SettingsError(QStringLiteral("The settings could not be saved to %1").arg(s.fileName()));
    };
    QFile file(s.fileName());
    QTemporaryFile copy;
    if (!file.open(QIODevice::ReadOnly) || !copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        throw failed();
    const QSettings written(copy.fileName(), QSettings::IniFormat);
    for (const QString &name : Names)
        if (written.value(name).toString() != s.value(name).toString())
            throw failed();
}

// A text that survives a save and a load: the settings file holds UTF-8,
// which cannot carry a lone half of a UTF-16 surrogate pair.
bool RoundTrips(const QString &Text)
{
    return QString::fromUtf8(Text.toUtf8()) == Text;
}

// The first free name for a copy of a damaged file: FILE.damaged, then
// FILE.damaged.2 and so on; an earlier copy is never overwritten.
QString FreeDamagedName(const QString &FileName)
{
    const QString base = FileName + QStringLiteral(".damaged");
    for (int i = 1; i <= MaxDamagedCopies; ++i) {
        const QString name = i == 1 ? base : base + QStringLiteral(".%1").arg(i);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return QString();
}

}  // namespace

bool Tzevform::LoadSettings()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    // The file's sections are parsed when first asked for; only then does
    // the status tell whether the file was sound.
    const QStringList allKeys = s.allKeys();
    if (s.status() != QSettings::NoError) {
        // The user is told, and the file is kept as it was before the save at
        // exit replaces it. What could be read of it is used if it is whole;
        // otherwise the defaults.
        KeepDamagedSettings(s.fileName(), s.status() == QSettings::AccessError);
        try {
            return ApplyStoredSettings(s);
        } catch (const std::runtime_error &) {
            return false;
        }
    }
    // A file without any of the five values (only a cleared history, or only
    // the device map) holds no settings: the defaults apply, and the save at
    // exit completes the file.
    const QStringList childKeys = s.childKeys();
    if (std::none_of(std::begin(SettingNames), std::end(SettingNames),
                     [&childKeys](const char *name) { return childKeys.contains(QLatin1String(name)); }))
        return false;
    return ApplyStoredSettings(s);
}

void Tzevform::KeepDamagedSettings(const QString &FileName, bool Unreadable)
{
    QString what = Unreadable ? QStringLiteral("The settings file %1 cannot be read.")
                              : QStringLiteral("The settings file %1 is damaged.");
    what = what.arg(FileName);
    const QString copy = FreeDamagedName(FileName);
    // A copy keeps the file where it is (a link stays a link); a file that
    // cannot be read can still be moved aside.
    const bool kept = !copy.isEmpty() && (QFile::copy(FileName, copy) || QFile::rename(FileName, copy));
    if (kept) {
        FSettingsNotice = what + QStringLiteral("\nIts contents have been kept in %1.\n"
                                                "Tolvane uses the settings it could read, the defaults for the rest, "
                                                "and writes the file anew when it ends.")
                                     .arg(copy);
    } else {
        // Without a copy the file is not overwritten: it may still be put
        // right by hand.
        FSettingsUnsaved = true;
        FSettingsNotice = what + QStringLiteral("\nNo copy of it could be made, so it is left as it is: "
                                                "the settings of this run will not be saved.");
    }
}

// Applies the five values and the history; throws, changing nothing, when
// a value is missing or unusable.
bool Tzevform::ApplyStoredSettings(const QSettings &s)
{
    // All five values are read before any is used: a file that fails half
    // way leaves the window as it was, and no value from it reaches the port.
    const QString portName = ReadString(s, QStringLiteral("port"));
    int baudrate = ReadInteger(s, QStringLiteral("speed"));
    int portNumber = ReadInteger(s, QStringLiteral("pnum"));
    QString modelName = ReadString(s, QStringLiteral("mod"));
    // Without an address the model's default address is taken, as a model
    // change puts it into the field.
    const bool hasAdr = s.contains(QStringLiteral("adr"));
    int adr = hasAdr ? ReadInteger(s, QStringLiteral("adr")) : 0;

    // Values the window cannot use fall back to the first-start defaults
    // instead of reaching the port or the model table.
    if (portNumber < 1 || portNumber > 8)
        portNumber = 1;
    if (std::find(std::begin(MenuBaudrates), std::end(MenuBaudrates), baudrate) == std::end(MenuBaudrates))
        baudrate = 9600;
    if (std::none_of(std::begin(ModelNames), std::end(ModelNames),
                     [&modelName](const char *m) { return modelName == QLatin1String(m); }))
        modelName = QStringLiteral("IC-756Pro");
    if (!hasAdr)
        adr = ModelDefaultId(modelName).toInt(nullptr, 16);

    // The port's name always agrees with the port that is opened.
    FPortName = portName == QStringLiteral("COM%1").arg(portNumber) ? portName
                                                                    : QStringLiteral("COM%1").arg(portNumber);
    FBaudrate = baudrate;
    FPortNumber = portNumber;
    FModelName = modelName;
    FCivAddress = static_cast<std::uint8_t>(adr & 0xFF);
    edadr->SetText(QStringLiteral("%1").arg(FCivAddress, 2, 16, QLatin1Char('0')).toUpper());

    for (int i = 0; i < StoredHistoryEntries; ++i) {
        const QVariant v = s.value(HistoryName(i));
        const QString text = v.typeId() == QMetaType::QString ? TrimmedBlanks(v.toString()) : QString();
        if (!text.isEmpty() && RoundTrips(text))
            AddToHistory(text);
    }
    return true;
}

void Tzevform::SaveSettings()
{
    if (FSettingsUnsaved)
        return;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    s.setValue(QStringLiteral("port"), FPortName);
    s.setValue(QStringLiteral("speed"), FBaudrate);
    s.setValue(QStringLiteral("pnum"), FPortNumber);
    s.setValue(QStringLiteral("mod"), FModelName);
    // The address is saved from the field, so what the user typed (or a
    // model change put there) is what the next start shows. A text that
    // names no address leaves the address the field last named, or the
    // model's own; every value is written in any case, so that the next
    // start finds a whole file.
    int adr = CivAddressOf(edadr->Text());
    if (adr < 0)
        adr = FLastValidAddress >= 0 ? FLastValidAddress : ModelDefaultId(FModelName).toInt(nullptr, 16);
    s.setValue(QStringLiteral("adr"), adr);
    QStringList written{QStringLiteral("port"), QStringLiteral("speed"), QStringLiteral("pnum"),
                        QStringLiteral("mod"), QStringLiteral("adr")};
    const int n = qMin(cb1->count(), StoredHistoryEntries);
    for (int i = 0; i < n; ++i) {
        s.setValue(HistoryName(i), cb1->itemText(i));
        written << HistoryName(i);
    }
    CheckWritten(s, written);
}

void Tzevform::WriteEmptyStoredHistory()
{
    if (FSettingsUnsaved)
        return;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    QStringList written;
    for (int i = 0; i < StoredHistoryEntries; ++i) {
        s.setValue(HistoryName(i), QString());
        written << HistoryName(i);
    }
    CheckWritten(s, written);
}
