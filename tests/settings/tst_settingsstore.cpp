// The settings loader on files written as the user may have left them: the
// CI-V address it takes from "adr", and what it tells the user about it.
#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void address_data();
    void address();
    void addressNoticeFollowsDamageNotice();
    void fileThatIsNoRegularFile();
    void unreadableFileIsNotDamaged();
    void recentSets();
    void readBackIsOnUnlessTurnedOff_data();
    void readBackIsOnUnlessTurnedOff();

private:
    // Writes `contents` as the whole settings file.
    void writeFile(const QByteArray &contents);

    // A folder of its own for each test: QSettings keeps the contents of a
    // file it has parsed, so a file is never written twice at one path.
    std::unique_ptr<QTemporaryDir> config_;
};

void TestSettingsStore::init()
{
    config_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
}

void TestSettingsStore::writeFile(const QByteArray &contents)
{
    QVERIFY(QDir(config_->path()).mkpath(QStringLiteral("Marvek-soft")));
    QFile file(config_->filePath(QStringLiteral("Marvek-soft/icom-civ.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

void TestSettingsStore::address_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("adr");  // "-": no "adr" line
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("noticed");

    // Every rig's address is taken as it stands, and a file without one
    // takes the model's, without a word.
    QTest::newRow("1") << QByteArray("IC-756Pro2") << QByteArray("1") << 1 << false;
    QTest::newRow("100") << QByteArray("IC-756Pro2") << QByteArray("100") << 100 << false;
    QTest::newRow("239") << QByteArray("IC-756Pro2") << QByteArray("239") << 239 << false;
    QTest::newRow("missing") << QByteArray("IC-756Pro2") << QByteArray("-") << 0x64 << false;
    // A number outside 0 .. 255 is not cut to its low byte (300 would be
    // 2C, -1 would be FF): the model's address is taken, and the user told.
    QTest::newRow("300") << QByteArray("IC-756Pro2") << QByteArray("300") << 0x64 << true;
    QTest::newRow("256") << QByteArray("IC-756Pro2") << QByteArray("256") << 0x64 << true;
    QTest::newRow("-1") << QByteArray("IC-756Pro2") << QByteArray("-1") << 0x64 << true;
    // The broadcast, the controller's own address and the reserved range
    // name no rig: the same.
    QTest::newRow("0") << QByteArray("IC-756Pro2") << QByteArray("0") << 0x64 << true;
    QTest::newRow("224") << QByteArray("IC-756Pro2") << QByteArray("224") << 0x64 << true;
    QTest::newRow("240") << QByteArray("IC-756Pro2") << QByteArray("240") << 0x64 << true;
    QTest::newRow("255") << QByteArray("IC-756Pro2") << QByteArray("255") << 0x64 << true;
    // The model is settled first: an unknown one is the default rig, whose
    // address is then the one taken.
    QTest::newRow("300, unknown model") << QByteArray("IC-1") << QByteArray("300") << 0x5C << true;
}

void TestSettingsStore::address()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, adr);
    QByteArray contents = "[General]\nport=COM2\nspeed=9600\npnum=2\nmod=" + model + "\n";
    if (adr != "-")
        contents += "adr=" + adr + "\n";
    writeFile(contents);

    SettingsStore store;
    const std::optional<StoredSettings> loaded = store.load();
    QVERIFY(loaded);
    QTEST(loaded->address, "address");
    QFETCH(bool, noticed);
    if (!noticed) {
        QCOMPARE(store.notice(), QString());
        return;
    }
    // The notice names the setting, the file, the value found and the
    // address used instead.
    const QString notice = store.notice();
    const QString used = QString::number(loaded->address, 16).toUpper();
    for (const QString &part : {QStringLiteral("'adr'"), QStringLiteral("icom-civ.conf"),
                                QStringLiteral(" is %1,").arg(QString::fromLatin1(adr)), used})
        QVERIFY2(notice.contains(part), qPrintable(notice));
    // A sound file is not kept aside and may be saved over; the save puts
    // a valid address in, and the next load is clean.
    QVERIFY(!store.leftAlone());
    QCOMPARE(QDir(config_->filePath(QStringLiteral("Marvek-soft"))).entryList(QDir::Files),
             QStringList{"icom-civ.conf"});
    store.save(*loaded);
    SettingsStore again;
    const std::optional<StoredSettings> reloaded = again.load();
    QVERIFY(reloaded);
    QCOMPARE(reloaded->address, loaded->address);
    QCOMPARE(again.notice(), QString());
}

// A damaged file whose address is out of range: both are told, neither
// notice replaces the other.
void TestSettingsStore::addressNoticeFollowsDamageNotice()
{
    writeFile("[General]\nport=COM1\nspeed=9600\npnum=1\nmod=IC-746\nadr=1000\n[broken");
    SettingsStore store;
    const std::optional<StoredSettings> loaded = store.load(SettingsStore::Damaged::LeaveAlone);
    QVERIFY(loaded);
    QCOMPARE(loaded->address, 0x56);
    const QStringList lines = store.notice().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(QLatin1String("is damaged")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QLatin1String(" is 1000,")), qPrintable(lines.at(1)));
}


