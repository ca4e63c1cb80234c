// TLF's configuration (logcfg.dat) and its rules files (rules/<contest>):
// the lines F1= .. F12= are its CW messages, CALL= names the operator's call
// and RULES= the rules file that holds the messages instead; a comment line
// starts with '#', every other line is left alone. Its macros and prosigns
// are single characters.
#include "loggerformat.h"

#include <QSet>

namespace loggerkeys {
namespace {

// ExpandMacro (sendbuf.c) replaces these before the text is keyed; the
// keyer takes '+' and '-' as speed changes.
std::optional<Meaning> characterMacro(QChar c)
{
    switch (c.unicode()) {
    case '%': return Meaning::OwnCall;
    case '@': return Meaning::OtherCall;
    case '#': return Meaning::SerialNumber;
    case '[': return Meaning::Exchange;  // the report sent
    case '!': return Meaning::Exchange;  // the exchange received (TLF's comment field)
    case '|': return Meaning::Dropped;   // a line break, dropped in CW
    case '+': return Meaning::SpeedUp;
    case '-': return Meaning::SpeedDown;
    default: return std::nullopt;
    }
}

QString keyFault(const ChosenKey &key)
{
    const bool inBank = key.number >= 1 && key.number <= KeysPerBank;
    if (key.searchAndPounce && inBank)
        return QStringLiteral("%1: TLF's file has no Search-and-Pounce keys").arg(key.name);
    if (!key.searchAndPounce && inBank)
        return QString();
    return QStringLiteral("%1 is not one of TLF's keys (F1..F12)").arg(key.name);
}

std::optional<LoggerFile> parse(const QStringList &lines, LoggerFile file, QStringList *errors)
{
    static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-2])\\s*=(.*)$"));
    static const QRegularExpression other(QStringLiteral("^(CALL|RULES)\\s*=(.*)$"));
    QMap<int, LoggerKey> keys;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (const QRegularExpressionMatch m = other.match(line); m.hasMatch()) {
            const QString value = m.captured(2).trimmed();
            // TLF's own example configuration names no call: NOCALL.
            if (m.captured(1) == QLatin1String("CALL") && value.compare(QLatin1String("NOCALL"), Qt::CaseInsensitive) != 0)
                file.ownCall = value.toUpper();
            else if (m.captured(1) == QLatin1String("RULES"))
                file.rules = value;
            continue;
        }
        const QRegularExpressionMatch m = fkey.match(line);
        if (!m.hasMatch())
            continue;
        const int number = m.captured(1).toInt();
        if (keys.contains(number)) {
            errors->append(QStringLiteral("line %1: F%2 is given twice").arg(i + 1).arg(number));
            return std::nullopt;
        }
        keys.insert(number, {QStringLiteral("F%1").arg(number), m.captured(2).trimmed(), QString()});
    }
    file.keys = keys.values();
    return file;
}

// The first line of each key written is replaced, the keys without one
// added at the end.
void write(ExportLines &file)
{
    static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-2])\\s*="));
    if (file.isNew)
        file.lines << file.line("# " + file.heading.toUtf8());
    QSet<int> written;
    for (QByteArray &line : file.lines) {
        const std::optional<int> key = keyOfLine(line, fkey);
        if (key && file.texts.contains(*key) && !written.contains(*key)) {
            line = file.line(QStringLiteral("F%1=%2").arg(*key).arg(file.texts.value(*key)));
            written.insert(*key);
        }
    }
    for (auto it = file.texts.begin(); it != file.texts.end(); ++it)
        if (!written.contains(it.key()))
            file.lines << file.line(QStringLiteral("F%1=%2").arg(it.key()).arg(it.value()));
}

}  // namespace

const LoggerSyntax &tlfSyntax()
{
    static const LoggerSyntax syntax = [] {
        LoggerSyntax s;
        s.format = Format::Tlf;
        s.formatName = QStringLiteral("tlf");
        s.loggerName = QStringLiteral("TLF");
        // Its manual page ("Macro characters in the messages") also names
        // '!' SN, but ExpandMacro replaces every '!' with the exchange
        // received before the keyer sees it: TLF keys no SN.
        s.prosigns = {{'*', "AR"}, {'=', "BT"}, {'<', "SK"}, {'(', "KN"}, {'&', "AS"}, {'>', "BK"}};
        s.keyFault = keyFault;
        s.characterMacro = characterMacro;
        s.parse = parse;
        s.write = write;
        return s;
    }();
    return syntax;
}

}  // namespace loggerkeys
