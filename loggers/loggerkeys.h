// A contest logger's CW function-key messages, into a message set and back.
//
// Five loggers' keys are read, four of them written back (docs/loggers.md
// says where each fact comes from, down to the logger's own code):
//   - N1MM Logger+ function key files (.mc): a line starting with '#' is a
//     comment, every other non-empty line is "label,message". The first 12
//     messages are the Run keys F1..F12, the next 12 the Search-and-Pounce
//     keys, named here SP1..SP12.
//   - TLF's configuration (logcfg.dat) and its rules files (rules/<contest>):
//     the lines F1= .. F12= are its CW messages; CALL= names the operator's
//     call; every other line is left alone.
//   - CQRlog's settings (<n>cqrlog.cfg) or a file of its "Save" button
//     (*.cwm): the keys F1= .. F20= of the [CW] section, an INI file's lines;
//     the [Station] section's Call is the operator's call.
//   - QLog's database (SQLite): the table cwshortcut_profiles, one row a
//     profile, its keys F1..F7 in the columns f1_macro .. f7_macro. It is
//     opened read-only and immutable, and never written.
//   - Not1MM's cwmacros.txt: lines "R|F1|caption|message" (Run) and
//     "S|F1|caption|message" (Search and Pounce, named here SP1..SP12).
//
// Each format is recognised by its own content, never by a file's name: a
// Tolvane message set is one whatever its suffix, and fldigi's macro file
// is named as such and not read.
//
// A message becomes a memory text as the logger itself would key it. The
// operator's call macro is replaced by the call given; the serial-number
// macro becomes the rig's '*' (the contest number), and the memory that holds
// it counts the number up. Any other macro (the other station's call, a
// report, a speed change, a logger command, a macro not known here) and any
// character the rig cannot send is left out of the text and named in a note
// with its key, once per kind per key. A message that is still longer than
// the memory is left out as a whole, again with a note, and so is one that
// leaves nothing to send: a key not imported never empties a memory.
#pragma once

#include "keyercontents.h"
#include "rigmodels.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace loggerkeys {

enum class Format { N1mm, Tlf, Cqrlog, Qlog, Not1mm };

// "n1mm", "tlf", "cqrlog", "qlog" or "not1mm"; nothing for another word.
std::optional<Format> formatForName(const QString &name);
QString formatName(Format format);
// The logger's own name: "N1MM Logger+", "TLF", "CQRlog", "QLog", "Not1MM".
QString loggerName(Format format);
// Whether the set can be written in the logger's form: not for QLog, whose
// keys live in its database, which Tolvane does not write.
bool canExport(Format format);
// The names --format takes, for a message: "n1mm, tlf, cqrlog, qlog or not1mm".
QString formatNames(bool exportOnly);
// How many function keys the logger has on one page: the default keys of
// an import stop there (QLog's seven on an eight-memory rig).
int keysPerPage(Format format);

// The text of a logger's file as lines: UTF-8 with or without its byte
// order mark, UTF-16 (LE or BE) with its mark; LF, CRLF or CR alone end a
// line. A NUL or another control character is left out, each kind named
// once with the first line it was on ("line 3: NUL left out").
QStringList textLines(const QByteArray &contents, QStringList *notes = nullptr);

// What a file's contents show it to be.
enum class FileKind { Logger, MessageSet, Fldigi, Unknown };
struct Recognised {
    FileKind kind = FileKind::Unknown;
    Format format = Format::N1mm;  // for FileKind::Logger
};
// Each logger's file by its own content: QLog's SQLite header; fldigi's
// macro file; Not1MM's "R|F1|..." lines; CQRlog's [CW] section; a message
// set's own keys; TLF's F1= .. F12= or its CALL=/RULES=/CONTEST= lines;
// N1MM's "label,message" lines and nothing else.
Recognised recognise(const QByteArray &contents);
// The format of a logger's file; nothing for anything else.
std::optional<Format> detectFormat(const QByteArray &contents);
// What to say of a file that is no logger's file known here, by what it is.
QString notALoggerFileText(const Recognised &what);
// Whether a file starts with an SQLite database's header, as QLog's does.
// Only the header is read: a database is larger than a message set may be.
bool isSqliteFile(const QString &path);

// One function key's message as the logger keeps it.
struct LoggerKey {
    QString key;      // "F1".."F12" (CQRlog F1..F20, QLog F1..F7); the Search-and-Pounce keys "SP1".."SP12"
    QString text;     // the message with the logger's macros
    QString caption = QString();  // the logger's name for the key, where it keeps one
};

// What a logger's file holds besides its messages.
struct LoggerFile {
    QList<LoggerKey> keys;  // in key order
    QString ownCall;        // the operator's call the file names (TLF's CALL=, CQRlog's [Station] Call)
    QString rules;          // TLF: the rules file RULES= names, which holds the messages instead
    QStringList notes;      // what the text's hygiene left out
};

