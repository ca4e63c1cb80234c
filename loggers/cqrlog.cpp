// CQRlog's settings (<n>cqrlog.cfg) or a file of its "Save" button (*.cwm):
// an INI file, whose [CW] section holds the keys F1= .. F20= and their
// captions CapF1= .. CapF20=, and whose [Station] section's Call is the
// operator's call (keys and sections in any case); everything else is left
// alone. Its macros start with '%' (uCWMacros.pas).
#include "loggerformat.h"

#include <QSet>

namespace loggerkeys {
namespace {

constexpr int CqrlogKeys = 20;  // two pages of ten in its "CW keys" window

// CQRlog's macros, without the '%', longest first: CQRlog replaces them in
// any case, the longer names before the shorter.
struct NamedMacro {
    const char *name;
    Meaning meaning;
};
constexpr NamedMacro CqrlogMacros[] = {
    {"xnrs", Meaning::Exchange},  // the received serial number, 9 and 0 cut
    {"xnr", Meaning::Exchange},   // the received serial number
    {"xns", Meaning::SerialNumberCut},
    {"xrs", Meaning::Exchange},   // report, serial number and message
    {"xmr", Meaning::Exchange},   // the received exchange message
    {"xn", Meaning::SerialNumber},
    {"xm", Meaning::Exchange},    // the sent exchange message
    {"rs", Meaning::Exchange},    // the report, 9 and 0 cut
    {"mc", Meaning::OwnCall},
    {"ml", Meaning::Station},     // locator
    {"mn", Meaning::Station},     // name
    {"mq", Meaning::Station},     // QTH
    {"r", Meaning::Exchange},     // the report
    {"n", Meaning::Exchange},     // the other operator's name
    {"h", Meaning::Exchange},     // GM/GA/GE by the other station's time
    {"c", Meaning::OtherCall},
};

// A '%' that starts none of the names above is keyed as it stands.
std::optional<Macro> macroAt(const QString &in, qsizetype at)
{
    if (in.at(at) != QLatin1Char('%'))
        return std::nullopt;
    for (const NamedMacro &m : CqrlogMacros) {
        const QString name = QString::fromLatin1(m.name);
        if (in.mid(at + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return Macro{in.mid(at, name.size() + 1), m.meaning};
    }
    return std::nullopt;
}

// Every CQRlog keyer (uCWKeying.pas) takes '+' and '-' as 5 WPM up and
// down.
std::optional<Meaning> characterMacro(QChar c)
{
    switch (c.unicode()) {
    case '+': return Meaning::SpeedUp;
    case '-': return Meaning::SpeedDown;
    default: return std::nullopt;
    }
}

QString keyFault(const ChosenKey &key)
{
    if (!key.searchAndPounce && key.number >= 1 && key.number <= CqrlogKeys)
        return QString();
    return QStringLiteral("%1 is not one of CQRlog's keys (F1..F20)").arg(key.name);
}

std::optional<LoggerFile> parse(const QStringList &lines, LoggerFile file, QStringList *errors)
{
    static const QRegularExpression fkey(QStringLiteral("^(Cap)?F([1-9]|1[0-9]|20)\\s*=(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression call(QStringLiteral("^Call\\s*=(.*)$"), QRegularExpression::CaseInsensitiveOption);
    QMap<int, LoggerKey> keys;
    QMap<int, QString> captions;
    QString section;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (const QRegularExpressionMatch s = sectionLine().match(line); s.hasMatch()) {
            section = s.captured(1).trimmed().toLower();
            continue;
        }
        if (section == QLatin1String("station")) {
            if (const QRegularExpressionMatch m = call.match(line); m.hasMatch())
                file.ownCall = m.captured(1).trimmed().toUpper();
            continue;
        }
        const QRegularExpressionMatch m = fkey.match(line);
        if (section != QLatin1String("cw") || !m.hasMatch())
            continue;
        const int number = m.captured(2).toInt();
        if (!m.captured(1).isEmpty()) {
            captions.insert(number, m.captured(3).trimmed());
            continue;
        }
        if (keys.contains(number)) {
            errors->append(QStringLiteral("line %1: F%2 is given twice").arg(i + 1).arg(number));
            return std::nullopt;
        }
        keys.insert(number, {QStringLiteral("F%1").arg(number), m.captured(3).trimmed(), QString()});
    }
    for (auto it = keys.begin(); it != keys.end(); ++it)
        it->caption = captions.value(it.key());
    file.keys = keys.values();
    return file;
}

// CQRlog's settings without a [CW] section yet are INI lines all the same.
bool takesUnrecognised(const QByteArray &existing)
{
    static const QRegularExpression section(QStringLiteral("^\\s*\\[.*\\]\\s*$"), QRegularExpression::MultilineOption);
    return section.match(QString::fromUtf8(existing)).hasMatch();
}

// The lines of the [CW] section, from its heading to the next section
// (lines.size() when none follows); a section is added at the end where
// the file has none.
std::pair<qsizetype, qsizetype> cwSection(ExportLines &file)
{
    qsizetype start = -1, end = file.lines.size();
    for (int i = 0; i < file.lines.size(); ++i) {
        const QRegularExpressionMatch m = sectionLine().match(QString::fromUtf8(file.lines.at(i)).trimmed());
        if (!m.hasMatch())
            continue;
        if (start >= 0) {
            end = i;
            break;
        }
        if (m.captured(1).trimmed().compare(QLatin1String("CW"), Qt::CaseInsensitive) == 0)
            start = i;
    }
    if (start < 0) {
        file.lines << file.line(QByteArray("[CW]"));
        start = file.lines.size() - 1;
        end = file.lines.size();
    }
    return {start, end};
}

// The keys of the [CW] section. A new file gets every key up to the last,
// empty where the set has no text, so that CQRlog's "Load" gives no key a
// default text of its own.
void write(ExportLines &file)
{
    static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-9]|20)\\s*="), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression capkey(QStringLiteral("^CapF([1-9]|1[0-9]|20)\\s*="), QRegularExpression::CaseInsensitiveOption);
    const ExportChoices &choices = file.choices;
    const auto keyLine = [&](int key) { return file.line(QStringLiteral("F%1=%2").arg(key).arg(file.texts.value(key))); };
    const auto captionLine = [&](int key) {
        return file.line(QStringLiteral("CapF%1=%2").arg(key).arg(captionFor(choices, key)));
    };
    if (file.isNew) {
        file.lines << file.line("; " + file.heading.toUtf8()) << file.line(QByteArray("[CW]"));
        for (int memory = 1; memory <= file.last; ++memory)
            file.texts.insert(memory, file.texts.value(memory));
    }
    const auto [cwStart, cwEnd] = cwSection(file);
    QSet<int> written, captioned;
    for (qsizetype i = cwStart + 1; i < cwEnd; ++i) {
        QByteArray &line = file.lines[i];
        if (const std::optional<int> key = keyOfLine(line, fkey); key && file.texts.contains(*key) && !written.contains(*key)) {
            line = keyLine(*key);
            written.insert(*key);
        } else if (const std::optional<int> cap = keyOfLine(line, capkey);
                   cap && choices.captions.contains(*cap) && !captioned.contains(*cap)) {
            line = captionLine(*cap);
            captioned.insert(*cap);
        }
    }
    QList<QByteArray> added;
    for (auto it = file.texts.begin(); it != file.texts.end(); ++it) {
        if (!written.contains(it.key()))
            added << keyLine(it.key());
        if (choices.captions.contains(it.key()) && !captioned.contains(it.key()))
            added << captionLine(it.key());
    }
    // After the section's last line that is not blank.
    qsizetype at = cwEnd;
    while (at > cwStart + 1 && file.lines.at(at - 1).trimmed().isEmpty())
        --at;
    for (const QByteArray &line : added)
        file.lines.insert(at++, line);
}

}  // namespace

const LoggerSyntax &cqrlogSyntax()
{
    static const LoggerSyntax syntax = [] {
        LoggerSyntax s;
        s.format = Format::Cqrlog;
        s.formatName = QStringLiteral("cqrlog");
        s.loggerName = QStringLiteral("CQRlog");
        s.keysPerPage = CqrlogKeys / 2;
        s.reserved = QStringLiteral("%");
        s.serialMacro = QStringLiteral("%xn");
        s.keyFault = keyFault;
        s.macroAt = macroAt;
        s.characterMacro = characterMacro;
        s.parse = parse;
        s.takesUnrecognised = takesUnrecognised;
        s.write = write;
        return s;
    }();
    return syntax;
}

}  // namespace loggerkeys
