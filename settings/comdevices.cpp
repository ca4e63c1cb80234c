#include "comdevices.h"

#include "storednames.h"

#include <algorithm>

#include <QFileInfo>
#include <QSettings>

ComDevice resolveComDevice(int n)
{
    const QString hint = QStringLiteral("Point COM%1 at your serial port with the setting %2 (for example "
                                        "/dev/ttyUSB0) or the environment variable %3.")
                             .arg(QString::number(n), stored::deviceEntry(n),
                                  QString::fromLatin1(stored::deviceVariable(n)));
    const QByteArray fromEnv = qgetenv(stored::deviceVariable(n));
    if (!fromEnv.isEmpty())
        return {QString::fromLocal8Bit(fromEnv), {}, hint};

    QSettings settings(stored::Organisation, stored::Application);
    const QString key = stored::deviceEntry(n);
    if (!settings.contains(key)) {
        ComDevice device = defaultComDevice(n);
        device.missingHint = hint;
        return device;
    }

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
        advice = QStringLiteral("Write the device path there as plain text (for example /dev/ttyUSB0).");
    } else {
        const QString path = value.toString().trimmed();
        if (!path.isEmpty())
            return {path, {}, hint};
        wrong = QStringLiteral("is empty");
        advice = QStringLiteral("Write the device path there (for example /dev/ttyUSB0), or remove the line to use "
                                "/dev/ttyS%1.")
                     .arg(n - 1);
    }
    const QString problem = QStringLiteral("Cannot open COM%1: the setting %2 in %3 %4.\n%5")
                                .arg(QString::number(n), key, settings.fileName(), wrong, advice);
    return {{}, problem, {}};
}

namespace {
QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}
}  // namespace

QList<SerialDevice> knownDevices(const SerialDeviceLister &lister)
{
    QList<SerialDevice> list = lister.devices();
    for (int n = 1; n <= ComPortCount; ++n) {
        const ComDevice mapped = resolveComDevice(n);
        const bool explicitlyMapped = !qgetenv(stored::deviceVariable(n)).isEmpty() ||
                                      QSettings(stored::Organisation, stored::Application).contains(stored::deviceEntry(n));
        // A rig on the network cannot be seen to be there; it is listed, and
        // searched, as long as a port names it.
        const bool network = isNetworkDevice(mapped.path);
        if (!explicitlyMapped || mapped.path.isEmpty() || (!network && !QFileInfo::exists(mapped.path)))
            continue;
        const QString target = canonical(mapped.path);
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&target](const SerialDevice &d) { return canonical(d.path) == target; });
        if (!listed)
            list << SerialDevice{mapped.path, mapped.path,
                                 (network ? QStringLiteral("COM%1's rig on the network") : QStringLiteral("COM%1's device")).arg(n),
                                 {}, {}};
    }
    return list;
}

void assignDevice(int n, const QString &path)
{
    QSettings(stored::Organisation, stored::Application).setValue(stored::deviceEntry(n), path);
}

int portOfDevice(const QString &path)
{
    const QString target = canonical(path);
    for (int n = 1; n <= ComPortCount; ++n) {
        const ComDevice d = resolveComDevice(n);
        if (!d.path.isEmpty() && canonical(d.path) == target)
            return n;
    }
    return 0;
}
