// The memory fields: their shared history, the length counters, the
// characters a model cannot send, the sending time beside each length.
#include "windowfixture.h"

#include "announcer.h"

#include <QLineEdit>

using namespace windowfixture;
using namespace windowtest;

class TestWindowFields : public WindowFixture {
    Q_OBJECT

private slots:
    void history();
    void lengthCounters();
    void charactersTheModelCannotSend();
    void sendingTimeBesideTheLength();
    void clearHistories();
};

// The drop-down lists share one history: loaded texts, texts read from the
// rig and stored texts, each once (exactly compared), none empty. Changing
// the lists leaves the texts in the fields alone.
void TestWindowFields::history()
{
    auto values = Complete();
    values["km0"] = "CQ TEST DE K1ABC";
    values["km1"] = "cq test de k1abc";
    Store(values);
    MainWindow &w = *NewWindow();
    memoryField(w, 2)->setEditText(QStringLiteral("field two"));
    activate(w);
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(Items(memoryField(w, n)), (QStringList{"CQ TEST DE K1ABC", "cq test de k1abc"}));
    QCOMPARE(memoryField(w, 1)->currentText(), QString());  // the first entry does not fill the field
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("field two"));
    QCOMPARE(lengthLabel(w, 2)->text(), QStringLiteral("9"));

    // The read adds the rig's texts (M1's is there already, M3's is empty)
    // and keeps the text typed into M2, which the rig's replaces.
    QVERIFY(ReadToReady(w));
    const QStringList afterRead{"CQ TEST DE K1ABC", "cq test de k1abc", "field two", "TU 5NN", "QRZ?"};
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(Items(memoryField(w, n)), afterRead);
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU 5NN"));

    // Storing M3 adds its trimmed, upper-case text.
    QSignalSpy finished(w.session(), &RigSession::storeFinished);
    memoryField(w, 3)->setEditText(QStringLiteral("qrz test  "));
    storeButton(w, 3)->click();
    QCOMPARE(Items(memoryField(w, 4)).last(), QStringLiteral("QRZ TEST"));
    QCOMPARE(Items(memoryField(w, 1)).size(), afterRead.size() + 1);
    QCOMPARE(memoryField(w, 3)->currentText(), QStringLiteral("qrz test  "));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(w.statusText(1), QStringLiteral("M3 stored"));
}

void TestWindowFields::lengthCounters()
{
    auto values = Complete();
    values["km0"] = "TU 5NN TEST";
    Store(values);
    MainWindow &w = *NewWindow();
    activate(w);
    QVERIFY(ReadToReady(w));  // unlocks the fields; M3 is empty, M4 holds "QRZ?"
    QCOMPARE(lengthLabel(w, 3)->text(), QStringLiteral("0"));
    QTest::keyClicks(memoryField(w, 3)->lineEdit(), QStringLiteral("CQ "));
    QCOMPARE(lengthLabel(w, 3)->text(), QStringLiteral("3"));
    QCOMPARE(lengthLabel(w, 4)->text(), QStringLiteral("4"));
    memoryField(w, 4)->setCurrentIndex(0);  // choosing an entry from the list
    QCOMPARE(memoryField(w, 4)->currentText(), QStringLiteral("TU 5NN TEST"));
    QCOMPARE(lengthLabel(w, 4)->text(), QStringLiteral("11"));
}

