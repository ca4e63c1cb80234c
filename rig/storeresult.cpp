#include "storeresult.h"

#include "keyertext.h"

namespace store {

QString itemName(const Item &item)
{
    if (item.isMemory())
        return QStringLiteral("M%1").arg(item.memory);
    return QString::fromLatin1(civ::settingKindInfo(item.kind).itemName);
}

QString failureText(const Item &item, WriteResult result)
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
        return head + QStringLiteral(": the port is closed");
    }
    return head;
}

QString cannotSendText(QChar c)
{
    return QStringLiteral("cannot send ") + civ::characterName(c);
}

QString unsendableText(int memory, QChar c)
{
    return QStringLiteral("Error writing %1: %2").arg(itemName(Item::forMemory(memory)), cannotSendText(c));
}

}  // namespace store
