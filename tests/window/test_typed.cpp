// What the operator typed is what the rig gets, offscreen against the rig
// simulator: a memory field keeps its text whatever the history holds and
// however the focus leaves it; store-all leaves the rig's running contest
// number alone unless the operator set another; a rig's odd contents read
// to "Ready" and are shown and marked, never written back unnoticed; the
// device dialog opens where the port is; the focus is not left on a button
// that stores and quits; the arrow and page keys never swap a field's text;
// Ctrl+A and Ctrl+X in a field ask once whether they store or edit; and the
// error panel says what a store did and why it stopped.
#include "devicedialog.h"
#include "rigfixture.h"
#include "storetexts.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;
using namespace storetexts;

class TestTyped : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldKeepsWhatWasTyped_data();
    void fieldKeepsWhatWasTyped();
    void contestNumberIsTheRigsUnlessChanged();
    void oddContentsReadToReady();
    void oddContentsAreNoChange();
    void paddingWith00IsNoText();
    void deviceDialogStartsWhereThePortIs();
    void focusLeavesTheExitButton();
    void arrowKeysKeepTheTypedText_data();
    void arrowKeysKeepTheTypedText();
    void listOpensOnlyWhenAsked();
    void storeKeysAskOnce_data();
    void storeKeysAskOnce();
    void storeReportsSayWhatHappened();

private:
    // The window after a read of the simulated rig; Change, when given,
    // gives the rig contents its options cannot hold before the read.
    void ReadyOn(rigsim::DeviceOptions Device, const std::function<void(rigsim::DeviceState &)> &Change = {});
    QByteArray RigMemory(int N) const { return QByteArray::fromStdString(sim_->device().memories.at(N - 1)); }
    QTemporaryDir dir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    MainWindow *window_ = nullptr;
    MessageRecorder *boxes_ = nullptr;
};

void TestTyped::initTestCase()
{
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
}

void TestTyped::init()
{
    ClearSettings();
    boxes_ = new MessageRecorder;
}

void TestTyped::cleanup()
{
    delete window_;
    window_ = nullptr;
    sim_.reset();
    delete boxes_;
    boxes_ = nullptr;
}

void TestTyped::ReadyOn(rigsim::DeviceOptions Device, const std::function<void(rigsim::DeviceState &)> &Change)
{
    rigsim::Options o;
    const QString model = QString::fromStdString(Device.model);
    o.devices = {std::move(Device)};
    sim_ = StartRig(o);
    QVERIFY(sim_);
    if (Change) {
        rigsim::DeviceState state = sim_->device();
        Change(state);
        sim_->setDevice(0, state);
    }
    window_ = new MainWindow;
    window_->show();
    QApplication::setActiveWindow(window_);
    Activate(*window_, model);
    // The tick runs at the session's own pace: the rig's odd contents are
    // each asked for again a tick or two later, and a shorter tick would
    // also shorten the time the rig has to answer, so that a loaded
    // machine gives up.
    window_->session()->ticker().start();
    QTRY_COMPARE_WITH_TIMEOUT(window_->statusText(0), QStringLiteral("Ready"), 20000);
    window_->session()->ticker().stop();
}

void TestTyped::fieldKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("history");  // a text the drop-down offers
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");    // "tab", "enter", "click" (the focus goes elsewhere), "stay"
    QTest::addColumn<QString>("store");    // "button", "key" (Ctrl+O in the field), "all"
    QTest::addColumn<QByteArray>("stored"); // M3 as the rig holds it, blanks at the end left out

    QTest::newRow("prefix of an entry, Tab, button") << "IC-756Pro2" << "5NN TU 73 GL" << "5NN" << "tab" << "button"
                                                     << QByteArray("5NN");
    QTest::newRow("prefix of an entry, Ctrl+O") << "IC-756Pro2" << "5NN TU 73 GL" << "5NN" << "stay" << "key"
                                                << QByteArray("5NN");
    QTest::newRow("prefix of an entry, Enter, store all") << "IC-7300" << "5NN TU 73 GL" << "5NN" << "enter" << "all"
                                                          << QByteArray("5NN");
    QTest::newRow("lower case kept, entry in upper, Tab") << "IC-7410" << "5NN" << "5nn" << "tab" << "button"
                                                          << QByteArray("5nn");
    QTest::newRow("lower case kept, entry in upper, Enter") << "IC-7410" << "5NN TU" << "5nn tu" << "enter"
                                                            << "all" << QByteArray("5nn tu");
    QTest::newRow("lower case kept, focus elsewhere") << "IC-9100" << "TEST" << "test" << "click" << "key"
                                                      << QByteArray("test");
    QTest::newRow("upper-case rig, entry in lower") << "IC-756Pro" << "cq test" << "CQ" << "tab" << "button"
                                                    << QByteArray("CQ");
}

