// Finding the rig from the window, offscreen against simulated rigs on
// pseudo-terminals: the search over every device and rate and applying its
// result, the COM menu naming each port's device, choosing a port's device
// from a list, and the window taking up a lost line again when its device
// comes back.
#include "comdevices.h"
#include "devicedialog.h"
#include "devicelist.h"
#include "findrigdialog.h"
#include "rigfixture.h"
#include "rigmodels.h"
#include "storednames.h"
#include "tcpserver.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;

namespace {
// The simulated rigs' lines, as the system's list would show adapters.
class TestLister : public SerialDeviceLister {
public:
    QList<SerialDevice> devices() const override { return list; }
    QList<SerialDevice> list;
};

QString setting(const QString &key)
{
    return QSettings(stored::Organisation, stored::Application).value(key).toString();
}
}  // namespace

class TestFindRig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findsRigsAtTheirRatesAndAppliesOne();
    void foundRigOnAMappedPortUsesThatPort();
    void nothingFoundSaysSoAndReopensThePort();
    void cancelStopsTheSearch();
    void portMenuNamesTheDevices();
    void chooseDeviceAssignsItsStableName();
    void chooseDeviceTakesATypedPathOrAddress();
    void lostLineIsTakenUpWhenTheDeviceReturns();
    void reconnectedOnlyOnceARigAnswers();
    void peerThatHangsUpGivesOneBox();
    void restartedServerLeavesOneBox();
    void lostConnectionIsTakenUpWhenTheServerReturns();

private:
    // A rig on a line of its own, reached through the link dir/<name>, and
    // listed with that link as its stable name.
    rigsim::RigSim *AddRig(const QString &Name, rigsim::DeviceOptions Device, int LineRate,
                           const QString &Description = QString());
    QString Link(const QString &Name) const { return dir_.filePath(Name); }
    // A window on COM1 (the setting devices/COM1 names `Device`) at 9600
    // baud, after its first activation.
    void OpenWindow(const QString &Device);
    FindRigDialog *SearchToTheEnd();

    QTemporaryDir dir_;
    TestLister lister_;
    std::vector<std::unique_ptr<rigsim::RigSim>> sims_;
    MainWindow *window_ = nullptr;
    MessageRecorder *boxes_ = nullptr;
};

void TestFindRig::initTestCase()
{
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    MainWindow::setDeviceLister(&lister_);
}

void TestFindRig::init()
{
    ClearSettings();
    for (int n = 1; n <= 8; ++n)
        qunsetenv(stored::deviceVariable(n));
    boxes_ = new MessageRecorder;
}

void TestFindRig::cleanup()
{
    delete window_;
    window_ = nullptr;
    sims_.clear();
    lister_.list.clear();
    delete boxes_;
    boxes_ = nullptr;
}

rigsim::RigSim *TestFindRig::AddRig(const QString &Name, rigsim::DeviceOptions Device, int LineRate,
                                    const QString &Description)
{
    rigsim::Options o;
    o.devices = {std::move(Device)};
    o.lineRate = LineRate;
    o.linkPath = Link(Name).toStdString();
    auto sim = std::make_unique<rigsim::RigSim>(std::move(o));
    if (!sim->start())
        return nullptr;
    lister_.list << SerialDevice{QString::fromStdString(sim->slavePath()), Link(Name),
                                 Description.isEmpty() ? QStringLiteral("Test rig ") + Name : Description,
                                 QStringLiteral("rigsim"), Name + QStringLiteral("-0001")};
    sims_.push_back(std::move(sim));
    return sims_.back().get();
}

void TestFindRig::OpenWindow(const QString &Device)
{
    assignDevice(1, Device);
    window_ = new MainWindow;
    Activate(*window_, QStringLiteral("IC-756Pro"));
}

