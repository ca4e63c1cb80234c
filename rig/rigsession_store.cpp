// The store operations of RigSession: a queue of writes built from the
// model's rows, one write after the other, each waiting for the rig's OK or
// NG, the store timer, or the port closing. Nothing waits in a nested event
// loop: each answer moves the store on.
#include "rigsession.h"

#include "memoryfit.h"

#include "backups.h"
#include "keyertext.h"
#include "messageset.h"
#include "requests.h"
#include "riglink.h"

#include <algorithm>

#include <utility>

// False, with textRefused for the first, when a memory is not the model's
// or holds a character the rig cannot send.
bool RigSession::checkTexts(const QMap<int, QString> &memories, TextForm form)
{
    for (auto it = memories.begin(); it != memories.end(); ++it)
        if (it.key() < 1 || it.key() > m_model->memoryCount)
            return false;
    for (auto it = memories.begin(); it != memories.end(); ++it) {
        // A rig's own text goes as it is, one byte a character; only what
        // no frame can carry is refused; of a typed text, what the rig
        // cannot send. The store cuts a text to the model's length itself.
        const memoryfit::Misfit misfit = memoryfit::check(it.key(), it.value(), *m_model, form);
        if (misfit.what == memoryfit::Misfit::Unsendable) {
            emit textRefused(it.key(), misfit.character);
            return false;
        }
    }
    return true;
}

// A store runs only after a read reached "Ready" with this port, rig and
// address, and never beside another; a click that cannot run says why.
bool RigSession::canStore()
{
    if (m_storing) {
        emit storeRefused(store::Refusal::StoreRunning);
        return false;
    }
    if (!storesAllowed() || !m_address) {
        emit storeRefused(store::Refusal::NotRead);
        return false;
    }
    return true;
}

bool RigSession::storeMemory(int number, const QString &text, std::optional<int> switches)
{
    if (!canStore() || !checkTexts({{number, text}}))
        return false;
    const QString prepared = civ::preparedKeyerText(text, m_model);
    std::deque<Write> writes{{store::Item::forMemory(number), civ::memoryWriteBody(*m_model, number, prepared),
                              prepared, 0, civ::memoryReadBody(number)}};
    // The memory's own count-up switch belongs to it: written with it when
    // the operator set it otherwise than the rig holds it.
    for (const civ::KeyerSetting &setting : m_model->settings) {
        if (!switches || !setting.isSwitchPerMemory() || number > setting.parts())
            continue;
        const std::optional<int> held = m_read.setting(setting.kind);
        const int wanted = setting.partValue(*switches, number);
        if (held && setting.partValue(*held, number) == wanted)
            continue;
        writes.push_back({store::Item::forSettingOf(setting.kind, number), setting.writeBody(*switches, number),
                          QString(), wanted, setting.readBody(number), &setting});
    }
    startStore(std::move(writes), false);
    return true;
}

bool RigSession::storeAll(const KeyerContents &values, TextForm form)
{
    if (!canStore() || !checkTexts(values.memories, form))
        return false;
    std::deque<Write> writes;
    for (auto it = values.memories.begin(); it != values.memories.end(); ++it) {
        const QString prepared = form == TextForm::AsRead ? it.value().left(m_model->memoryLength)
                                                          : civ::preparedKeyerText(it.value(), m_model);
        writes.push_back({store::Item::forMemory(it.key()), civ::memoryWriteBody(*m_model, it.key(), prepared), prepared, 0,
                          civ::memoryReadBody(it.key())});
    }
    for (const civ::KeyerSetting &setting : m_model->settings) {
        const std::optional<int> value = values.setting(setting.kind);
        if (!value)
            continue;
        // A rig's own value beyond the row's range goes as the frame carries
        // it, not brought into the range.
        civ::KeyerSetting row = setting;
        if (form == TextForm::AsRead) {
            const auto [low, high] = messageset::carriedRange(setting);
            row.minimum = std::min(row.minimum, low);
            row.maximum = std::max(row.maximum, high);
        }
        if (!setting.isSwitchPerMemory()) {
            writes.push_back({store::Item::forSetting(setting.kind), row.writeBody(*value), QString(),
                              row.bounded(*value), setting.readBody(), &setting});
            continue;
        }
        // A switch per memory is written memory by memory, and only where it
        // differs from what the rig holds: a switch left as the rig has it
        // is not sent again.
        const std::optional<int> held = m_read.setting(setting.kind);
        for (int part = 1; part <= setting.parts(); ++part) {
            if (held && setting.partValue(*held, part) == setting.partValue(*value, part))
                continue;
            writes.push_back({store::Item::forSettingOf(setting.kind, part), row.writeBody(*value, part), QString(),
                              setting.partValue(*value, part), setting.readBody(part), &setting});
        }
    }
    reportProgress(QStringLiteral("Storing data..."));
    emit storeAllStarted();
    startStore(std::move(writes), true);
    return true;
}

