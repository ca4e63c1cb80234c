#include "comdevice.h"

#include "commport.h"

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>

ComDevice ResolveComDevice(int n)
{
    const QByteArray fromEnv = qgetenv(QByteArray("TOLVANE_COM") + QByteArray::number(n));
    if (!fromEnv.isEmpty())
        return {QString::fromLocal8Bit(fromEnv), {}};

    QSettings settings(QStringLiteral("Marvek-soft"), QStringLiteral("icom-civ"));
    const QString key = QStringLiteral("devices/COM%1").arg(n);
    if (!settings.contains(key))
        return {QStringLiteral("/dev/ttyS%1").arg(n - 1), {}};

    // The INI reader makes a list of a value with an unquoted comma, and
    // @ByteArray(...), @Variant(...) and the like into other types; only a
    // plain string is taken as a path.
    const QVariant value = settings.value(key);
    const int type = value.typeId();
    QString wrong;
    QString advice;
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        wrong = QStringLiteral("holds a list, not one device path");
        advice = QStringLiteral("Put the path in double quotes if it contains a comma.");
    } else if (type != QMetaType::QString) {
        wrong = QStringLiteral("is not text");
        advice = QStringLiteral("Write the device path there as plain text (for example "
                                "/dev/ttyUSB0).");
    } else {
        const QString path = value.toString().trimmed();
        if (!path.isEmpty())
            return {path, {}};
        wrong = QStringLiteral("is empty");
        advice = QStringLiteral("Write the device path there (for example /dev/ttyUSB0), or "
                                "remove the line to use /dev/ttyS%1.")
                     .arg(n - 1);
    }
    const QString problem = QStringLiteral("Cannot open COM%1: the setting %2 in %3 %4.\n%5")
                                .arg(QString::number(n), key, settings.fileName(), wrong, advice);
    return {{}, problem};
}

namespace {

// Name of the group that owns the device, or an empty string.
QString OwningGroup(const QString &path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    struct group entry {};
    struct group *found = nullptr;
    char buffer[1024];
    if (getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

}  // namespace

QString OpenFailureText(int n, const QString &path, int code)
{
    QString text = QStringLiteral("Cannot open COM%1 (%2): %3.")
                       .arg(n)
                       .arg(path, QString::fromStdString(comm::ErrorText(code)));
    switch (code) {
    case EACCES:
    case EPERM: {
        QString group = OwningGroup(path);
        if (group.isEmpty() || group == QLatin1String("root"))
            group = QStringLiteral("dialout");
        text += QStringLiteral(
                    "\nYour user needs to be in the group that owns the device (\"%1\"; "
                    "usually \"dialout\"): sudo adduser $USER %1, then log in again.")
                    .arg(group);
        break;
    }
    case EBUSY:
        text += QStringLiteral("\nThe port is in use by another program.");
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        text += QStringLiteral(
                    "\nThere is no such device. Point COM%1 at your serial port with the "
                    "setting devices/COM%1 (for example /dev/ttyUSB0) or the environment "
                    "variable TOLVANE_COM%1.")
                    .arg(n);
        break;
    case ENOTTY:
        text += QStringLiteral("\nIt is not a serial port.");
        break;
    default:
        break;
    }
    return text;
}
