// The window from its creation through its activations: its state before
// the first one, each model's profile, the port and baud rate menus, the
// address field, a model change during a read.
#include "modeltable.h"
#include "windowfixture.h"

#include <QLineEdit>

using namespace windowfixture;
using namespace windowtest;
using ReadState = RigSession::ReadState;

class TestWindowActivation : public WindowFixture {
    Q_OBJECT

private slots:
    void stateAfterCreation();
    void modelProfile_data();
    void modelProfile();
    void firstActivationWithoutSettings();
    void firstActivationWithSettings();
    void realActivationEvent();
    void portThatCannotOpen();
    void reopenRules();
    void modelChangeDuringRead();
    void addressKeystrokes();
    void laterActivations();
};

// Before the first activation: the default model, no address, nothing
// opened or read, and the editing controls locked.
void TestWindowActivation::stateAfterCreation()
{
    MainWindow &w = *NewWindow();
    QCOMPARE(modelLabel(w)->text(), QStringLiteral("IC-756Pro"));
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("  "));
    RigSession &s = *w.session();
    QCOMPARE(&s.model(), &civ::defaultRigModel());
    QCOMPARE(s.model().nameText(), QStringLiteral("IC-756Pro"));
    QCOMPARE(civ::modelIdText(s.model().id), QStringLiteral("5C"));
    QCOMPARE(s.model().memoryLength, 55);
    QCOMPARE(s.readState(), ReadState::Off);
    QCOMPARE(s.pendingRequest(), nullptr);
    QVERIFY(s.readContents().isEmpty());
    QVERIFY(!s.dataRead());
    QVERIFY(!s.isStoring());
    QVERIFY(!s.storesAllowed());
    QVERIFY(!w.port()->isActive());
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(!memoryField(w, n)->isEnabled());
        QVERIFY(!storeButton(w, n)->isEnabled());
        QVERIFY(!storeAction(w, n)->isEnabled());
    }
    QVERIFY(!storeAllButton(w)->isEnabled());
    QVERIFY(storeExitButton(w)->isEnabled());
    QCOMPARE(storeExitButton(w)->text(), QStringLiteral("E&xit"));
}

void TestWindowActivation::modelProfile_data()
{
    modeltable::addModelRows();
}

// A model chosen from the menu puts its address into the field, limits the
// fields to its memory length and shows the groups it has settings for.
void TestWindowActivation::modelProfile()
{
    QFETCH(QString, model);
    const RigModel &row = *civ::findRigModel(model);
    const QString id = civ::modelIdText(row.id);
    const int length = row.memoryLength;
    MainWindow &w = *NewWindow();
    modelAction(w, model)->trigger();
    QCOMPARE(&w.session()->model(), &row);  // the model's own row: its ID and length
    QCOMPARE(modelLabel(w)->text(), model);
    QCOMPARE(addressEdit(w)->addressText(), id);
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(memoryField(w, n)->lineEdit()->maxLength(), length);
    QVERIFY(keySpeedGroup(w)->isVisibleTo(&w));
    for (civ::SettingKind kind : SerialKinds) {
        QGroupBox *group = settingGroup(w, kind);
        QVERIFY2((group != nullptr) == (row.setting(kind) != nullptr), qPrintable(settingName(kind)));
        if (group)
            QVERIFY2(group->isVisibleTo(&w), qPrintable(settingName(kind)));
    }

    // Switching to a model without serial-number settings removes their
    // controls.
    modelAction(w, QStringLiteral("IC-756Pro"))->trigger();
    QVERIFY(keySpeedGroup(w)->isVisibleTo(&w));
    for (civ::SettingKind kind : SerialKinds)
        QVERIFY2(!settingGroup(w, kind), qPrintable(settingName(kind)));
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("5C"));
    QCOMPARE(memoryField(w, 1)->lineEdit()->maxLength(), 55);
}

