// One run of tolvane-cli against the rig: open the port, read the rig, then
// do what the command asks (print, write, save to or load from a message
// set file), and end with the exit status.
#pragma once

#include "messageset.h"
#include "rigsession.h"

#include <QObject>
#include <QString>
#include <QStringList>

class SerialLink;
class SerialPort;

// Exit statuses.
namespace exitcode {
constexpr int Done = 0;
constexpr int Refused = 1;    // the rig answered NG to an item
constexpr int NoAnswer = 2;   // no answer, or the port failed
constexpr int Usage = 64;
}  // namespace exitcode

struct CliOptions {
    enum class Command { Read, Write, Save, Load };
    Command command = Command::Read;
    bool json = false;
    bool all = false;             // load: write every item, not only what differs
    QString file;                 // save and load
    int portNumber = 1;           // COMn; with devicePath, the number the device is opened under
    QString devicePath;           // a path given with --port
    int baudRate = 9600;
    QString model = QStringLiteral("IC-756Pro");
    QString address;              // two hexadecimal digits
    RigSession::Changes changes;  // write: what to write
    MessageSet loaded;            // load: the set from the file
};

class CliRun : public QObject {
    Q_OBJECT

public:
    explicit CliRun(const CliOptions &options, QObject *parent = nullptr);
    ~CliRun() override;

    // Starts the run; finished(status) follows.
    void start();

signals:
    void finished(int status);

private:
    void readDone();
    void writeChanges(const RigSession::Changes &changes);
    void fail(const QString &text, int status);
    void progressLine(const QString &text);
    MessageSet readSet() const;
    void printRead() const;

    CliOptions m_options;
    SerialPort *m_port;
    SerialLink *m_link;
    RigSession *m_session;
    MessageSet m_read;
    int m_status = exitcode::Done;
    bool m_readFinished = false;
    bool m_done = false;
    bool m_progress = false;  // stderr is a terminal: show a progress line
};