// With an entry in the history that the typed text begins with, or that
// differs from it only in case, the field keeps the typed text through
// typing, Enter, Tab, a focus change and the store, and the rig gets
// exactly that text (upper case only where the rig keeps no lower case).
void TestTyped::fieldKeepsWhatWasTyped()
{
    QFETCH(QString, model);
    QFETCH(QString, history);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QString, store);
    QFETCH(QByteArray, stored);
    rigsim::DeviceOptions d = Rig(model.toStdString());
    d.memories = {"CQ TEST", history.toStdString(), "", "QRZ?"};  // the read puts M2 into the history
    ReadyOn(d);
    MainWindow &w = *window_;
    QComboBox *field = memoryField(w, 3);
    QVERIFY(field->findText(history, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QCOMPARE(field->currentText(), typed);
    if (leave == QLatin1String("tab"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    else if (leave == QLatin1String("enter"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else if (leave == QLatin1String("click"))
        memoryField(w, 1)->setFocus(Qt::MouseFocusReason);
    QCOMPARE(field->currentText(), typed);

    const auto storeEnded = [&] { return !w.session()->isStoring() && w.statusText(1).contains(QLatin1String("tored")); };
    if (store == QLatin1String("button")) {
        storeButton(w, 3)->click();
    } else if (store == QLatin1String("key")) {
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    } else {
        storeAllButton(w)->click();
    }
    QTRY_VERIFY2(storeEnded(), qPrintable(w.statusText(1)));
    QCOMPARE(field->currentText(), typed);
    const int length = w.session()->model().memoryLength;
    QCOMPARE(RigMemory(3), stored + QByteArray(length - stored.size(), ' '));
}

// Store all writes the contest number only when the operator set another
// one since the read; the rig's own count runs on otherwise.
void TestTyped::contestNumberIsTheRigsUnlessChanged()
{
    ReadyOn(Rig("IC-756Pro2"));
    MainWindow &w = *window_;
    const auto serialWrites = [&] {
        int n = 0;
        for (const QByteArray &body : Bodies(*sim_))
            n += body.startsWith("1a 05 49 ");
        return n;
    };
    // The rig counts on during the contest; an edit of M3 and Store all.
    rigsim::DeviceState counted = sim_->device();
    counted.serialNumber = 1240;
    sim_->setDevice(0, counted);
    memoryField(w, 3)->setEditText(QStringLiteral("AGN?"));
    storeAllButton(w)->click();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QStringLiteral("Stored: M1-M4 and the settings"));
    QCOMPARE(serialWrites(), 0);
    QCOMPARE(sim_->device().serialNumber, 1240);

    // Set by the operator: written, once.
    serialNumberSpin(w)->setValue(1);
    storeAllButton(w)->click();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(serialWrites(), 1);
    QCOMPARE(sim_->device().serialNumber, 1);
    storeAllButton(w)->click();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(serialWrites(), 1);
}

// A memory byte no keyer sends and a contest number of 0000, the same at
// every ask: the read reaches "Ready", the field shows U+FFFD where the
// byte is, the spin box the nearest number in range, both marked with what
// the rig holds; a store refuses the sign rather than write it back.
void TestTyped::oddContentsReadToReady()
{
    ReadyOn(Rig("IC-756Pro2"), [](rigsim::DeviceState &rig) {
        rig.memories[1] = std::string("TU \xE9T") + std::string(50, ' ');
        rig.serialNumber = 0;
    });
    if (QTest::currentTestFailed())
        return;
    MainWindow &w = *window_;
    QCOMPARE(w.session()->readContents().memories.value(2), QStringLiteral("TU \u00E9T"));
    QCOMPARE(w.session()->readContents().setting(civ::SettingKind::PresentNumber), std::optional<int>(0));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU \uFFFDT"));
    auto *label = named<QLabel>(w, QStringLiteral("memoryLabel2"));
    QVERIFY(label->property("differsFromRig").toBool());
    QCOMPARE(label->toolTip(), QStringLiteral("The rig holds \"TU \\xE9T\""));
    QCOMPARE(serialNumberSpin(w)->value(), 1);
    QVERIFY(serialNumberGroup(w)->property("differsFromRig").toBool());
    QCOMPARE(serialNumberGroup(w)->toolTip(), QStringLiteral("The rig holds 0"));

    const size_t frames = sim_->receivedFrames().size();
    storeButton(w, 2)->click();
    QCOMPARE(w.statusText(1), store::unsendableText(2, QChar::ReplacementCharacter));
    QCOMPARE(sim_->receivedFrames().size(), frames);
    QCOMPARE(RigMemory(2).trimmed(), QByteArray("TU \xE9T"));
}

// The rig's odd contents as the window shows them are no change of the
// operator's: Read again and closing ask nothing until the operator types,
// and then name only what was typed.
void TestTyped::oddContentsAreNoChange()
{
    ReadyOn(Rig("IC-756Pro2"), [](rigsim::DeviceState &rig) {
        rig.memories[1] = std::string("TU \xE9T");
        rig.numberStyle = 7;
        rig.serialNumber = 0;
    });
    if (QTest::currentTestFailed())
        return;
    MainWindow &w = *window_;
    // Shown and marked as differing from the rig.
    for (QWidget *caption : {static_cast<QWidget *>(named<QLabel>(w, QStringLiteral("memoryLabel2"))),
                             static_cast<QWidget *>(numberStyleGroup(w)), static_cast<QWidget *>(serialNumberGroup(w))})
        QVERIFY2(caption->property("differsFromRig").toBool(), qPrintable(caption->objectName()));

    const size_t frames = sim_->receivedFrames().size();
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
    QTRY_VERIFY(sim_->receivedFrames().size() > frames);  // the read began without a question
    window_->session()->ticker().start();
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(0), QStringLiteral("Ready"), 20000);
    window_->session()->ticker().stop();
    QVERIFY(boxes_->texts.isEmpty());

    // What the operator types is asked about, and only that.
    memoryField(w, 1)->setFocus();
    QTest::keyClick(memoryField(w, 1)->lineEdit(), Qt::Key_End);
    QTest::keyClicks(memoryField(w, 1)->lineEdit(), QStringLiteral(" TEST"));
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(boxes_->texts, QStringList{QStringLiteral("M1 differs from what the rig holds and is not stored.\n\n"
                                                       "Read the rig again and discard the changes?")});
    boxes_->answer = QMessageBox::Cancel;
    QVERIFY(!w.close());
    QCOMPARE(boxes_->texts.size(), 2);
    QVERIFY2(boxes_->texts.last().startsWith(QStringLiteral("M1 differs from what the rig holds")),
             qPrintable(boxes_->texts.last()));
}

// A rig that pads its memories with 00: "CQ TEST" reads as it is, not
// marked, and stores again with its read-back; a 00 inside a text is the
// rig's own and stays marked.
void TestTyped::paddingWith00IsNoText()
{
    rigsim::DeviceOptions rig = Rig("IC-756Pro2");
    rig.padByte = 0x00;
    rig.memories[0] = "CQ TEST";
    ReadyOn(rig, [](rigsim::DeviceState &state) { state.memories[1] = std::string("TU\0" "5NN", 6) + std::string(49, '\0'); });
    if (QTest::currentTestFailed())
        return;
    MainWindow &w = *window_;
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST"));
    QVERIFY(!named<QLabel>(w, QStringLiteral("memoryLabel1"))->property("differsFromRig").toBool());
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU\uFFFD5NN"));
    QVERIFY(named<QLabel>(w, QStringLiteral("memoryLabel2"))->property("differsFromRig").toBool());
    memoryField(w, 1)->setFocus();
    QTest::keyClicks(memoryField(w, 1), QStringLiteral(" K1ABC"));
    QTest::keyClick(memoryField(w, 1), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(w.statusText(1), QStringLiteral("M1 stored"));
    QCOMPARE(RigMemory(1).trimmed(), QByteArray("CQ TEST K1ABC"));  // sent padded with blanks
}

// "Choose device..." opens on the port's device; OK without a change
// changes nothing. A port set by the environment is named in the dialog,
// and a choice there is used at once.
void TestTyped::deviceDialogStartsWhereThePortIs()
{
    ReadyOn(Rig("IC-756Pro"));
    MainWindow &w = *window_;
    const QString simPath = QString::fromStdString(sim_->slavePath());
    const auto openDialog = [&] {
        action(w, QStringLiteral("chooseDeviceAction"))->trigger();
        DeviceDialog *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = w.findChild<DeviceDialog *>()) != nullptr); }();
        return dialog;
    };
    DeviceDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->chosen().path, simPath);
    QVERIFY2(dialog->findChild<QLabel *>(QStringLiteral("deviceNote"))->text().contains(QStringLiteral("TOLVANE_COM1")),
             "the environment's mapping is named");
    const size_t frames = sim_->receivedFrames().size();
    dialog->accept();
    QTest::qWait(50);
    QCOMPARE(w.port()->devicePath(), simPath);
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));  // not read anew
    QCOMPARE(sim_->receivedFrames().size(), frames);
    QVERIFY(!QSettings(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ")
                 .contains(QStringLiteral("devices/COM1")));

    // A typed address the list does not hold stands in the field.
    DeviceDialog typed({}, QStringLiteral("tcp://shack-pi:4000"), QString());
    QCOMPARE(typed.chosen().path, QStringLiteral("tcp://shack-pi:4000"));
    QVERIFY(typed.findChild<QLineEdit *>(QStringLiteral("devicePathEdit"))->hasFocus() ||
            typed.focusWidget() == typed.findChild<QLineEdit *>(QStringLiteral("devicePathEdit")));
}

