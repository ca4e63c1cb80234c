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
    case WriteResult::Stopped:
        return head + QStringLiteral(": not sent, the store was stopped");
    }
    return head;
}

QString failuresText(const QList<Failure> &failures)
{
    QStringList texts;
    for (const Failure &f : failures)
        texts << failureText(f.item, f.result);
    texts.removeAll(QString());
    return texts.join(QStringLiteral("; "));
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
