// What a rig holds, or what to write to it: keyer memory texts by number and
// keyer settings by kind. The session reports a read as one, a store takes
// one, and a message set is one with the model it was made for. Only what is
// given counts: a memory or setting left out is neither read nor written.
#pragma once

#include "keyersettings.h"

#include <QMap>
#include <QString>

#include <optional>

struct KeyerContents {
    QString model;                           // the rig's name; empty when not known
    QMap<int, QString> memories;             // memory number (1..n) -> text
    QMap<civ::SettingKind, int> settings;    // kind -> value; a trigger is a memory number 1..n

    std::optional<int> setting(civ::SettingKind kind) const
    {
        const auto it = settings.constFind(kind);
        return it == settings.constEnd() ? std::nullopt : std::optional<int>(*it);
    }
    bool isEmpty() const { return memories.isEmpty() && settings.isEmpty(); }
    bool operator==(const KeyerContents &o) const
    {
        return model == o.model && memories == o.memories && settings == o.settings;
    }
    bool operator!=(const KeyerContents &o) const { return !(*this == o); }
};
