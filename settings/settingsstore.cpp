#include "settingsstore.h"

#include "civcommands.h"
#include "civtext.h"
#include "comdevices.h"
#include "rigmodels.h"
#include "storednames.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

namespace {
// How many copies of damaged settings files are kept at most.
constexpr int MaxDamagedCopies = 100;

std::runtime_error settingsError(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// Reads a text value; a missing one reads as empty text.
QString readString(const QSettings &s, const QString &name)
{
    const QVariant v = s.value(name);
    if (!v.isValid())
        return QString();
    if (v.typeId() != QMetaType::QString)
        throw settingsError(QStringLiteral("Invalid data type for '%1' in %2").arg(name, s.fileName()));
    return v.toString();
}

// Reads a whole number; a missing value or one that is not a whole number
// stops the load.
int readInteger(const QSettings &s, const QString &name)
{
    const QVariant v = s.value(name);
    if (!v.isValid())
        throw settingsError(QStringLiteral("The setting '%1' is missing in %2").arg(name, s.fileName()));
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
        throw settingsError(QStringLiteral("Invalid data type for '%1' in %2").arg(name, s.fileName()));
    return value;
}

// Writes what was set and throws when it did not reach the file. The status
// alone cannot tell: once it reports a file that was damaged before the save
// replaced it, it no longer reports a failed write. So when it is not clean,
// what is on disk now is read back, from a copy: a QSettings on the file
// itself would share this one's unsaved values.
void checkWritten(QSettings &s, const QStringList &names)
{
    s.sync();
    if (s.status() == QSettings::NoError)
        return;
    const auto failed = [&s] {
        return settingsError(QStringLiteral("The settings could not be saved to %1").arg(s.fileName()));
    };
    QFile file(s.fileName());
    QTemporaryFile copy;
    if (!file.open(QIODevice::ReadOnly) || !copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        throw failed();
    const QSettings written(copy.fileName(), QSettings::IniFormat);
    for (const QString &name : names)
        if (written.value(name).toString() != s.value(name).toString())
            throw failed();
}

// A text that survives a save and a load: the settings file holds UTF-8,
// which cannot carry a lone half of a UTF-16 surrogate pair.
bool roundTrips(const QString &text)
{
    return QString::fromUtf8(text.toUtf8()) == text;
}

// The first free name for a copy of a damaged file: FILE.damaged, then
// FILE.damaged.2 and so on; an earlier copy is never overwritten.
QString freeDamagedName(const QString &fileName)
{
    const QString base = fileName + QStringLiteral(".damaged");
    for (int i = 1; i <= MaxDamagedCopies; ++i) {
        const QString name = i == 1 ? base : base + QStringLiteral(".%1").arg(i);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return QString();
}

}  // namespace

namespace {
}  // namespace


int SettingsStore::defaultAddress(const QString &model)
{
    const RigModel *m = civ::findRigModel(model);
    return m ? m->id : 0x5C;
}

// The settings file's path, found without opening it: QSettings reads its
// file as soon as it is made, and the open of a FIFO there would wait for a
// writer for good. A name of the same folder that no file has names it.
QString SettingsStore::filePathUnopened()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation,
                          QStringLiteral("tolvane-path-probe-no-such-file"));
    const QFileInfo info(probe.fileName());
    return info.path() + QLatin1Char('/') + stored::Application + QLatin1Char('.') + info.suffix();
}

std::optional<StoredSettings> SettingsStore::load(Damaged damaged)
{
    m_notice.clear();
    // Only a regular file is read (or a link to one), and nothing else is
    // ever written over.
    const QString path = filePathUnopened();
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        m_leftAlone = true;
        m_notice = QStringLiteral("The settings file %1 is not a regular file; it is left as it is and not read: "
                                  "the defaults are used, and the settings of this run will not be saved.")
                       .arg(path);
        return std::nullopt;
    }
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    // The file's sections are parsed when first asked for; only then does
    // the status tell whether the file was sound.
    s.allKeys();
    if (s.status() != QSettings::NoError) {
        // The user is told, and the file is kept as it was before the save at
        // exit replaces it. What could be read of it is used if it is whole;
        // otherwise the defaults.
        if (damaged == Damaged::Keep)
            keepDamaged(s.fileName(), s.status() == QSettings::AccessError);
        else if (s.status() == QSettings::AccessError)
            m_notice = QStringLiteral("The settings file %1 cannot be read; the defaults are used.").arg(s.fileName());
        else
            m_notice = QStringLiteral("The settings file %1 is damaged; the settings that could be read are used.")
                           .arg(s.fileName());
        try {
            return read(s);
        } catch (const std::runtime_error &) {
            return std::nullopt;
        }
    }
    // A file without any of the five values (only a cleared history, or only
    // the device map) holds no settings: the defaults apply, and the save at
    // exit completes the file.
    const QStringList keys = s.childKeys();
    const QString names[] = {stored::PortName, stored::BaudRate, stored::PortNumber, stored::Model, stored::Address};
    if (std::none_of(std::begin(names), std::end(names), [&keys](const QString &name) { return keys.contains(name); }))
        return std::nullopt;
    return read(s);
}

