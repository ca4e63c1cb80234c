// Keyer memory texts as a model takes them: which characters it can send
// and how a typed text becomes the text that is stored.
#pragma once

#include "rigmodels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace civ {

// The text a store sends, before padding: without blanks and control
// characters at its ends, and in upper case unless the model keeps lower
// case. Without a model, upper case.
QString preparedKeyerText(const QString &text, const RigModel *model);

// The characters of a prepared text that the model cannot take, each once,
// in the order they first appear, as code points: a character outside the
// BMP is one entry, not two UTF-16 halves (a lone half is one entry of its
// own). Every model is limited to printable ASCII (20..7E): anything else
// would arrive as another character or, as FD and FE, end or restart the
// frame. Without a model, that is the only limit.
QList<char32_t> unsendableCharacters(const QString &prepared, const RigModel *model);

// The first character of a text, as a store would prepare it, that the
// model cannot take, as a code point; nothing when every character can go.
std::optional<char32_t> firstUnsendableCharacter(const QString &text, const RigModel *model);

// How a message names a character (a code point): 'x' where it can be seen,
// U+0009 where not. A character outside the BMP is named by its number
// (U+1F600): the window's and the terminal's fonts often have no glyph for
// it.
QString characterName(char32_t c);

// A memory's text as the rig holds it (one character per byte), for a field
// to show: every character outside printable ASCII becomes U+FFFD, which no
// rig can send, so a store cannot write it back unnoticed.
QString shownKeyerText(const QString &rigText);
// The same for a sentence: a character outside printable ASCII as \xNN (its
// byte), a backslash as \\. "CQ \xE9".
QString visibleKeyerText(const QString &rigText);

// A memory's text without the bytes 00-20 at its ends: a rig pads a memory
// with blanks or with 00, and neither is part of the text. A control byte
// inside the text stays: it is the rig's own content.
QString withoutEndPadding(const QString &text);

// What a model's memories take, in words for the operator: how many and how
// long, which characters, and what '*' and '^' do there (from the rigs'
// CI-V manuals). One sentence a line.
QStringList keyerCharactersText(const RigModel &model);

}  // namespace civ
