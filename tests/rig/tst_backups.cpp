// Backups and the CI-V log without a port: the session keeps what the rig
// held before the first write leaves (checked from inside the link's send),
// the backups folder keeps the newest files and names them safely, and the
// log cuts the received bytes into frames.
#include "backups.h"
#include "fakelink.h"
#include "framelog.h"
#include "messageset.h"
#include "rigsession.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <utility>

namespace {
const RigModel &Model(const char *name)
{
    const RigModel *model = civ::findRigModel(QLatin1String(name));
    if (!model)
        qFatal("no model %s in the table", name);
    return *model;
}

QStringList Files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

KeyerContents Contents(const QString &m1, int speed)
{
    KeyerContents c;
    c.model = QStringLiteral("IC-756Pro2");
    c.memories = {{1, m1}, {2, QStringLiteral("TU")}, {3, QString()}, {4, QString()}};
    c.settings = {{civ::SettingKind::KeySpeed, speed}};
    return c;
}

// A link whose send records, for each frame, how many files the backups
// folder held at that moment.
class WatchingLink : public FakeLink {
public:
    QString folder;
    QList<int> backupsAtSend;
    bool send(const QByteArray &frame) override
    {
        backupsAtSend << Files(folder).size();
        return FakeLink::send(frame);
    }
};
}  // namespace

class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sessionKeepsTheRigBeforeItsFirstWrite();
    void unwritableFolderDoesNotStopTheStore();
    void storedValuesCountAsHeld();
    void folderKeepsTheNewest();
    void namesAreSafeAndListingIsNewestFirst();
    void logCutsFramesAndKeepsTheNewest();
    void pruningKeepsTheOneJustWritten();
    void relativeDataHomeIsIgnored();
    void logFileAppendsRefusesAndStops();

private:
    void ReadyOn(const RigModel &model);
    std::unique_ptr<QTemporaryDir> dir_;
    WatchingLink *link_ = nullptr;
    FakeRig rig_;
    RigSession *session_ = nullptr;
};

void TestBackups::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    link_ = new WatchingLink;
    link_->folder = dir_->filePath(QStringLiteral("backups"));
    rig_ = FakeRig{};
    link_->answer = [this](const QByteArray &frame) { return rig_(frame); };
    session_ = new RigSession(link_);
    session_->ticker().stop();
    session_->setBackupFolder(link_->folder);
}

void TestBackups::cleanup()
{
    delete session_;
    delete link_;
    dir_.reset();
}

void TestBackups::ReadyOn(const RigModel &model)
{
    rig_.model = &model;
    rig_.address = rig_.id = model.id;
    session_->setModel(model);
    session_->setAddress(model.id);
    session_->linkOpened();
    QSignalSpy ready(session_, &RigSession::ready);
    session_->step();
    QTRY_COMPARE(ready.count(), 1);
}

void TestBackups::sessionKeepsTheRigBeforeItsFirstWrite()
{
    ReadyOn(Model("IC-756Pro2"));
    const int reads = link_->sent.size();
    QCOMPARE(link_->backupsAtSend, QList<int>(reads, 0));  // a read keeps nothing

    QSignalSpy kept(session_, &RigSession::backupKept);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    KeyerContents values;
    values.memories = {{2, QStringLiteral("TU 73")}};
    values.settings = {{civ::SettingKind::KeySpeed, 40}};
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);

    // Both writes (each with its read-back) left with the backup already on disk.
    QCOMPARE(link_->backupsAtSend.mid(reads), (QList<int>{1, 1, 1, 1}));
    QCOMPARE(kept.count(), 1);
    const QString path = kept.first().at(0).toString();
    QVERIFY(kept.first().at(1).toBool());
    QCOMPARE(QFileInfo(path).dir().path(), link_->folder);
    QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1String("IC-756Pro2_64_")), qPrintable(path));
    // It holds what the read found, not what was written.
    QStringList errors;
    const std::optional<KeyerContents> held = messageset::load(path, Model("IC-756Pro2"), &errors);
    QVERIFY2(held, qPrintable(errors.join('\n')));
    QCOMPARE(held->model, QStringLiteral("IC-756Pro2"));
    QCOMPARE(held->memories.value(2), QStringLiteral("TU 5NN"));
    QCOMPARE(held->setting(civ::SettingKind::KeySpeed), std::optional<int>(28));
    QCOMPARE(held->memories.size(), 4);
    QCOMPARE(held->settings.size(), 4);
}

