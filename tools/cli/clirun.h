// One run of tolvane-cli against the rig: open the port, read the rig, then
// hand what the read found to the command (which prints it, saves it, or
// writes to the rig), and end with the exit status.
#pragma once

#include "keyercontents.h"
#include "rigmodels.h"
#include "rigsession.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class FrameLog;
class RigLink;
class SerialLink;
class SerialPort;

// Exit statuses.
namespace exitcode {
constexpr int Done = 0;
constexpr int Refused = 1;    // the rig answered NG to an item
constexpr int NoAnswer = 2;   // no answer, or the port failed
constexpr int Usage = 64;     // a wrong command line, or a faulty set file
constexpr int IoError = 74;   // a file, the log or standard output could not be written
}  // namespace exitcode

// "tolvane-cli: text" on stderr.
void printError(const QString &text);

// What a run needs: the line to the rig and what the command was given.
struct CliOptions {
    int portNumber = 1;           // COMn; with devicePath, the number the device is opened under
    QString devicePath;           // a path given with --port
    int baudRate = 9600;
    const RigModel *model = &civ::defaultRigModel();
    std::uint8_t address = 0;     // checked to name a rig
    bool json = false;            // read: print JSON
    bool all = false;             // load: write every item, not only what differs
    bool dryRun = false;          // load: print what would be written instead
    QString logFile;              // every frame on the line to this file; empty: none
    QString file;                 // save and load
    KeyerContents values;         // write: what to write; load: the set from the file
    TextForm form = TextForm::Typed;  // how the texts of values are meant
    bool withSerial = false;      // save, load, diff: the contest number too
    std::optional<int> serialLeftOut;  // load, diff: the set's contest number, left out of values
    QString output;               // export --from-rig: the logger's file to write
    QString loggerFormat;         // export --from-rig: its format, "n1mm" or "tlf"
    bool loggerSearchAndPounce = false;  // export --from-rig: Not1MM's S&P page (--page sp)
    bool verify = true;           // write, load: read back every store
};

class CliRun : public QObject {
    Q_OBJECT

public:
    // What the command does once the rig is read: it ends the run with
    // finish() or fail(), or starts a store() that ends it.
    using AfterRead = void (*)(CliRun &run, const KeyerContents &read);

    CliRun(const CliOptions &options, AfterRead afterRead, QObject *parent = nullptr);
    ~CliRun() override;

    // Starts the run; finished(status) follows.
    void start();

    const CliOptions &options() const { return m_options; }
    void finish(int status);
    void fail(const QString &text, int status);
    // Writes what is given, each item's result on stdout or stderr; the
    // store's end ends the run.
    void store(const KeyerContents &values);

signals:
    void finished(int status);

private:
    // The port opened, or could not be (reported already).
    void portOpened(bool active);
    void end(int status, const std::optional<QString> &error);
    void progressLine(const QString &text);
    int logStatus(int status) const;
    void writeEnded(const store::Item &item, store::WriteResult result, store::StopReason reason, const QString &kept);

    CliOptions m_options;
    AfterRead m_afterRead;
    SerialPort *m_port;
    SerialLink *m_link;
    std::unique_ptr<FrameLog> m_frameLog;  // with --log
    RigSession *m_session;
    int m_status = exitcode::Done;
    bool m_readFinished = false;
    bool m_done = false;
    bool m_progress = false;  // stderr is a terminal: show a progress line
};

// Runs a command against the rig to its end; returns the exit status.
int runOnRig(const CliOptions &options, CliRun::AfterRead afterRead);
