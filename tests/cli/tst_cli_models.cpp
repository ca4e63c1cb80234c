// tolvane-cli on every model: each reads its own memories and settings, and
// the later rigs' contest-number settings go to their own items.
#include "clifixture.h"
#include "modeltable.h"

using namespace clifixture;

class TestCliModels : public CliFixture {
    Q_OBJECT

private slots:
    void everyModel_data();
    void everyModel();
    void laterRigReadAndWrite_data();
    void laterRigReadAndWrite();
    void laterRigSetRoundTrip_data();
    void laterRigSetRoundTrip();
};

void TestCliModels::everyModel_data()
{
    modeltable::addModelRows();
}

// Each model reads its own memories and settings and takes a write of its
// last memory; a character its memories do not take is refused before the
// port is opened.
void TestCliModels::everyModel()
{
    QFETCH(QString, model);
    const int memories = Model(model).memoryCount;
    const int length = Model(model).memoryLength;
    // A character the model's memories do not take, or none.
    const QString refused = modeltable::refusedCharacter(Model(model));
    QVERIFY(StartSim({Rig(model.toStdString())}));

    const Run read = Cli({"--port", "LINK", "--model", model, "read"});
    QCOMPARE(read.err, QString());
    QCOMPARE(read.status, 0);
    QCOMPARE(ValueLines(read.out), AsRead(FixtureSet(model)));
    QCOMPARE(Bodies(*sim_), ReadBodies(model));

    const int frames = int(sim_->receivedFrames().size());
    const QString last = QStringLiteral("--m%1").arg(memories);
    const Run write = Cli({"--port", "LINK", "--model", model, "write", last, "TU EE"});
    QCOMPARE(write.err, QString());
    QCOMPARE(write.status, 0);
    QCOMPARE(write.out, QStringLiteral("M%1: stored\n").arg(memories));
    // Every rig is asked for the memory after the write.
    const QList<QByteArray> sent = Bodies(*sim_, frames);
    QCOMPARE(sent.at(sent.size() - 2), MemoryWrite(memories, "TU EE", length));
    QCOMPARE(sent.last(), Hex("1A 02") + char(memories));
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(std::size_t(memories - 1))).trimmed(),
             QStringLiteral("TU EE"));

    // A memory the model does not have, and a character it cannot send.
    const Run beyond = Cli({"--port", "LINK", "--model", model, "write", QStringLiteral("--m%1").arg(memories + 1), "x"});
    if (memories < 8) {
        QCOMPARE(beyond.status, 64);
        QVERIFY2(beyond.err.contains(QStringLiteral("has no memory M%1").arg(memories + 1)), qPrintable(beyond.err));
    }
    if (!refused.isEmpty()) {
        const int before = int(sim_->receivedFrames().size());
        const Run bad = Cli({"--port", "LINK", "--model", model, "write", "--m1", "cq " + refused + " test"});
        QCOMPARE(bad.status, 64);
        QVERIFY2(bad.err.contains(QStringLiteral("M1: cannot send '%1'").arg(refused)), qPrintable(bad.err));
        QCOMPARE(int(sim_->receivedFrames().size()), before);
    }
}

namespace {
// The later rigs' contest-number settings: the items (style, trigger,
// serial) and, each as values and as the bytes after the item, what the
// rig holds and what a write gives. The trigger is a memory number 1..n.
void LaterRigRows()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<QByteArray>>("heldBytes");
    QTest::addColumn<QList<int>>("given");
    QTest::addColumn<QList<QByteArray>>("givenBytes");

    // The items are the model's own rows (the model table's test holds them
    // to the published ones); the values and their bytes are the case's.
    const auto row = [](const char *model, QList<int> held, std::initializer_list<const char *> heldBytes,
                        QList<int> given, std::initializer_list<const char *> givenBytes) {
        const auto hex = [](std::initializer_list<const char *> texts) {
            QList<QByteArray> list;
            for (const char *text : texts)
                list << Hex(text);
            return list;
        };
        QList<QByteArray> items;
        for (civ::SettingKind kind :
             {civ::SettingKind::NumberStyle, civ::SettingKind::CountUpTrigger, civ::SettingKind::PresentNumber})
            items << Model(QLatin1String(model)).setting(kind)->readBody();
        QTest::newRow(model) << model << items << held << hex(heldBytes) << given << hex(givenBytes);
    };
    row("IC-7300", {4, 1, 9999}, {"04", "01", "99 99"}, {1, 8, 1234}, {"01", "08", "12 34"});
    row("IC-9700", {2, 8, 100}, {"02", "08", "01 00"}, {0, 2, 7}, {"00", "02", "00 07"});
    row("IC-7610", {1, 5, 42}, {"01", "05", "00 42"}, {4, 1, 9999}, {"04", "01", "99 99"});
    row("IC-705", {3, 4, 5000}, {"03", "04", "50 00"}, {2, 7, 1}, {"02", "07", "00 01"});
    row("IC-7410", {0, 4, 1}, {"00", "04", "00 01"}, {3, 2, 250}, {"03", "02", "02 50"});
    row("IC-9100", {4, 2, 77}, {"04", "02", "00 77"}, {1, 4, 8000}, {"01", "04", "80 00"});
    row("IC-7000", {2, 3, 9}, {"02", "03", "00 09"}, {0, 1, 1000}, {"00", "01", "10 00"});
}