void TestBackups::unwritableFolderDoesNotStopTheStore()
{
    // A file where the folder should be: no folder can be made, even as root.
    QFile blocker(dir_->filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    session_->setBackupFolder(dir_->filePath(QStringLiteral("plain/backups")));
    ReadyOn(Model("IC-756Pro"));
    QSignalSpy failed(session_, &RigSession::backupFailed);
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QVERIFY(session_->storeMemory(1, QStringLiteral("CQ")));
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.first().at(0).toString().contains(dir_->filePath(QStringLiteral("plain/backups"))),
             qPrintable(failed.first().at(0).toString()));
    QCOMPARE(ended.first().at(1).value<store::WriteResult>(), store::WriteResult::Ok);
    QCOMPARE(rig_.written.size(), 1);
}

void TestBackups::storedValuesCountAsHeld()
{
    // After a store the session's picture of the rig holds what the rig
    // took: the next store's backup has it, and a refused item keeps the old.
    ReadyOn(Model("IC-756Pro2"));
    rig_.ng = {QByteArray::fromHex("140C")};
    QSignalSpy finished(session_, &RigSession::storeFinished);
    KeyerContents values;
    values.memories = {{1, QStringLiteral("cq de me")}};
    values.settings = {{civ::SettingKind::KeySpeed, 40}};
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(session_->readContents().memories.value(1), QStringLiteral("CQ DE ME"));
    QCOMPARE(session_->readContents().setting(civ::SettingKind::KeySpeed), std::optional<int>(28));

    QSignalSpy kept(session_, &RigSession::backupKept);
    QVERIFY(session_->storeMemory(2, QStringLiteral("TU")));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(Files(link_->folder).size(), 2);
    const std::optional<KeyerContents> second =
        messageset::load(kept.first().at(0).toString(), Model("IC-756Pro2"), nullptr);
    QVERIFY(second);
    QCOMPARE(second->memories.value(1), QStringLiteral("CQ DE ME"));

    // The rig changed (M2 is "TU" now): the next store keeps a third; a
    // store after which the rig is the same again keeps no fourth.
    QVERIFY(session_->storeMemory(2, QStringLiteral("TU")));
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(kept.count(), 2);
    QVERIFY(kept.last().at(1).toBool());
    QVERIFY(session_->storeMemory(2, QStringLiteral("TU")));
    QTRY_COMPARE(finished.count(), 4);
    QCOMPARE(kept.count(), 3);
    QVERIFY(!kept.last().at(1).toBool());
    QCOMPARE(kept.last().at(0), kept.at(1).at(0));
    QCOMPARE(Files(link_->folder).size(), 3);
}

void TestBackups::folderKeepsTheNewest()
{
    const QString folder = dir_->filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    // Files of other programs and other names are never touched.
    for (const char *other : {"notes.txt", "IC-756Pro2_64_yesterday.txt"}) {
        QFile f(QDir(folder).filePath(QLatin1String(other)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < backups::MaxKept + 5; ++i) {
        const backups::Kept k = backups::keep(folder, Contents(QStringLiteral("CQ %1").arg(i), 20), 0x64,
                                              start.addSecs(i));
        QVERIFY2(k.written, qPrintable(k.error));
    }
    const QList<backups::Backup> all = backups::list(folder);
    QCOMPARE(all.size(), backups::MaxKept);
    QCOMPARE(all.first().contents->memories.value(1), QStringLiteral("CQ %1").arg(backups::MaxKept + 4));
    QCOMPARE(all.last().contents->memories.value(1), QStringLiteral("CQ 5"));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("notes.txt"))));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("IC-756Pro2_64_yesterday.txt"))));
}

