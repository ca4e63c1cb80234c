// The main window: activation, port, baud rate and model menus, the address
// field, the Ctrl shortcuts, the message history and the settings.
#include "Serial4.h"
#include "addressedit.h"
#include "modal.h"
#include "radiogroup.h"
#include "rigfixture.h"
#include "roundled.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using A = TzevformAccess;
using namespace rigfixture;

namespace {
QSettings Stored()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ");
}

void Store(const QMap<QString, QVariant> &Values)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ");
    for (auto it = Values.begin(); it != Values.end(); ++it)
        s.setValue(it.key(), it.value());
}

QMap<QString, QVariant> Complete()
{
    return {{"port", "COM1"}, {"speed", 9600}, {"pnum", 1}, {"mod", "IC-756Pro2"}, {"adr", 0x64}};
}

QStringList Items(QComboBox *Field)
{
    QStringList items;
    for (int i = 0; i < Field->count(); ++i)
        items << Field->itemText(i);
    return items;
}

// Delivers the window's activation event, as the platform does when the
// window becomes active.
void Activated(Tzevform &Form)
{
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(&Form, &e);
}

// The five settings values are all there and a fresh load takes them.
void VerifyWhole(const QSettings &S)
{
    for (const char *name : {"port", "speed", "pnum", "mod", "adr"})
        QVERIFY2(S.contains(QLatin1String(name)), name);
}

bool IsRed(QLabel *Label)
{
    return Label->styleSheet().contains(QStringLiteral("red"));
}
}  // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowLayout();
    void firstActivationWithoutSettings();
    void firstActivationWithSettings();
    void realActivationEvent();
    void portThatCannotOpen();
    void reopenRules();
    void modelChangeDuringRead();
    void addressKeystrokes();
    void laterActivations();
    void shortcutsInsideField_data();
    void shortcutsInsideField();

    void history();
    void lengthCounters();
    void clearHistories();

    void settingsRoundTrip();
    void storedValues_data();
    void storedValues();
    void loadFailureStopsActivation();
    void failedLoadIsNotOverwritten();
    void unusableValuesFallBack();
    void addressNotHexAtExit_data();
    void addressNotHexAtExit();
    void incompleteFileLoads_data();
    void incompleteFileLoads();
    void damagedFileIsKept_data();
    void damagedFileIsKept();
    void settingsFileThroughLink();
    void historySavedFirstTen();

private:
    Tzevform *NewForm();
    QString SettingsFile() const { return settingsDir_.filePath(QStringLiteral("Marvek-soft/icom-civ.conf")); }
    void WriteSettingsFile(const QByteArray &Contents);
    QTemporaryDir settingsDir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    Tzevform *form_ = nullptr;
    ModalAnswerer *modal_ = nullptr;
};

void TestWindow::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    // A port that has no device behind it.
    qputenv("TOLVANE_COM5", QByteArray("/nonexistent/tty-for-tests"));
}

void TestWindow::init()
{
    ClearSettings();
    modal_ = new ModalAnswerer;
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    sim_ = StartRig(o);
    QVERIFY(sim_);
    qputenv("TOLVANE_COM2", QByteArray::fromStdString(sim_->slavePath()));
}

void TestWindow::cleanup()
{
    delete form_;
    form_ = nullptr;
    sim_.reset();
    delete modal_;
    modal_ = nullptr;
}

Tzevform *TestWindow::NewForm()
{
    form_ = new Tzevform;
    form_->Timer1->stop();
    return form_;
}

void TestWindow::windowLayout()
{
    Tzevform &f = *NewForm();
    QCOMPARE(f.windowTitle(), QStringLiteral("Tolvane"));
    QCOMPARE(f.centralWidget()->height() + f.statusBar()->height(), 208);
    QCOMPARE(f.centralWidget()->width(), 532);
    QCOMPARE(f.minimumSize(), f.maximumSize());  // not resizable
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.cb1->geometry(), QRect(32, 24, 361, 21));
    QCOMPARE(f.btStoreExit->geometry(), QRect(456, 160, 75, 25));
    QCOMPARE(f.comled->geometry(), QRect(264, 0, 10, 10));
    QCOMPARE(f.sbarPanel0->width(), 200);
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM1: 19200"));
    QCOMPARE(f.rgtrig->ItemIndex(), 1);
    QCOMPARE(f.rgNumStyle->Button(2)->text(), QStringLiteral("  90 as NO"));
    QCOMPARE(f.seSerNr->minimum(), 1);
    QCOMPARE(f.seSpeed->maximum(), 255);
    QCOMPARE(f.Storeallexit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(f.Storeallexit1->text(), QStringLiteral("Store all && e&xit"));
    QCOMPARE(f.COM81->text(), QStringLiteral("COM &8"));
    QCOMPARE(f.N192001->data().toInt(), 19200);
}

