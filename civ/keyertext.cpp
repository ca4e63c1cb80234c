#include "keyertext.h"

#include "civtext.h"

#include <cstring>

namespace {
bool canSend(QChar c, const RigModel *model)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u > 0x7E)
        return false;
    return !model || !model->keyerCharacters || std::strchr(model->keyerCharacters, char(u)) != nullptr;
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

QString civ::unsendableCharacters(const QString &prepared, const RigModel *model)
{
    QString found;
    for (QChar c : prepared)
        if (!canSend(c, model) && !found.contains(c))
            found += c;
    return found;
}

std::optional<QChar> civ::firstUnsendableCharacter(const QString &text, const RigModel *model)
{
    for (QChar c : preparedKeyerText(text, model))
        if (!canSend(c, model))
            return c;
    return std::nullopt;
}

QString civ::characterName(QChar c)
{
    if (c.isPrint() && !c.isSpace())
        return QStringLiteral("'%1'").arg(c);
    return QStringLiteral("U+%1").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}