void RigSession::startStore(std::deque<Write> writes, bool all)
{
    ++m_storeGeneration;
    m_storing = true;
    m_storeAll = all;
    // The store goes to the rig it was started for, whatever the address
    // field says meanwhile.
    m_storeAddress = *m_address;
    m_writes = std::move(writes);
    m_failures.clear();
    m_stored.clear();
    m_stopReason = store::StopReason::PortClosed;
    keepBackup();
    sendNextWrite();
}

// What the last read found (with the writes since) is kept before the first
// frame of the store leaves. A backup that cannot be written is reported and
// does not stop the store: the operator asked for the write.
void RigSession::keepBackup()
{
    if (m_backupFolder.isEmpty() || m_writes.empty())
        return;
    const backups::Kept kept = backups::keep(m_backupFolder, m_read, m_storeAddress);
    if (kept.path.isEmpty())
        emit backupFailed(kept.error);
    else
        emit backupKept(kept.path, kept.written);
}

void RigSession::sendNextWrite()
{
    if (m_writes.empty()) {
        m_storing = false;
        // "Ready" only while the values shown still match the rig: a read
        // asked for meanwhile (another address) comes first.
        if (m_storeAll && storesAllowed()) {
            reportProgress(QStringLiteral("Ready"));
            emit ready();
        } else if (m_storeAll) {
            reportReadStateSoon();
        }
        emit storeFinished(true);
        return;
    }
    m_current = m_writes.front();
    m_writes.pop_front();
    if (m_current.item.isMemory())
        emit memoryStoring(m_current.item.memory, m_current.text);
    emit writeStarted(m_current.item);
    if (!m_link->isOpen()) {
        endWrite(store::WriteResult::PortClosed);
        return;
    }
    m_waiting = true;
    m_echoSeen = false;
    m_verifying = false;
    // A frame the far end did not take within the write time (it reads
    // nothing: the line is stuck) can have no answer.
    if (!m_link->send(civ::encodeFrame(m_storeAddress, m_current.body)) && m_waiting) {
        endWrite(m_link->isOpen() ? store::WriteResult::NotRead : store::WriteResult::PortClosed);
        return;
    }
    if (m_waiting)
        m_storeDeadline.start(m_storeTimeoutMs);
}

void RigSession::endWrite(store::WriteResult result, const QString &kept)
{
    // An OK is checked first when the store reads back: the write waits on,
    // now for the item's read.
    if (result == store::WriteResult::Ok && m_storing && m_waiting && !m_verifying && readsBack()) {
        readBack();
        return;
    }
    // No answer to the read-back: the rig said OK, and nothing confirms it.
    if (m_verifying && (result == store::WriteResult::NoAnswer || result == store::WriteResult::Ng))
        result = store::WriteResult::NotReadBack;
    m_waiting = false;
    m_verifying = false;
    m_storeDeadline.stop();
    if (!m_storing)
        return;
    // The failure is listed before it is reported, so that the list is
    // whole for whoever reads it on the report.
    if (result == store::WriteResult::Ok)
        m_stored.append(m_current.item);
    else if (result != store::WriteResult::Cancelled)
        m_failures.append({m_current.item, result, m_stopReason, kept});
    if (result != store::WriteResult::Cancelled)
        emit writeEnded(m_current.item, result, m_stopReason, kept);
    // The rig holds what it took, as long as the read still describes the
    // rig the store went to.
    if (result == store::WriteResult::Ok && m_readComplete && m_address == m_storeAddress) {
        if (m_current.item.isMemory())
            m_read.memories.insert(m_current.item.memory, m_current.text);
        else
            keepSettingPart(m_current.value);
    }
    // The next write goes out from the event loop, not from inside the
    // receiver or the port's call that ended this one; a store cancelled or
    // replaced meanwhile is not continued.
    const int generation = m_storeGeneration;
    const auto next = [this, generation] {
        if (m_storing && !m_waiting && generation == m_storeGeneration)
            sendNextWrite();
    };
    // After a write given up on, the line is left a while for its late
    // answer, which then finds no write waiting.
    if ((result == store::WriteResult::NoAnswer || result == store::WriteResult::NotReadBack) && !m_writes.empty())
        QTimer::singleShot(m_storeTimeoutMs / LateAnswerShare, this, next);
    else
        QMetaObject::invokeMethod(this, next, Qt::QueuedConnection);
}