void TestWindow::firstActivationWithoutSettings()
{
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim_->slavePath()));
    Tzevform &f = *NewForm();
    f.FormActivate();
    QCOMPARE(f.modlabel->text(), QStringLiteral("IC-756Pro"));
    QCOMPARE(f.edadr->Text(), QStringLiteral("5C"));
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM1: 9600"));
    QCOMPARE(f.Serial1->Port(), sPorts(1));
    QVERIFY(f.Serial1->Active());
    QVERIFY(!IsRed(f.comlabel));
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    QVERIFY(A::Activated(f));
    QVERIFY(modal_->texts.isEmpty());
}

void TestWindow::firstActivationWithSettings()
{
    auto values = Complete();
    values["port"] = "COM2";
    values["pnum"] = 2;
    values["speed"] = 19200;
    values["adr"] = 0x6A;
    values["km0"] = "CQ TEST";
    Store(values);
    Tzevform &f = *NewForm();
    f.FormActivate();
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM2: 19200"));
    QCOMPARE(f.Serial1->Baudrate(), 19200);
    QVERIFY(f.Serial1->Active());
    QCOMPARE(f.modlabel->text(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(f.edadr->Text(), QStringLiteral("6A"));  // the stored address, not the model's
    QCOMPARE(Items(f.cb3), QStringList{"CQ TEST"});
    QVERIFY(f.gbSerNr->isVisibleTo(&f));
}

// The window's own activation event runs the first activation, and a full
// read follows on the timer.
void TestWindow::realActivationEvent()
{
    Store(Complete());
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim_->slavePath()));
    form_ = new Tzevform;
    Tzevform &f = *form_;
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(A::Activated(f));
    QTRY_COMPARE_WITH_TIMEOUT(f.PanelText(0), QStringLiteral("Ready"), 5000);
    QCOMPARE(f.cb1->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
}

void TestWindow::portThatCannotOpen()
{
    auto values = Complete();
    values["port"] = "COM5";
    values["pnum"] = 5;
    Store(values);
    Tzevform &f = *NewForm();
    f.FormActivate();
    QCOMPARE(modal_->texts.size(), 2);
    QVERIFY2(modal_->texts.at(0).contains("/nonexistent/tty-for-tests"), qPrintable(modal_->texts.at(0)));
    QCOMPARE(modal_->texts.at(1),
             QStringLiteral("COM-Port not valid or in use.\rCheck hardware or select other COM-Port."));
    QVERIFY(!f.Serial1->Active());
    QVERIFY(IsRed(f.comlabel));
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM5: 9600"));
    QCOMPARE(f.comled->color(), RoundLed::Red);
    QCOMPARE(A::CycleState(f), std::uint8_t(csOff));
    QVERIFY(!f.cb1->isEnabled());

    // Choosing a port that works recovers.
    f.COM21->trigger();
    QVERIFY(f.Serial1->Active());
    QVERIFY(!IsRed(f.comlabel));
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM2: 9600"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    f.Timer1Timer();
    QTRY_COMPARE(f.PanelText(0), QStringLiteral("Ready"));
}

void TestWindow::reopenRules()
{
    Store(Complete());
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim_->slavePath()));
    Tzevform &f = *NewForm();
    f.FormActivate();
    f.Timer1Timer();
    QTRY_COMPARE(f.PanelText(0), QStringLiteral("Ready"));
    f.comled->setColor(RoundLed::Lime);

    // The same rate again: closed and opened again, a fresh read.
    f.N96001->trigger();
    QVERIFY(f.Serial1->Active());
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    QCOMPARE(f.comled->color(), RoundLed::Red);

    // A rate change keeps the port; a port change keeps the rate.
    f.N192001->trigger();
    QCOMPARE(f.Serial1->Baudrate(), 19200);
    QCOMPARE(f.Serial1->Port(), sPorts(1));
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM1: 19200"));
    f.COM21->trigger();
    QCOMPARE(f.Serial1->Port(), sPorts(2));
    QCOMPARE(f.Serial1->Baudrate(), 19200);
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM2: 19200"));
    QVERIFY(f.Serial1->Active());
}