// At start the focus falls on the exit button, the one control enabled
// while the store buttons are locked; when the read is ready it moves to
// M1, so that a Space does not store everything and quit. A button the
// operator chose keeps it.
void TestTyped::focusLeavesTheExitButton()
{
    ReadyOn(Rig("IC-746"));
    MainWindow &w = *window_;
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memoryField(w, 1)));

    // Tabbed onto "Store all" by the operator: it stays there after a read.
    storeAllButton(w)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(storeAllButton(w), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(storeExitButton(w)));
    action(w, QStringLiteral("readAgainAction"))->trigger();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(storeExitButton(w)));
}

void TestTyped::arrowKeysKeepTheTypedText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("landsOn");  // the memory whose field has the focus afterwards
    const int none = Qt::NoModifier;
    QTest::newRow("Down at the last memory") << "IC-756Pro2" << int(Qt::Key_Down) << none << 4;
    QTest::newRow("Up") << "IC-756Pro2" << int(Qt::Key_Up) << none << 3;
    QTest::newRow("PageDown") << "IC-756Pro2" << int(Qt::Key_PageDown) << none << 4;
    QTest::newRow("PageUp") << "IC-756Pro2" << int(Qt::Key_PageUp) << none << 4;
    QTest::newRow("Shift+Up") << "IC-756Pro2" << int(Qt::Key_Up) << int(Qt::ShiftModifier) << 4;
    QTest::newRow("Alt+Up") << "IC-756Pro2" << int(Qt::Key_Up) << int(Qt::AltModifier) << 4;
    QTest::newRow("Down, eight memories") << "IC-7300" << int(Qt::Key_Down) << none << 5;
    QTest::newRow("keypad Up, eight memories") << "IC-7300" << int(Qt::Key_Up) << int(Qt::KeypadModifier) << 3;
}

