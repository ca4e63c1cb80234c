// Memory texts back into a logger's file: each text as the logger keys it,
// and the logger's own file with only its key lines replaced.
#include "loggerformat.h"

#include "keyertext.h"

#include <QSet>

namespace loggerkeys {
namespace {

// What a logger takes as a macro or a sign of its own in a message, and so
// cannot stand for itself in an exported text; nothing for a character it
// keys as it stands.
std::optional<QString> loggerMeaningOf(const LoggerSyntax &syntax, QChar c)
{
    if (syntax.reserved.contains(c))
        return QStringLiteral("is a macro of the logger");
    if (const QString letters = prosignLetters(syntax, c); !letters.isEmpty())
        return QStringLiteral("is %1's prosign %2").arg(syntax.loggerName, letters);
    const std::optional<Meaning> meaning = syntax.characterMacro ? syntax.characterMacro(c) : std::nullopt;
    if (!meaning)
        return std::nullopt;
    switch (*meaning) {
    case Meaning::SpeedUp: return QStringLiteral("raises %1's keying speed").arg(syntax.loggerName);
    case Meaning::SpeedDown: return QStringLiteral("lowers %1's keying speed").arg(syntax.loggerName);
    case Meaning::Dropped: return QStringLiteral("is a line break to %1").arg(syntax.loggerName);
    default: return QStringLiteral("is a macro of the logger");
    }
}

// One memory's text as the logger keys it; what it cannot is named.
QString loggerText(const QString &memoryText, const LoggerSyntax &syntax, const QString &key, QStringList *notes)
{
    QString text;
    bool dropped = false;
    QSet<QString> named;
    const auto note = [&](const QString &line, const QString &what) {
        if (!named.contains(what))
            notes->append(line);
        named.insert(what);
    };
    const auto leaveOut = [&](const QString &what, const QString &why) {
        note(QStringLiteral("%1: %2 %3, left out").arg(key, what, why), what);
        dropped = true;
    };
    for (qsizetype i = 0; i < memoryText.size(); ++i) {
        const QChar c = memoryText.at(i);
        if (c == QLatin1Char(' ') && dropped && (text.isEmpty() || text.endsWith(QLatin1Char(' '))))
            continue;
        if (c != QLatin1Char(' '))
            dropped = false;
        if (c == QLatin1Char('^')) {
            const QString letters = memoryText.mid(i + 1, 2).toUpper();
            if (const std::optional<QChar> written = prosignCharacter(syntax, letters)) {
                note(QStringLiteral("%1: ^%2 became %3, the logger's prosign %2").arg(key, letters, QString(*written)),
                     QStringLiteral("^") + letters);
                text += *written;
                i += 2;
                continue;
            }
            if (!syntax.prosigns.isEmpty() && letters.size() == 2 && letters.at(0).isLetter() && letters.at(1).isLetter()) {
                // A logger with prosigns of its own keys a prosign only by
                // its own characters.
                leaveOut(QStringLiteral("^") + letters, QStringLiteral("is the rig's prosign %1, which %2 has no sign for")
                                                            .arg(letters, syntax.loggerName));
                i += 2;
                continue;
            }
            leaveOut(QStringLiteral("^"), QStringLiteral("is the rig's prosign sign, which the logger does not know"));
            continue;
        }
        if (c == QLatin1Char('*')) {
            text += syntax.serialMacro;
        } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            // A byte a read found that no keyer sends: the logger's file is
            // text to send, so it does not go there.
            leaveOut(civ::characterName(c.unicode()), QStringLiteral("is no character to send"));
        } else if (const std::optional<QString> why = loggerMeaningOf(syntax, c)) {
            leaveOut(QString(c), *why);
        } else {
            text += c;
        }
    }
    return text.trimmed();
}

// A file's lines, each with its own end ("\n" or "\r\n"), as they are.
QList<QByteArray> rawLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(start, end - start);
        start = end;
    }
    return lines;
}

// Why the file already at the place written to cannot take the logger's
// keys; empty when it can.
QString existingFileFault(const QByteArray &existing, const LoggerSyntax &syntax)
{
    if (existing.startsWith("\xFF\xFE") || existing.startsWith("\xFE\xFF"))
        return QStringLiteral("the file there is UTF-16 text, which is not changed here; save it as UTF-8 first");
    const Recognised what = recognise(existing);
    if (what.kind == FileKind::Logger && what.format == syntax.format)
        return QString();
    if (what.kind == FileKind::Unknown && syntax.takesUnrecognised && syntax.takesUnrecognised(existing))
        return QString();
    return QStringLiteral("the file there is %1, not %2's: give -o another file")
        .arg(what.kind == FileKind::Logger       ? QStringLiteral("%1's").arg(loggerName(what.format))
             : what.kind == FileKind::MessageSet ? QStringLiteral("a Tolvane message set")
             : what.kind == FileKind::Fldigi     ? QStringLiteral("fldigi's macro file")
                                                 : QStringLiteral("no logger's file known here"),
             syntax.loggerName);
}

// The file to write into: the existing one's lines and line end, or none.
ExportLines fileToWrite(const KeyerContents &set, const QByteArray &existing, const ExportChoices &choices)
{
    ExportLines file;
    file.isNew = existing.trimmed().isEmpty();
    file.choices = choices;
    file.heading = set.model.isEmpty() ? QStringLiteral("Tolvane message set")
                                       : QStringLiteral("Tolvane message set for the %1").arg(set.model);
    file.end = file.isNew || !existing.contains("\r\n") ? QByteArray("\n") : QByteArray("\r\n");
    if (!file.isNew)
        file.lines = rawLines(existing);
    // A last line without its end gets one before lines are added after it.
    if (!file.lines.isEmpty() && !file.lines.last().endsWith('\n'))
        file.lines.last() += file.end;
    return file;
}

}  // namespace

std::optional<QByteArray> exportSet(const KeyerContents &set, Format format, const QByteArray &existing,
                                    const ExportChoices &choices, QStringList *notes, QStringList *errors)
{
    const LoggerSyntax &syntax = syntaxOf(format);
    if (!syntax.write) {
        errors->append(QStringLiteral("QLog's database is not written"));
        return std::nullopt;
    }
    ExportLines file = fileToWrite(set, existing, choices);
    for (auto it = set.memories.begin(); it != set.memories.end(); ++it)
        file.texts.insert(it.key(), loggerText(it.value(), syntax, QStringLiteral("F%1").arg(it.key()), notes));
    file.last = file.texts.isEmpty() ? 0 : file.texts.lastKey();
    if (!file.isNew) {
        if (const QString fault = existingFileFault(existing, syntax); !fault.isEmpty()) {
            errors->append(fault);
            return std::nullopt;
        }
    }
    syntax.write(file);
    return file.lines.join();
}

}  // namespace loggerkeys
