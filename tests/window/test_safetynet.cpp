// The window's safety net, offscreen against the rig simulator: the backup
// is on disk before the first write frame reaches the rig, a store goes on
// when no backup can be kept, "Restore earlier contents..." fills the fields
// without a frame, values that differ from the rig are marked until a store
// writes them, closing asks only when something differs, "Read again" reads
// the rig anew, and the CI-V log holds the read's frames in order.
#include "announcer.h"
#include "backups.h"
#include "framelog.h"
#include "messageset.h"
#include "restoredialog.h"
#include "rigfixture.h"
#include "storetexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;

namespace {
// Hex of a frame's bytes as the logs write them: "FE FE 64 E0 19 00 FD".
QString LoggedBytes(const QString &line)
{
    return line.section(QLatin1Char(' '), 2);
}
}  // namespace

class TestSafetyNet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backupIsKeptBeforeTheFirstWrite();
    void storeGoesOnWithoutABackup();
    void restoreFillsTheFieldsOnly();
    void contestNumberOnlyWhenTicked_data();
    void contestNumberOnlyWhenTicked();
    void differencesAreMarkedUntilStored();
    void closeAsksOnlyWhenSomethingDiffers_data();
    void closeAsksOnlyWhenSomethingDiffers();
    void closingDuringAStoreDoesNotAsk();
    void readAgainReadsTheRigAnew();
    void logHoldsTheReadsFramesInOrder();

private:
    void ReadyOn(const std::string &Model);
    QString Backups() const { return dataHome_ + QStringLiteral("/tolvane/backups"); }
    QTemporaryDir dir_;
    QString dataHome_;
    std::unique_ptr<rigsim::RigSim> sim_;
    MainWindow *window_ = nullptr;
    MessageRecorder *boxes_ = nullptr;
    QString answer_;  // the file the "user" picks
    bool tick_ = false;  // whether the "user" ticks the file dialog's check box

    // Each frame the rig received (rigsim's log), with the number of backups
    // on disk at the moment it arrived.
    QMutex mutex_;
    QStringList rigLog_;
    QList<int> backupsAtFrame_;
};

void TestSafetyNet::initTestCase()
{
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    messages::setFileChooser(
        [this](messages::FileAction, const QString &, const QString &, const QString &, messages::FileCheck *check) {
            if (check)
                check->checked = tick_;
            return answer_;
        });
}

void TestSafetyNet::init()
{
    ClearSettings();
    boxes_ = new MessageRecorder;
    // A data folder of the case's own: the window finds its backups folder there.
    static int cases = 0;
    dataHome_ = dir_.filePath(QStringLiteral("data%1").arg(++cases));
    qputenv("XDG_DATA_HOME", dataHome_.toUtf8());
    QMutexLocker lock(&mutex_);
    rigLog_.clear();
    backupsAtFrame_.clear();
}

void TestSafetyNet::cleanup()
{
    delete window_;
    window_ = nullptr;
    sim_.reset();
    delete boxes_;
    boxes_ = nullptr;
}

void TestSafetyNet::ReadyOn(const std::string &Model)
{
    rigsim::Options o;
    o.devices = {Rig(Model)};
    o.log = [this](const std::string &line) {
        if (line.rfind("rx ", 0) != 0)
            return;
        const int kept = QDir(Backups()).entryList(QDir::Files).size();
        QMutexLocker lock(&mutex_);
        rigLog_ << QString::fromStdString(line.substr(3));
        backupsAtFrame_ << kept;
    };
    rigfixture::ReadyOn(sim_, window_, std::move(o), QString::fromStdString(Model));
}