void TestWindow::modelChangeDuringRead()
{
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim_->slavePath()));
    rigsim::Faults slow;
    slow.replyDelayMs = 100;
    sim_->setFaults(slow);
    Store(Complete());
    Tzevform &f = *NewForm();
    f.FormActivate();
    f.Timer1Timer();
    QTRY_COMPARE(f.PanelText(0), QStringLiteral("Reading M1 ..."));
    f.IC746Pro1->trigger();
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    QCOMPARE(f.edadr->Text(), QStringLiteral("66"));
    QCOMPARE(f.modlabel->text(), QStringLiteral("IC-746Pro"));
    QVERIFY(f.Serial1->Active());
}

void TestWindow::addressKeystrokes()
{
    Tzevform &f = *NewForm();
    f.show();
    f.edadr->SetText(QStringLiteral("5C"));
    A::CycleState(f) = csIdle;
    f.edadr->setFocus();
    f.edadr->setCursorPosition(0);
    QTest::keyClick(f.edadr, Qt::Key_6);
    QCOMPARE(f.edadr->Text(), QStringLiteral("6C"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));

    A::CycleState(f) = csIdle;
    f.edadr->SetText(QStringLiteral("6C"));  // the text it holds: no change
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));

    QTest::keyClick(f.edadr, Qt::Key_Backspace);  // blanks the first place
    QCOMPARE(f.edadr->Text(), QStringLiteral(" C"));
    QCOMPARE(f.edadr->displayText(), QStringLiteral("_C"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    QTest::keyClicks(f.edadr, QStringLiteral("a"));
    QCOMPARE(f.edadr->Text(), QStringLiteral("AC"));
    QTest::keyClicks(f.edadr, QStringLiteral("-"));  // neither letter nor digit
    QCOMPARE(f.edadr->Text(), QStringLiteral("AC"));
    f.edadr->setCursorPosition(1);
    QTest::keyClick(f.edadr, Qt::Key_Delete);
    QCOMPARE(f.edadr->Text(), QStringLiteral("A "));
    QTest::keyClicks(f.edadr, QStringLiteral("5"));
    QCOMPARE(f.edadr->Text(), QStringLiteral("A5"));
    QTest::keyClicks(f.edadr, QStringLiteral("7"));  // no third place
    QCOMPARE(f.edadr->Text(), QStringLiteral("A5"));
}

void TestWindow::laterActivations()
{
    qputenv("TOLVANE_COM1", QByteArray::fromStdString(sim_->slavePath()));
    Tzevform &f = *NewForm();
    f.FormActivate();
    f.IC756Pro21Click();
    QCOMPARE(f.edadr->Text(), QStringLiteral("64"));
    f.edadr->SetText(QStringLiteral("6F"));
    A::CycleState(f) = csIdle;
    A::PortName(f) = QStringLiteral("COM1");
    f.FormActivate();
    // The model and the typed address stay; only the label is rewritten.
    QCOMPARE(f.edadr->Text(), QStringLiteral("6F"));
    QCOMPARE(f.modlabel->text(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM1: 9600"));
    QVERIFY(f.Serial1->Active());
}

void TestWindow::shortcutsInsideField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("action");
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "&Store M1";
    QTest::newRow("Ctrl+T") << int(Qt::Key_T) << "S&tore M2";
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "St&ore M3";
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << "Sto&re M4";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << "Store &all";
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << "Store all && e&xit";
    QTest::newRow("Ctrl+H") << int(Qt::Key_H) << "Clear all edit &histories";
}

void TestWindow::shortcutsInsideField()
{
    QFETCH(int, key);
    QFETCH(QString, action);
    Tzevform &f = *NewForm();
    A::StoreTimeoutMs(f) = 10;
    f.EnableEditing();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.cb2->setFocus();
    f.cb2->setEditText(QStringLiteral("CQ TEST"));
    f.cb2->lineEdit()->selectAll();
    QAction *target = nullptr;
    for (QAction *a : f.Actions1->actions())
        if (a->text() == action)
            target = a;
    QVERIFY(target);
    QSignalSpy fired(target, &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(fired.count(), 1);
    QCOMPARE(f.cb2->currentText(), QStringLiteral("CQ TEST"));  // not cut
}

void TestWindow::history()
{
    Tzevform &f = *NewForm();
    f.cb2->setEditText(QStringLiteral("field two"));
    f.AddToHistory(QStringLiteral("CQ TEST"));
    f.AddToHistory(QStringLiteral("CQ TEST"));
    f.AddToHistory(QString());
    f.AddToHistory(QStringLiteral("cq test"));
    const QStringList expected{"CQ TEST", "cq test"};
    for (QComboBox *cb : {f.cb1, f.cb2, f.cb3, f.cb4})
        QCOMPARE(Items(cb), expected);
    QCOMPARE(f.cb1->currentText(), QString());  // the first entry does not fill the field
    QCOMPARE(f.cb2->currentText(), QStringLiteral("field two"));
    QCOMPARE(f.lbl2->text(), QStringLiteral("9"));

    // Storing M3 adds its trimmed, upper-case text.
    f.cb3->setEditText(QStringLiteral("qrz test  "));
    f.edadr->SetText(QStringLiteral("5C"));
    A::StoreTimeoutMs(f) = 10;
    A::MarkReadComplete(f);
    f.btStore1Click(3);
    QCOMPARE(Items(f.cb4).last(), QStringLiteral("QRZ TEST"));
    QCOMPARE(f.cb3->currentText(), QStringLiteral("qrz test  "));
}

void TestWindow::lengthCounters()
{
    Tzevform &f = *NewForm();
    f.EnableEditing();
    f.show();
    f.AddToHistory(QStringLiteral("TU 5NN TEST"));
    f.cb1->setFocus();
    QTest::keyClicks(f.cb1->lineEdit(), QStringLiteral("CQ "));
    QCOMPARE(f.lbl1->text(), QStringLiteral("3"));
    f.cb4->setCurrentIndex(0);  // choosing an entry from the list
    QCOMPARE(f.lbl4->text(), QStringLiteral("11"));
}

void TestWindow::clearHistories()
{
    Tzevform &f = *NewForm();
    f.AddToHistory(QStringLiteral("ONE"));
    f.AddToHistory(QStringLiteral("TWO"));
    f.cb1->setEditText(QStringLiteral("keep me"));
    Store({{"km0", "ONE"}, {"km1", "TWO"}});
    f.Clearalledithistories1->trigger();
    for (QComboBox *cb : {f.cb1, f.cb2, f.cb3, f.cb4})
        QCOMPARE(cb->count(), 0);
    QCOMPARE(f.cb1->currentText(), QStringLiteral("keep me"));
    QCOMPARE(f.lbl1->text(), QStringLiteral("7"));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(Stored().value(QStringLiteral("km%1").arg(i)).toString(), QString());
}

void TestWindow::settingsRoundTrip()
{
    qputenv("TOLVANE_COM3", QByteArray::fromStdString(sim_->slavePath()));
    {
        Tzevform &f = *NewForm();
        f.FormActivate();
        f.COM31->trigger();
        f.N48001->trigger();
        f.IC746Pro1->trigger();
        f.edadr->SetText(QStringLiteral("6A"));
        f.AddToHistory(QStringLiteral("CQ TEST"));
        f.AddToHistory(QStringLiteral("TU"));
        delete form_;
        form_ = nullptr;
    }
    QSettings s = Stored();
    QCOMPARE(s.value("port").toString(), QStringLiteral("COM3"));
    QCOMPARE(s.value("speed").toInt(), 4800);
    QCOMPARE(s.value("pnum").toInt(), 3);
    QCOMPARE(s.value("mod").toString(), QStringLiteral("IC-746Pro"));
    QCOMPARE(s.value("adr").toInt(), 0x6A);
    QCOMPARE(s.value("km1").toString(), QStringLiteral("TU"));

    Tzevform &g = *NewForm();
    g.FormActivate();
    QCOMPARE(g.comlabel->text(), QStringLiteral("COM3: 4800"));
    QVERIFY(g.Serial1->Active());
    QCOMPARE(g.modlabel->text(), QStringLiteral("IC-746Pro"));
    QCOMPARE(g.edadr->Text(), QStringLiteral("6A"));
    QCOMPARE(Items(g.cb1), (QStringList{"CQ TEST", "TU"}));
    QVERIFY(modal_->texts.isEmpty());
}

void TestWindow::storedValues_data()
{
    QTest::addColumn<QVariant>("adr");
    QTest::addColumn<QStringList>("km");  // km0 .. km9; "<missing>" leaves one out
    QTest::addColumn<QString>("shownAddress");
    QTest::addColumn<QStringList>("history");
    QTest::newRow("address above FF") << QVariant(348) << QStringList{} << "5C" << QStringList{};
    QTest::newRow("blank, empty, missing entries")
        << QVariant(0x64) << QStringList{"   ", "", "<missing>", " TU \t"} << "64" << QStringList{"TU"};
    QTest::newRow("empty first, then one") << QVariant(0x64) << QStringList{"", "CQ"} << "64" << QStringList{"CQ"};
    QTest::newRow("same text twice") << QVariant(0x64) << QStringList{"CQ", "CQ"} << "64" << QStringList{"CQ"};
}

void TestWindow::storedValues()
{
    QFETCH(QVariant, adr);
    QFETCH(QStringList, km);
    auto values = Complete();
    values["adr"] = adr;
    for (int i = 0; i < km.size(); ++i)
        if (km.at(i) != QLatin1String("<missing>"))
            values[QStringLiteral("km%1").arg(i)] = km.at(i);
    Store(values);
    Tzevform &f = *NewForm();
    QVERIFY(f.LoadSettings());
    QTEST(f.edadr->Text(), "shownAddress");
    QTEST(Items(f.cb1), "history");
}

void TestWindow::loadFailureStopsActivation()
{
    auto values = Complete();
    values.remove("speed");
    values["port"] = "COM2";
    values["pnum"] = 2;
    Store(values);
    Tzevform &f = *NewForm();
    Activated(f);
    QCOMPARE(modal_->texts.size(), 1);
    QVERIFY2(modal_->texts.first().contains("'speed'"), qPrintable(modal_->texts.first()));
    QVERIFY(!A::Activated(f));
    QVERIFY(!f.Serial1->Active());
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM1: 19200"));
    QCOMPARE(A::PortName(f), QString());  // "port" was read, but a half-read file sets nothing
    QCOMPARE(A::CycleState(f), std::uint8_t(csOff));

    // The same failure again is not shown again; once the value is there,
    // the next activation completes.
    Activated(f);
    QCOMPARE(modal_->texts.size(), 1);
    Store({{"speed", 12345}, {"pnum", "x"}});
    Activated(f);
    QCOMPARE(modal_->texts.size(), 2);
    QVERIFY2(modal_->texts.last().contains("'pnum'"), qPrintable(modal_->texts.last()));
    QVERIFY(!A::Activated(f));
    QCOMPARE(A::Baudrate(f), 0);
    Store({{"speed", 9600}, {"pnum", 2}});
    Activated(f);
    QVERIFY(A::Activated(f));
    QVERIFY(f.Serial1->Active());
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM2: 9600"));
}

// Closing a window whose settings could not be loaded leaves the stored
// settings as they were, instead of overwriting them with blank values.
void TestWindow::failedLoadIsNotOverwritten()
{
    auto values = Complete();
    values.remove("speed");
    values["port"] = "COM3";
    values["pnum"] = 3;
    values["km0"] = "KEEP";
    Store(values);
    Tzevform &f = *NewForm();
    Activated(f);
    QVERIFY(!A::Activated(f));
    delete form_;
    form_ = nullptr;
    QCOMPARE(modal_->texts.size(), 1);  // the load error only
    QSettings s = Stored();
    QCOMPARE(s.value("port").toString(), QStringLiteral("COM3"));
    QCOMPARE(s.value("pnum").toInt(), 3);
    QCOMPARE(s.value("mod").toString(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(s.value("km0").toString(), QStringLiteral("KEEP"));
}

void TestWindow::unusableValuesFallBack()
{
    Store({{"port", "COM12"}, {"speed", 1000}, {"pnum", 12}, {"mod", "ic-756pro2"}, {"adr", 0x64}});
    Tzevform &f = *NewForm();
    QVERIFY(f.LoadSettings());
    QCOMPARE(A::PortNumber(f), 1);
    QCOMPARE(A::PortName(f), QStringLiteral("COM1"));
    QCOMPARE(A::Baudrate(f), 9600);
    QCOMPARE(A::ModelName(f), QStringLiteral("IC-756Pro"));
}

void TestWindow::WriteSettingsFile(const QByteArray &Contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(Contents), Contents.size());
    // QSettings reads a file again only when its size or time changed.
    static qint64 stamp = 1'500'000'000;
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp, Qt::UTC), QFileDevice::FileModificationTime));
}

// An address field that names no address at exit: every value is still
// written, the address being the one the field last named, and the next
// start loads the file without a word.
void TestWindow::addressNotHexAtExit_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("savedAddress");
    QTest::newRow("after a model change") << false << "ZZ" << 0x66;
    QTest::newRow("first run") << true << "G5" << 0x5C;
    QTest::newRow("blank first") << true << " 5" << 0x5C;
    QTest::newRow("digit and blank") << false << "5 " << 0x05;
}

