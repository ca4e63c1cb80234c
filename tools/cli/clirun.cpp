#include "clirun.h"

#include "quitonsignals.h"

#include "backups.h"
#include "framelog.h"
#include "seriallink.h"
#include "serialport.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

void printError(const QString &text)
{
    std::fprintf(stderr, "tolvane-cli: %s\n", qUtf8Printable(text));
}

CliRun::CliRun(const CliOptions &options, AfterRead afterRead, QObject *parent)
    : QObject(parent), m_options(options), m_afterRead(afterRead), m_progress(isatty(STDERR_FILENO))
{
    // The port's failures are told on stderr, each on one line; which
    // device opens is what the options name.
    SerialPort::setDialogHandler(
        [](const QString &text) { printError(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))); });
    m_port = new SerialPort(this);
    m_port->setPort(static_cast<SerialPort::Port>(m_options.portNumber));
    // A device given by its path is opened, and named in the port's
    // reports, by that path, not as the COM port the component counts it as.
    m_port->setDevicePath(m_options.devicePath);
    m_port->setBaudRate(m_options.baudRate);
    SerialLink::setUpPort(*m_port);
    // A rig on the network is looked up and connected to while the event
    // loop runs, so that a signal ends the command at once.
    m_port->setOpenInBackground(true);
    connect(m_port, &SerialPort::openFinished, this, &CliRun::portOpened);
    m_link = new SerialLink(m_port, this);
    RigLink *link = m_link;
    if (!m_options.logFile.isEmpty()) {
        m_frameLog = std::make_unique<FrameLog>();
        link = new LoggedLink(m_link, m_frameLog.get(), this);
    }
    m_session = new RigSession(link, this);
    // Before the first write, what the read found is kept as a backup; one
    // that cannot be written is said and the write goes on.
    m_session->setBackupFolder(backups::defaultFolder());
    m_session->setReadBack(m_options.verify);
    connect(m_session, &RigSession::backupFailed, this, [this](const QString &error) {
        progressLine(QString());
        printError(QStringLiteral("no backup of the rig's contents was kept: %1").arg(error));
    });
    m_session->setModel(*m_options.model);
    // The address was checked to name a rig, so the session never reports
    // it invalid.
    m_session->setAddress(m_options.address);

    RigSession *s = m_session;
    connect(s, &RigSession::progress, this, &CliRun::progressLine);
    connect(s, &RigSession::ready, this, [this] {
        // The read's "Ready" starts the command; a store's end is told by
        // storeFinished.
        if (m_readFinished || m_done)
            return;
        m_readFinished = true;
        progressLine(QString());
        m_afterRead(*this, m_session->readContents());
    });
    connect(s, &RigSession::notResponding, this, [this] {
        if (m_done)
            return;
        fail(QStringLiteral("Rig is not responding."), exitcode::NoAnswer);
        printError(QStringLiteral("is the rig on, and are the port, baud rate and address right? "
                                  "'tolvane-cli detect' finds the rig"));
    });
    connect(s, &RigSession::linkLost, this, [this] { fail(QStringLiteral("Port closed"), exitcode::NoAnswer); });
    connect(s, &RigSession::writeEnded, this, &CliRun::writeEnded);
    connect(s, &RigSession::storeFinished, this, [this](bool) { finish(m_status); });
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
    QString error;
    if (m_frameLog && !m_frameLog->writeTo(m_options.logFile, &error)) {
        fail(error, exitcode::IoError);
        return;
    }
    m_port->setActive(true);
    if (!m_port->isOpening())
        portOpened(m_port->isActive());
}

void CliRun::portOpened(bool active)
{
    if (m_done)
        return;
    if (!active) {
        fail(QStringLiteral("the port could not be opened"), exitcode::NoAnswer);
        return;
    }
    // The first request goes out now, not at the first tick.
    m_session->linkOpened();
    m_session->step();
}

void CliRun::finish(int status)
{
    end(status, std::nullopt);
}

void CliRun::fail(const QString &text, int status)
{
    end(status, text);
}

// The run's one end: the progress line goes, then the error, if any.
void CliRun::end(int status, const std::optional<QString> &error)
{
    if (m_done)
        return;
    m_done = true;
    progressLine(QString());
    if (error)
        printError(*error);
    emit finished(logStatus(status));
}

// A log that could not be written, or stopped at its limit, is said; a run
// that went well otherwise ends with the I/O status, since the log asked
// for is not whole.
int CliRun::logStatus(int status) const
{
    if (!m_frameLog)
        return status;
    if (m_frameLog->fileCapped())
        printError(QStringLiteral("the CI-V log %1 stopped at its limit of %2 bytes; the frames after that are not in it")
                       .arg(m_options.logFile)
                       .arg(m_frameLog->maxFileBytes()));
    if (!m_frameLog->fileError().isEmpty())
        printError(m_frameLog->fileError());
    const bool whole = !m_frameLog->fileCapped() && m_frameLog->fileError().isEmpty();
    return status == exitcode::Done && !whole ? exitcode::IoError : status;
}

void CliRun::store(const KeyerContents &values)
{
    // The texts were checked before the port was opened.
    if (!m_session->storeAll(values, m_options.form))
        fail(QStringLiteral("nothing was written"), exitcode::Usage);
}

void CliRun::writeEnded(const store::Item &item, store::WriteResult result, store::StopReason reason,
                        const QString &kept)
{
    switch (result) {
    case store::WriteResult::Ok:
        std::printf("%s: stored\n", qUtf8Printable(store::itemName(item)));
        std::fflush(stdout);
        return;
    case store::WriteResult::Cancelled:
        return;
    case store::WriteResult::Ng:
    case store::WriteResult::Kept:
        m_status = qMax(m_status, exitcode::Refused);
        break;
    case store::WriteResult::NoAnswer:
    case store::WriteResult::NotRead:
    case store::WriteResult::NotReadBack:
    case store::WriteResult::PortClosed:
    case store::WriteResult::Stopped:
        m_status = exitcode::NoAnswer;
        break;
    }
    progressLine(QString());
    printError(store::failureText(item, result, reason, kept));
}

void CliRun::progressLine(const QString &text)
{
    if (!m_progress)
        return;
    // One line that each step overwrites; cleared at the end.
    std::fprintf(stderr, "\r\033[K%s", qUtf8Printable(text));
    std::fflush(stderr);
}

int runOnRig(const CliOptions &options, CliRun::AfterRead afterRead)
{
    CliRun run(options, afterRead);
    int status = exitcode::Done;
    QObject::connect(&run, &CliRun::finished, qApp, [&status](int s) {
        status = s;
        QCoreApplication::quit();
    });
    QMetaObject::invokeMethod(&run, &CliRun::start, Qt::QueuedConnection);
    const int loopStatus = QCoreApplication::exec();
    // Ended by a signal: the run (and with it the port) ends as usual, and
    // the status says what ended it.
    // The run may have ended by itself before the loop saw the signal.
    if (const int signal = quitsignals::received())
        return 128 + signal;
    Q_UNUSED(loopStatus);
    return status;
}
