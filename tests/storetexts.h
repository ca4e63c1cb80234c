// The texts a store's failures are reported in, made by the function that
// words them for the window and tolvane-cli (store::failureText). A test
// names the item and how its write ended; the words themselves are checked
// once, in tests/rig/tst_storeresult.cpp.
#pragma once

#include "storeresult.h"

#include <QList>
#include <QString>

namespace storetexts {

using civ::SettingKind;
using store::Item;
using store::StopReason;
using store::WriteResult;

// With the rig's NG the text is the bare "Error writing M3" that every text
// about M3's write begins with.
inline QString MemoryFailure(int memory, WriteResult result = WriteResult::Ng,
                             StopReason reason = StopReason::PortClosed)
{
    return store::failureText(Item::forMemory(memory), result, reason);
}

inline QString SettingFailure(SettingKind kind, WriteResult result = WriteResult::Ng,
                              StopReason reason = StopReason::PortClosed)
{
    return store::failureText(Item::forSetting(kind), result, reason);
}

// The rig answered OK but holds `kept`.
inline QString MemoryKept(int memory, const QString &kept)
{
    return store::failureText(Item::forMemory(memory), WriteResult::Kept, StopReason::PortClosed, kept);
}

inline QString SettingKept(SettingKind kind, const QString &kept)
{
    return store::failureText(Item::forSetting(kind), WriteResult::Kept, StopReason::PortClosed, kept);
}

// Each item's text for the same end, in the order given.
inline QStringList Failures(const QList<Item> &items, WriteResult result)
{
    QStringList texts;
    for (const Item &item : items)
        texts << store::failureText(item, result);
    return texts;
}

}  // namespace storetexts