FindRigDialog *TestFindRig::SearchToTheEnd()
{
    action(*window_, QStringLiteral("findRigAction"))->trigger();
    auto *dialog = named<FindRigDialog>(*window_, QStringLiteral("findRigDialog"));
    // The window let go of its port, so its device is searched as well.
    if (window_->port()->isActive())
        qFatal("the window kept its port open during the search");
    QSignalSpy finished(dialog, &FindRigDialog::searchFinished);
    if (dialog->isSearching())
        finished.wait(20000);
    return dialog;
}

void TestFindRig::findsRigsAtTheirRatesAndAppliesOne()
{
    rigsim::DeviceOptions b = Rig("IC-746Pro");
    b.address = 0x70;
    QVERIFY(AddRig(QStringLiteral("rigA"), Rig("IC-756Pro2"), 9600));
    QVERIFY(AddRig(QStringLiteral("rigB"), b, 19200));
    OpenWindow(Link(QStringLiteral("rigA")));
    MainWindow &w = *window_;

    FindRigDialog *dialog = SearchToTheEnd();
    QVERIFY(!dialog->isSearching());
    const QList<FoundRig> found = dialog->results();
    QCOMPARE(found.size(), 2);
    int rowB = -1;
    for (int row = 0; row < found.size(); ++row) {
        const FoundRig &rig = found[row];
        if (rig.device == lister_.list[1].path) {
            rowB = row;
            QCOMPARE(rig.baudRate, 19200);
            QCOMPARE(rig.address, std::uint8_t(0x70));
            QVERIFY(rig.models.contains(QStringLiteral("IC-746Pro")));
        } else {
            QCOMPARE(rig.device, lister_.list[0].path);
            QCOMPARE(rig.baudRate, 9600);
            QCOMPARE(rig.address, std::uint8_t(0x64));
            QVERIFY(rig.models.contains(QStringLiteral("IC-756Pro2")));
        }
    }
    QVERIFY(rowB >= 0);
    auto *list = named<QTreeWidget>(*dialog, QStringLiteral("foundList"));
    QCOMPARE(list->topLevelItemCount(), 2);
    // The IC-7400 answers with the same ID: both names are shown.
    QCOMPARE(list->topLevelItem(rowB)->text(0), QStringLiteral("IC-746Pro / IC-7400"));
    QCOMPARE(list->topLevelItem(rowB)->text(1), QStringLiteral("70"));
    QCOMPARE(list->topLevelItem(rowB)->text(3), QStringLiteral("19200"));
    QCOMPARE(named<QLabel>(*dialog, QStringLiteral("findProgress"))->text(), QStringLiteral("Found 2 rigs."));

    // Rig B's device is on no port: the current port is pointed at it.
    dialog->setCurrentRow(rowB);
    dialog->accept();
    QCOMPARE(setting(stored::deviceEntry(1)), Link(QStringLiteral("rigB")));
    QVERIFY(w.port()->isActive());
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 19200"));
    QCOMPARE(modelLabel(w)->text(), found[rowB].models.first());
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("70"));
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU 5NN"));
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(" | ")));
}

void TestFindRig::foundRigOnAMappedPortUsesThatPort()
{
    QVERIFY(AddRig(QStringLiteral("rigA"), Rig("IC-756Pro"), 9600));
    QVERIFY(AddRig(QStringLiteral("rigB"), Rig("IC-746"), 4800));
    assignDevice(3, Link(QStringLiteral("rigB")));
    OpenWindow(Link(QStringLiteral("rigA")));
    MainWindow &w = *window_;

    FindRigDialog *dialog = SearchToTheEnd();
    QVERIFY(!dialog->isSearching());
    const QList<FoundRig> found = dialog->results();
    QCOMPARE(found.size(), 2);
    dialog->setCurrentRow(found[0].device == lister_.list[1].path ? 0 : 1);
    dialog->accept();
    QCOMPARE(setting(stored::deviceEntry(1)), Link(QStringLiteral("rigA")));  // COM1 keeps its device
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM3: 4800"));
    QCOMPARE(modelLabel(w)->text(), QStringLiteral("IC-746"));
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("56"));
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
}