void TestSafetyNet::backupIsKeptBeforeTheFirstWrite()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    memoryField(w, 2)->setEditText(QStringLiteral("TU 73"));
    keySpeedSpin(w)->setValue(40);
    storeAllButton(w)->click();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QTRY_COMPARE(QString::fromStdString(sim_->device().memories.at(1)).trimmed(), QStringLiteral("TU 73"));

    QMutexLocker lock(&mutex_);
    // The read's frames found no backup; the first write (1A 02 01 and its
    // text) found it on disk already.
    int firstWrite = -1;
    for (int i = 0; i < rigLog_.size() && firstWrite < 0; ++i)
        if (QByteArray::fromHex(rigLog_.at(i).toLatin1()).mid(4).startsWith(QByteArray::fromHex("1A0201")) &&
            QByteArray::fromHex(rigLog_.at(i).toLatin1()).size() > 8)
            firstWrite = i;
    QVERIFY2(firstWrite > 0, qPrintable(rigLog_.join('\n')));
    QCOMPARE(backupsAtFrame_.mid(0, firstWrite), QList<int>(firstWrite, 0));
    QCOMPARE(backupsAtFrame_.at(firstWrite), 1);

    const QList<backups::Backup> kept = backups::list(Backups());
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().contents);
    QCOMPARE(kept.first().contents->memories.value(2), QStringLiteral("TU 5NN"));
    QCOMPARE(kept.first().contents->setting(civ::SettingKind::KeySpeed), std::optional<int>(28));
    QCOMPARE(int(kept.first().address), 0x64);
    QCOMPARE(w.statusText(1), QStringLiteral("Stored: M1-M4 and the settings"));
}

