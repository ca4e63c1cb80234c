// A logger's file as text, which logger's it is, and its function-key
// lines: everything of the logger files before a message is made into a
// memory text.
#include "loggerkeys.h"
#include "loggerkeys_p.h"

#include "keyersettings.h"
#include "keyertext.h"
#include "messageset.h"
#include "qlogdatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace loggerkeys {
namespace {

constexpr int RunKeys = 12;
constexpr int CqrlogKeys = 20;  // two pages of ten in its "CW keys" window

QString controlName(char16_t c)
{
    return c == 0 ? QStringLiteral("NUL")
                  : QStringLiteral("control character U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString keyName(int index)
{
    return index < RunKeys ? QStringLiteral("F%1").arg(index + 1) : QStringLiteral("SP%1").arg(index - RunKeys + 1);
}

const QRegularExpression &sectionLine()
{
    static const QRegularExpression re(QStringLiteral("^\\[(.*)\\]$"));
    return re;
}

// The keys of a message set (messageset.h), which no logger's file has.
bool isMessageSetKey(const QString &key)
{
    if (key == QLatin1String("model") || key == QLatin1String("texts") || key == QLatin1String(civ::WpmKey))
        return true;
    static const QRegularExpression memory(QStringLiteral("^M[1-9][0-9]?$"));
    if (memory.match(key).hasMatch())
        return true;
    for (const civ::SettingKindInfo &kind : civ::settingKinds())
        if (key == QLatin1String(kind.key))
            return true;
    return false;
}

std::optional<LoggerFile> parseN1mm(const QStringList &lines, LoggerFile file, QStringList *errors)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (file.keys.size() == 2 * RunKeys) {
            errors->append(QStringLiteral("line %1: more than %2 messages").arg(i + 1).arg(2 * RunKeys));
            return std::nullopt;
        }
        // Without a comma, the message is empty.
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        file.keys.append({keyName(int(file.keys.size())), comma < 0 ? QString() : line.mid(comma + 1).trimmed(),
                          (comma < 0 ? line : line.left(comma)).trimmed()});
    }
    return file;
}

// TLF's configuration or rules file: its lines F1= .. F12=, and CALL= and
// RULES=; a comment line starts with '#'.
std::optional<LoggerFile> parseTlf(const QStringList &lines, LoggerFile file, QStringList *errors)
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

// CQRlog's settings, an INI file: the keys F1..F20 and their captions
// CapF1..CapF20 of its [CW] section and the call of its [Station] section
// (keys and sections in any case); everything else is left alone.
std::optional<LoggerFile> parseCqrlog(const QStringList &lines, LoggerFile file, QStringList *errors)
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

const QRegularExpression &not1mmLine()
{
    return not1mmLinePattern();
}

// Not1MM's cwmacros.txt: "R|F1|caption|message" a Run key, "S|F1|..." a
// Search-and-Pounce key (here SP1). A line of another form is named and
// left out.
std::optional<LoggerFile> parseNot1mm(const QStringList &lines, LoggerFile file, QStringList *errors)
{
    QMap<int, LoggerKey> keys;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = not1mmLine().match(line);
        if (!m.hasMatch()) {
            file.notes << QStringLiteral("line %1: not a macro line (R|F1|caption|message), left out").arg(i + 1);
            continue;
        }
        const bool sp = m.captured(1).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
        const int number = m.captured(2).toInt();
        const int index = (sp ? RunKeys : 0) + number - 1;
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

}  // namespace

const QRegularExpression &not1mmLinePattern()
{
    // Page, key, caption, message; the message is the rest of the line.
    static const QRegularExpression re(QStringLiteral("^\\s*([RS])\\s*\\|\\s*F([1-9]|1[0-2])\\s*\\|([^|]*)\\|(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QStringList textLines(const QByteArray &contents, QStringList *notes)
{
    QString text;
    if (contents.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(contents.mid(2));
    else if (contents.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(contents.mid(2));
    else
        text = QString::fromUtf8(contents.startsWith("\xEF\xBB\xBF") ? contents.mid(3) : contents);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    QSet<char16_t> named;
    for (int i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        for (qsizetype at = 0; at < line.size();) {
            const char16_t c = line.at(at).unicode();
            if (c == u'\t') {
                // A tab is a blank to the loggers' keyers.
                line[at++] = QLatin1Char(' ');
            } else if (c < 0x20 || c == 0x7F) {
                if (notes && !named.contains(c))
                    notes->append(QStringLiteral("line %1: %2 left out").arg(i + 1).arg(controlName(c)));
                named.insert(c);
                line.remove(at, 1);
            } else {
                ++at;
            }
        }
    }
    return lines;
}

Recognised recognise(const QByteArray &contents)
{
    if (contents.startsWith(SqliteHeader))
        return {FileKind::Logger, Format::Qlog};
    QStringList body;
    for (const QString &line : textLines(contents))
        if (const QString t = line.trimmed(); !t.isEmpty())
            body << t;
    if (body.isEmpty())
        return {};
    // fldigi's macro file starts so, and names each macro "/$ n label".
    static const QRegularExpression fldigiMacro(QStringLiteral("^/\\$\\s*[0-9]+"));
    if (body.first().startsWith(QLatin1String("//fldigi macro definition file"), Qt::CaseInsensitive) ||
        std::any_of(body.begin(), body.end(), [](const QString &l) { return fldigiMacro.match(l).hasMatch(); }))
        return {FileKind::Fldigi};

    QStringList lines;  // without comments
    for (const QString &line : body)
        if (!line.startsWith(QLatin1Char('#')))
            lines << line;
    if (lines.isEmpty())
        return {};
    if (std::all_of(lines.begin(), lines.end(), [](const QString &l) { return not1mmLine().match(l).hasMatch(); }))
        return {FileKind::Logger, Format::Not1mm};
    static const QRegularExpression cwSection(QStringLiteral("^\\[\\s*CW\\s*\\]$"), QRegularExpression::CaseInsensitiveOption);
    if (std::any_of(lines.begin(), lines.end(), [](const QString &l) { return cwSection.match(l).hasMatch(); }))
        return {FileKind::Logger, Format::Cqrlog};
    const bool ini = std::any_of(lines.begin(), lines.end(), [](const QString &l) { return sectionLine().match(l).hasMatch(); });
    if (ini)
        return {};
    if (std::all_of(lines.begin(), lines.end(), [](const QString &l) {
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            return eq > 0 && isMessageSetKey(l.left(eq).trimmed());
        }))
        return {FileKind::MessageSet};
    static const QRegularExpression tlfLine(QStringLiteral("^(F([1-9]|1[0-2])|CALL|RULES|CONTEST)\\s*="));
    if (std::any_of(lines.begin(), lines.end(), [](const QString &l) { return tlfLine.match(l).hasMatch(); }))
        return {FileKind::Logger, Format::Tlf};
    // N1MM: "label,message" lines; a line without a comma is a key without
    // a message, but none is "key=value".
    bool message = false;
    for (const QString &l : lines) {
        const qsizetype comma = l.indexOf(QLatin1Char(','));
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq >= 0 && (comma < 0 || eq < comma))
            return {};
        message = message || comma >= 0;
    }
    return message ? Recognised{FileKind::Logger, Format::N1mm} : Recognised{};
}

std::optional<Format> detectFormat(const QByteArray &contents)
{
    const Recognised r = recognise(contents);
    return r.kind == FileKind::Logger ? std::optional<Format>(r.format) : std::nullopt;
}

QString notALoggerFileText(const Recognised &what)
{
    switch (what.kind) {
    case FileKind::Fldigi:
        return QStringLiteral("fldigi's macro file (macros.mdf): fldigi's macros are not read here");
    case FileKind::MessageSet:
        return QStringLiteral("a Tolvane message set, not a logger's file: load it as it is");
    case FileKind::Logger:
    case FileKind::Unknown:
        break;
    }
    return QStringLiteral("not a logger's file known here (N1MM Logger+ .mc, TLF's logcfg.dat or rules file, "
                          "CQRlog's .cfg or .cwm, QLog's database, Not1MM's cwmacros.txt); give --format %1")
        .arg(formatNames(false).replace(QLatin1String(", "), QLatin1String("|")).replace(QLatin1String(" or "), QLatin1String("|")));
}

std::optional<LoggerFile> parse(const QByteArray &contents, Format format, QStringList *errors)
{
    if (contents.size() > messageset::MaxFileBytes) {
        errors->append(QStringLiteral("larger than a function key file can be (%1 bytes)").arg(messageset::MaxFileBytes));
        return std::nullopt;
    }
    if (format == Format::Qlog) {
        errors->append(QStringLiteral("QLog keeps its keys in its database, which is read from the file itself"));
        return std::nullopt;
    }
    LoggerFile file;
    const QStringList lines = textLines(contents, &file.notes);
    std::optional<LoggerFile> parsed;
    switch (format) {
    case Format::N1mm: parsed = parseN1mm(lines, file, errors); break;
    case Format::Tlf: parsed = parseTlf(lines, file, errors); break;
    case Format::Cqrlog: parsed = parseCqrlog(lines, file, errors); break;
    case Format::Not1mm: parsed = parseNot1mm(lines, file, errors); break;
    case Format::Qlog: break;
    }
    if (!parsed)
        return std::nullopt;
    if (std::none_of(parsed->keys.begin(), parsed->keys.end(), [](const LoggerKey &k) { return !k.text.isEmpty(); })) {
        QString fault = QStringLiteral("no function-key message in the file");
        if (!parsed->rules.isEmpty())
            fault += QStringLiteral(": TLF takes the messages from the rules file RULES= names (rules/%1)").arg(parsed->rules);
        errors->append(fault);
        return std::nullopt;
    }
    return parsed;
}

std::optional<QByteArray> readFile(const QString &path, QString *error)
{
    if (isSqliteFile(path))
        return SqliteHeader;
    return messageset::readFile(path, error);
}

std::optional<LoggerFile> readKeys(const QString &path, const QByteArray &contents, Format format,
                                   QStringList *errors, const QlogLimits &limits)
{
    return format == Format::Qlog ? readQlog(path, QString(), errors, limits) : parse(contents, format, errors);
}

}  // namespace loggerkeys