void TestWindowActivation::firstActivationWithoutSettings()
{
    MainWindow &w = *NewWindow();
    activate(w);
    QCOMPARE(modelLabel(w)->text(), QStringLiteral("IC-756Pro"));
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("5C"));
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 9600"));
    QCOMPARE(w.port()->port(), SerialPort::Port::Com1);
    QCOMPARE(w.port()->baudRate(), 9600);
    QVERIFY(w.port()->isActive());
    QVERIFY(!isRed(portLabel(w)));
    QCOMPARE(w.session()->readState(), ReadState::Connect);
    QVERIFY(boxes_->texts.isEmpty());
}

void TestWindowActivation::firstActivationWithSettings()
{
    auto values = Complete();
    values["port"] = "COM2";
    values["pnum"] = 2;
    values["speed"] = 19200;
    values["adr"] = 0x6A;
    values["km0"] = "CQ TEST";
    Store(values);
    MainWindow &w = *NewWindow();
    activate(w);
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM2: 19200"));
    QCOMPARE(w.port()->port(), SerialPort::Port::Com2);
    QCOMPARE(w.port()->baudRate(), 19200);
    QVERIFY(w.port()->isActive());
    QCOMPARE(modelLabel(w)->text(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("6A"));  // the stored address, not the model's
    QCOMPARE(Items(memoryField(w, 3)), QStringList{"CQ TEST"});
    QVERIFY(serialNumberGroup(w)->isVisibleTo(&w));
    QVERIFY(boxes_->texts.isEmpty());
}

// The window's own activation event runs the first activation, and a full
// read follows on the tick.
void TestWindowActivation::realActivationEvent()
{
    Store(Complete());
    window_ = new MainWindow;  // the tick runs
    MainWindow &w = *window_;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.port()->isActive());
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 9600"));
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(0), QStringLiteral("Ready"), 5000);
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
}

void TestWindowActivation::portThatCannotOpen()
{
    auto values = Complete();
    values["port"] = "COM5";
    values["pnum"] = 5;
    Store(values);
    MainWindow &w = *NewWindow();
    // A dark palette: the label's text must follow it, not a fixed black.
    QPalette dark = w.palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    w.setPalette(dark);
    activate(w);
    // One box: the window's words, then the port's report of the device.
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.at(0).startsWith(
                 QStringLiteral("COM-Port not valid or in use.\rCheck hardware or select other COM-Port.\n\n")),
             qPrintable(boxes_->texts.at(0)));
    QVERIFY2(boxes_->texts.at(0).contains("/nonexistent/tty-for-tests"), qPrintable(boxes_->texts.at(0)));
    QVERIFY(!w.port()->isActive());
    QVERIFY(isRed(portLabel(w)));
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM5: 9600"));
    QCOMPARE(linkLamp(w)->color(), RoundLed::Red);
    QCOMPARE(w.session()->readState(), ReadState::Off);
    QVERIFY(!memoryField(w, 1)->isEnabled());

    // Choosing a port that works recovers.
    portAction(w, 2)->trigger();
    QVERIFY(w.port()->isActive());
    QVERIFY(!isRed(portLabel(w)));
    QCOMPARE(portLabel(w)->palette().color(QPalette::WindowText), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(portLabel(w)->font(), w.font());
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM2: 9600"));
    QCOMPARE(w.session()->readState(), ReadState::Connect);
    QVERIFY(ReadToReady(w));
    QCOMPARE(boxes_->texts.size(), 1);  // no further box
}

void TestWindowActivation::reopenRules()
{
    Store(Complete());
    MainWindow &w = *NewWindow();
    activate(w);
    QVERIFY(ReadToReady(w));
    QCOMPARE(linkLamp(w)->color(), RoundLed::Lime);

    // The same rate again: closed and opened again, a fresh read.
    baudRateAction(w, 9600)->trigger();
    QVERIFY(w.port()->isActive());
    QCOMPARE(w.session()->readState(), ReadState::Connect);
    QCOMPARE(linkLamp(w)->color(), RoundLed::Red);

    // A rate change keeps the port; a port change keeps the rate.
    baudRateAction(w, 19200)->trigger();
    QCOMPARE(w.port()->baudRate(), 19200);
    QCOMPARE(w.port()->port(), SerialPort::Port::Com1);
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 19200"));
    portAction(w, 2)->trigger();
    QCOMPARE(w.port()->port(), SerialPort::Port::Com2);
    QCOMPARE(w.port()->baudRate(), 19200);
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM2: 19200"));
    QVERIFY(w.port()->isActive());
}

