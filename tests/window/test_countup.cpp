// The IC-7300MK2's count-up switches in the window, end to end against the
// simulated rig: a check box for each memory where a single trigger's radio
// buttons stand, heard by what it does, marked where it differs from the
// rig, and written by Store all only where the operator changed it.
#include "rigfixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;

namespace {
QCheckBox *switchBox(const MainWindow &w, int n)
{
    return named<QCheckBox>(w, QStringLiteral("countUpM%1").arg(n));
}

QString Spoken(QObject *o, QAccessible::Text what)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(what) : QString();
}
}  // namespace

class TestCountUpWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesShowTheRigAndStoreWhatChanged();

private:
    QTemporaryDir dir_;
};

void TestCountUpWindow::initTestCase()
{
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
}

void TestCountUpWindow::switchesShowTheRigAndStoreWhatChanged()
{
    ClearSettings();
    MessageRecorder boxes;
    rigsim::DeviceOptions rig = Rig("IC-7300MK2");
    rig.countUp = 0b101;  // on in M1 and M3
    rigsim::Options o;
    o.devices = {rig};
    std::unique_ptr<rigsim::RigSim> sim = StartRig(o);
    QVERIFY(sim);
    MainWindow w;
    w.show();
    Activate(w, QStringLiteral("IC-7300MK2"));
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));

    // The switches stand beside the memories, one to a memory; the rig
    // has no single trigger.
    QGroupBox *group = settingGroup(w, civ::SettingKind::CountUp);
    QVERIFY(group);
    QVERIFY(!settingGroup(w, civ::SettingKind::CountUpTrigger));
    QVERIFY(group->isVisible());
    for (int n = 1; n <= 8; ++n) {
        QCOMPARE(switchBox(w, n)->isChecked(), n == 1 || n == 3);
        QCOMPARE(Spoken(switchBox(w, n), QAccessible::Name), QStringLiteral("Count up on M%1").arg(n));
        QVERIFY(switchBox(w, n)->isEnabled());
        // Beside its memory's row.
        QVERIFY(qAbs(switchBox(w, n)->mapTo(&w, QPoint(0, switchBox(w, n)->height() / 2)).y() -
                     memoryField(w, n)->mapTo(&w, QPoint(0, memoryField(w, n)->height() / 2)).y()) <
                memoryField(w, n)->height());
    }
    QCOMPARE(Spoken(group, QAccessible::Description), QString());

    // M4 on: marked, and heard, as differing from the rig.
    QTest::mouseClick(switchBox(w, 4), Qt::LeftButton);
    QVERIFY(switchBox(w, 4)->isChecked());
    QCOMPARE(Spoken(group, QAccessible::Description),
             QStringLiteral("differs from the rig: it holds switches on in M1, M3"));

    const std::size_t before = sim->receivedFrames().size();
    storeAllButton(w)->click();
    QTRY_COMPARE(sim->device().countUp, 0b1101);
    QTRY_VERIFY(!w.session()->isStoring());
    // Of the switches only M4's went out (and its read-back); the others
    // were not touched.
    QList<QByteArray> switchFrames;
    const QList<QByteArray> bodies = Bodies(*sim);
    for (qsizetype i = qsizetype(before); i < bodies.size(); ++i)
        if (bodies.at(i).startsWith("1a 05 02 09") || (bodies.at(i).startsWith("1a 05 02 1") && !bodies.at(i).startsWith("1a 05 02 17")))
            switchFrames << bodies.at(i);
    QCOMPARE(switchFrames, (QList<QByteArray>{"1a 05 02 12 01", "1a 05 02 12"}));
    QCOMPARE(Spoken(group, QAccessible::Description), QString());
    QVERIFY(boxes.texts.isEmpty());

    // Store M5 (Ctrl+E from its field) writes M5's switch with M5 where the
    // operator changed it, and no other switch; the column says what it is.
    QCOMPARE(group->title(), QStringLiteral("Count &up"));
    QTest::mouseClick(switchBox(w, 5), Qt::LeftButton);
    QTest::mouseClick(switchBox(w, 6), Qt::LeftButton);
    memoryField(w, 5)->setFocus();
    QTest::keyClicks(memoryField(w, 5), QStringLiteral("5NN"));
    const qsizetype sent = Bodies(*sim).size();
    QTest::keyClick(memoryField(w, 5), Qt::Key_E, Qt::ControlModifier);
    QTRY_COMPARE(sim->device().countUp, 0b11101);
    QTRY_VERIFY(!w.session()->isStoring());
    QList<QByteArray> itemFrames;
    for (const QByteArray &body : Bodies(*sim).mid(sent))
        if (body.startsWith("1a 05 02"))
            itemFrames << body;
    QCOMPARE(itemFrames, (QList<QByteArray>{"1a 05 02 13 01", "1a 05 02 13"}));
    QCOMPARE(QString::fromStdString(sim->device().memories.at(4)).trimmed(), QStringLiteral("5NN"));
    QCOMPARE(w.statusText(1), QStringLiteral("Stored: M5 and the count up"));
    // M6's switch stays changed and marked until it is stored.
    QVERIFY(switchBox(w, 6)->isChecked());
    QCOMPARE(Spoken(group, QAccessible::Description),
             QStringLiteral("differs from the rig: it holds switches on in M1, M3, M4, M5"));
}

QTEST_MAIN(TestCountUpWindow)
#include "test_countup.moc"