void SettingsStore::addNotice(const QString &text)
{
    if (!m_notice.isEmpty())
        m_notice += QLatin1Char('\n');
    m_notice += text;
}

void SettingsStore::keepDamaged(const QString &fileName, bool unreadable)
{
    QString what = unreadable ? QStringLiteral("The settings file %1 cannot be read.")
                              : QStringLiteral("The settings file %1 is damaged.");
    what = what.arg(fileName);
    const QString copy = freeDamagedName(fileName);
    // A copy keeps the file where it is (a link stays a link); a file that
    // cannot be read can still be moved aside.
    const bool kept = !copy.isEmpty() && (QFile::copy(fileName, copy) || QFile::rename(fileName, copy));
    if (kept) {
        m_notice = what + QStringLiteral("\nIts contents have been kept in %1.\n"
                                         "Tolvane uses the settings it could read, the defaults for the rest, "
                                         "and writes the file anew when it ends.")
                              .arg(copy);
    } else {
        // Without a copy the file is not overwritten: it may still be put
        // right by hand.
        m_leftAlone = true;
        m_notice = what + QStringLiteral("\nNo copy of it could be made, so it is left as it is: "
                                         "the settings of this run will not be saved.");
    }
}

// All five values are read before any is used: a file that fails half way
// gives nothing, and no value from it reaches the port.
StoredSettings SettingsStore::read(const QSettings &s)
{
    StoredSettings out;
    const QString portName = readString(s, stored::PortName);
    out.baudRate = readInteger(s, stored::BaudRate);
    out.portNumber = readInteger(s, stored::PortNumber);
    out.model = readString(s, stored::Model);
    // Without an address the model's default address is taken, as a model
    // change puts it into the field.
    bool hasAddress = s.contains(stored::Address);
    const int address = hasAddress ? readInteger(s, stored::Address) : 0;

    // Values the window cannot use fall back to the first-start defaults
    // instead of reaching the port or the model table.
    if (out.portNumber < 1 || out.portNumber > ComPortCount)
        out.portNumber = 1;
    const std::vector<int> &rates = civ::supportedBaudRates();
    if (std::find(rates.begin(), rates.end(), out.baudRate) == rates.end())
        out.baudRate = 9600;
    if (!civ::findRigModel(out.model))
        out.model = civ::defaultRigModel().nameText();
    // A number that is no rig's CI-V address is not cut to its low byte,
    // which would address some other rig, nor sent to the broadcast or the
    // controller's address: it counts as missing, and the user is told, as
    // the save at exit replaces it.
    if (hasAddress && !civ::isRigAddress(address)) {
        hasAddress = false;
        addNotice(QStringLiteral("The setting '%1' in %2 is %3, which is no rig's CI-V address (1 to 223, 225 to 239); "
                                 "the %4's default address %5 (hex) is used instead.")
                      .arg(stored::Address, s.fileName(), QString::number(address), out.model,
                           civ::modelIdText(std::uint8_t(defaultAddress(out.model)))));
    }
    out.address = hasAddress ? address : defaultAddress(out.model);
    // The port's name always agrees with the port that is opened.
    const QString numberedName = QStringLiteral("COM%1").arg(out.portNumber);
    out.portName = portName == numberedName ? portName : numberedName;

    for (int i = 0; i < stored::HistoryEntries; ++i) {
        const QVariant v = s.value(stored::historyEntry(i));
        const QString text = v.typeId() == QMetaType::QString ? trimmedBlanks(v.toString()) : QString();
        if (!text.isEmpty() && roundTrips(text) && !out.history.contains(text))
            out.history << text;
    }
    return out;
}

