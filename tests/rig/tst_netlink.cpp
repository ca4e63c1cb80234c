// A rig over the network: the session on the program's port opened as
// tcp://HOST:PORT, with socat serving the simulated rig's pseudo-terminal
// the way it (or ser2net in raw mode) serves a remote station's serial port.
#include "rigmodels.h"
#include "rigsession.h"
#include "rigsim.h"
#include "seriallink.h"
#include "serialport.h"
#include "simrig.h"
#include "tcpserver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestNetLink : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readAndStoreOverTheNetwork();
    void droppedConnectionIsOneReportLikeAPulledCable();

private:
    // Opens the port on the bridge's address and reads until "Ready".
    bool OpenAndRead();

    QTemporaryDir dir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    std::unique_ptr<SocatBridge> bridge_;
    SerialPort *port_ = nullptr;
    SerialLink *link_ = nullptr;
    RigSession *session_ = nullptr;
    QStringList dialogs_;  // what the port would have shown the user
};

void TestNetLink::init()
{
    rigsim::Options o;
    o.devices = {rigfixture::Rig("IC-756Pro2")};
    o.linkPath = dir_.filePath(QStringLiteral("rig")).toStdString();
    sim_ = std::make_unique<rigsim::RigSim>(o);
    QVERIFY(sim_->start());
    bridge_ = std::make_unique<SocatBridge>(QString::fromStdString(o.linkPath));
    QVERIFY2(bridge_->start(), "socat must be installed (scripts/deps.sh installs it)");

    const QString address = bridge_->address();
    SerialPort::setDeviceMap([address](int) { return ComDevice{address, {}, {}}; });
    dialogs_.clear();
    SerialPort::setDialogHandler([this](const QString &text) { dialogs_ << text; });
    // Set up as the program sets up its port.
    port_ = new SerialPort;
    port_->setPort(SerialPort::Port::Com3);
    port_->setBaudRate(19200);
    SerialLink::setUpPort(*port_);
    link_ = new SerialLink(port_);
    session_ = new RigSession(link_);
    session_->ticker().stop();
    session_->setModel(*civ::findRigModel(QStringLiteral("IC-756Pro2")));
    session_->setAddress(0x64);
}

void TestNetLink::cleanup()
{
    delete session_;
    session_ = nullptr;
    delete link_;
    link_ = nullptr;
    delete port_;
    port_ = nullptr;
    bridge_.reset();
    sim_.reset();
    SerialPort::setDialogHandler({});
    SerialPort::setDeviceMap({});
}

bool TestNetLink::OpenAndRead()
{
    port_->setActive(true);
    if (!port_->isActive())
        return false;
    QSignalSpy ready(session_, &RigSession::ready);
    session_->linkOpened();
    session_->step();
    return ready.wait(10000) && session_->storesAllowed();
}

void TestNetLink::readAndStoreOverTheNetwork()
{
    QVERIFY2(OpenAndRead(), qPrintable(dialogs_.join(QStringLiteral(" | "))));
    QCOMPARE(port_->devicePath(), bridge_->address());
    const KeyerContents read = session_->readContents();
    QCOMPARE(read.memories.value(1), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(read.memories.value(4), QStringLiteral("QRZ?"));

    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(2, QStringLiteral("tu 5nn 14")));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(1)).trimmed(), QStringLiteral("TU 5NN 14"));
    QVERIFY2(dialogs_.isEmpty(), qPrintable(dialogs_.join(QStringLiteral(" | "))));
}

// The far end going away is told once, names the address, and closes the
// port; the same address opens again once the server is back.
void TestNetLink::droppedConnectionIsOneReportLikeAPulledCable()
{
    QVERIFY(OpenAndRead());
    QSignalSpy lost(link_, &RigLink::lost);
    bridge_->stop();
    QVERIFY(lost.wait(10000));
    QVERIFY(!port_->isActive());
    // A read step after the loss sends nothing and adds no second report.
    session_->requestRead();
    session_->step();
    QTest::qWait(200);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(dialogs_.size(), 1);
    QVERIFY2(dialogs_.first().startsWith(QStringLiteral("The connection to COM3 (%1) was lost").arg(bridge_->address())),
             qPrintable(dialogs_.first()));

    QVERIFY(bridge_->start());
    QVERIFY2(OpenAndRead(), qPrintable(dialogs_.join(QStringLiteral(" | "))));
    QCOMPARE(dialogs_.size(), 1);
}

QTEST_GUILESS_MAIN(TestNetLink)
#include "tst_netlink.moc"
