// N1MM Logger+'s function key files (.mc): a line starting with '#' is a
// comment, every other non-empty line is "label,message". The first 12
// messages are the Run keys F1..F12, the next 12 the Search-and-Pounce keys,
// named here SP1..SP12. Macros are names in braces and a few characters.
#include "loggerformat.h"

#include <QHash>

namespace loggerkeys {
namespace {

// N1MM's macros by name, without the braces, in upper case (the logger
// takes them in any case).
Meaning braceMacro(const QString &name)
{
    static const QHash<QString, Meaning> known = {
        {QStringLiteral("MYCALL"), Meaning::OwnCall},  {QStringLiteral("CALL"), Meaning::OtherCall},
        {QStringLiteral("EXCH"), Meaning::Exchange},   {QStringLiteral("LOG"), Meaning::Command},
        {QStringLiteral("LOGTHENPOP"), Meaning::Command}, {QStringLiteral("BEEP"), Meaning::Command},
        {QStringLiteral("END"), Meaning::Command},
    };
    return known.value(name.toUpper(), Meaning::Unknown);
}

std::optional<Macro> macroAt(const QString &in, qsizetype at)
{
    return braceMacroAt(in, at, braceMacro);
}

std::optional<Meaning> characterMacro(QChar c)
{
    switch (c.unicode()) {
    case '*': return Meaning::OwnCall;
    case '!': return Meaning::OtherCall;
    case '#': return Meaning::SerialNumber;
    case '@': return Meaning::Command;  // the receive frequency, voiced
    default: return std::nullopt;
    }
}

QString keyFault(const ChosenKey &key)
{
    if (key.number >= 1 && key.number <= KeysPerBank)
        return QString();
    return QStringLiteral("%1 is not a function key (F1..F12, or SP1..SP12 for N1MM's Search-and-Pounce keys)")
        .arg(key.name);
}

std::optional<LoggerFile> parse(const QStringList &lines, LoggerFile file, QStringList *errors)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (file.keys.size() == 2 * KeysPerBank) {
            errors->append(QStringLiteral("line %1: more than %2 messages").arg(i + 1).arg(2 * KeysPerBank));
            return std::nullopt;
        }
        // Without a comma, the message is empty.
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        file.keys.append({keyName(int(file.keys.size())), comma < 0 ? QString() : line.mid(comma + 1).trimmed(),
                          (comma < 0 ? line : line.left(comma)).trimmed()});
    }
    return file;
}

// N1MM numbers its keys by the place of the line (the Search-and-Pounce
// keys after the twelve Run keys): in a new file every key up to the last
// gets its line, empty where the set has no text; in an existing one the
// message of the nth key line is replaced, its label kept.
void write(ExportLines &file)
{
    const int offset = file.choices.searchAndPounce ? KeysPerBank : 0;
    if (file.isNew)
        file.lines << file.line("# " + file.heading.toUtf8());
    QList<int> keyLines;
    for (int i = 0; i < file.lines.size(); ++i) {
        const QByteArray t = file.lines.at(i).trimmed();
        if (!t.isEmpty() && !t.startsWith('#'))
            keyLines << i;
    }
    for (int place = 1; place <= file.last + offset; ++place) {
        const int memory = place - offset;
        const bool hasText = memory >= 1 && file.texts.contains(memory);
        if (place <= keyLines.size()) {
            if (!hasText)
                continue;
            QByteArray &line = file.lines[keyLines.at(place - 1)];
            const QByteArray body = line.trimmed();
            const qsizetype comma = body.indexOf(',');
            const QByteArray label = file.choices.captions.contains(memory) ? captionFor(file.choices, memory).toUtf8()
                                                                            : (comma < 0 ? body : body.left(comma));
            line = file.line(label + ',' + file.texts.value(memory).toUtf8());
        } else {
            const QString label = memory >= 1 ? captionFor(file.choices, memory) : QStringLiteral("F%1").arg(place);
            file.lines << file.line(QStringLiteral("%1,%2").arg(label, file.texts.value(memory)));
            keyLines << int(file.lines.size() - 1);
        }
    }
}

}  // namespace

const LoggerSyntax &n1mmSyntax()
{
    static const LoggerSyntax syntax = [] {
        LoggerSyntax s;
        s.format = Format::N1mm;
        s.formatName = QStringLiteral("n1mm");
        s.loggerName = QStringLiteral("N1MM Logger+");
        s.searchAndPounce = true;
        s.reserved = QStringLiteral("{}");
        s.keyFault = keyFault;
        s.macroAt = macroAt;
        s.characterMacro = characterMacro;
        s.parse = parse;
        s.write = write;
        return s;
    }();
    return syntax;
}

}  // namespace loggerkeys
