#include "keyertext.h"

#include "civtext.h"

#include <cstring>

namespace {
bool canSend(char32_t c, const RigModel *model)
{
    if (c < 0x20 || c > 0x7E)
        return false;
    return !model || !model->keyerCharacters || std::strchr(model->keyerCharacters, char(c)) != nullptr;
}

// The code points of a text in order; a surrogate without its partner
// stands for itself, so that it is still named.
template <typename Visit>
void forEachCodePoint(const QString &text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!visit(QChar::surrogateToUcs4(c, text.at(i + 1))))
                return;
            ++i;
        } else if (!visit(char32_t(c.unicode()))) {
            return;
        }
    }
}
}  // namespace

QString civ::preparedKeyerText(const QString &text, const RigModel *model)
{
    QString prepared = trimmedBlanks(text);
    if (model && model->keepsLowerCase)
        return prepared;
    for (QChar &c : prepared)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return prepared;
}

QList<char32_t> civ::unsendableCharacters(const QString &prepared, const RigModel *model)
{
    QList<char32_t> found;
    forEachCodePoint(prepared, [&](char32_t c) {
        if (!canSend(c, model) && !found.contains(c))
            found << c;
        return true;
    });
    return found;
}

std::optional<char32_t> civ::firstUnsendableCharacter(const QString &text, const RigModel *model)
{
    std::optional<char32_t> first;
    forEachCodePoint(preparedKeyerText(text, model), [&](char32_t c) {
        if (canSend(c, model))
            return true;
        first = c;
        return false;
    });
    return first;
}

QString civ::characterName(char32_t c)
{
    if (!QChar::requiresSurrogates(c) && QChar::isPrint(c) && !QChar::isSpace(c))
        return QStringLiteral("'%1'").arg(QChar(char16_t(c)));
    return QStringLiteral("U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString civ::shownKeyerText(const QString &rigText)
{
    QString shown = rigText;
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            c = QChar::ReplacementCharacter;
    return shown;
}

QString civ::visibleKeyerText(const QString &rigText)
{
    QString visible;
    for (QChar c : rigText) {
        if (c == QLatin1Char('\\'))
            visible += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            visible += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            visible += c;
    }
    return visible;
}

QString civ::withoutEndPadding(const QString &text)
{
    const auto padding = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && padding(text.at(start)))
        ++start;
    while (end > start && padding(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList civ::keyerCharactersText(const RigModel &model)
{
    QStringList lines;
    lines << QStringLiteral("The %1 keeps %2 memories, M1 to M%2, of %3 characters each.")
                 .arg(model.displayName())
                 .arg(model.memoryCount)
                 .arg(model.memoryLength);
    if (!model.lengthPublished)
        lines << QStringLiteral("Length not published: no source gives the %1's memory length, so %2 is its family's, "
                                "and every store is read back to find what the rig kept.")
                     .arg(model.nameText())
                     .arg(model.memoryLength);
    if (model.keyerCharacters) {
        // The table as ranges and signs: "0-9, A-Z, the space and / ? , . @ ^ *".
        QString digits, letters, lower, signs;
        for (const char *c = model.keyerCharacters; *c; ++c) {
            if (*c >= '0' && *c <= '9')
                digits += QLatin1Char(*c);
            else if (*c >= 'A' && *c <= 'Z')
                letters += QLatin1Char(*c);
            else if (*c >= 'a' && *c <= 'z')
                lower += QLatin1Char(*c);
            else if (*c != ' ')
                signs += QLatin1Char(*c);
        }
        QStringList kinds;
        for (const QString &run : {digits, letters, lower})
            if (!run.isEmpty())
                kinds << QStringLiteral("%1-%2").arg(run.front()).arg(run.back());
        kinds << QStringLiteral("the space");
        QStringList shown;
        for (QChar c : signs)
            shown << QString(c);
        lines << QStringLiteral("A memory takes %1 and %2.").arg(kinds.join(QStringLiteral(", ")), shown.join(QLatin1Char(' ')));
    } else {
        lines << QStringLiteral("A memory takes any printable ASCII character, from the space to '~'.");
    }
    if (!model.keepsLowerCase)
        lines << QStringLiteral("Lower case is stored as upper case.");
    lines << (model.contestNumberInOneMemory
                  ? QStringLiteral("* stands for the contest number; the rig takes it in one memory only.")
                  : QStringLiteral("* stands for the contest number; this rig takes it in more than one memory."));
    if (model.setting(SettingKind::PresentNumber))
        lines << QStringLiteral("The contest number's style and next value are the settings under the memories.");
    lines << QStringLiteral("^ runs the characters after it together as one sign: ^BT sends the prosign BT.");
    lines << QStringLiteral("Blanks at either end of a text are not stored.");
    return lines;
}