// A character the chosen model cannot send turns the counter red and is
// named in its tooltip; what the model can send leaves both as they were.
void TestWindowFields::charactersTheModelCannotSend()
{
    MainWindow &w = *NewWindow();
    const QColor normal = lengthLabel(w, 1)->palette().color(QPalette::WindowText);
    modelAction(w, QStringLiteral("IC-705"))->trigger();
    memoryField(w, 1)->setEditText(QString::fromUtf8("cq ~test \u00e9 ~"));
    QCOMPARE(lengthLabel(w, 1)->text(), QStringLiteral("12"));
    QCOMPARE(lengthLabel(w, 1)->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(lengthLabel(w, 1)->toolTip(), QString::fromUtf8("The IC-705 cannot send '~', '\u00e9'"));
    QCOMPARE(memoryField(w, 1)->toolTip(), lengthLabel(w, 1)->toolTip());
    QCOMPARE(lengthLabel(w, 2)->palette().color(QPalette::WindowText), normal);

    // Another model judges the same text by its own characters.
    modelAction(w, QStringLiteral("IC-756Pro"))->trigger();
    QCOMPARE(lengthLabel(w, 1)->toolTip(), QString::fromUtf8("The IC-756Pro cannot send '\u00e9'"));
    memoryField(w, 1)->setEditText(QStringLiteral("cq ~test"));
    QCOMPARE(lengthLabel(w, 1)->palette().color(QPalette::WindowText), normal);
    QCOMPARE(lengthLabel(w, 1)->toolTip(), QString());
}

// Beside each length, the time the memory takes at the key speed shown,
// counted by hand in dot units of PARIS (50 units a word); a screen reader
// hears it in the field's description.
void TestWindowFields::sendingTimeBesideTheLength()
{
    MainWindow &w = *NewWindow();
    modelAction(w, QStringLiteral("IC-7300"))->trigger();
    const auto time = [&](int n) { return named<QLabel>(w, QStringLiteral("sendingTimeLabel%1").arg(n))->text(); };
    keySpeedSpin(w)->setValue(85);  // 20 WPM: a unit is 60 ms
    memoryField(w, 1)->setEditText(QStringLiteral("paris"));
    QCOMPARE(time(1), QString::fromUtf8("\u00b7 3.0 s"));
    QCOMPARE(memoryField(w, 1)->accessibleDescription(), QStringLiteral("5 characters; 3.0 seconds to send"));
    QVERIFY(!named<QLabel>(w, QStringLiteral("sendingTimeLabel1"))->isHidden());
    // 5NN: 9 + 3 + 5 + 3 + 5, a word gap of 7, the number 1234 (17, 15, 13
    // and 11 units with gaps of 3: 65), and the word gap after: 104 units.
    serialNumberSpin(w)->setValue(1234);
    memoryField(w, 2)->setEditText(QStringLiteral("5NN *"));
    QCOMPARE(time(2), QString::fromUtf8("\u00b7 6.2 s"));
    // "190 as ANT" (the later rigs' style 2) sends the 1 as A (5 units): 92 units.
    numberStyleGroup(w)->setCurrentIndex(2);
    QCOMPARE(time(2), QString::fromUtf8("\u00b7 5.5 s"));
    // The speed follows the control: 34 WPM.
    keySpeedSpin(w)->setValue(170);
    QCOMPARE(time(1), QString::fromUtf8("\u00b7 1.8 s"));
    // Nothing for an empty memory or one the rig cannot send.
    QCOMPARE(time(3), QString());
    memoryField(w, 4)->setEditText(QString::fromUtf8("cq \u00e9"));
    QCOMPARE(time(4), QString());
    QVERIFY(!memoryField(w, 4)->accessibleDescription().contains(QStringLiteral("seconds")));
    // The slowest speed, in whole seconds past 100: 55 zeros are 55 * 19
    // units, 54 gaps of 3 and the word gap: 1214 units of 0.2 s.
    keySpeedSpin(w)->setValue(0);
    memoryField(w, 4)->setEditText(QString(55, QLatin1Char('0')));
    QCOMPARE(time(4), QString::fromUtf8("\u00b7 243 s"));
    // A sign Morse has but the rig's keyer does not send: no time either.
    memoryField(w, 1)->setEditText(QStringLiteral("cq !"));
    QCOMPARE(time(1), QString());
    memoryField(w, 1)->setEditText(QStringLiteral("cq ?"));
    QVERIFY(!time(1).isEmpty());
    // A rig whose key speed has no published scale: no time at all, in
    // the window or its descriptions.
    for (const char *rig : {"IC-756Pro2", "IC-705"}) {
        modelAction(w, QLatin1String(rig))->trigger();
        memoryField(w, 1)->setEditText(QStringLiteral("paris"));
        QVERIFY2(time(1).isEmpty(), rig);
        QVERIFY2(!memoryField(w, 1)->accessibleDescription().contains(QStringLiteral("seconds")), rig);
        QVERIFY2(!lengthLabel(w, 1)->toolTip().contains(QStringLiteral("seconds")), rig);
        // Nor a column for the times: the trigger's group follows the lengths.
        QVERIFY2(named<QLabel>(w, QStringLiteral("sendingTimeLabel1"))->isHidden(), rig);
        QVERIFY2(triggerGroup(w)->x() - lengthLabel(w, 1)->geometry().right() < 20, rig);
    }
}

void TestWindowFields::clearHistories()
{
    auto values = Complete();
    values["km0"] = "ONE";
    values["km1"] = "TWO";
    Store(values);
    MainWindow &w = *NewWindow();
    activate(w);
    QCOMPARE(Items(memoryField(w, 4)), (QStringList{"ONE", "TWO"}));
    memoryField(w, 1)->setEditText(QStringLiteral("keep me"));
    QStringList alerts;
    announcer::setListener([&alerts](QWidget *, const QString &text) { alerts << text; });
    const auto stop = qScopeGuard([] { announcer::setListener({}); });
    // Ctrl+H as the operator presses it; said in the status bar and to a
    // screen reader, each time.
    w.show();
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(QApplication::activeWindow() == &w);
    for (int time = 1; time <= 2; ++time) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(w.statusText(1), QStringLiteral("Every edit history cleared"));
        QCOMPARE(alerts, QStringList(time, QStringLiteral("Every edit history cleared")));
    }
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(memoryField(w, n)->count(), 0);
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("keep me"));
    QCOMPARE(lengthLabel(w, 1)->text(), QStringLiteral("7"));
    QSettings s = Stored();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(s.value(QStringLiteral("km%1").arg(i)).toString(), QString());
    QVERIFY(boxes_->texts.isEmpty());
}

QTEST_MAIN(TestWindowFields)
#include "test_window_fields.moc"
