// Not1MM's cwmacros.txt: lines "R|F1|caption|message" (Run) and
// "S|F1|caption|message" (Search and Pounce, named here SP1..SP12).
// process_macro puts a message in upper case, then replaces its macros:
// names in braces, and '#' the next serial number.
#include "loggerformat.h"

#include <QHash>
#include <QSet>

namespace loggerkeys {
namespace {

// Not1MM's macros by name, without the braces, in any case.
Meaning braceMacro(const QString &name)
{
    static const QHash<QString, Meaning> known = {
        {QStringLiteral("MYCALL"), Meaning::OwnCall},  {QStringLiteral("HISCALL"), Meaning::OtherCall},
        {QStringLiteral("SNT"), Meaning::Exchange},    {QStringLiteral("SENTNR"), Meaning::Exchange},
        {QStringLiteral("EXCH"), Meaning::Exchange},   {QStringLiteral("LOGIT"), Meaning::Command},
    };
    return known.value(name.toUpper(), Meaning::Unknown);
}

std::optional<Macro> macroAt(const QString &in, qsizetype at)
{
    return braceMacroAt(in, at, braceMacro);
}

std::optional<Meaning> characterMacro(QChar c)
{
    return c == QLatin1Char('#') ? std::optional(Meaning::SerialNumber) : std::nullopt;
}

QString keyFault(const ChosenKey &key)
{
    if (key.number >= 1 && key.number <= KeysPerBank)
        return QString();
    return QStringLiteral("%1 is not a function key (F1..F12 for Not1MM's Run keys, SP1..SP12 for its "
                          "Search-and-Pounce keys)").arg(key.name);
}

// A line of another form is named and left out.
std::optional<LoggerFile> parse(const QStringList &lines, LoggerFile file, QStringList *errors)
{
    QMap<int, LoggerKey> keys;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = not1mmLinePattern().match(line);
        if (!m.hasMatch()) {
            file.notes << QStringLiteral("line %1: not a macro line (R|F1|caption|message), left out").arg(i + 1);
            continue;
        }
        const bool sp = m.captured(1).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
        const int number = m.captured(2).toInt();
        const int index = (sp ? KeysPerBank : 0) + number - 1;
        const QString name = keyName(index);
        if (keys.contains(index)) {
            errors->append(QStringLiteral("line %1: %2 is given twice").arg(i + 1).arg(name));
            return std::nullopt;
        }
        keys.insert(index, {name, m.captured(4).trimmed(), m.captured(3).trimmed()});
    }
    file.keys = keys.values();
    return file;
}

// The page's lines of the memories written are replaced (their captions
// kept unless one is chosen), the others added at the end.
void write(ExportLines &file)
{
    const QString page = file.choices.searchAndPounce ? QStringLiteral("S") : QStringLiteral("R");
    const auto keyLine = [&](int key, const QString &caption) {
        return file.line(QStringLiteral("%1|F%2|%3|%4").arg(page).arg(key).arg(caption, file.texts.value(key)));
    };
    QSet<int> written;
    for (QByteArray &line : file.lines) {
        const QRegularExpressionMatch m = not1mmLinePattern().match(QString::fromUtf8(line).trimmed());
        if (!m.hasMatch() || m.captured(1).compare(page, Qt::CaseInsensitive) != 0)
            continue;
        const int key = m.captured(2).toInt();
        if (!file.texts.contains(key) || written.contains(key))
            continue;
        line = keyLine(key, file.choices.captions.contains(key) ? captionFor(file.choices, key) : m.captured(3).trimmed());
        written.insert(key);
    }
    for (auto it = file.texts.begin(); it != file.texts.end(); ++it)
        if (!written.contains(it.key()))
            file.lines << keyLine(it.key(), captionFor(file.choices, it.key()));
}

}  // namespace

const QRegularExpression &not1mmLinePattern()
{
    // Page, key, caption, message; the message is the rest of the line.
    static const QRegularExpression re(QStringLiteral("^\\s*([RS])\\s*\\|\\s*F([1-9]|1[0-2])\\s*\\|([^|]*)\\|(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const LoggerSyntax &not1mmSyntax()
{
    static const LoggerSyntax syntax = [] {
        LoggerSyntax s;
        s.format = Format::Not1mm;
        s.formatName = QStringLiteral("not1mm");
        s.loggerName = QStringLiteral("Not1MM");
        s.searchAndPounce = true;
        s.upperCase = true;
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
