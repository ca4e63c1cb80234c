#include "storeresult.h"

#include "keyertext.h"

#include <algorithm>

namespace store {

QString itemName(const Item &item)
{
    if (item.isMemory())
        return QStringLiteral("M%1").arg(item.memory);
    const QString name = QString::fromLatin1(civ::settingKindInfo(item.kind).itemName);
    return item.part > 0 ? QStringLiteral("%1 on M%2").arg(name).arg(item.part) : name;
}

namespace {
QString stopText(StopReason reason)
{
    switch (reason) {
    case StopReason::PortClosed:
        return QStringLiteral("the port is closed");
    case StopReason::PortChanged:
        return QStringLiteral("another port was chosen");
    case StopReason::RigChanged:
        return QStringLiteral("another rig was chosen");
    }
    return QString();
}
}  // namespace

QString failureText(const Item &item, WriteResult result, StopReason reason, const QString &kept)
{
    const QString head = QStringLiteral("Error writing ") + itemName(item);
    switch (result) {
    case WriteResult::Ok:
    case WriteResult::Cancelled:
        return QString();
    case WriteResult::Ng:
        return head;
    case WriteResult::NoAnswer:
        return head + QStringLiteral(": no answer from the rig");
    case WriteResult::NotRead:
        return head + QStringLiteral(": the rig does not read");
    case WriteResult::PortClosed:
        return head + QStringLiteral(": ") + stopText(reason);
    case WriteResult::Stopped:
        return head + (reason == StopReason::PortClosed ? QStringLiteral(": not sent, the store was stopped")
                                                        : QStringLiteral(": not sent, ") + stopText(reason));
    case WriteResult::Kept:
        // A text in quotes, a value as it is.
        return head + QStringLiteral(": the rig kept ") +
               (item.isMemory() ? QStringLiteral("\"%1\"").arg(kept) : kept);
    case WriteResult::NotReadBack:
        return head + QStringLiteral(": the rig did not confirm");
    }
    return head;
}

QString failureText(const Failure &failure)
{
    return failureText(failure.item, failure.result, failure.reason, failure.kept);
}

QString failuresText(const QList<Failure> &failures)
{
    QStringList texts;
    for (const Failure &f : failures)
        texts << failureText(f);
    texts.removeAll(QString());
    return texts.join(QStringLiteral("; "));
}

QString successText(const QList<Item> &items)
{
    if (items.size() == 1)
        return itemName(items.first()) + QStringLiteral(" stored");
    const QString list = itemsText(items);
    return list.isEmpty() ? QString() : QStringLiteral("Stored: ") + list;
}

QString itemsText(const QList<Item> &items)
{
    QList<int> memories;
    QStringList settings;
    for (const Item &item : items) {
        if (item.isMemory())
            memories << item.memory;
        else if (item.part == 0)
            settings << itemName(item);
        else if (const QString whole = itemName(Item::forSetting(item.kind)); !settings.contains(whole))
            settings << whole;  // the switches of several memories are one setting
    }
    if (items.size() == 1)
        return itemName(items.first());
    std::sort(memories.begin(), memories.end());
    // Memories in a row read as a range: "M1-M4".
    QStringList parts;
    for (qsizetype i = 0; i < memories.size();) {
        qsizetype j = i;
        while (j + 1 < memories.size() && memories.at(j + 1) == memories.at(j) + 1)
            ++j;
        parts << (j > i + 1 ? QStringLiteral("M%1-M%2").arg(memories.at(i)).arg(memories.at(j))
                            : QStringLiteral("M%1").arg(memories.at(i)));
        if (j == i + 1)
            parts << QStringLiteral("M%1").arg(memories.at(j));
        i = j + 1;
    }
    if (settings.size() > 1)
        parts << QStringLiteral("the settings");
    else if (settings.size() == 1)
        parts << QStringLiteral("the ") + settings.first();
    if (parts.isEmpty())
        return QString();
    QString list = parts.last();
    if (parts.size() > 1)
        list = parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
    return list;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::StoreRunning:
        return QStringLiteral("Nothing stored: a store is still running");
    case Refusal::NotRead:
        return QStringLiteral("Nothing stored: the rig has to be read first (after a change of port, rig or address)");
    }
    return QString();
}

QString cannotSendText(char32_t c)
{
    return QStringLiteral("cannot send ") + civ::characterName(c);
}

QString unsendableText(int memory, char32_t c)
{
    return QStringLiteral("Error writing %1: %2").arg(itemName(Item::forMemory(memory)), cannotSendText(c));
}

}  // namespace store
