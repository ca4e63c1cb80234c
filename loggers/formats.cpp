// The loggers known here, their names, and what their own files share: the
// keys' names, the prosign tables, macros in braces, the lines of a file.
#include "loggerformat.h"

namespace loggerkeys {

const QList<const LoggerSyntax *> &allSyntaxes()
{
    static const QList<const LoggerSyntax *> all = {&n1mmSyntax(), &tlfSyntax(), &cqrlogSyntax(), &qlogSyntax(),
                                                    &not1mmSyntax()};
    return all;
}

const LoggerSyntax &syntaxOf(Format format)
{
    for (const LoggerSyntax *s : allSyntaxes())
        if (s->format == format)
            return *s;
    return n1mmSyntax();  // every Format has its syntax above
}

std::optional<Format> formatForName(const QString &name)
{
    for (const LoggerSyntax *s : allSyntaxes())
        if (name == s->formatName)
            return s->format;
    return std::nullopt;
}

QString formatName(Format format)
{
    return syntaxOf(format).formatName;
}

QString loggerName(Format format)
{
    return syntaxOf(format).loggerName;
}

bool canExport(Format format)
{
    return syntaxOf(format).write != nullptr;
}

QString formatNames(bool exportOnly)
{
    QStringList names;
    for (const LoggerSyntax *s : allSyntaxes())
        if (!exportOnly || s->write)
            names << s->formatName;
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

int keysPerPage(Format format)
{
    return syntaxOf(format).keysPerPage;
}

QString prosignLetters(const LoggerSyntax &syntax, QChar c)
{
    for (const Prosign &p : syntax.prosigns)
        if (c == QLatin1Char(p.written))
            return QString::fromLatin1(p.letters);
    return QString();
}

std::optional<QChar> prosignCharacter(const LoggerSyntax &syntax, QStringView letters)
{
    for (const Prosign &p : syntax.prosigns)
        if (letters.compare(QLatin1String(p.letters), Qt::CaseInsensitive) == 0)
            return QChar(QLatin1Char(p.written));
    return std::nullopt;
}

std::optional<Macro> braceMacroAt(const QString &in, qsizetype at, Meaning (*byName)(const QString &name))
{
    if (in.at(at) != QLatin1Char('{'))
        return std::nullopt;
    const qsizetype close = in.indexOf(QLatin1Char('}'), at);
    if (close < 0)
        return Macro{in.mid(at), Meaning::Unclosed};
    const QString written = in.mid(at, close - at + 1);
    return Macro{written, byName(written.mid(1, written.size() - 2))};
}

QString keyName(int index)
{
    return index < KeysPerBank ? QStringLiteral("F%1").arg(index + 1) : QStringLiteral("SP%1").arg(index - KeysPerBank + 1);
}

const QRegularExpression &sectionLine()
{
    static const QRegularExpression re(QStringLiteral("^\\[(.*)\\]$"));
    return re;
}

std::optional<int> keyOfLine(const QByteArray &line, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(line).trimmed());
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

QString captionFor(const ExportChoices &choices, int memory)
{
    const QString caption = choices.captions.value(memory).trimmed();
    return caption.isEmpty() ? QStringLiteral("M%1").arg(memory) : caption;
}

}  // namespace loggerkeys