void TestBackups::namesAreSafeAndListingIsNewestFirst()
{
    const QDateTime t = QDateTime(QDate(2026, 12, 17), QTime(15, 20, 1, 123), Qt::UTC);
    QCOMPARE(backups::fileName(QStringLiteral("IC-756Pro2"), 0x64, t),
             QStringLiteral("IC-756Pro2_64_2026-12-17_15-20-01.123.txt"));
    QCOMPARE(backups::fileName(QStringLiteral("../x y/z"), 0x0A, t),
             QStringLiteral("___x_y_z_0A_2026-12-17_15-20-01.123.txt"));

    const QString folder = dir_->filePath(QStringLiteral("list"));
    // Two in the same millisecond both stay; the later one is listed first.
    const backups::Kept a = backups::keep(folder, Contents(QStringLiteral("A"), 20), 0x64, t);
    const backups::Kept b = backups::keep(folder, Contents(QStringLiteral("B"), 20), 0x64, t);
    const backups::Kept c = backups::keep(folder, Contents(QStringLiteral("C"), 20), 0x5C, t.addSecs(-60));
    QVERIFY(a.written && b.written && c.written);
    QVERIFY(a.path != b.path);
    // A damaged backup is listed with its fault rather than hidden.
    QFile damaged(QDir(folder).filePath(backups::fileName(QStringLiteral("IC-756Pro2"), 0x64, t.addSecs(-120))));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("M9=X\n");
    damaged.close();

    const QList<backups::Backup> all = backups::list(folder);
    QCOMPARE(all.size(), 4);
    QCOMPARE(all.at(0).path, b.path);
    QCOMPARE(all.at(1).path, a.path);
    QCOMPARE(all.at(2).address, std::uint8_t(0x5C));
    QCOMPARE(all.at(2).contents->memories.value(1), QStringLiteral("C"));
    QCOMPARE(all.at(0).time, t);
    QCOMPARE(all.at(0).model, QStringLiteral("IC-756Pro2"));
    QVERIFY(!all.at(3).contents);
    QVERIFY(all.at(3).error.contains(QStringLiteral("line 1")));
}

void TestBackups::logCutsFramesAndKeepsTheNewest()
{
    FrameLog log(3);
    const QByteArray id = QByteArray::fromHex("FEFE00E01900FD");
    log.sent(id);
    // Received in pieces that do not follow the frames.
    log.received(QByteArray::fromHex("FEFE00E019"));
    log.received(QByteArray::fromHex("00FDFEFEE064"));
    log.received(QByteArray::fromHex("190064FD"));
    QStringList lines = log.lines();
    QCOMPARE(lines.size(), 3);
    const QStringList expected{"> FE FE 00 E0 19 00 FD", "< FE FE 00 E0 19 00 FD", "< FE FE E0 64 19 00 64 FD"};
    for (int i = 0; i < 3; ++i) {
        // "<ms> <direction> <bytes>": the time is a whole number of milliseconds.
        const QString time = lines.at(i).section(QLatin1Char(' '), 0, 0);
        bool number = false;
        time.toLongLong(&number);
        QVERIFY2(number, qPrintable(lines.at(i)));
        QCOMPARE(lines.at(i).section(QLatin1Char(' '), 1), expected.at(i));
    }
    log.sent(QByteArray::fromHex("FEFE64E01A0201FD"));
    lines = log.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first().section(QLatin1Char(' '), 1), expected.at(1));
    QCOMPARE(lines.last().section(QLatin1Char(' '), 1), QStringLiteral("> FE FE 64 E0 1A 02 01 FD"));

    // The file has the heading and the kept lines; a folder that is not
    // there is an error, not a crash.
    const QString path = dir_->filePath(QStringLiteral("log.txt"));
    QVERIFY(log.save(path, nullptr));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(saved.size(), 4);
    QVERIFY(saved.first().startsWith(QLatin1String("# Tolvane CI-V log")));
    QCOMPARE(saved.mid(1), lines);
    QString error;
    QVERIFY(!log.save(dir_->filePath(QStringLiteral("none/log.txt")), &error));
    QVERIFY(error.contains(QStringLiteral("none/log.txt")));
}