void TestFindRig::nothingFoundSaysSoAndReopensThePort()
{
    rigsim::RigSim *sim = AddRig(QStringLiteral("quiet"), Rig("IC-756Pro"), 0);
    QVERIFY(sim);
    rigsim::Faults silent;
    silent.silentAfterFrames = 0;
    sim->setFaults(silent);
    OpenWindow(Link(QStringLiteral("quiet")));
    MainWindow &w = *window_;
    QVERIFY(w.port()->isActive());
    const std::uint64_t frames = sim->stats().framesReceived;

    FindRigDialog *dialog = SearchToTheEnd();
    QVERIFY(!dialog->isSearching());
    QVERIFY(dialog->results().isEmpty());
    QCOMPARE(named<QLabel>(*dialog, QStringLiteral("findProgress"))->text(),
             QStringLiteral("No rig answered on any device."));
    auto *buttons = named<QDialogButtonBox>(*dialog, QStringLiteral("findRigButtons"));
    QVERIFY(!buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(sim->stats().framesReceived - frames, std::uint64_t(civ::supportedBaudRates().size()));  // a query at every rate

    // Closed without a choice: the window's port as before.
    dialog->reject();
    QVERIFY(w.port()->isActive());
    QCOMPARE(w.port()->devicePath(), Link(QStringLiteral("quiet")));
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 9600"));
    QCOMPARE(setting(stored::deviceEntry(1)), Link(QStringLiteral("quiet")));
    QVERIFY(boxes_->texts.isEmpty());
}

void TestFindRig::cancelStopsTheSearch()
{
    QVERIFY(AddRig(QStringLiteral("rigA"), Rig("IC-756Pro2"), 1200));
    OpenWindow(Link(QStringLiteral("rigA")));
    MainWindow &w = *window_;
    action(w, QStringLiteral("findRigAction"))->trigger();
    auto *dialog = named<FindRigDialog>(w, QStringLiteral("findRigDialog"));
    QVERIFY(dialog->isSearching());
    QSignalSpy stopped(dialog, &FindRigDialog::searchFinished);
    named<QDialogButtonBox>(*dialog, QStringLiteral("findRigButtons"))->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog->isSearching());
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.first().first().toBool(), true);
    QVERIFY(w.port()->isActive());
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 9600"));
}

void TestFindRig::portMenuNamesTheDevices()
{
    QVERIFY(AddRig(QStringLiteral("rigA"), Rig("IC-756Pro"), 0, QStringLiteral("FT232R & co")));
    qputenv(stored::deviceVariable(2), dir_.filePath(QStringLiteral("not-plugged-in")).toLocal8Bit());
    OpenWindow(Link(QStringLiteral("rigA")));
    MainWindow &w = *window_;
    emit named<QMenu>(w, QStringLiteral("portMenu"))->aboutToShow();

    // The mapped device with the list's description (an ampersand stays one).
    QCOMPARE(portAction(w, 1)->text(), QStringLiteral("COM &1  %1 FT232R && co").arg(Link(QStringLiteral("rigA"))));
    // A mapped device that is missing still shows where the port leads.
    QCOMPARE(portAction(w, 2)->text(),
             QStringLiteral("COM &2  %1").arg(dir_.filePath(QStringLiteral("not-plugged-in"))));
    // An unmapped port names its default device only where there is one.
    const QString expected8 = QFileInfo::exists(QStringLiteral("/dev/ttyS7")) ? QStringLiteral("COM &8  /dev/ttyS7")
                                                                              : QStringLiteral("COM &8");
    QCOMPARE(portAction(w, 8)->text(), expected8);

    // Captions follow the map each time the menu opens.
    assignDevice(1, dir_.filePath(QStringLiteral("elsewhere")));
    emit named<QMenu>(w, QStringLiteral("portMenu"))->aboutToShow();
    QCOMPARE(portAction(w, 1)->text(), QStringLiteral("COM &1  %1").arg(dir_.filePath(QStringLiteral("elsewhere"))));
}