void TestWindow::addressNotHexAtExit()
{
    QFETCH(bool, firstRun);
    QFETCH(QString, typed);
    QFETCH(int, savedAddress);
    if (!firstRun) {
        Store(Complete());
        Store({{"km0", "OLD"}});
    }
    Tzevform &f = *NewForm();
    f.FormActivate();
    if (!firstRun)
        f.IC746Pro1Click();
    f.AddToHistory(QStringLiteral("NEW"));
    f.edadr->SetText(typed);
    delete form_;
    form_ = nullptr;
    QVERIFY2(modal_->texts.isEmpty(), qPrintable(modal_->texts.join(" | ")));
    QSettings s = Stored();
    VerifyWhole(s);
    QCOMPARE(s.value("adr").toInt(), savedAddress);
    QCOMPARE(s.value(firstRun ? "km0" : "km1").toString(), QStringLiteral("NEW"));

    Tzevform &g = *NewForm();
    Activated(g);
    QVERIFY(A::Activated(g));
    QCOMPARE(g.edadr->Text(), QStringLiteral("%1").arg(savedAddress, 2, 16, QLatin1Char('0')).toUpper());
    QVERIFY2(modal_->texts.isEmpty(), qPrintable(modal_->texts.join(" | ")));
}

// Files that lack values the program writes itself load without an error,
// and the next save completes them.
void TestWindow::incompleteFileLoads_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("label");
    QTest::newRow("no address") << QByteArray("[General]\nport=COM2\nspeed=4800\npnum=2\nmod=IC-746Pro\nkm0=CQ\n")
                                << "66" << "COM2: 4800";
    QByteArray cleared("[General]\n");
    for (int i = 0; i < 10; ++i)
        cleared += "km" + QByteArray::number(i) + "=\n";
    QTest::newRow("only a cleared history") << cleared << "5C" << "COM1: 9600";
    QTest::newRow("only the device map") << QByteArray("[devices]\nCOM7=/dev/null\n") << "5C" << "COM1: 9600";
}

