// A logger's file as text, which logger's it is, and its function-key
// lines (read by each logger's own parse): everything of the logger files
// before a message is made into a memory text.
#include "loggerformat.h"

#include "keyersettings.h"
#include "messageset.h"
#include "qlogdatabase.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <QStringDecoder>

namespace loggerkeys {
namespace {

QString controlName(char16_t c)
{
    return c == 0 ? QStringLiteral("NUL")
                  : QStringLiteral("control character U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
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

}  // namespace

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
    if (std::all_of(lines.begin(), lines.end(), [](const QString &l) { return not1mmLinePattern().match(l).hasMatch(); }))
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
    const std::optional<LoggerFile> parsed = syntaxOf(format).parse(lines, file, errors);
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