void TestFindRig::chooseDeviceAssignsItsStableName()
{
    QVERIFY(AddRig(QStringLiteral("rigA"), Rig("IC-756Pro"), 0));
    QVERIFY(AddRig(QStringLiteral("rigB"), Rig("IC-756Pro"), 0));
    OpenWindow(Link(QStringLiteral("rigA")));
    MainWindow &w = *window_;
    QAction *choose = action(w, QStringLiteral("chooseDeviceAction"));

    // Cancelled: nothing changes.
    choose->trigger();
    auto *dialog = named<DeviceDialog>(w, QStringLiteral("deviceDialog"));
    dialog->setCurrentRow(1);
    dialog->reject();
    QCOMPARE(setting(stored::deviceEntry(1)), Link(QStringLiteral("rigA")));
    delete dialog;

    choose->trigger();
    dialog = named<DeviceDialog>(w, QStringLiteral("deviceDialog"));
    auto *list = named<QTreeWidget>(*dialog, QStringLiteral("deviceList"));
    QCOMPARE(list->topLevelItemCount(), 2);  // COM1's device is listed once
    QCOMPARE(list->topLevelItem(1)->text(0), Link(QStringLiteral("rigB")));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Test rig rigB"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("rigsim"));
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("rigB-0001"));
    dialog->setCurrentRow(1);
    dialog->accept();
    QCOMPARE(setting(stored::deviceEntry(1)), Link(QStringLiteral("rigB")));
    QVERIFY(w.port()->isActive());
    QCOMPARE(w.port()->devicePath(), Link(QStringLiteral("rigB")));
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QVERIFY(sims_[1]->stats().framesReceived > 0);
}

// The field under the list names any device: OK takes a path or a network
// address and nothing else, and the port opens what was typed. A network
// device a port names is listed from then on.
void TestFindRig::chooseDeviceTakesATypedPathOrAddress()
{
    QVERIFY(AddRig(QStringLiteral("rigA"), Rig("IC-756Pro"), 0));
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.linkPath = Link(QStringLiteral("remote")).toStdString();
    sims_.push_back(std::make_unique<rigsim::RigSim>(o));
    QVERIFY(sims_.back()->start());
    SocatBridge server(Link(QStringLiteral("remote")));
    QVERIFY(server.start());
    OpenWindow(Link(QStringLiteral("rigA")));
    MainWindow &w = *window_;

    action(w, QStringLiteral("chooseDeviceAction"))->trigger();
    auto *dialog = named<DeviceDialog>(w, QStringLiteral("deviceDialog"));
    auto *list = named<QTreeWidget>(*dialog, QStringLiteral("deviceList"));
    auto *field = named<QLineEdit>(*dialog, QStringLiteral("devicePathEdit"));
    QPushButton *ok = named<QDialogButtonBox>(*dialog, QStringLiteral("deviceButtons"))->button(QDialogButtonBox::Ok);
    dialog->setCurrentRow(0);
    QCOMPARE(field->text(), Link(QStringLiteral("rigA")));
    const QList<std::pair<QString, bool>> typed{
        {QStringLiteral("ttyUSB0"), false},           {QStringLiteral("/"), false},
        {QStringLiteral("tcp://shack-pi"), false},    {QStringLiteral("tcp://shack-pi:99999"), false},
        {QStringLiteral("COM2"), false},              {QStringLiteral(""), false},
        {QStringLiteral("/dev/ttyUSB7"), true},       {QStringLiteral("tcp://[2001:db8::7]:4000"), true},
        {QStringLiteral(" tcp://shack-pi:4000 "), true}};
    for (const auto &[text, accepted] : typed) {
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY2(!list->currentItem(), qPrintable(text));
        QVERIFY2(ok->isEnabled() == accepted, qPrintable(text));
        QCOMPARE(dialog->chosen().path, accepted ? text.trimmed() : QString());
    }
    field->selectAll();
    QTest::keyClicks(field, server.address());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(setting(stored::deviceEntry(1)), server.address());
    QTRY_VERIFY(w.port()->isActive());  // connected in the background
    QCOMPARE(w.port()->devicePath(), server.address());
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(boxes_->texts, QStringList());

    action(w, QStringLiteral("chooseDeviceAction"))->trigger();
    dialog = named<DeviceDialog>(w, QStringLiteral("deviceDialog"));
    list = named<QTreeWidget>(*dialog, QStringLiteral("deviceList"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(0), server.address());
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("COM1's rig on the network"));
    dialog->reject();
}

