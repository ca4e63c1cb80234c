// The store operations of RigSession: one write after the other, each
// waiting for the rig's OK or NG, the store timer, or the port closing.
// Nothing waits in a nested event loop: each answer moves the store on.
#include "rigsession.h"

#include "bcd.h"
#include "civcommands.h"
#include "civtext.h"
#include "keyertext.h"
#include "riglink.h"

#include <QtGlobal>

namespace {
QByteArray twoBytes(std::uint8_t a, std::uint8_t b)
{
    QByteArray body;
    body.append(static_cast<char>(a));
    body.append(static_cast<char>(b));
    return body;
}
}  // namespace

QString RigSession::preparedText(const QString &text, const RigModel *model)
{
    return civ::preparedKeyerText(text, model);
}

QString RigSession::unsendableReport(int number, const QString &text, const RigModel *model)
{
    const QString unsendable = civ::unsendableCharacters(preparedText(text, model), model);
    if (unsendable.isEmpty())
        return QString();
    return QStringLiteral("Error writing M%1: cannot send %2").arg(number).arg(civ::characterName(unsendable.front()));
}

QByteArray RigSession::memoryWriteBody(int number, const QString &text) const
{
    const QString padded = (text + QString(m_memoryLength, QLatin1Char(' '))).left(m_memoryLength);
    QByteArray body = twoBytes(civ::command::Settings, civ::subcommand::KeyerMemory);
    body.append(static_cast<char>(number));
    body.append(padded.toLatin1());
    return body;
}

bool RigSession::storeMemory(int number, const QString &text)
{
    if (number < 1 || number > m_memoryCount || m_storing || !storesAllowed())
        return false;
    const QString report = unsendableReport(number, text, m_model);
    if (!report.isEmpty()) {
        emit writeError(report);
        return false;
    }
    const QString prepared = preparedText(text, m_model);
    emit memoryStoring(number, prepared);
    const QString errorText = QStringLiteral("Error writing M%1").arg(number);
    if (m_memoryLength <= 0) {
        emit writeError(errorText + QStringLiteral(": unknown rig model"));
        return false;
    }
    startStore({{memoryWriteBody(number, prepared), errorText}}, false);
    return true;
}

bool RigSession::storeAll(const QStringList &memories, const Settings &settings)
{
    Changes changes;
    for (int n = 1; n <= m_memoryCount; ++n)
        changes.memories.insert(n, memories.value(n - 1));
    changes.keySpeed = settings.keySpeed;
    changes.numberStyle = settings.numberStyle;
    changes.trigger = settings.trigger;
    changes.serialNumber = settings.serialNumber;
    return storeChanges(changes);
}

bool RigSession::storeChanges(const Changes &changes)
{
    if (m_storing || !storesAllowed())
        return false;
    // The rig gets the whole set or nothing of it.
    for (auto it = changes.memories.begin(); it != changes.memories.end(); ++it)
        if (it.key() < 1 || it.key() > m_memoryCount)
            return false;
    for (auto it = changes.memories.begin(); it != changes.memories.end(); ++it) {
        const QString report = unsendableReport(it.key(), it.value(), m_model);
        if (!report.isEmpty()) {
            emit writeError(report);
            return false;
        }
    }
    std::deque<Write> writes;
    for (auto it = changes.memories.begin(); it != changes.memories.end(); ++it)
        writes.push_back({memoryWriteBody(it.key(), preparedText(it.value(), m_model)),
                          QStringLiteral("Error writing M%1").arg(it.key())});
    if (m_hasKeySpeed && changes.keySpeed)
        writes.push_back({twoBytes(civ::command::Level, civ::subcommand::KeySpeed) +
                              civ::intToBcd(qBound(0, *changes.keySpeed, 255)),
                          QStringLiteral("Error writing key speed")});
    if (m_hasSerialSettings) {
        if (changes.numberStyle)
            writes.push_back({itemBody(m_items[0]) + char(*changes.numberStyle), QStringLiteral("Error writing number style")});
        if (changes.trigger)
            writes.push_back({itemBody(m_items[1]) + char(*changes.trigger),
                              QStringLiteral("Error writing count up trigger mem")});
        if (changes.serialNumber)
            writes.push_back({itemBody(m_items[2]) + civ::intToBcd(qBound(0, *changes.serialNumber, 9999)),
                              QStringLiteral("Error writing serial number")});
    }
    emit progress(QStringLiteral("Storing data..."));
    emit storeAllStarted();
    if (m_memoryLength <= 0) {
        // Without a memory length the memory writes would be read requests.
        for (auto it = changes.memories.begin(); it != changes.memories.end(); ++it) {
            emit memoryStoring(it.key(), preparedText(it.value(), m_model));
            emit writeError(writes.front().errorText + QStringLiteral(": unknown rig model"));
            writes.pop_front();
        }
    }
    startStore(std::move(writes), true);
    return true;
}