void TestWindow::incompleteFileLoads()
{
    QFETCH(QByteArray, contents);
    WriteSettingsFile(contents);
    Tzevform &f = *NewForm();
    Activated(f);
    QVERIFY2(modal_->texts.isEmpty(), qPrintable(modal_->texts.join(" | ")));
    QVERIFY(A::Activated(f));
    QTEST(f.edadr->Text(), "address");
    QTEST(f.comlabel->text(), "label");
    delete form_;
    form_ = nullptr;
    VerifyWhole(Stored());
}

// A settings file QSettings cannot parse: the user is told which file and
// where its contents went, the contents are kept before anything is
// written, and the save at exit succeeds and says nothing.
void TestWindow::damagedFileIsKept_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("label");  // what the window uses from it
    QTest::newRow("unfinished section")
        << QByteArray("[General]\nport=COM2\nspeed=4800\npnum=2\nmod=IC-746Pro\nadr=102\nkm0=KEEP\n[broken")
        << "COM2: 4800";
    QByteArray junk;
    quint32 x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        junk += char(x >> 16);
    }
    QTest::newRow("binary junk") << junk << "COM1: 9600";
}

void TestWindow::damagedFileIsKept()
{
    QFETCH(QByteArray, contents);
    WriteSettingsFile(contents);
    const QString copy = SettingsFile() + QStringLiteral(".damaged");
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral(".2"));

    Tzevform &f = *NewForm();
    Activated(f);
    QVERIFY(A::Activated(f));
    QTEST(f.comlabel->text(), "label");
    QCOMPARE(modal_->texts.size(), 1);
    QVERIFY2(modal_->texts.first().contains(SettingsFile() + QStringLiteral(" is damaged")), qPrintable(modal_->texts.first()));
    QVERIFY2(modal_->texts.first().contains(copy), qPrintable(modal_->texts.first()));
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), contents);
    delete form_;
    form_ = nullptr;
    QCOMPARE(modal_->texts.size(), 1);  // no report of a failed save
    QSettings s = Stored();
    VerifyWhole(s);
    QCOMPARE(s.status(), QSettings::NoError);

    // Damaged once more: a second copy, and the first one stays as it was.
    WriteSettingsFile("[General]\n[broken again");
    Tzevform &g = *NewForm();
    Activated(g);
    QCOMPARE(modal_->texts.size(), 2);
    QVERIFY2(modal_->texts.last().contains(copy + QStringLiteral(".2")), qPrintable(modal_->texts.last()));
    QVERIFY(kept.seek(0));
    QCOMPARE(kept.readAll(), contents);
}

