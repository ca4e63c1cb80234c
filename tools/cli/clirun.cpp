#include "clirun.h"

#include "seriallink.h"
#include "serialport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace {
void printErr(const QString &text)
{
    std::fprintf(stderr, "tolvane-cli: %s\n", qUtf8Printable(text));
}
}  // namespace

CliRun::CliRun(const CliOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_progress(isatty(STDERR_FILENO))
{
    // The port's failures are told on stderr; which device opens is what
    // the options name.
    // A device given by its path is named by its path, not as the COM port
    // the component counts it as.
    const QString path = m_options.devicePath;
    SerialPort::setDialogHandler([path](const QString &text) {
        QString shown = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!path.isEmpty())
            shown.replace(QStringLiteral("COM1 (%1)").arg(path), path);
        printErr(shown);
    });
    m_port = new SerialPort(this);
    m_port->setPort(static_cast<SerialPort::Port>(m_options.portNumber));
    m_port->setBaudRate(m_options.baudRate);
    m_port->setDataBits(SerialPort::DataBits::Eight);
    m_port->setCheckParity(false);
    m_port->setWaitOnTxFull(true);
    m_link = new SerialLink(m_port, this);
    m_session = new RigSession(m_link, this);
    m_session->setModel(m_options.model);
    m_session->setAddressText(m_options.address);

    RigSession *s = m_session;
    connect(s, &RigSession::progress, this, &CliRun::progressLine);
    connect(s, &RigSession::memoryRead, this, [this](int n, const QString &text) { m_read.memories.insert(n, text); });
    connect(s, &RigSession::keySpeedRead, this, [this](int v) { m_read.keySpeed = v; });
    connect(s, &RigSession::numberStyleRead, this, [this](int v) { m_read.numberStyle = v; });
    connect(s, &RigSession::triggerRead, this, [this](int v) { m_read.trigger = v + 1; });
    connect(s, &RigSession::serialNumberRead, this, [this](int v) { m_read.serialNumber = v; });
    connect(s, &RigSession::ready, this, [this] {
        // The read's "Ready" starts the command; a store's end is told by
        // storeFinished.
        if (m_readFinished || m_done)
            return;
        m_readFinished = true;
        readDone();
    });
    connect(s, &RigSession::notResponding, this,
            [this] { fail(QStringLiteral("Rig is not responding."), exitcode::NoAnswer); });
    connect(s, &RigSession::invalidAddress, this, [this](const QString &text, bool) {
        fail(QStringLiteral("'%1' is not a valid hexadecimal CI-V address").arg(text), exitcode::Usage);
    });
    connect(s, &RigSession::linkLost, this, [this] { fail(QStringLiteral("Port closed"), exitcode::NoAnswer); });
    connect(s, &RigSession::writeEnded, this, [this](const QString &item, RigSession::WriteResult result) {
        QString text;
        switch (result) {
        case RigSession::WriteResult::Ok:
            std::printf("%s: stored\n", qUtf8Printable(item));
            std::fflush(stdout);
            return;
        case RigSession::WriteResult::Ng:
            text = QStringLiteral("Error writing %1").arg(item);
            m_status = qMax(m_status, exitcode::Refused);
            break;
        case RigSession::WriteResult::NoAnswer:
            text = QStringLiteral("Error writing %1: no answer from the rig").arg(item);
            m_status = exitcode::NoAnswer;
            break;
        case RigSession::WriteResult::NotRead:
            text = QStringLiteral("Error writing %1: the rig does not read").arg(item);
            m_status = exitcode::NoAnswer;
            break;
        case RigSession::WriteResult::PortClosed:
            text = QStringLiteral("Error writing %1: the port is closed").arg(item);
            m_status = exitcode::NoAnswer;
            break;
        case RigSession::WriteResult::Cancelled:
            return;
        }
        progressLine(QString());
        printErr(text);
    });
    connect(s, &RigSession::storeFinished, this, [this](bool) {
        m_done = true;
        progressLine(QString());
        emit finished(m_status);
    });
    connect(m_link, &RigLink::lost, this, [this] {
        if (!m_session->isStoring())
            fail(QStringLiteral("Port closed"), exitcode::NoAnswer);
    });
}