// A FIFO where the settings file belongs is neither opened (that would wait
// for a writer for good) nor written over.
void TestSettingsStore::fileThatIsNoRegularFile()
{
    QVERIFY(QDir(config_->path()).mkpath(QStringLiteral("Marvek-soft")));
    const QString path = config_->filePath(QStringLiteral("Marvek-soft/icom-civ.conf"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    SettingsStore store;
    QVERIFY(!store.load());
    QVERIFY2(store.notice().contains(QStringLiteral("%1 is not a regular file").arg(path)), qPrintable(store.notice()));
    QVERIFY(store.leftAlone());
    store.save(StoredSettings{});
    QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
}

// A file the user may not read is said to be unreadable, not damaged.
void TestSettingsStore::unreadableFileIsNotDamaged()
{
    if (::geteuid() == 0)
        QSKIP("root reads a file of mode 000");
    writeFile("[General]\nport=COM2\n");
    QFile::setPermissions(config_->filePath(QStringLiteral("Marvek-soft/icom-civ.conf")), QFileDevice::Permissions());
    SettingsStore store;
    store.load(SettingsStore::Damaged::LeaveAlone);
    QVERIFY2(store.notice().contains(QLatin1String("cannot be read")), qPrintable(store.notice()));
    QVERIFY(!store.notice().contains(QLatin1String("damaged")));
}

// Newest first, each once, at most six; a list of one, and a damaged
// value, read back as what they are.
void TestSettingsStore::recentSets()
{
    QCOMPARE(SettingsStore::recentSets(), QStringList());
    for (int n = 1; n <= 7; ++n)
        SettingsStore::addRecentSet(QStringLiteral("/sets/%1.txt").arg(n));
    SettingsStore::addRecentSet(QStringLiteral("/sets/4.txt"));
    QCOMPARE(SettingsStore::recentSets(),
             (QStringList{"/sets/4.txt", "/sets/7.txt", "/sets/6.txt", "/sets/5.txt", "/sets/3.txt", "/sets/2.txt"}));
    SettingsStore::removeRecentSet(QStringLiteral("/sets/7.txt"));
    QCOMPARE(SettingsStore::recentSets().mid(0, 2), (QStringList{"/sets/4.txt", "/sets/6.txt"}));

    config_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
    writeFile("[General]\nrecentsets=/sets/only.txt\nmycall=\" k1abc \"\n");
    QCOMPARE(SettingsStore::recentSets(), QStringList{"/sets/only.txt"});
    QCOMPARE(SettingsStore::operatorCall(), QStringLiteral("k1abc"));
    config_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
    writeFile("[General]\nrecentsets=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n");
    QCOMPARE(SettingsStore::recentSets(), QStringList());
}

void TestSettingsStore::readBackIsOnUnlessTurnedOff_data()
{
    QTest::addColumn<QByteArray>("line");  // empty: no readback line
    QTest::addColumn<bool>("on");
    QTest::newRow("not stored") << QByteArray() << true;
    QTest::newRow("true") << QByteArray("readback=true\n") << true;
    QTest::newRow("false") << QByteArray("readback=false\n") << false;
    // A damaged value keeps the default: confirmed by the rig's contents.
    QTest::newRow("damaged") << QByteArray("readback=0\n") << true;
}

// Every store is read back unless the operator turned it off.
void TestSettingsStore::readBackIsOnUnlessTurnedOff()
{
    QFETCH(QByteArray, line);
    writeFile("[General]\nport=COM1\n" + line);
    QTEST(SettingsStore::readBack(), "on");
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