// The write got OK: ask for the item, under the store's own deadline. The
// request is a read, so asking it cannot change the rig.
void RigSession::readBack()
{
    m_verifying = true;
    m_storeDeadline.start(m_storeTimeoutMs);
    if (!m_link->send(civ::encodeFrame(m_storeAddress, m_current.readBody)) && m_waiting)
        endWrite(m_link->isOpen() ? store::WriteResult::NotReadBack : store::WriteResult::PortClosed);
}

// The reply to a read-back: the text or value the rig holds, compared with
// what was written. False for a frame that is no such reply.
bool RigSession::takeReadBack(const civ::Message &m)
{
    if (!m_verifying || m.from != m_storeAddress)
        return false;
    const QByteArray frameBody = QByteArray(1, char(m.command)) + m.data;
    if (!frameBody.startsWith(m_current.readBody))
        return false;
    const QByteArray valueBytes = frameBody.mid(m_current.readBody.size());
    if (m_current.item.isMemory()) {
        // The padding at the ends (blanks or 00) does not count, as in a read.
        const QString held = civ::withoutEndPadding(QString::fromLatin1(valueBytes).left(m_model->memoryLength));
        if (held == civ::withoutEndPadding(m_current.text)) {
            endWrite(store::WriteResult::Ok);
        } else {
            if (m_readComplete && m_address == m_storeAddress)
                m_read.memories.insert(m_current.item.memory, held);
            endWrite(store::WriteResult::Kept, civ::visibleKeyerText(held));
        }
        return true;
    }
    const std::optional<int> held = m_current.row ? m_current.row->decode(valueBytes) : std::nullopt;
    if (!held)
        return true;  // cut short: damage on the line; the deadline ends it if nothing better comes
    if (*held == m_current.value) {
        endWrite(store::WriteResult::Ok);
    } else {
        if (m_readComplete && m_address == m_storeAddress)
            keepSettingPart(*held);
        // A switch is named by its state, a value by its number.
        endWrite(store::WriteResult::Kept, m_current.item.part == 0 ? QString::number(*held)
                                           : *held               ? QStringLiteral("it on")
                                                                 : QStringLiteral("it off"));
    }
    return true;
}

// The rig holds value in the setting of the current write (in its part of
// a setting written memory by memory).
void RigSession::keepSettingPart(int value)
{
    const store::Item &item = m_current.item;
    if (item.part == 0 || !m_current.row) {
        m_read.settings.insert(item.kind, value);
        return;
    }
    m_read.settings.insert(item.kind,
                           m_current.row->withPart(m_read.setting(item.kind).value_or(0), item.part, value));
}

// The store ends before its last write: the port closed, or another port
// or rig was chosen. The write that waits ends naming that reason; the
// writes not yet sent are reported as stopped, so that none of them passes
// for stored.
void RigSession::stopStore(store::StopReason reason)
{
    if (!m_storing)
        return;
    m_stopReason = reason;
    if (m_waiting)
        endWrite(store::WriteResult::PortClosed);
    const std::deque<Write> rest = std::exchange(m_writes, {});
    m_storing = false;
    for (const Write &w : rest) {
        emit writeEnded(w.item, store::WriteResult::Stopped, reason, QString());
        m_failures.append({w.item, store::WriteResult::Stopped, reason});
    }
    if (m_storeAll)
        reportReadStateSoon();
    emit storeFinished(false);
}

// A store-all that ends without "Ready" would leave "Storing data..." in
// the progress until the next step says something else. Where the read
// stands is said instead, from the event loop: by then whoever ended the
// store (a new port, a new model, a new address) has asked for what comes
// next, and the text names that.
void RigSession::reportReadStateSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A store started meanwhile has said "Storing data..." itself.
            if (m_storing)
                return;
            const QString text = readStateText();
            if (!text.isEmpty())
                reportProgressOnce(text);
        },
        Qt::QueuedConnection);
}

// The progress text for where the read stands: the port closed, or the
// request a read due or under way is at. Empty when the read is idle (the
// window cannot end a store-all that way: a new model or address asks for
// a read).
QString RigSession::readStateText() const
{
    // A lost line is reported by the next step too; until then nothing may
    // read as if the rig were there.
    if (m_state == ReadState::Off || (m_linkExpected && !m_link->isOpen()))
        return QStringLiteral("Port closed");
    switch (m_state) {
    case ReadState::Connect:
        return m_plan.front().status;
    case ReadState::Reading:
        return m_plan[m_pending].status;
    case ReadState::Off:
    case ReadState::Idle:
        break;
    }
    return QString();
}

void RigSession::cancelStore()
{
    if (!m_storing)
        return;
    m_writes.clear();
    m_waiting = false;
    m_verifying = false;
    m_storeDeadline.stop();
    m_storing = false;
    emit storeFinished(false);
}