// A settings file that is a link to a file elsewhere is read and written
// through the link, and stays a link.
void TestWindow::settingsFileThroughLink()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("tolvane.conf"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nport=COM2\nspeed=4800\npnum=2\nmod=IC-746Pro\nadr=102\n");
    file.close();
    QFile::remove(SettingsFile());
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    QVERIFY(QFile::link(target, SettingsFile()));

    Tzevform &f = *NewForm();
    Activated(f);
    QVERIFY(modal_->texts.isEmpty());
    QCOMPARE(f.comlabel->text(), QStringLiteral("COM2: 4800"));
    f.N96001->trigger();
    delete form_;
    form_ = nullptr;
    QVERIFY(QFileInfo(SettingsFile()).isSymLink());
    QCOMPARE(QSettings(target, QSettings::IniFormat).value("speed").toInt(), 9600);
    QVERIFY(modal_->texts.isEmpty());
    QFile::remove(SettingsFile());
}

void TestWindow::historySavedFirstTen()
{
    Store({{"km5", "FIVE"}, {"km9", "NINE"}});
    {
        Tzevform &f = *NewForm();
        A::Activated(f) = true;
        f.edadr->SetText(QStringLiteral("5C"));
        for (int i = 0; i < 3; ++i)
            f.AddToHistory(QStringLiteral("E%1").arg(i));
        delete form_;
        form_ = nullptr;
    }
    QCOMPARE(Stored().value("km2").toString(), QStringLiteral("E2"));
    QCOMPARE(Stored().value("km5").toString(), QStringLiteral("FIVE"));  // left as it was
    {
        Tzevform &f = *NewForm();
        A::Activated(f) = true;
        f.edadr->SetText(QStringLiteral("5C"));
        for (int i = 0; i < 12; ++i)
            f.AddToHistory(QStringLiteral("T%1").arg(i));
        delete form_;
        form_ = nullptr;
    }
    QCOMPARE(Stored().value("km9").toString(), QStringLiteral("T9"));
    QVERIFY(!Stored().contains("km10"));
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
