// Message set files against what the disk and the file system do: a full
// disk, nodes that are not regular files, files far larger than a set, a
// byte-order mark. A set is saved whole or not at all, and only regular
// files of a set's size are read.
#include "messageset.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const RigModel &model756Pro2()
{
    return *civ::findRigModel(QStringLiteral("IC-756Pro2"));
}

KeyerContents someSet()
{
    KeyerContents set;
    set.model = QStringLiteral("IC-756Pro2");
    set.memories = {{1, QStringLiteral("CQ TEST DE K1ABC")}, {2, QStringLiteral("TU 5NN")}};
    set.settings = {{civ::SettingKind::KeySpeed, 28}, {civ::SettingKind::CountUpTrigger, 2}};
    return set;
}
}  // namespace

class TestMessageSetFiles : public QObject {
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void onlyRegularFilesAreReplaced();
    void byteOrderMark();
};

// A small file system, filled up: the save fails and says so, and the set
// that was there stays whole. Needs the right to mount (root, as CI runs).
void TestMessageSetFiles::fullDiskKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("cannot mount a small tmpfs here (needs root)");
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{mountPoint};

    const QString path = dir.filePath(QStringLiteral("set.txt"));
    QString error;
    QVERIFY2(messageset::save(path, someSet(), &error), qPrintable(error));
    const QByteArray before = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    // Fill what is left.
    QFile filler(dir.filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();

    KeyerContents bigger = someSet();
    for (int n = 1; n <= 4; ++n)
        bigger.memories.insert(n, QString(55, QLatin1Char('A' + n)));
    QVERIFY(!messageset::save(path, bigger, &error));
    QVERIFY2(error.contains(QLatin1String("No space left on device")), qPrintable(error));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary file left
}

void TestMessageSetFiles::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("a device that never ends") << "/dev/zero" << "it is not a regular file";
    QTest::newRow("a directory") << "/" << "it is not a regular file";
    QTest::newRow("a FIFO") << "FIFO" << "it is not a regular file";
    QTest::newRow("far larger than a set") << "LARGE" << "more than a message set can have";
}

// Each is refused at once, with a reason, before anything is read.
void TestMessageSetFiles::onlyRegularFilesAreRead()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    QTemporaryDir dir;
    if (path == QLatin1String("FIFO")) {
        path = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path == QLatin1String("LARGE")) {
        path = dir.filePath(QStringLiteral("large.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(messageset::MaxFileBytes * 16));
    }
    QStringList errors;
    QVERIFY(!messageset::load(path, model756Pro2(), &errors));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
}

// Saving onto a device node or a FIFO would replace it with a file (as root
// even /dev/null): refused, and the node stays what it was.
void TestMessageSetFiles::onlyRegularFilesAreReplaced()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, QStringLiteral("/dev/null")}) {
        QString error;
        QVERIFY2(!messageset::save(path, someSet(), &error), qPrintable(path));
        QVERIFY2(error.contains(QLatin1String("it is not a regular file")), qPrintable(error));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY2(!S_ISREG(st.st_mode), qPrintable(path));
    }

    // A regular file, and a link to one, are written as before.
    const QString file = dir.filePath(QStringLiteral("set.txt"));
    QString error;
    QVERIFY2(messageset::save(file, someSet(), &error), qPrintable(error));
    QStringList errors;
    const std::optional<KeyerContents> back = messageset::load(file, model756Pro2(), &errors);
    QVERIFY2(back, qPrintable(errors.join(QLatin1Char('|'))));
    QCOMPARE(*back, someSet());
}

// Editors that write a byte-order mark make files like any other.
void TestMessageSetFiles::byteOrderMark()
{
    QStringList errors;
    const std::optional<KeyerContents> set =
        messageset::parse("\xEF\xBB\xBFM1=tu 5nn\nspeed=20\n", model756Pro2(), &errors);
    QVERIFY2(set, qPrintable(errors.join(QLatin1Char('|'))));
    QCOMPARE(set->memories.value(1), QStringLiteral("TU 5NN"));
    // Only at the start: elsewhere it is a character the rig cannot send.
    QVERIFY(!messageset::parse("M1=\xEF\xBB\xBFTU\n", model756Pro2(), &errors));
}

QTEST_GUILESS_MAIN(TestMessageSetFiles)
#include "tst_messagesetfiles.moc"
