// What the tolvane-cli tests share: the program runs as a child process
// against the rig simulator on a pseudo-terminal, with a settings folder of
// its own. Each case looks at the exit status, stdout, stderr, the frames
// that reached the rig and the rig's state afterwards.
#pragma once

#include "rigmodels.h"
#include "rigsim.h"
#include "simrig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace clifixture {

using rigfixture::Rig;

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A memory write's body: 1A 02 n, then the text padded to the memory length.
inline QByteArray MemoryWrite(int number, const char *text, int length)
{
    return Hex("1A 02") + char(number) + QByteArray(text).leftJustified(length, ' ');
}

inline bool IsIdQuery(const rigsim::Frame &f)
{
    return f.body == rigsim::Bytes{0x19, 0x00};
}

// The bodies of the frames the rig received, from frame `from` on.
inline QList<QByteArray> Bodies(const rigsim::RigSim &sim, int from = 0)
{
    QList<QByteArray> bodies;
    const std::vector<rigsim::Frame> frames = sim.receivedFrames();
    for (std::size_t i = std::size_t(from); i < frames.size(); ++i)
        bodies << QByteArray(reinterpret_cast<const char *>(frames[i].body.data()), int(frames[i].body.size()));
    return bodies;
}

// The model's row in the table; every name the cases use is in it.
inline const RigModel &Model(const QString &name)
{
    const RigModel *model = civ::findRigModel(name);
    if (!model)
        qFatal("no model %s in the table", qPrintable(name));
    return *model;
}

// What a read of the model asks, in order: the ID, each memory, each setting.
inline QList<QByteArray> ReadBodies(const QString &model)
{
    QList<QByteArray> bodies{Hex("19 00")};
    for (int n = 1; n <= Model(model).memoryCount; ++n)
        bodies << Hex("1A 02") + char(n);
    for (const civ::KeyerSetting &setting : Model(model).settings)
        for (int part = 1; part <= setting.parts(); ++part)
            bodies << setting.readBody(part);
    return bodies;
}

// What the rig receives for these writes: each write is followed by the
// read of its item (every store is read back unless --no-verify).
inline QList<QByteArray> WithReadBacks(const QString &model, const QList<QByteArray> &writes)
{
    QList<QByteArray> bodies;
    for (const QByteArray &write : writes) {
        QByteArray read = write.left(3);  // 1A 02 n
        for (const civ::KeyerSetting &row : Model(model).settings)
            for (int part = 1; part <= row.parts(); ++part)
                if (write.startsWith(row.readBody(part)))
                    read = row.readBody(part);
        bodies << write << read;
    }
    return bodies;
}

// The value lines of a message set, without comments.
inline QStringList ValueLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            lines << line;
    return lines;
}

// A set's lines as read and save print them: the texts marked as the rig
// holds them, after the model line.
inline QStringList AsRead(QStringList lines)
{
    lines.insert(1, QStringLiteral("texts=as-read"));
    return lines;
}

// The settings of a message set, each value as a set states it (the trigger
// as a memory number 1..n), for those the model has.
struct SetSettings {
    int speed, style, trigger, serial;
};

// A message set of the model: the fixture rig's memories, the given settings.
inline QStringList SetOf(const QString &model, const SetSettings &values)
{
    const QStringList texts{"CQ TEST DE K1ABC", "TU 5NN", "", "QRZ?", "", "", "", ""};
    QStringList lines{"model=" + model};
    for (int n = 1; n <= Model(model).memoryCount; ++n)
        lines << QStringLiteral("M%1=%2").arg(n).arg(texts.at(n - 1));
    const QMap<civ::SettingKind, int> value{{civ::SettingKind::KeySpeed, values.speed},
                                            {civ::SettingKind::NumberStyle, values.style},
                                            {civ::SettingKind::CountUpTrigger, values.trigger},
                                            {civ::SettingKind::PresentNumber, values.serial}};
    // The fixture rig's count-up switches are all off.
    for (const civ::SettingKindInfo &kind : civ::settingKinds())
        if (Model(model).setting(kind.kind))
            lines << QStringLiteral("%1=%2").arg(QLatin1String(kind.key),
                                                 kind.kind == civ::SettingKind::CountUp
                                                     ? civ::memoryListText(value.value(kind.kind))
                                                     : QString::number(value.value(kind.kind)));
    return lines;
}

// The fixture rig as a message set of the model: the settings only where the
// model has them, the trigger as 1..n.
inline QStringList FixtureSet(const QString &model)
{
    return SetOf(model, {28, 3, 3, 1234});
}