void RigSession::startStore(std::deque<Write> writes, bool all)
{
    ++m_storeGeneration;
    m_storing = true;
    m_storeAll = all;
    m_writes = std::move(writes);
    sendNextWrite();
}

void RigSession::sendNextWrite()
{
    if (m_writes.empty()) {
        m_storing = false;
        if (m_storeAll) {
            emit progress(QStringLiteral("Ready"));
            emit ready();
        }
        emit storeFinished(true);
        return;
    }
    m_current = m_writes.front();
    m_writes.pop_front();
    const bool memory = m_current.body.startsWith(twoBytes(civ::command::Settings, civ::subcommand::KeyerMemory));
    if (memory) {
        // Each memory store starts with a clean error panel; the settings
        // writes do not clear it.
        if (m_storeAll)
            emit memoryStoring(m_current.body.at(2), preparedText(QString::fromLatin1(m_current.body.mid(3)), m_model));
        emit writeError(QString());
    }
    if (!m_link->isOpen()) {
        endWrite(WriteResult::PortClosed);
        return;
    }
    const int address = civ::addressFromText(m_addressText);
    m_waiting = true;
    // A frame the far end did not take within the write time (it reads
    // nothing: the line is stuck) can have no answer.
    if (!m_link->send(civ::encodeFrame(std::uint8_t(address), m_current.body)) && m_waiting) {
        endWrite(m_link->isOpen() ? WriteResult::NotRead : WriteResult::PortClosed);
        return;
    }
    if (m_waiting)
        m_storeDeadline.start(m_storeTimeoutMs);
}

void RigSession::endWrite(WriteResult result)
{
    m_waiting = false;
    m_storeDeadline.stop();
    if (!m_storing)
        return;
    if (result != WriteResult::Cancelled)
        emit writeEnded(m_current.errorText.mid(QStringLiteral("Error writing ").size()), result);
    switch (result) {
    case WriteResult::Ok:
    case WriteResult::Cancelled:
        break;
    case WriteResult::Ng:
        emit writeError(m_current.errorText);
        break;
    case WriteResult::NoAnswer:
        emit writeError(m_current.errorText + QStringLiteral(": no answer from the rig"));
        break;
    case WriteResult::NotRead:
        emit writeError(m_current.errorText + QStringLiteral(": the rig does not read"));
        break;
    case WriteResult::PortClosed:
        emit writeError(m_current.errorText + QStringLiteral(": the port is closed"));
        break;
    }
    // The next write goes out from the event loop, not from inside the
    // receiver or the port's call that ended this one; a store cancelled or
    // replaced meanwhile is not continued.
    const int generation = m_storeGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (m_storing && !m_waiting && generation == m_storeGeneration)
                sendNextWrite();
        },
        Qt::QueuedConnection);
}

void RigSession::cancelStore()
{
    if (!m_storing)
        return;
    m_writes.clear();
    m_waiting = false;
    m_storeDeadline.stop();
    m_storing = false;
    emit storeFinished(false);
}
