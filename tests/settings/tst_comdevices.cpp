// The program's COM device map: the environment, the settings, the reports
// of entries that name no single device, and the hint for a missing device.
#include "comdevices.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestComDevices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void path_data();
    void path();
    void portsOfDevicesAndTheKnownList();

private:
    QTemporaryDir config_;
};

void TestComDevices::initTestCase()
{
    // The map must not read the user's own settings.
    QVERIFY(config_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
}

void TestComDevices::path_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("env");       // "-": unset
    QTest::addColumn<QString>("setting");   // the value as written in [devices]; "-": no entry
    QTest::addColumn<QString>("expected");  // the path; empty when the entry is reported
    QTest::addColumn<QString>("problem");   // what the report says is wrong; empty: no report

    QTest::newRow("nothing set") << 1 << "-" << "-" << "/dev/ttyS0" << "";
    QTest::newRow("COM8, nothing set") << 8 << "-" << "-" << "/dev/ttyS7" << "";
    QTest::newRow("COM12, nothing set") << 12 << "-" << "-" << "/dev/ttyS11" << "";
    QTest::newRow("setting") << 2 << "-" << "/dev/ttyUSB0" << "/dev/ttyUSB0" << "";
    QTest::newRow("by-id setting")
        << 3 << "-" << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
        << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << "";
    QTest::newRow("quoted, with a comma and spaces")
        << 3 << "-" << "\" /dev/serial/by-id/usb-a,b-if00 \"" << "/dev/serial/by-id/usb-a,b-if00"
        << "";
    QTest::newRow("network setting") << 6 << "-" << "tcp://shack-pi:4000" << "tcp://shack-pi:4000" << "";
    QTest::newRow("environment") << 3 << "/dev/pts/4" << "-" << "/dev/pts/4" << "";
    QTest::newRow("COM12, environment") << 12 << "/dev/pts/9" << "-" << "/dev/pts/9" << "";
    QTest::newRow("environment beats setting")
        << 2 << "/dev/pts/7" << "/dev/ttyUSB0" << "/dev/pts/7" << "";
    QTest::newRow("empty environment") << 2 << "" << "/dev/ttyUSB1" << "/dev/ttyUSB1" << "";

    // Entries that name no single device: reported, and no device chosen.
    const QString listProblem = "holds a list, not one device path";
    const QString emptyProblem = "is empty";
    const QString notTextProblem = "is not text";
    QTest::newRow("blank setting") << 4 << "-" << "\"  \"" << "" << emptyProblem;
    QTest::newRow("empty setting") << 4 << "-" << "" << "" << emptyProblem;
    QTest::newRow("empty environment, empty setting") << 4 << "" << "" << "" << emptyProblem;
    QTest::newRow("list") << 1 << "-" << "/dev/ttyUSB0, /dev/ttyUSB1" << "" << listProblem;
    QTest::newRow("list by a trailing comma") << 1 << "-" << "/dev/ttyUSB0," << "" << listProblem;
    QTest::newRow("byte array") << 5 << "-" << "@ByteArray(/dev/ttyUSB0)" << "" << notTextProblem;
    QTest::newRow("number") << 5 << "-" << "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)" << ""
                            << notTextProblem;
    QTest::newRow("no value") << 5 << "-" << "@Invalid()" << "" << notTextProblem;
    QTest::newRow("environment beats a list")
        << 2 << "/dev/pts/7" << "/dev/ttyUSB0, /dev/ttyUSB1" << "/dev/pts/7" << "";
    QTest::newRow("environment beats a byte array")
        << 2 << "/dev/pts/7" << "@ByteArray(/dev/ttyUSB0)" << "/dev/pts/7" << "";
    QTest::newRow("environment beats a blank setting")
        << 2 << "/dev/pts/7" << "\"  \"" << "/dev/pts/7" << "";
}

void TestComDevices::path()
{
    QFETCH(int, n);
    QFETCH(QString, env);
    QFETCH(QString, setting);
    QFETCH(QString, problem);

    const QByteArray var = "TOLVANE_COM" + QByteArray::number(n);
    if (env == "-")
        qunsetenv(var);
    else
        qputenv(var, env.toLocal8Bit());
    const auto unset = qScopeGuard([&] { qunsetenv(var); });

    // A settings directory per row: QSettings caches the files it has read,
    // and each row writes its file's text directly, past that cache.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const auto restore = qScopeGuard([&] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
    });
    const QString file = config.path() + "/Marvek-soft/icom-civ.conf";
    if (setting != "-") {
        QVERIFY(QDir().mkpath(config.path() + "/Marvek-soft"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("[devices]\nCOM%1=%2\n").arg(n).arg(setting).toUtf8());
    }

    const ComDevice device = resolveComDevice(n);
    QTEST(device.path, "expected");
    if (problem.isEmpty()) {
        QCOMPARE(device.problem, QString());
        // Whichever source gave the path, a missing device is reported with
        // how to point this port elsewhere: its own setting and variable.
        const QString hint =
            QString("Point COM%1 at your serial port with the setting devices/COM%1 (for example "
                    "/dev/ttyUSB0) or the environment variable TOLVANE_COM%1.")
                .arg(n);
        QCOMPARE(device.missingHint, hint);
    } else {
        // Names the port, the setting and its file, and says what is wrong.
        const QString head = QString("Cannot open COM%1: the setting devices/COM%1 in %2 %3.\n")
                                 .arg(QString::number(n), file, problem);
        QVERIFY2(device.problem.startsWith(head), qPrintable(device.problem));
    }
}

namespace {
class ListOf : public SerialDeviceLister {
public:
    QList<SerialDevice> devices() const override { return list; }
    QList<SerialDevice> list;
};
}  // namespace

// Which COM port opens a device (what tolvane-cli detect prints beside it),
// and the devices offered: a rig on the network is listed while a port
// names it, though no file shows it is there.
void TestComDevices::portsOfDevicesAndTheKnownList()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const auto restore = qScopeGuard([&] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
        qunsetenv("TOLVANE_COM2");
    });
    QTemporaryDir devices;
    const QString pty = devices.filePath(QStringLiteral("pty"));
    QFile node(pty);
    QVERIFY(node.open(QIODevice::WriteOnly));
    qputenv("TOLVANE_COM2", pty.toLocal8Bit());
    assignDevice(5, QStringLiteral("tcp://shack-pi:4000"));

    QCOMPARE(portOfDevice(pty), 2);
    QCOMPARE(portOfDevice(QStringLiteral("tcp://shack-pi:4000")), 5);
    QCOMPARE(portOfDevice(QStringLiteral("tcp://shack-pi:4001")), 0);
    QCOMPARE(portOfDevice(QStringLiteral("/dev/ttyS0")), 1);  // COM1 when nothing else is said
    QCOMPARE(portOfDevice(QStringLiteral("/dev/ttyUSB9")), 0);

    ListOf system;
    system.list << SerialDevice{QStringLiteral("/dev/ttyUSB9"), QStringLiteral("/dev/ttyUSB9"), {}, {}, {}};
    QStringList listed;
    for (const SerialDevice &d : knownDevices(system))
        listed << d.path + QStringLiteral(" | ") + d.description;
    QCOMPARE(listed, (QStringList{QStringLiteral("/dev/ttyUSB9 | "), pty + QStringLiteral(" | COM2's device"),
                                  QStringLiteral("tcp://shack-pi:4000 | COM5's rig on the network")}));
}

QTEST_GUILESS_MAIN(TestComDevices)
#include "tst_comdevices.moc"