void TestFindRig::lostLineIsTakenUpWhenTheDeviceReturns()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    o.faults.dropAfterFrames = 3;
    o.linkPath = Link(QStringLiteral("cable")).toStdString();
    sims_.push_back(std::make_unique<rigsim::RigSim>(o));
    QVERIFY(sims_.back()->start());
    OpenWindow(Link(QStringLiteral("cable")));
    MainWindow &w = *window_;
    windowtest::modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
    w.session()->step();
    QTRY_VERIFY(!w.port()->isActive());
    w.session()->step();  // the session reports the loss
    QCOMPARE(w.statusText(0), QStringLiteral("Port closed"));
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY(boxes_->texts.first().contains(QStringLiteral("lost")));

    // The cable is plugged in again: the same name leads to a new line.
    sims_.clear();
    o.faults.dropAfterFrames = -1;
    sims_.push_back(std::make_unique<rigsim::RigSim>(o));
    QVERIFY(sims_.back()->start());
    QTRY_VERIFY_WITH_TIMEOUT(w.port()->isActive(), 8000);
    QVERIFY(!isRed(portLabel(w)));
    // Said once the rig answers again.
    QVERIFY(!w.statusText(1).startsWith(QStringLiteral("Reconnected")));
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QStringLiteral("Reconnected to COM1 (%1)").arg(Link(QStringLiteral("cable"))));
    QCOMPARE(boxes_->texts.size(), 1);
}

// A rig on the network whose server goes away is a pulled cable: one box,
// "Port closed", quiet attempts on the reconnect timer, and a fresh read
// once the server is back at the same address.
void TestFindRig::lostConnectionIsTakenUpWhenTheServerReturns()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    o.linkPath = Link(QStringLiteral("remote")).toStdString();
    sims_.push_back(std::make_unique<rigsim::RigSim>(o));
    QVERIFY(sims_.back()->start());
    SocatBridge server(Link(QStringLiteral("remote")));
    QVERIFY(server.start());
    OpenWindow(server.address());
    MainWindow &w = *window_;
    windowtest::modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
    QTRY_VERIFY(w.port()->isActive());  // connected in the background
    QCOMPARE(w.port()->devicePath(), server.address());
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));

    server.stop();
    QTRY_VERIFY(!w.port()->isActive());
    w.session()->step();
    QCOMPARE(w.statusText(0), QStringLiteral("Port closed"));
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().startsWith(QStringLiteral("The connection to COM1 (%1) was lost").arg(server.address())),
             qPrintable(boxes_->texts.first()));
    QTest::qWait(3500);  // at least one attempt finds nothing listening, without a word
    QVERIFY(!w.port()->isActive());
    QCOMPARE(boxes_->texts.size(), 1);

    QVERIFY(server.start());
    QTRY_VERIFY_WITH_TIMEOUT(w.port()->isActive(), 8000);
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QStringLiteral("Reconnected to COM1 (%1)").arg(server.address()));
    QCOMPARE(boxes_->texts.size(), 1);
}

