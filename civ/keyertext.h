// Keyer memory texts as a model takes them: which characters it can send
// and how a typed text becomes the text that is stored.
#pragma once

#include "rigmodels.h"

#include <QString>

#include <optional>

namespace civ {

// The text a store sends, before padding: without blanks and control
// characters at its ends, and in upper case unless the model keeps lower
// case. Without a model, upper case.
QString preparedKeyerText(const QString &text, const RigModel *model);

// The characters of a prepared text that the model cannot take, each once,
// in the order they first appear. Every model is limited to printable ASCII
// (20..7E): anything else would arrive as another character or, as FD and
// FE, end or restart the frame. Without a model, that is the only limit.
QString unsendableCharacters(const QString &prepared, const RigModel *model);

// The first character of a text, as a store would prepare it, that the
// model cannot take; nothing when every character can go.
std::optional<QChar> firstUnsendableCharacter(const QString &text, const RigModel *model);

// How a message names a character: 'x' where it can be seen, U+0009 where not.
QString characterName(QChar c);

}  // namespace civ
