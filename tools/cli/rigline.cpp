#include "rigline.h"

#include "civcommands.h"
#include "civmessage.h"
#include "comdevices.h"
#include "itemkeys.h"
#include "serialport.h"
#include "settingsstore.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <exception>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {
// The model of that name, in any case.
QString takeModel(const QString &name, CliOptions &options)
{
    options.model = civ::findRigModel(name, Qt::CaseInsensitive);
    if (!options.model)
        return QStringLiteral("'%1' is not a rig model this program knows; it knows %2").arg(name, civ::modelNamesText());
    return QString();
}

// The window's stored settings into `stored`, when there are any; a notice
// about them is printed. Returns why they cannot be read, or nothing.
QString loadStored(StoredSettings &stored, bool *found = nullptr)
{
    try {
        SettingsStore store;
        if (std::optional<StoredSettings> loaded = store.load(SettingsStore::Damaged::LeaveAlone)) {
            stored = *loaded;
            if (found)
                *found = true;
        }
        if (!store.notice().isEmpty())
            printError(store.notice());
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
    return QString();
}
}  // namespace

QString rigModelFromOptions(const QCommandLineParser &parser, CliOptions &options)
{
    if (parser.isSet(QStringLiteral("model")))
        return takeModel(parser.value(QStringLiteral("model")), options);
    StoredSettings stored;
    stored.model = civ::defaultRigModel().nameText();
    if (QString fault = loadStored(stored); !fault.isEmpty())
        return fault;
    return takeModel(stored.model, options);
}

QString rigLineFromOptions(const QCommandLineParser &parser, CliOptions &options)
{
    const QString port = QStringLiteral("port");
    const QString baud = QStringLiteral("baud");
    const QString model = QStringLiteral("model");
    const QString address = QStringLiteral("address");

    // The options first, the window's stored settings for the rest. The
    // file is only read: a damaged one is said so and left to the window,
    // which keeps a copy before it writes the file anew.
    StoredSettings stored;
    stored.model = civ::defaultRigModel().nameText();
    bool haveStored = false;
    const bool needStored = !parser.isSet(port) || !parser.isSet(baud) || !parser.isSet(model) ||
                            (!parser.isSet(address) && !parser.isSet(model));
    if (needStored)
        if (QString fault = loadStored(stored, &haveStored); !fault.isEmpty())
            return fault;

    if (QString fault = takeModel(parser.isSet(model) ? parser.value(model) : stored.model, options); !fault.isEmpty())
        return fault;

    options.baudRate = stored.baudRate;
    if (parser.isSet(baud)) {
        const std::optional<int> rate = items::wholeNumber(parser.value(baud), 1, 4000000);
        const std::vector<int> &rates = civ::supportedBaudRates();
        if (!rate || std::find(rates.begin(), rates.end(), *rate) == rates.end()) {
            QStringList names;
            for (int r : rates)
                names << QString::number(r);
            return QStringLiteral("--baud must be one of ") + names.join(QStringLiteral(", "));
        }
        options.baudRate = *rate;
    }

    // With a model named and no address, the model's own address, as a
    // model change in the window gives.
    const int defaultAddress = parser.isSet(model) ? int(options.model->id) : stored.address;
    const QString addressText =
        parser.isSet(address) ? parser.value(address) : civ::modelIdText(std::uint8_t(defaultAddress));
    // One or two digits here: the window's field keeps the last two of more.
    if (addressText.trimmed().isEmpty() || addressText.trimmed().size() > 2)
        return QStringLiteral("'%1' is not a valid hexadecimal CI-V address").arg(addressText);
    if (const QString problem = civ::addressProblem(addressText); !problem.isEmpty())
        return problem;
    options.address = std::uint8_t(civ::addressFromText(addressText));

    // Without the window's settings no port has been chosen yet: the
    // window's first-start COM1 is no choice of the user's.
    if (!parser.isSet(port) && !haveStored)
        return QStringLiteral("no port is set: give --port COMn, a device path or tcp://HOST:PORT, or find the "
                              "rig with 'tolvane-cli detect'");
    const QString portText = parser.isSet(port) ? parser.value(port) : stored.portName;
    if (portText.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) &&
        items::wholeNumber(portText.mid(3), 1, ComPortCount)) {
        options.portNumber = portText.mid(3).toInt();
        SerialPort::setDeviceMap(resolveComDevice);
    } else if (isSystemDevicePath(portText) || isNetworkDevice(portText)) {
        options.portNumber = 1;
        options.devicePath = portText;
        SerialPort::setDeviceMap([portText](int) { return ComDevice{portText, {}, {}}; });
    } else {
        return QStringLiteral("--port must be COM1..COM%1, a device path or tcp://HOST:PORT").arg(ComPortCount);
    }
    return QString();
}

#ifdef Q_OS_WIN
namespace {
// The volume and the file's index on it: what tells one file on Windows,
// whose stat has no inode numbers.
bool fileIdentity(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    return ok;
}
}  // namespace

bool sameFile(const QString &a, const QString &b)
{
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    return fileIdentity(a, first) && fileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
#else
bool sameFile(const QString &a, const QString &b)
{
    struct stat first = {}, second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
#endif