// The fixture rig holding the row's style, trigger (1..n) and serial.
rigsim::DeviceOptions LaterRig(const QString &model, const QList<int> &held)
{
    rigsim::DeviceOptions rig = Rig(model.toStdString());
    rig.numberStyle = held.at(0);
    rig.trigger = held.at(1) - 1;
    rig.serialNumber = held.at(2);
    return rig;
}

// The write bodies: each item followed by its value's bytes.
QList<QByteArray> ItemWrites(const QList<QByteArray> &items, const QList<QByteArray> &values)
{
    QList<QByteArray> writes;
    for (qsizetype i = 0; i < items.size(); ++i)
        writes << items.at(i) + values.at(i);
    return writes;
}

}  // namespace

void TestCliModels::laterRigReadAndWrite_data()
{
    LaterRigRows();
}

// read --json prints the settings as the rig holds them, the trigger as its
// memory number; write sends each given setting to its item.
void TestCliModels::laterRigReadAndWrite()
{
    QFETCH(QString, model);
    QFETCH(QList<QByteArray>, items);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, given);
    QFETCH(QList<QByteArray>, givenBytes);
    QVERIFY(StartSim({LaterRig(model, held)}));
    const QStringList line{"--port", "LINK", "--model", model};

    const Run read = Cli(line + QStringList{"read", "--json"});
    QCOMPARE(read.err, QString());
    QCOMPARE(read.status, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(read.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(WithoutSeconds(doc.object()), JsonOf(SetOf(model, {28, held.at(0), held.at(1), held.at(2)})));
    // After the memories: the key speed, then the three items.
    const QList<QByteArray> bodies = Bodies(*sim_);
    QCOMPARE(bodies.mid(1 + Model(model).memoryCount), QList<QByteArray>{Hex("14 0C")} + items);

    const int before = int(bodies.size());
    const Run write = Cli(line + QStringList{"write", "--serial", QString::number(given.at(2)), "--trigger",
                                             QString::number(given.at(1)), "--style", QString::number(given.at(0))});
    QCOMPARE(write.err, QString());
    QCOMPARE(write.status, 0);
    QCOMPARE(write.out, QStringLiteral("number style: stored\ncount up trigger mem: stored\nserial number: stored\n"));
    QCOMPARE(Bodies(*sim_, before + int(ReadBodies(model).size())), WithReadBacks(model, ItemWrites(items, givenBytes)));
    const rigsim::DeviceState after = sim_->device();
    QCOMPARE((QList<int>{after.numberStyle, after.trigger + 1, after.serialNumber}), given);
    QCOMPARE(after.keySpeed, 28);
}

void TestCliModels::laterRigSetRoundTrip_data()
{
    LaterRigRows();
}

// A set saved from the rig and loaded back finds nothing to write; with
// --all (and --with-serial) it writes every item, the settings at their items.
void TestCliModels::laterRigSetRoundTrip()
{
    QFETCH(QString, model);
    QFETCH(QList<QByteArray>, items);
    QFETCH(QList<int>, held);
    QFETCH(QList<QByteArray>, heldBytes);
    QVERIFY(StartSim({LaterRig(model, held)}));
    const QStringList line{"--port", "LINK", "--model", model};
    const QString file = dir_->filePath(QStringLiteral("set.txt"));
    const int read = int(ReadBodies(model).size());

    Run r = Cli(line + QStringList{"save", "--with-serial", file});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(saved.readAll())), AsRead(SetOf(model, {28, held.at(0), held.at(1), held.at(2)})));

    int before = int(sim_->receivedFrames().size());
    r = Cli(line + QStringList{"load", file});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("nothing to write: the rig holds it already\n"));
    QCOMPARE(Bodies(*sim_, before), ReadBodies(model));

    before = int(sim_->receivedFrames().size());
    r = Cli(line + QStringList{"load", file, "--all", "--with-serial"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    const int memories = Model(model).memoryCount;
    QString out;
    for (int n = 1; n <= memories; ++n)
        out += QStringLiteral("M%1: stored\n").arg(n);
    out += QStringLiteral("key speed: stored\nnumber style: stored\ncount up trigger mem: stored\nserial number: stored\n");
    QCOMPARE(r.out, out);
    QList<QByteArray> writes;
    const char *const texts[] = {"CQ TEST DE K1ABC", "TU 5NN", "", "QRZ?", "", "", "", ""};
    for (int n = 1; n <= memories; ++n)
        writes << MemoryWrite(n, texts[n - 1], Model(model).memoryLength);
    writes << Hex("14 0C 00 28") << ItemWrites(items, heldBytes);
    QCOMPARE(Bodies(*sim_, before + read), WithReadBacks(model, writes));
    const rigsim::DeviceState after = sim_->device();
    QCOMPARE((QList<int>{after.numberStyle, after.trigger + 1, after.serialNumber}), held);
}

QTEST_GUILESS_MAIN(TestCliModels)
#include "tst_cli_models.moc"