// The messages of a file, in key order. A fault of the file ("line 3: ...")
// goes to errors and gives nothing, and so does a file without a single
// function-key message. Not for QLog: see readQlog.
std::optional<LoggerFile> parse(const QByteArray &contents, Format format, QStringList *errors);

// A logger's file for recognise and parse: a text file as a message set
// is read (messageset::readFile, its size limit); of an SQLite database only
// its header, which readKeys then takes for QLog's database at path.
std::optional<QByteArray> readFile(const QString &path, QString *error);

// Limits of a read of QLog's database: how long it may run, how many
// profiles and how long a message it takes, and what else stops it (a
// signal the program was sent).
struct QlogLimits {
    int milliseconds = 5000;
    int maxProfiles = 200;
    int maxMessage = 1000;
    std::function<bool()> interrupted;
};
// The CW shortcut profiles of QLog's database: their names, and the one QLog
// marks as in use (empty when it marks none).
struct QlogProfiles {
    QStringList names;
    QString selected;
};
std::optional<QlogProfiles> qlogProfiles(const QString &path, QStringList *errors, const QlogLimits &limits = {});
// The keys of one profile of QLog's database at path. An empty profile
// takes the one QLog marks as in use, or the only one; with several and
// none marked, errors names them. A file that is no QLog database, one that
// QLog holds open with changes not yet in it, a profile it lacks, or a read
// past the limits gives errors.
std::optional<LoggerFile> readQlog(const QString &path, const QString &profile, QStringList *errors,
                                   const QlogLimits &limits = {});
// The keys of the file readFile gave contents of: parse, or for QLog
// readQlog with the profile QLog uses.
std::optional<LoggerFile> readKeys(const QString &path, const QByteArray &contents, Format format,
                                   QStringList *errors, const QlogLimits &limits = {});

// A key choice that asks for an empty memory: the operator clears it.
inline const QString ClearKey = QStringLiteral("CLEAR");

struct ImportChoices {
    const RigModel *model = nullptr;
    // The keys that fill M1, M2, ... in order; empty: F1..Fn (SP1..SPn with
    // searchAndPounce), n the rig's memory count or the logger's key count
    // if smaller. An empty key leaves its memory out of the set; ClearKey
    // gives it an empty text.
    QStringList keys = QStringList();
    // The operator's call, for the logger's own-call macro; empty: not given.
    QString myCall = QString();
    // How the operator gives the call, said when a message needs it and
    // none is given.
    QString callPrompt = QStringLiteral("give it with --mycall");
    // The key whose memory counts the serial number up, when several hold
    // it; empty: the first. A key given that holds no serial number stops
    // the import.
    QString triggerKey = QString();
    // How the operator chooses it, said when several keys hold it.
    QString triggerPrompt = QStringLiteral("--trigger chooses another");
    // The default keys: the Search-and-Pounce page's.
    bool searchAndPounce = false;
};

// The memory each chosen key fills, the keys of the rig's default when none
// were chosen.
QStringList chosenKeys(Format format, const ImportChoices &choices);

// The keys of the file (in choice order) whose messages hold the serial
// number, of those chosen.
QStringList serialKeys(const QList<LoggerKey> &keys, Format format, const QStringList &chosen);

// The message set the keys make for the rig. notes names every macro and
// character left out and every message that did not fit, with its key.
// errors names what stops the import as a whole (a key the file does not
// know, more keys than memories, the own-call macro without a call, a
// trigger key that holds no serial number); nothing is returned then.
// callKeys, when given, gets the keys whose messages took the operator's call.
std::optional<KeyerContents> toMessageSet(const QList<LoggerKey> &keys, Format format, const ImportChoices &choices,
                                          QStringList *notes, QStringList *errors, QStringList *callKeys = nullptr);

struct ExportChoices {
    // Write the Search-and-Pounce keys instead of Run's: Not1MM's S|...
    // lines, N1MM's lines after its twelve Run keys.
    bool searchAndPounce = false;
    // A caption for each memory's key, where the logger keeps one (N1MM's
    // label, CQRlog's CapFn, Not1MM's caption); empty: "M1", "M2", ...
    QMap<int, QString> captions;
};

// The memories of a set as the logger keys them (not QLog's: see
// canExport): M1..Mn as F1..Fn, the rig's '*' as the logger's serial-number
// macro, the rig's prosigns as the logger's signs for them. A character the
// logger would take for a macro or a prosign of its own, and one outside
// printable ASCII (a byte a read found), is left out and named in notes.
// existing is the logger's file already at the place written to (empty:
// none): only its key lines are replaced, every other line and section
// stays. A file that is no file of that logger is refused with errors.
std::optional<QByteArray> exportSet(const KeyerContents &set, Format format, const QByteArray &existing,
                                    const ExportChoices &choices, QStringList *notes, QStringList *errors);

}  // namespace loggerkeys