// Text typed into M4 stays through the arrow and page keys (which step an
// editable list's text through its entries otherwise), no field's text
// changes, Up and Down move between the memories, and Ctrl+R stores what
// was typed.
void TestTyped::arrowKeysKeepTheTypedText()
{
    QFETCH(QString, model);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, landsOn);
    ReadyOn(Rig(model.toStdString()));
    MainWindow &w = *window_;
    QComboBox *m4 = memoryField(w, 4);
    QVERIFY(m4->count() >= 3);  // the rig's texts are in the list
    // The list's current entry has neighbours both ways.
    m4->setCurrentIndex(1);
    m4->setFocus();
    QTRY_VERIFY(m4->hasFocus());
    m4->clearEditText();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5NN TU"));
    const int count = w.session()->model().memoryCount;
    QStringList before;
    for (int n = 1; n <= count; ++n)
        before << memoryField(w, n)->currentText();
    QCOMPARE(before.at(3), QStringLiteral("5NN TU"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memoryField(w, landsOn)));
    QVERIFY(!m4->view()->isVisible());
    QStringList after;
    for (int n = 1; n <= count; ++n)
        after << memoryField(w, n)->currentText();
    QCOMPARE(after, before);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(w.statusText(1), QStringLiteral("M4 stored"));
    const QByteArray typed("5NN TU");
    QCOMPARE(RigMemory(4), typed + QByteArray(w.session()->model().memoryLength - typed.size(), ' '));
}

