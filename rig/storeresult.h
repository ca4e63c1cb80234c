// What a store writes, item by item, and how each write ended: the typed
// results the session reports, and the one place that puts them into words
// for the window and tolvane-cli.
#pragma once

#include "keyersettings.h"

#include <QObject>
#include <QString>

namespace store {
Q_NAMESPACE

// How one write ended.
enum class WriteResult { Ok, Ng, NoAnswer, NotRead, PortClosed, Cancelled };
Q_ENUM_NS(WriteResult)

// One item of a store: a memory (1..n) or a setting.
struct Item {
    int memory = 0;  // 0: the setting of that kind
    civ::SettingKind kind = civ::SettingKind::KeySpeed;

    static Item forMemory(int number) { return {number, civ::SettingKind::KeySpeed}; }
    static Item forSetting(civ::SettingKind kind) { return {0, kind}; }
    bool isMemory() const { return memory > 0; }
    bool operator==(const Item &o) const { return memory == o.memory && (isMemory() || kind == o.kind); }
};

// "M1", "key speed", "count up trigger mem".
QString itemName(const Item &item);
// "Error writing M1", "Error writing key speed: no answer from the rig";
// empty for a write that ended well or was cancelled.
QString failureText(const Item &item, WriteResult result);
// Why a text cannot be stored: "cannot send 'x'", "cannot send U+0009".
QString cannotSendText(QChar c);
// "Error writing M1: cannot send 'x'".
QString unsendableText(int memory, QChar c);

}  // namespace store