// Backups named in the future (the clock ran ahead when they were written)
// count as older than the one written now: that one is never pruned, and
// the folder still holds MaxKept.
void TestBackups::pruningKeepsTheOneJustWritten()
{
    const QString folder = dir_->filePath(QStringLiteral("future"));
    const QDateTime ahead = QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < backups::MaxKept; ++i)
        QVERIFY(backups::keep(folder, Contents(QStringLiteral("F %1").arg(i), 20), 0x64, ahead.addSecs(i)).written);
    const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(15, 0), Qt::UTC);
    const backups::Kept k = backups::keep(folder, Contents(QStringLiteral("NOW"), 20), 0x64, now);
    QVERIFY(k.written);
    QVERIFY(QFile::exists(k.path));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), backups::MaxKept);
    // The next store finds the rig in it and keeps no second copy.
    const backups::Kept again = backups::keep(folder, Contents(QStringLiteral("NOW"), 20), 0x64, now.addSecs(1));
    QVERIFY(!again.written);
    QCOMPARE(again.path, k.path);
}

void TestBackups::relativeDataHomeIsIgnored()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative/data");
    const QString folder = backups::defaultFolder();
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(folder, QDir::homePath() + QStringLiteral("/.local/share/tolvane/backups"));
}

// The log goes on at the end of a log it made before and leaves any other
// file as it is; a file that is no regular file is refused without waiting
// for a reader; at its limit the file stops with a line that says so; a
// write that fails is told.
void TestBackups::logFileAppendsRefusesAndStops()
{
    const QString path = dir_->filePath(QStringLiteral("civ.log"));
    const QByteArray frame = QByteArray::fromHex("FEFE64E01A0201FD");
    {
        FrameLog first;
        QVERIFY(first.writeTo(path, nullptr));
        first.sent(frame);
    }
    {
        FrameLog second;
        QString error;
        QVERIFY2(second.writeTo(path, &error), qPrintable(error));
        second.sent(frame);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QCOMPARE(text.count(QStringLiteral("# Tolvane CI-V log")), 2);
    QCOMPARE(text.count(QStringLiteral("> FE FE 64 E0 1A 02 01 FD")), 2);

    const QString set = dir_->filePath(QStringLiteral("set.txt"));
    const QByteArray contents = "model=IC-756Pro2\nM1=CQ\n";
    {
        QFile s(set);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write(contents);
    }
    const QString fifo = dir_->filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto &[file, why] : {std::pair{set, QStringLiteral("is not a CI-V log")},
                                    std::pair{fifo, QStringLiteral("not a regular file")}}) {
        FrameLog log;
        QString error;
        QVERIFY(!log.writeTo(file, &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        log.sent(frame);
    }
    QFile s(set);
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), contents);

    const QString capped = dir_->filePath(QStringLiteral("capped.log"));
    {
        FrameLog log;
        log.setMaxFileBytes(200);
        QVERIFY(log.writeTo(capped, nullptr));
        for (int i = 0; i < 100; ++i)
            log.sent(frame);
        QVERIFY(log.fileCapped());
        QVERIFY(log.fileError().isEmpty());
    }
    QFile c(capped);
    QVERIFY(c.open(QIODevice::ReadOnly));
    const QByteArray cappedText = c.readAll();
    QVERIFY2(cappedText.size() < 400, cappedText.constData());
    QVERIFY(cappedText.endsWith("# the log stops here: it reached its limit of 200 bytes\n"));
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
