#include "comdevice.h"

#include "commport.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <grp.h>
#include <sys/stat.h>
#endif

bool isNetworkDevice(const QString &path)
{
    return comm::IsNetworkDevice(path.toStdString());
}

#ifdef Q_OS_WIN
namespace {
const QString DevicePrefix = QStringLiteral("\\\\.\\");
}

bool isSystemDevicePath(const QString &name)
{
    return name.startsWith(DevicePrefix);
}

bool isDeviceName(const QString &name)
{
    if (isNetworkDevice(name)) {
        std::string host, port;
        return comm::SplitNetworkAddress(name.toStdString(), host, port);
    }
    return isSystemDevicePath(name) && name.size() > DevicePrefix.size();
}

ComDevice defaultComDevice(int n)
{
    return {DevicePrefix + QStringLiteral("COM%1").arg(n), {}, {}};
}
#else
bool isSystemDevicePath(const QString &name)
{
    return name.startsWith(QLatin1Char('/'));
}

bool isDeviceName(const QString &name)
{
    if (isNetworkDevice(name)) {
        std::string host, port;
        return comm::SplitNetworkAddress(name.toStdString(), host, port);
    }
    return name.startsWith(QLatin1Char('/')) && name.size() > 1;
}

ComDevice defaultComDevice(int n)
{
    return {QStringLiteral("/dev/ttyS%1").arg(n - 1), {}, {}};
}
#endif

namespace {

// Name of the group that owns the device, or an empty string (always on
// Windows, where user rights on COM ports do not arise).
QString owningGroup(const QString &path)
{
#ifdef Q_OS_WIN
    (void)path;
    return {};
#else
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    struct group entry {};
    struct group *found = nullptr;
    char buffer[1024];
    if (getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
#endif
}

}  // namespace

QString openFailureText(const QString &name, const QString &path, const SerialFault &fault,
                        const QString &missingHint)
{
    QString text = QStringLiteral("Cannot open %1: %2.").arg(name, serialErrorText(fault));
    switch (fault.error) {
    case SerialError::AccessDenied: {
        QString group = owningGroup(path);
        if (group.isEmpty() || group == QLatin1String("root"))
            group = QStringLiteral("dialout");
        text += QStringLiteral(
                    "\nYour user needs to be in the group that owns the device (\"%1\"; "
                    "usually \"dialout\"): sudo adduser $USER %1, then log in again.")
                    .arg(group);
        break;
    }
    case SerialError::Busy:
        text += QStringLiteral("\nThe port is in use by another program.");
        break;
    case SerialError::NoDevice:
        text += QStringLiteral("\nThere is no such device.");
        if (!missingHint.isEmpty())
            text += QLatin1Char(' ') + missingHint;
        break;
    case SerialError::NotSerialPort:
        text += QStringLiteral("\nIt is not a serial port.");
        break;
    case SerialError::BadDeviceName:
        text += QStringLiteral("\nA rig on the network is written tcp://HOST:PORT, for example "
                               "tcp://shack-pi:4000 or tcp://[2001:db8::7]:4000.");
        break;
    case SerialError::ConnectionRefused:
        text += QStringLiteral("\nNothing accepts connections at that port: is ser2net or socat running "
                               "there, on that port?");
        break;
    case SerialError::Unreachable:
        text += QStringLiteral("\nThe host could not be reached: check the name, the network and any "
                               "firewall between.");
        break;
    case SerialError::HostNotFound:
        text += QStringLiteral("\nCheck the host name.");
        break;
    case SerialError::LookupTimedOut:
        text += QStringLiteral("\nCheck the network's name server, or give the host's address instead of its name.");
        break;
    default:
        break;
    }
    return text;
}
