// What a store writes, item by item, and how each write ended: the typed
// results the session reports, and the one place that puts them into words
// for the window and tolvane-cli.
#pragma once

#include "keyersettings.h"

#include <QList>
#include <QObject>
#include <QString>

namespace store {
Q_NAMESPACE

// How one write ended. Stopped: never sent, because the store ended first
// (the port closed, or another rig was chosen). With the read-back on, an
// OK is not the end: Kept, the rig answered OK but holds something else;
// NotReadBack, it answered OK but not the read that should confirm it.
enum class WriteResult { Ok, Ng, NoAnswer, NotRead, PortClosed, Stopped, Cancelled, Kept, NotReadBack };
Q_ENUM_NS(WriteResult)

// Why a store ended before its last write: the port closed or was lost,
// or the operator chose another port or another rig.
enum class StopReason { PortClosed, PortChanged, RigChanged };
Q_ENUM_NS(StopReason)

// Why a store was not started (besides a text the rig cannot send).
enum class Refusal { StoreRunning, NotRead };
Q_ENUM_NS(Refusal)

// One item of a store: a memory (1..n), a setting, or one memory's part of
// a setting that has one value per memory (a count-up switch).
struct Item {
    int memory = 0;  // 0: the setting of that kind
    civ::SettingKind kind = civ::SettingKind::KeySpeed;
    int part = 0;    // a setting per memory: the memory (1..n) whose value it is; 0: the whole setting

    static Item forMemory(int number) { return {number, civ::SettingKind::KeySpeed}; }
    static Item forSetting(civ::SettingKind kind) { return {0, kind}; }
    static Item forSettingOf(civ::SettingKind kind, int memory) { return {0, kind, memory}; }
    bool isMemory() const { return memory > 0; }
    bool operator==(const Item &o) const
    {
        return memory == o.memory && (isMemory() || (kind == o.kind && part == o.part));
    }
};

// "M1", "key speed", "count up trigger mem", "count up on M3".
QString itemName(const Item &item);
// "Error writing M1", "Error writing key speed: no answer from the rig";
// empty for a write that ended well or was cancelled. A write ended by the
// store's end (PortClosed, Stopped) names the reason; one the rig kept
// otherwise names what it kept: "Error writing M3: the rig kept "CQ TES"".
QString failureText(const Item &item, WriteResult result, StopReason reason = StopReason::PortClosed,
                    const QString &kept = QString());
// One item of a store that did not end in OK.
struct Failure {
    Item item;
    WriteResult result;
    StopReason reason = StopReason::PortClosed;
    QString kept = QString();  // WriteResult::Kept: what the rig holds instead, as text
};
QString failureText(const Failure &failure);

// Every failure of a store, one after the other: "Error writing M2; Error
// writing key speed: no answer from the rig".
QString failuresText(const QList<Failure> &failures);
// What a store that ended with every write in OK did: "M1 stored",
// "Stored: M1-M4 and the settings", "Stored: M2 and the key speed".
QString successText(const QList<Item> &items);
// The items of a list in words, memories in a row as a range: "M1-M4 and
// the settings", "M2 and the key speed", "M3"; empty for none.
QString itemsText(const QList<Item> &items);
// Why nothing was stored: "Nothing stored: ...".
QString refusalText(Refusal refusal);

// Why a text cannot be stored: "cannot send 'x'", "cannot send U+0009".
QString cannotSendText(char32_t c);
// "Error writing M1: cannot send 'x'".
QString unsendableText(int memory, char32_t c);

}  // namespace store