void TestSafetyNet::storeGoesOnWithoutABackup()
{
    // A plain file where the data folder should be: no backups folder can be made.
    QFile blocker(dir_.filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dataHome_ = blocker.fileName();
    qputenv("XDG_DATA_HOME", dataHome_.toUtf8());
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    memoryField(w, 1)->setEditText(QStringLiteral("CQ NEW"));
    storeButton(w, 1)->click();
    QTRY_COMPARE(QString::fromStdString(sim_->device().memories.at(0)).trimmed(), QStringLiteral("CQ NEW"));
    QTRY_VERIFY2(w.statusText(1).startsWith(QStringLiteral("No backup was kept before writing: cannot make the folder")),
                 qPrintable(w.statusText(1)));
    QVERIFY(w.statusText(1).contains(Backups()));
    QVERIFY(boxes_->texts.isEmpty());
}

void TestSafetyNet::restoreFillsTheFieldsOnly()
{
    ReadyOn("IC-746Pro");
    MainWindow &w = *window_;
    // An older backup of this rig, and a newer one of another rig.
    KeyerContents earlier;
    earlier.model = QStringLiteral("IC-746Pro");
    earlier.memories = {{1, QStringLiteral("CQ FD")}, {2, QStringLiteral("5NN FD")},
                        {3, QStringLiteral("QRZ? DE K1ABC FD")}, {4, QString()}};
    earlier.settings = {{civ::SettingKind::KeySpeed, 50}, {civ::SettingKind::PresentNumber, 9}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(backups::keep(Backups(), earlier, 0x66, now.addDays(-2)).written);
    KeyerContents other = earlier;
    other.model = QStringLiteral("IC-756Pro");
    other.memories[1] = QStringLiteral("OTHER RIG");
    other.settings.remove(civ::SettingKind::PresentNumber);  // the IC-756Pro has none
    QVERIFY(backups::keep(Backups(), other, 0x5C, now.addDays(-1)).written);
    // The oldest holds what the rig holds now.
    QVERIFY(backups::keep(Backups(), w.session()->readContents(), 0x66, now.addDays(-3)).written);

    const size_t frames = sim_->receivedFrames().size();
    QStringList alerts;
    announcer::setListener([&alerts](QWidget *, const QString &text) { alerts << text; });
    const auto stop = qScopeGuard([] { announcer::setListener({}); });
    action(w, QStringLiteral("restoreAction"))->trigger();
    auto *dialog = named<RestoreDialog>(w, QStringLiteral("restoreDialog"));
    auto *list = named<QTreeWidget>(*dialog, QStringLiteral("backupList"));
    QCOMPARE(list->topLevelItemCount(), 3);
    // Newest first, each with the beginnings of its memories and its
    // settings, and how it differs from the rig just read.
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("M1 OTHER RIG | M2 5NN FD | M3 QRZ? DE K1ABC\u2026 | M4 - \u00b7 key speed 50"));
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("another rig"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("IC-746Pro"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("66"));
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("M1 CQ FD | M2 5NN FD | M3 QRZ? DE K1ABC\u2026 | M4 - "
                                                            "\u00b7 key speed 50, serial number 9"));
    QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("M1, M2, M3, M4, key speed and serial number differ"));
    QCOMPARE(list->topLevelItem(2)->text(4), QStringLiteral("the same"));
    QVERIFY(list->topLevelItem(1)->toolTip(3).contains(QStringLiteral("M3: QRZ? DE K1ABC FD")));
    dialog->setCurrentRow(1);
    dialog->accept();

    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ FD"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("5NN FD"));
    QCOMPARE(memoryField(w, 4)->currentText(), QString());
    QCOMPARE(keySpeedSpin(w)->value(), 50);
    // The backup's contest number stays out unless ticked: the rig's count stands.
    QCOMPARE(serialNumberSpin(w)->value(), 1234);
    // Which fields, from which backup, that the rig does not hold them yet,
    // and that the contest number was left out.
    const QString filled = QStringLiteral("M1-M4 and the key speed filled from the backup of %1; not stored yet; "
                                          "contest number 9 left out; \"Write the contest number too\" takes it")
                               .arg(now.addDays(-2).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(w.statusText(1), filled);
    QCOMPARE(alerts, QStringList{filled});
    QCOMPARE(sim_->receivedFrames().size(), frames);  // nothing went to the rig
    // What the fields show now is not what the rig holds.
    QVERIFY(named<QLabel>(w, QStringLiteral("memoryLabel1"))->property("differsFromRig").toBool());
    QVERIFY(keySpeedGroup(w)->property("differsFromRig").toBool());
    QVERIFY(boxes_->texts.isEmpty());
}

void TestSafetyNet::contestNumberOnlyWhenTicked_data()
{
    QTest::addColumn<bool>("restore");  // from the backups; else a set file through Load
    QTest::addColumn<bool>("ticked");   // "Write the contest number too"
    QTest::addColumn<int>("serial");    // the rig's number after Store all
    QTest::newRow("restore") << true << false << 80;
    QTest::newRow("restore, ticked") << true << true << 57;
    QTest::newRow("load") << false << false << 80;
    QTest::newRow("load, ticked") << false << true << 57;
}

// A backup (or set) holds serial=57; the contest has counted on to 80.
// Restoring or loading it, then Store all, leaves the rig at 80, unless
// the operator ticked "Write the contest number too".
void TestSafetyNet::contestNumberOnlyWhenTicked()
{
    QFETCH(bool, restore);
    QFETCH(bool, ticked);
    QFETCH(int, serial);
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    rigsim::DeviceState rig = sim_->device();
    rig.serialNumber = 80;
    sim_->setDevice(0, rig);
    w.session()->requestRead();
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(serialNumberSpin(w)->value(), 80);
    KeyerContents earlier;
    earlier.model = QStringLiteral("IC-756Pro2");
    earlier.memories = {{1, QStringLiteral("CQ FD")}};
    earlier.settings = {{civ::SettingKind::PresentNumber, 57}};
    if (restore) {
        QVERIFY(backups::keep(Backups(), earlier, 0x64, QDateTime::currentDateTimeUtc().addDays(-1)).written);
        action(w, QStringLiteral("restoreAction"))->trigger();
        auto *dialog = named<RestoreDialog>(w, QStringLiteral("restoreDialog"));
        auto *box = named<QCheckBox>(*dialog, QStringLiteral("restoreWithSerial"));
        QVERIFY(!box->isChecked());  // off unless ticked
        dialog->setCurrentRow(0);
        if (ticked) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            QVERIFY(box->isChecked());
        }
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    } else {
        answer_ = dir_.filePath(QStringLiteral("contest.txt"));
        QString error;
        QVERIFY2(messageset::save(answer_, earlier, &error), qPrintable(error));
        tick_ = ticked;
        action(w, QStringLiteral("loadMessagesAction"))->trigger();
    }
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ FD"));
    QCOMPARE(serialNumberSpin(w)->value(), ticked ? 57 : 80);
    QCOMPARE(w.statusText(1).contains(QStringLiteral("contest number 57 left out")), !ticked);
    storeAllButton(w)->click();
    QTRY_VERIFY(w.statusText(1).startsWith(QStringLiteral("Stored: ")));
    QCOMPARE(sim_->device().serialNumber, serial);
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(0)).trimmed(), QStringLiteral("CQ FD"));
    QVERIFY(boxes_->texts.isEmpty());
}

