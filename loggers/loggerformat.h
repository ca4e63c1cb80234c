// What the code shared by every logger (the import, the export, the files)
// asks of one logger, and what each logger's own file (n1mm.cpp, tlf.cpp,
// cqrlog.cpp, qlog.cpp, not1mm.cpp) gives it: the logger's names and keys,
// its macros and prosigns, how its file is read and written.
#pragma once

#include "loggerkeys.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace loggerkeys {

constexpr int KeysPerBank = 12;  // N1MM's and Not1MM's Run keys, TLF's keys

// What a logger's macro stands for. SerialNumberCut is the serial number
// sent with 9 and 0 as N and T; SpeedUp and SpeedDown change the keyer's
// speed for the rest of the message; Unclosed is the rest of a message
// after a macro's opening brace that no brace closes.
enum class Meaning {
    OwnCall,
    SerialNumber,
    SerialNumberCut,
    OtherCall,
    Exchange,
    Station,
    Command,
    SpeedUp,
    SpeedDown,
    Dropped,
    Unclosed,
    Unknown
};

struct Macro {
    QString written;  // as the file has it: "{MYCALL}", "%"
    Meaning meaning;
};

// A character of the logger's that it keys as a prosign: the letters joined.
struct Prosign {
    char written;
    const char *letters;
};

// A key as an import chooses it: "F3", or "SP3" for the Search-and-Pounce
// page; number is 0 for anything else.
struct ChosenKey {
    QString name;
    bool searchAndPounce = false;
    int number = 0;
};

// An export being written: the lines of the logger's file (each with its
// own end), the texts by memory, and what was chosen.
struct ExportLines {
    QList<QByteArray> lines;
    QMap<int, QString> texts;  // memory: the text as the logger keys it
    int last = 0;              // the last memory with a text
    bool isNew = true;         // no file yet: the logger's lines are all written here
    QByteArray end;            // the file's line end
    QString heading;           // the first comment of a new file
    ExportChoices choices;

    // A line with the file's end.
    QByteArray line(const QByteArray &text) const { return text + end; }
    QByteArray line(const QString &text) const { return text.toUtf8() + end; }
};

// One logger: what the shared code asks of it.
struct LoggerSyntax {
    Format format = Format::N1mm;
    QString formatName;  // --format's word: "n1mm"
    QString loggerName;  // "N1MM Logger+"
    int keysPerPage = KeysPerBank;
    bool searchAndPounce = false;  // a page of Search-and-Pounce keys, SP1..SP12
    bool upperCase = false;        // keys its messages in upper case
    QString reserved;              // characters that open or close its longer macros
    QString serialMacro = QStringLiteral("#");
    QList<Prosign> prosigns;

    // Why a chosen key is none of the logger's keys; empty when it is one.
    QString (*keyFault)(const ChosenKey &key) = nullptr;
    // The macro of several characters that starts at in[at]; nothing where
    // none does (or the logger has none).
    std::optional<Macro> (*macroAt)(const QString &in, qsizetype at) = nullptr;
    // What a single character means to the logger; nothing for one it keys
    // as it stands.
    std::optional<Meaning> (*characterMacro)(QChar c) = nullptr;
    // The keys of the logger's file, as text lines; nothing for QLog, whose
    // keys are in its database.
    std::optional<LoggerFile> (*parse)(const QStringList &lines, LoggerFile file, QStringList *errors) = nullptr;
    // Whether a file that is no logger's file known here can take the
    // logger's keys all the same (CQRlog's settings before their [CW]
    // section); nothing: it cannot.
    bool (*takesUnrecognised)(const QByteArray &existing) = nullptr;
    // Puts the texts into the file's lines; nothing: the logger's file is
    // not written.
    void (*write)(ExportLines &file) = nullptr;
};

// Each logger's own file gives its syntax.
const LoggerSyntax &n1mmSyntax();
const LoggerSyntax &tlfSyntax();
const LoggerSyntax &cqrlogSyntax();
const LoggerSyntax &qlogSyntax();
const LoggerSyntax &not1mmSyntax();
// Every logger, in the order their names are offered.
const QList<const LoggerSyntax *> &allSyntaxes();
const LoggerSyntax &syntaxOf(Format format);

// The logger's prosign for a character of its own, and its character for
// the prosign the rig writes ^ and letters; nothing where it has none.
QString prosignLetters(const LoggerSyntax &syntax, QChar c);
std::optional<QChar> prosignCharacter(const LoggerSyntax &syntax, QStringView letters);

// A macro in braces ("{MYCALL}") starting at in[at], its meaning by name;
// the rest of the message when no brace closes it.
std::optional<Macro> braceMacroAt(const QString &in, qsizetype at, Meaning (*byName)(const QString &name));

// The n-th message (from 0) of a logger whose Search-and-Pounce keys
// follow its twelve Run keys: F1..F12, then SP1..SP12.
QString keyName(int index);
// An INI file's section line: "[CW]", the name its first group.
const QRegularExpression &sectionLine();
// A line of Not1MM's cwmacros.txt: page (R or S), key number, caption,
// message (the rest of the line).
const QRegularExpression &not1mmLinePattern();

// The key a raw line sets, as "F3" or "CapF3" (pattern's first group the
// number); nothing for another line.
std::optional<int> keyOfLine(const QByteArray &line, const QRegularExpression &pattern);
// The caption chosen for a memory's key, or "M1", "M2", ...
QString captionFor(const ExportChoices &choices, int memory);

}  // namespace loggerkeys