CliRun::~CliRun()
{
    // The port is held no longer than the command needs.
    m_session->cancelStore();
    m_port->setActive(false);
    SerialPort::setDialogHandler({});
}

void CliRun::start()
{
    m_port->setActive(true);
    if (!m_port->isActive()) {
        fail(QStringLiteral("the port could not be opened"), exitcode::NoAnswer);
        return;
    }
    // The first request goes out now, not at the first tick.
    m_session->linkOpened();
    m_session->step();
}

void CliRun::fail(const QString &text, int status)
{
    if (m_done)
        return;
    m_done = true;
    progressLine(QString());
    printErr(text);
    emit finished(status);
}

void CliRun::progressLine(const QString &text)
{
    if (!m_progress)
        return;
    // One line that each step overwrites; cleared at the end.
    std::fprintf(stderr, "\r\033[K%s", qUtf8Printable(text));
    std::fflush(stderr);
}

MessageSet CliRun::readSet() const
{
    MessageSet set = m_read;
    set.model = m_options.model;
    return set;
}

void CliRun::printRead() const
{
    const MessageSet set = readSet();
    if (!m_options.json) {
        std::fputs(messageset::format(set).constData(), stdout);
        return;
    }
    QJsonObject o;
    o.insert(QStringLiteral("model"), set.model);
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        o.insert(QStringLiteral("M%1").arg(it.key()), it.value());
    const std::pair<const char *, std::optional<int>> values[] = {
        {"speed", set.keySpeed}, {"style", set.numberStyle}, {"trigger", set.trigger}, {"serial", set.serialNumber}};
    for (const auto &[name, value] : values)
        if (value)
            o.insert(QLatin1String(name), *value);
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

void CliRun::readDone()
{
    progressLine(QString());
    switch (m_options.command) {
    case CliOptions::Command::Read:
        printRead();
        m_done = true;
        emit finished(exitcode::Done);
        return;
    case CliOptions::Command::Save: {
        QString error;
        m_done = true;
        if (!messageset::save(m_options.file, readSet(), &error)) {
            printErr(error);
            emit finished(exitcode::Usage);
            return;
        }
        emit finished(exitcode::Done);
        return;
    }
    case CliOptions::Command::Write:
        writeChanges(m_options.changes);
        return;
    case CliOptions::Command::Load: {
        // Only what differs from the rig, unless every item is wanted.
        const MessageSet &want = m_options.loaded;
        RigSession::Changes changes;
        for (auto it = want.memories.begin(); it != want.memories.end(); ++it)
            if (m_options.all || m_read.memories.value(it.key()) != it.value())
                changes.memories.insert(it.key(), it.value());
        if (want.keySpeed && (m_options.all || want.keySpeed != m_read.keySpeed))
            changes.keySpeed = want.keySpeed;
        if (want.numberStyle && (m_options.all || want.numberStyle != m_read.numberStyle))
            changes.numberStyle = want.numberStyle;
        if (want.trigger && (m_options.all || want.trigger != m_read.trigger))
            changes.trigger = *want.trigger - 1;
        if (want.serialNumber && (m_options.all || want.serialNumber != m_read.serialNumber))
            changes.serialNumber = want.serialNumber;
        writeChanges(changes);
        return;
    }
    }
}

void CliRun::writeChanges(const RigSession::Changes &changes)
{
    if (changes.memories.isEmpty() && !changes.keySpeed && !changes.numberStyle && !changes.trigger &&
        !changes.serialNumber) {
        // Only a load gets here: its set equals what the rig holds.
        std::printf("nothing to write: the rig holds it already\n");
        m_done = true;
        emit finished(exitcode::Done);
        return;
    }
    // The texts were checked before the port was opened.
    if (!m_session->storeChanges(changes))
        fail(QStringLiteral("nothing was written"), exitcode::Usage);
}
