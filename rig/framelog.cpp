#include "framelog.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace {
constexpr char FrameEnd = char(0xFD);
// Bytes without an end that pile up (a line of noise) are logged all the same.
constexpr int MaxPartialBytes = 512;
}  // namespace

FrameLog::FrameLog(int keepLines)
    : m_keep(keepLines), m_started(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
{
    m_clock.start();
}

FrameLog::~FrameLog()
{
    // What came without its end is still worth seeing.
    if (!m_partial.isEmpty())
        add('<', m_partial, "(no frame end)");
    if (m_ownFd)
        ::close(m_fd);
}

QString FrameLog::heading() const
{
    return QStringLiteral("# Tolvane CI-V log, started %1; ms since then, > sent, < received\n").arg(m_started);
}

namespace {
const QByteArray LogMark = "# Tolvane CI-V log";

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

#ifdef Q_OS_WIN
// Windows has no FIFOs or terminals to keep the open from waiting on, and no
// pread: the log's start is read before anything is written to it.
int openLog(const QString &path)
{
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

ssize_t readStart(int fd, char *buffer, std::size_t size)
{
    if (::_lseeki64(fd, 0, SEEK_SET) != 0)
        return -1;
    return ::_read(fd, buffer, unsigned(size));
}
#else
int openLog(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0644);
}

ssize_t readStart(int fd, char *buffer, std::size_t size)
{
    return ::pread(fd, buffer, size, 0);
}
#endif

// Writes all of bytes, going on after a signal; 0 or the errno.
int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}
}  // namespace

bool FrameLog::writeTo(const QString &path, QString *error)
{
    const auto fail = [error, &path](const QString &why) {
        if (error)
            *error = QStringLiteral("cannot write the CI-V log %1: %2").arg(path, why);
        return false;
    };
    int fd = STDERR_FILENO;
    if (path != QLatin1String("-")) {
        // Opened without waiting (a FIFO without a reader would block the
        // open), and only then looked at, so that what is checked is what
        // is written.
        fd = openLog(path);
        if (fd < 0)
            return fail(systemError(errno));
        struct stat info = {};
        QByteArray start(LogMark.size(), '\0');
        QString why;
        if (::fstat(fd, &info) != 0)
            why = systemError(errno);
        else if (!S_ISREG(info.st_mode))
            why = QStringLiteral("it is not a regular file");
        else if (info.st_size > 0 && (readStart(fd, start.data(), size_t(start.size())) != start.size() || start != LogMark))
            why = QStringLiteral("the file exists and is not a CI-V log; it is left as it is");
        if (!why.isEmpty()) {
            ::close(fd);
            return fail(why);
        }
    }
    if (const int code = writeAll(fd, heading().toUtf8())) {
        if (fd != STDERR_FILENO)
            ::close(fd);
        return fail(systemError(code));
    }
    m_fd = fd;
    m_ownFd = fd != STDERR_FILENO;
    m_path = path == QLatin1String("-") ? QStringLiteral("standard error") : path;
    return true;
}

void FrameLog::writeLine(const QString &line)
{
    if (m_fd < 0 || m_capped || !m_fileError.isEmpty())
        return;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (m_fileBytes + bytes.size() > m_maxFileBytes) {
        // A flood on the line fills no disk: the log says where it stopped.
        m_capped = true;
        writeAll(m_fd, QStringLiteral("# the log stops here: it reached its limit of %1 bytes\n")
                           .arg(m_maxFileBytes)
                           .toUtf8());
        return;
    }
    if (const int code = writeAll(m_fd, bytes)) {
        m_fileError = QStringLiteral("cannot write the CI-V log %1: %2").arg(m_path, systemError(code));
        return;
    }
    m_fileBytes += bytes.size();
}

void FrameLog::sent(const QByteArray &frame)
{
    add('>', frame);
}

void FrameLog::sendFailed()
{
    add('!', QByteArray(), "the line did not take all of the frame above");
}

void FrameLog::received(const QByteArray &bytes)
{
    for (const char c : bytes) {
        m_partial.append(c);
        if (c == FrameEnd || m_partial.size() >= MaxPartialBytes) {
            add('<', m_partial, c == FrameEnd ? nullptr : "(no frame end)");
            m_partial.clear();
        }
    }
}

void FrameLog::remark(const QString &text)
{
    add('#', QByteArray(), qPrintable(text));
}

void FrameLog::add(char direction, const QByteArray &bytes, const char *note)
{
    QString line = QStringLiteral("%1 %2").arg(m_clock.elapsed()).arg(QLatin1Char(direction));
    if (!bytes.isEmpty())
        line += QLatin1Char(' ') + QString::fromLatin1(bytes.toHex(' ').toUpper());
    if (note)
        line += QLatin1Char(' ') + QLatin1String(note);
    writeLine(line);
    if (m_keep <= 0)
        return;
    m_lines.push_back(line);
    while (int(m_lines.size()) > m_keep)
        m_lines.pop_front();
}

QStringList FrameLog::lines() const
{
    return QStringList(m_lines.begin(), m_lines.end());
}

bool FrameLog::save(const QString &path, QString *error) const
{
    QByteArray bytes = heading().toUtf8();
    for (const QString &line : m_lines)
        bytes += (line + QLatin1Char('\n')).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

LoggedLink::LoggedLink(RigLink *link, FrameLog *log, QObject *parent) : RigLink(parent), m_link(link), m_log(log)
{
    connect(m_link, &RigLink::bytesReceived, this, [this](const QByteArray &bytes) {
        m_log->received(bytes);
        emit bytesReceived(bytes);
    });
    connect(m_link, &RigLink::lost, this, &RigLink::lost);
}

bool LoggedLink::isOpen() const
{
    return m_link->isOpen();
}

void LoggedLink::remark(const QString &text)
{
    m_log->remark(text);
}

bool LoggedLink::send(const QByteArray &frame)
{
    // Logged before it goes, so that its echo and answer follow it.
    m_log->sent(frame);
    const bool whole = m_link->send(frame);
    if (!whole)
        m_log->sendFailed();
    return whole;
}
