// The COM device map and the texts of a failed open.
#include "comdevice.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class TestComDevice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void path_data();
    void path();
    void openFailureText_data();
    void openFailureText();

private:
    QTemporaryDir config_;
};

void TestComDevice::initTestCase()
{
    QVERIFY(config_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
}

void TestComDevice::path_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("env");      // "-": unset
    QTest::addColumn<QString>("setting");  // "-": none
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing set") << 1 << "-" << "-" << "/dev/ttyS0";
    QTest::newRow("COM8, nothing set") << 8 << "-" << "-" << "/dev/ttyS7";
    QTest::newRow("setting") << 2 << "-" << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    QTest::newRow("by-id setting")
        << 3 << "-" << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
        << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    QTest::newRow("environment beats setting") << 2 << "/dev/pts/7" << "/dev/ttyUSB0" << "/dev/pts/7";
    QTest::newRow("empty environment") << 2 << "" << "/dev/ttyUSB1" << "/dev/ttyUSB1";
    QTest::newRow("blank setting") << 4 << "-" << "  " << "/dev/ttyS3";
}

void TestComDevice::path()
{
    QFETCH(int, n);
    QFETCH(QString, env);
    QFETCH(QString, setting);

    const QByteArray var = "TOLVANE_COM" + QByteArray::number(n);
    if (env == "-")
        qunsetenv(var);
    else
        qputenv(var, env.toLocal8Bit());
    {
        QSettings s("Marvek-soft", "icom-civ");
        s.clear();
        if (setting != "-")
            s.setValue(QString("devices/COM%1").arg(n), setting);
    }
    QTEST(ComDevicePath(n), "expected");
    qunsetenv(var);
}

void TestComDevice::openFailureText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("contains");

    QTest::newRow("permission") << EACCES
                                << QStringList{"Cannot open COM2 (/dev/null): Permission denied.",
                                               "group that owns the device", "dialout"};
    QTest::newRow("missing") << ENOENT
                             << QStringList{"No such file or directory", "devices/COM2",
                                            "TOLVANE_COM2"};
    QTest::newRow("busy") << EBUSY << QStringList{"Device or resource busy", "another program"};
    QTest::newRow("not a tty") << ENOTTY << QStringList{"not a serial port"};
}

void TestComDevice::openFailureText()
{
    QFETCH(int, code);
    QFETCH(QStringList, contains);
    const QString text = OpenFailureText(2, "/dev/null", code);
    for (const QString &part : contains)
        QVERIFY2(text.contains(part), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestComDevice)
#include "tst_comdevice.moc"
