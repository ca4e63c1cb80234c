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