// A server that takes the connection again with no rig behind it: the port
// opens, but "Reconnected" waits for a rig's answer.
void TestFindRig::reconnectedOnlyOnceARigAnswers()
{
    TcpServer server;  // accepts connections; nothing answers behind it
    QVERIFY(server.ok());
    OpenWindow(server.address());
    MainWindow &w = *window_;
    QTRY_VERIFY(w.port()->isActive());
    QVERIFY(server.accept());
    server.dropClient();  // the far end hangs up
    QTRY_VERIFY_WITH_TIMEOUT(!w.port()->isActive(), 10000);
    w.session()->step();  // the session reports the loss
    // The retry connects again: the server still listens.
    QTRY_VERIFY_WITH_TIMEOUT(w.port()->isActive(), 10000);
    QVERIFY2(!w.statusText(1).startsWith(QStringLiteral("Reconnected")), qPrintable(w.statusText(1)));
    w.session()->step();
    QVERIFY2(!w.statusText(1).startsWith(QStringLiteral("Reconnected")), qPrintable(w.statusText(1)));
    // One box for the hang-up, in the window's words.
    QVERIFY2(boxes_->texts.size() == 1, qPrintable(boxes_->texts.join(QStringLiteral(" | "))));
    QVERIFY2(boxes_->texts.first().startsWith(QStringLiteral("The connection to COM1 (%1) was lost").arg(server.address())),
             qPrintable(boxes_->texts.first()));
}

// A server that accepts and at once hangs up while the window writes to
// it: one box, in the window's words, whatever failed first (the write or
// the wait), and no "Reconnected" while nothing answers.
void TestFindRig::peerThatHangsUpGivesOneBox()
{
    TcpServer server;
    QVERIFY(server.ok());
    OpenWindow(server.address());
    MainWindow &w = *window_;
    QTRY_VERIFY(w.port()->isActive());
    QVERIFY(server.accept());
    // A real box is modal: the window's loop runs on while it is up.
    boxes_->whileShown = [](const QString &) { QTest::qWait(300); };
    server.dropClient();
    // The read writes on into the closed connection.
    for (int step = 0; step < 6 && w.port()->isActive(); ++step) {
        w.session()->step();
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w.port()->isActive(), 10000);
    for (int step = 0; step < 6; ++step)
        w.session()->step();
    QTest::qWait(200);
    QVERIFY2(boxes_->texts.size() == 1, qPrintable(boxes_->texts.join(QStringLiteral(" | "))));
    QVERIFY2(!w.statusText(1).startsWith(QStringLiteral("Reconnected")), qPrintable(w.statusText(1)));
}

// The server goes away and comes back while the "connection lost" box is
// up (a real box runs the window's loop): the window connects again and
// reads, and the rig behind it does not answer. The lost connection's box
// stays the only one; the panels and the lamp say what followed.
void TestFindRig::restartedServerLeavesOneBox()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    o.linkPath = Link(QStringLiteral("remote")).toStdString();
    sims_.push_back(std::make_unique<rigsim::RigSim>(o));
    rigsim::RigSim &rig = *sims_.back();
    QVERIFY(rig.start());
    SocatBridge server(Link(QStringLiteral("remote")));
    QVERIFY(server.start());
    OpenWindow(server.address());
    MainWindow &w = *window_;
    windowtest::modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
    QTRY_VERIFY(w.port()->isActive());
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));

    QSignalSpy notResponding(w.session(), &RigSession::notResponding);
    bool inBox = false;
    boxes_->whileShown = [&](const QString &) {
        if (inBox)
            return;  // a box on top of the first: recorded, nothing more
        inBox = true;
        rigsim::Faults silent;
        silent.silentAfterFrames = 0;
        rig.setFaults(silent);
        w.session()->step();  // the tick finds the line gone
        if (!server.start())
            return;
        if (!QTest::qWaitFor([&] { return w.port()->isActive(); }, 10000))
            return;
        for (int step = 0; step < 40 && notResponding.isEmpty(); ++step) {
            w.session()->step();
            QTest::qWait(30);
        }
    };
    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes_->texts.isEmpty(), 10000);
    QVERIFY(!notResponding.isEmpty());  // the read behind the box found no rig
    QVERIFY2(boxes_->texts.size() == 1, qPrintable(boxes_->texts.join(QStringLiteral(" | "))));
    QVERIFY2(boxes_->texts.first().startsWith(QStringLiteral("The connection to COM1 (%1) was lost").arg(server.address())),
             qPrintable(boxes_->texts.first()));
    QCOMPARE(linkLamp(w)->color(), RoundLed::Red);
}

QTEST_MAIN(TestFindRig)
#include "test_findrig.moc"