void SettingsStore::save(const StoredSettings &settings)
{
    if (m_leftAlone)
        return;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    s.setValue(stored::PortName, settings.portName);
    s.setValue(stored::BaudRate, settings.baudRate);
    s.setValue(stored::PortNumber, settings.portNumber);
    s.setValue(stored::Model, settings.model);
    s.setValue(stored::Address, settings.address);
    QStringList written{stored::PortName, stored::BaudRate, stored::PortNumber, stored::Model, stored::Address};
    for (int i = 0; i < qMin(int(settings.history.size()), stored::HistoryEntries); ++i) {
        s.setValue(stored::historyEntry(i), settings.history.at(i));
        written << stored::historyEntry(i);
    }
    checkWritten(s, written);
}

QString SettingsStore::messageFolder()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    const QVariant v = s.value(stored::MessageFolder);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void SettingsStore::setMessageFolder(const QString &folder)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    s.setValue(stored::MessageFolder, folder);
}

QString SettingsStore::operatorCall()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    const QVariant v = s.value(stored::OperatorCall);
    return v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString();
}

void SettingsStore::setOperatorCall(const QString &call)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    s.setValue(stored::OperatorCall, call.trimmed());
}

namespace {
void writeRecentSets(const QStringList &paths)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    s.setValue(stored::RecentSets, paths.mid(0, stored::RecentSetCount));
}
}  // namespace

QStringList SettingsStore::recentSets()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    // A list of one is read back as a text; anything else damaged is no list.
    const QVariant v = s.value(stored::RecentSets);
    QStringList paths = v.typeId() == QMetaType::QString ? QStringList{v.toString()}
                        : v.typeId() == QMetaType::QStringList ? v.toStringList()
                                                               : QStringList();
    paths.removeAll(QString());
    paths.removeDuplicates();
    return paths.mid(0, stored::RecentSetCount);
}

void SettingsStore::addRecentSet(const QString &path)
{
    QStringList paths = recentSets();
    paths.removeAll(path);
    paths.prepend(path);
    writeRecentSets(paths);
}

void SettingsStore::removeRecentSet(const QString &path)
{
    QStringList paths = recentSets();
    paths.removeAll(path);
    writeRecentSets(paths);
}

std::optional<bool> SettingsStore::storeKeysInFields()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    // Only the two texts the program writes are a choice: a damaged value
    // is asked again, as a missing one is.
    const QString value = s.value(stored::StoreKeysInFields).toString();
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void SettingsStore::setStoreKeysInFields(bool on)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    s.setValue(stored::StoreKeysInFields, on ? QStringLiteral("true") : QStringLiteral("false"));
}

bool SettingsStore::readBack()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    // Only a plain "false" turns it off: a missing or damaged value keeps
    // the default, and a store is confirmed by the rig's contents.
    return s.value(stored::ReadBack).toString() != QLatin1String("false");
}

void SettingsStore::setReadBack(bool on)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    s.setValue(stored::ReadBack, on ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsStore::clearHistory()
{
    if (m_leftAlone)
        return;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, stored::Organisation, stored::Application);
    QStringList written;
    for (int i = 0; i < stored::HistoryEntries; ++i) {
        s.setValue(stored::historyEntry(i), QString());
        written << stored::historyEntry(i);
    }
    checkWritten(s, written);
}