// The list opens with Alt+Down or F4; closing it keeps the typed text, and
// only an entry chosen there replaces it.
void TestTyped::listOpensOnlyWhenAsked()
{
    ReadyOn(Rig("IC-756Pro2"));
    MainWindow &w = *window_;
    QComboBox *m4 = memoryField(w, 4);
    m4->setFocus();
    QTRY_VERIFY(m4->hasFocus());
    m4->clearEditText();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5NN TU"));
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QTRY_VERIFY(m4->view()->isVisible());
        QTest::keyClick(m4->view(), Qt::Key_Escape);
        QTRY_VERIFY(!m4->view()->isVisible());
        QCOMPARE(m4->currentText(), QStringLiteral("5NN TU"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QTRY_VERIFY(m4->view()->isVisible());
    const int entry = m4->findText(QStringLiteral("TU 5NN"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY(entry >= 0);
    m4->view()->setCurrentIndex(m4->model()->index(entry, 0));
    QTest::keyClick(m4->view(), Qt::Key_Return);
    QTRY_COMPARE(m4->currentText(), QStringLiteral("TU 5NN"));
}

void TestTyped::storeKeysAskOnce_data()
{
    QTest::addColumn<QString>("before");  // the stored choice at start: none, or a damaged text
    QTest::addColumn<int>("key");
    QTest::addColumn<QMessageBox::StandardButton>("answer");  // Yes: store, No: select and cut, Cancel: Escape
    QTest::addColumn<QString>("chosen");  // the choice afterwards: "true", "false", "" none
    QTest::addColumn<QString>("text");    // M2 afterwards
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("stored");     // the rig got M2's text
    QTest::addColumn<bool>("closed");
    // M2 holds "TU 73" with "TU" selected.
    const QString typed = QStringLiteral("TU 73"), part = QStringLiteral("TU");
    QTest::newRow("Ctrl+A, Escape") << "" << int(Qt::Key_A) << QMessageBox::Cancel << "" << typed << part << false << false;
    QTest::newRow("Ctrl+X, Escape") << "" << int(Qt::Key_X) << QMessageBox::Cancel << "" << typed << part << false << false;
    QTest::newRow("Ctrl+A, damaged choice, Escape")
        << "yes" << int(Qt::Key_A) << QMessageBox::Cancel << "" << typed << part << false << false;
    QTest::newRow("Ctrl+A, select") << "" << int(Qt::Key_A) << QMessageBox::No << "false" << typed << typed << false << false;
    QTest::newRow("Ctrl+X, cut") << "" << int(Qt::Key_X) << QMessageBox::No << "false" << " 73" << "" << false << false;
    // A store-all locks the fields meanwhile, which ends the selection.
    QTest::newRow("Ctrl+A, store") << "" << int(Qt::Key_A) << QMessageBox::Yes << "true" << typed << "" << true << false;
    QTest::newRow("Ctrl+X, store and exit") << "" << int(Qt::Key_X) << QMessageBox::Yes << "true" << typed << part
                                            << true << true;
}

// The first Ctrl+A or Ctrl+X in a memory field, before the operator chose
// what they do there, asks; nothing is written while it asks, Escape
// chooses nothing and the next press asks again, an answer is kept and the
// key then does what was chosen. Ctrl+T stores M2 from the field whatever
// the choice.
void TestTyped::storeKeysAskOnce()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, chosen);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(bool, stored);
    QFETCH(bool, closed);
    if (!before.isEmpty())
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ")
            .setValue(QStringLiteral("storekeysinfields"), before);
    ReadyOn(Rig("IC-756Pro2"));
    MainWindow &w = *window_;
    const auto choice = [] {
        const std::optional<bool> c = SettingsStore::storeKeysInFields();
        return c ? QString::fromLatin1(*c ? "true" : "false") : QString();
    };
    QCOMPARE(choice(), QString());
    QComboBox *field = memoryField(w, 2);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->setEditText(QStringLiteral("TU 73"));
    field->lineEdit()->setSelection(0, 2);
    const size_t frames = sim_->receivedFrames().size();
    QList<size_t> framesWhileAsked;
    bool storingWhileAsked = false;
    boxes_->whileShown = [&](const QString &) {
        framesWhileAsked << sim_->receivedFrames().size();
        storingWhileAsked = storingWhileAsked || w.session()->isStoring();
    };
    boxes_->answer = answer;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().startsWith(QStringLiteral("Ctrl+%1 was pressed in a memory field.")
                                                  .arg(QChar(key))),
             qPrintable(boxes_->texts.first()));
    QCOMPARE(boxes_->buttons.first(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(boxes_->defaults.first(), QMessageBox::No);  // Enter writes nothing
    QCOMPARE(framesWhileAsked, QList<size_t>{frames});
    QVERIFY(!storingWhileAsked);
    QCOMPARE(choice(), chosen);
    QCOMPARE(action(w, QStringLiteral("storeKeysInFieldsAction"))->isChecked(), chosen == QLatin1String("true"));

    const QByteArray typed("TU 73");
    const QByteArray padded = typed + QByteArray(w.session()->model().memoryLength - typed.size(), ' ');
    if (stored) {
        QTRY_COMPARE(RigMemory(2), padded);
        QTRY_VERIFY(!w.session()->isStoring());
    } else {
        QTest::qWait(100);
        QCOMPARE(sim_->receivedFrames().size(), frames);
        QVERIFY(RigMemory(2) != padded);
    }
    QCOMPARE(w.isVisible(), !closed);
    if (closed)
        return;
    QCOMPARE(field->currentText(), text);
    QCOMPARE(field->lineEdit()->selectedText(), selected);

    // The next press asks only while nothing is chosen.
    boxes_->clear();
    boxes_->answer = QMessageBox::Cancel;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(boxes_->texts.size(), chosen.isEmpty() ? 1 : 0);
    QTRY_VERIFY(!w.session()->isStoring());
    field->setEditText(QStringLiteral("TU 73"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QTRY_COMPARE(w.statusText(1), QStringLiteral("M2 stored"));
    QCOMPARE(RigMemory(2), padded);
    QCOMPARE(boxes_->texts.size(), chosen.isEmpty() ? 1 : 0);
}

// The error panel: a refusal holds until its reason ends; a store stopped
// by another rig says so; a port change locks the store controls at once.
void TestTyped::storeReportsSayWhatHappened()
{
    ReadyOn(Rig("IC-756Pro2"));
    MainWindow &w = *window_;
    rigsim::Faults slow;
    slow.silentCommands = {{0x1A, 0x02}};
    sim_->setFaults(slow);
    storeAllButton(w)->click();
    QVERIFY(w.session()->isStoring());
    modelAction(w, QStringLiteral("IC-756Pro"))->trigger();
    QVERIFY(!w.session()->isStoring());
    QVERIFY2(w.statusText(1).startsWith(MemoryFailure(1, WriteResult::PortClosed, StopReason::RigChanged)),
             qPrintable(w.statusText(1)));
    QVERIFY2(!w.statusText(1).contains(QStringLiteral("port is closed")), qPrintable(w.statusText(1)));

    // Storing before the read: refused, and the refusal goes with "Ready".
    sim_->setFaults({});
    storeButton(w, 1)->setEnabled(true);  // as a click that raced the lock
    storeButton(w, 1)->click();
    QCOMPARE(w.statusText(1), store::refusalText(store::Refusal::NotRead));
    modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QString());

    // A new rate: locked and no longer "Ready" before any step.
    baudRateAction(w, 9600)->trigger();
    QVERIFY(!storeAllButton(w)->isEnabled());
    QCOMPARE(storeExitButton(w)->text(), QStringLiteral("E&xit"));
    QCOMPARE(w.statusText(0), QStringLiteral("Connecting..."));
}

QTEST_MAIN(TestTyped)
#include "test_typed.moc"