void TestWindowActivation::modelChangeDuringRead()
{
    rigsim::Faults slow;
    slow.replyDelayMs = 100;
    sim_->setFaults(slow);
    Store(Complete());
    MainWindow &w = *NewWindow();
    activate(w);
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Reading M1 ..."));
    modelAction(w, QStringLiteral("IC-746Pro"))->trigger();
    QCOMPARE(w.session()->readState(), ReadState::Connect);
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("66"));
    QCOMPARE(modelLabel(w)->text(), QStringLiteral("IC-746Pro"));
    QVERIFY(w.port()->isActive());
}

// Typing into the address field: each place is overwritten, blanked or
// refused, and every change of the text asks for a fresh read. One step of
// the read between the checks moves it on from "Connect", so that a new
// request shows.
void TestWindowActivation::addressKeystrokes()
{
    MainWindow &w = *NewWindow();
    RigSession &s = *w.session();
    AddressEdit *edit = addressEdit(w);
    edit->setAddressText(QStringLiteral("5C"));
    s.step();
    QCOMPARE(s.readState(), ReadState::Reading);
    QCOMPARE(awaited(s), QStringLiteral("ID"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_6);
    QCOMPARE(edit->addressText(), QStringLiteral("6C"));
    QCOMPARE(s.readState(), ReadState::Connect);

    s.step();
    QCOMPARE(s.readState(), ReadState::Reading);
    QCOMPARE(awaited(s), QStringLiteral("ID"));
    edit->setAddressText(QStringLiteral("6C"));  // the text it holds: no change
    QCOMPARE(s.readState(), ReadState::Reading);
    QCOMPARE(awaited(s), QStringLiteral("ID"));

    QTest::keyClick(edit, Qt::Key_Backspace);  // blanks the first place
    QCOMPARE(edit->addressText(), QStringLiteral(" C"));
    QCOMPARE(edit->displayText(), QStringLiteral("_C"));
    QCOMPARE(s.readState(), ReadState::Connect);
    QTest::keyClicks(edit, QStringLiteral("a"));
    QCOMPARE(edit->addressText(), QStringLiteral("AC"));
    QTest::keyClicks(edit, QStringLiteral("-"));  // neither letter nor digit
    QCOMPARE(edit->addressText(), QStringLiteral("AC"));
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->addressText(), QStringLiteral("A "));
    QTest::keyClicks(edit, QStringLiteral("5"));
    QCOMPARE(edit->addressText(), QStringLiteral("A5"));
    QTest::keyClicks(edit, QStringLiteral("7"));  // no third place
    QCOMPARE(edit->addressText(), QStringLiteral("A5"));
}

void TestWindowActivation::laterActivations()
{
    MainWindow &w = *NewWindow();
    activate(w);
    modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("64"));
    addressEdit(w)->setAddressText(QStringLiteral("6F"));
    // The rig answers the ID query; M1 is asked of 6F, where nobody answers.
    w.session()->step();
    QTRY_COMPARE(awaited(*w.session()), QStringLiteral("M1"));
    activate(w);
    // The model and the typed address stay, the read goes on; only the
    // label is rewritten.
    QCOMPARE(addressEdit(w)->addressText(), QStringLiteral("6F"));
    QCOMPARE(modelLabel(w)->text(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(awaited(*w.session()), QStringLiteral("M1"));
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 9600"));
    QVERIFY(w.port()->isActive());
}

QTEST_MAIN(TestWindowActivation)
#include "test_window_activation.moc"