inline bool HasWpmScale(const QString &model)
{
    const RigModel *m = civ::findRigModel(model);
    const civ::KeyerSetting *speed = m ? m->setting(civ::SettingKind::KeySpeed) : nullptr;
    return speed && speed->hasWpm();
}

// A message set's lines as the JSON object read --json prints.
inline QJsonObject JsonOf(const QStringList &lines)
{
    QJsonObject o;
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        const bool number = civ::settingKindForKey(key).has_value();
        o.insert(key, number ? QJsonValue(value.toInt()) : QJsonValue(value));
    }
    // The key speed in words per minute, 6 at 0 to 48 at 255, only on the
    // rigs whose scale is published.
    if (o.contains(QStringLiteral("speed")) && HasWpmScale(o.value(QStringLiteral("model")).toString()))
        o.insert(QStringLiteral("wpm"), qRound(6 + o.value(QStringLiteral("speed")).toInt() * 42.0 / 255));
    return o;
}

// read --json's object without the sending times, which
// wordsPerMinuteAndStandardStreams checks against hand-counted ones; a rig
// with a WPM scale has them, one without has none.
inline QJsonObject WithoutSeconds(QJsonObject o)
{
    const bool hasSeconds = o.value(QStringLiteral("seconds")).isObject();
    if (hasSeconds != HasWpmScale(o.value(QStringLiteral("model")).toString()))
        o.insert(hasSeconds ? QStringLiteral("seconds without a scale") : QStringLiteral("seconds missing"), true);
    o.remove(QStringLiteral("seconds"));
    return o;
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The rig's state as the cases state it: memory texts without padding and
// the settings speed, style, trigger index, serial.
struct State {
    QStringList memories;
    QList<int> settings;
};

inline State StateOf(const rigsim::DeviceState &d)
{
    State s;
    for (const std::string &m : d.memories)
        s.memories << QString::fromStdString(m).trimmed();
    s.settings = {d.keySpeed, d.numberStyle, d.trigger, d.serialNumber};
    return s;
}

// The base of each tolvane-cli test: its slots give every case a folder of
// its own and stop the simulator after it.
class CliFixture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        cli_ = qEnvironmentVariable("TOLVANE_CLI");
        QVERIFY2(QFileInfo(cli_).isExecutable(), "TOLVANE_CLI must name the tolvane-cli program (CTest sets it)");
    }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("config")));
    }

    void cleanup()
    {
        sim_.reset();
        dir_.reset();
    }

protected:
    // Starts the simulator with its link in the case's folder.
    bool StartSim(std::vector<rigsim::DeviceOptions> devices, const rigsim::Faults &faults = {})
    {
        rigsim::Options o;
        o.devices = std::move(devices);
        o.faults = faults;
        o.linkPath = Link().toStdString();
        sim_ = std::make_unique<rigsim::RigSim>(o);
        if (sim_->start())
            return true;
        qWarning("rigsim: %s", sim_->errorString().c_str());
        return false;
    }

    // Runs the program to its end; "LINK" in an argument is the link's path.
    // input is what the program finds on its standard input.
    Run Cli(const QStringList &args, const QMap<QString, QString> &env = {}, const QByteArray &input = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (int n = 1; n <= 9; ++n)
            e.remove(QStringLiteral("TOLVANE_COM%1").arg(n));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir_->filePath(QStringLiteral("data")));
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(it.key(), it.value());
        QStringList a;
        for (const QString &arg : args)
            a << QString(arg).replace(QLatin1String("LINK"), Link());

        QProcess p;
        p.setProcessEnvironment(e);
        p.start(cli_, a);
        p.write(input);
        p.closeWriteChannel();
        Run r;
        // A generous bound only so that a hung program fails the case instead of
        // the whole suite; nothing is asserted about the time taken.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("(did not end) ");
        }
        if (p.exitStatus() == QProcess::NormalExit)
            r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err += QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString Link() const { return dir_->filePath(QStringLiteral("link")); }
    QString Backups() const { return dir_->filePath(QStringLiteral("data/tolvane/backups")); }

    // Writes a file in the case's folder; its path, or empty on failure.
    QString WriteFile(const QString &name, const QByteArray &contents)
    {
        const QString path = dir_->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            return QString();
        return path;
    }

    QString cli_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<rigsim::RigSim> sim_;
};

}  // namespace clifixture