void TestSafetyNet::differencesAreMarkedUntilStored()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    QLabel *m2 = named<QLabel>(w, QStringLiteral("memoryLabel2"));
    const auto marked = [](QWidget *caption) { return caption->property("differsFromRig").toBool(); };
    const QList<QWidget *> captions{named<QLabel>(w, QStringLiteral("memoryLabel1")), m2,
                                    named<QLabel>(w, QStringLiteral("memoryLabel3")),
                                    named<QLabel>(w, QStringLiteral("memoryLabel4")), keySpeedGroup(w),
                                    numberStyleGroup(w), triggerGroup(w), serialNumberGroup(w)};
    for (QWidget *c : captions)
        QVERIFY2(!marked(c), qPrintable(c->objectName()));  // right after the read

    memoryField(w, 2)->setEditText(QStringLiteral("TU 73"));
    keySpeedSpin(w)->setValue(40);
    triggerGroup(w)->setCurrentIndex(0);
    QVERIFY(marked(m2) && m2->font().bold());
    QCOMPARE(m2->toolTip(), QStringLiteral("The rig holds \"TU 5NN\""));
    QCOMPARE(keySpeedGroup(w)->toolTip(), QStringLiteral("The rig holds 28"));
    QCOMPARE(triggerGroup(w)->toolTip(), QStringLiteral("The rig holds M3"));
    QVERIFY(!keySpeedSpin(w)->font().bold());  // only the caption is bold
    // Blanks at the ends and lower case store the same text: no difference.
    memoryField(w, 4)->setEditText(QStringLiteral(" qrz? "));
    QVERIFY(!marked(captions.at(3)));

    // A store of M2 clears its mark; the settings not written keep theirs.
    storeButton(w, 2)->click();
    QTRY_VERIFY(!marked(m2));
    QVERIFY(!m2->font().bold() && m2->toolTip().isEmpty());
    QVERIFY(marked(keySpeedGroup(w)) && marked(triggerGroup(w)));
    // A read that starts shows nothing as differing until it is Ready.
    window_->session()->requestRead();
    QVERIFY(!marked(keySpeedGroup(w)));
}

void TestSafetyNet::closeAsksOnlyWhenSomethingDiffers_data()
{
    QTest::addColumn<QString>("edit");                    // M3's new text; empty: none
    QTest::addColumn<QMessageBox::StandardButton>("answer");  // Save: "Store and close"
    QTest::addColumn<bool>("refused");                    // the rig answers NG to memory writes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::newRow("nothing differs") << QString() << QMessageBox::Cancel << false << false << true;
    QTest::newRow("differs, kept open") << QStringLiteral("AGN") << QMessageBox::Cancel << false << true << false;
    QTest::newRow("differs, discarded") << QStringLiteral("AGN") << QMessageBox::Discard << false << true << true;
    QTest::newRow("differs, stored and closed") << QStringLiteral("AGN") << QMessageBox::Save << false << true << true;
    QTest::newRow("differs, store refused: stays open")
        << QStringLiteral("AGN") << QMessageBox::Save << true << true << false;
}

void TestSafetyNet::closeAsksOnlyWhenSomethingDiffers()
{
    QFETCH(QString, edit);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, refused);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    w.show();
    if (refused) {
        rigsim::Faults faults;
        faults.ngCommands = {{0x1A, 0x02}};
        sim_->setFaults(faults);
    }
    QStringList questions;
    messages::setHandler([&](QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons offered,
                             QMessageBox::StandardButton defaultButton) {
        questions << text;
        // Enter keeps the window open; the close question offers the store.
        if (defaultButton != QMessageBox::Cancel)
            questions << QStringLiteral("the default is not Cancel");
        if (offered != (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel))
            questions << QStringLiteral("not Store and close, Discard and Cancel");
        return answer;
    });
    if (!edit.isEmpty())
        memoryField(w, 3)->setEditText(edit);
    const std::string before = sim_->device().memories.at(2);
    // "Store and close" closes once the store has ended well.
    QCOMPARE(w.close(), closed && answer != QMessageBox::Save);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(questions.first().startsWith(QStringLiteral("M3 differs from what the rig holds")),
                 qPrintable(questions.first()));
    if (answer == QMessageBox::Save && !refused) {
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(QString::fromStdString(sim_->device().memories.at(2)).trimmed(), edit);
        // Only what changed was written: no key speed write (14 0C and a value).
        for (const rigsim::Frame &f : sim_->receivedFrames())
            QVERIFY(f.body.size() <= 2 || f.body[0] != 0x14);
    }
    if (refused) {
        QTRY_VERIFY(w.statusText(1).startsWith(storetexts::MemoryFailure(3)));
        QCOMPARE(sim_->device().memories.at(2), before);
    }
    QCOMPARE(w.isVisible(), !closed);
    QCOMPARE(questions.size(), asked ? 1 : 0);
}

void TestSafetyNet::closingDuringAStoreDoesNotAsk()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    w.show();
    // The rig takes its time over memory writes: the store is still waiting.
    rigsim::Faults faults;
    faults.silentCommands = {{0x1A, 0x02}};
    sim_->setFaults(faults);
    memoryField(w, 2)->setEditText(QStringLiteral("TU 73"));
    storeAllButton(w)->click();
    QVERIFY(w.session()->isStoring());
    QVERIFY(w.close());
    QVERIFY(boxes_->texts.isEmpty());
    QVERIFY(!w.session()->isStoring());
}

void TestSafetyNet::readAgainReadsTheRigAnew()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    memoryField(w, 2)->setEditText(QStringLiteral("typed"));
    rigsim::DeviceState changed = sim_->device();
    changed.memories[0] = "CQ CHANGED";
    changed.keySpeed = 90;
    sim_->setDevice(0, changed);
    const size_t frames = sim_->receivedFrames().size();

    // The typed M2 would be lost: the question comes first, Cancel its
    // default and the answer that keeps everything as it is.
    action(w, QStringLiteral("readAgainAction"))->trigger();
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().startsWith(QStringLiteral("M2 differs from what the rig holds")),
             qPrintable(boxes_->texts.first()));
    QCOMPARE(boxes_->defaults.first(), QMessageBox::Cancel);
    QCOMPARE(sim_->receivedFrames().size(), frames);
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("typed"));
    boxes_->answer = QMessageBox::Discard;
    action(w, QStringLiteral("readAgainAction"))->trigger();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ CHANGED"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU 5NN"));
    QVERIFY(memoryField(w, 2)->findText(QStringLiteral("typed")) >= 0);  // the edit stays offered
    QCOMPARE(keySpeedSpin(w)->value(), 90);
    // A whole read at the same address: the ID query first, nothing written.
    const std::vector<rigsim::Frame> after = sim_->receivedFrames();
    QCOMPARE(after.size() - frames, frames);
    for (size_t i = frames; i < after.size(); ++i)
        QCOMPARE(after[i].body, after[i - frames].body);
}

void TestSafetyNet::logHoldsTheReadsFramesInOrder()
{
    ReadyOn("IC-746");
    MainWindow &w = *window_;
    QStringList sent, received;
    for (const QString &line : w.frameLog().lines())
        (line.section(QLatin1Char(' '), 1, 1) == QLatin1String(">") ? sent : received) << LoggedBytes(line);
    {
        QMutexLocker lock(&mutex_);
        QCOMPARE(sent, rigLog_);  // every frame the rig got, in order
    }
    QCOMPARE(sent.size(), 1 + 4 + 1);  // the ID query, M1..M4, the key speed
    // Each sent frame comes back as its echo, followed by the rig's answer.
    QCOMPARE(received.size(), 2 * sent.size());
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(received.at(2 * i), sent.at(i));
    QVERIFY(received.at(3).startsWith(QStringLiteral("FE FE E0 56 1A 02 01 ")));

    answer_ = dir_.filePath(QStringLiteral("civ.log"));
    action(w, QStringLiteral("saveFrameLogAction"))->trigger();
    QFile f(answer_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(1), w.frameLog().lines());
    QVERIFY(boxes_->texts.isEmpty());
}

QTEST_MAIN(TestSafetyNet)
#include "test_safetynet.moc"
