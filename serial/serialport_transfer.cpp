// SerialPort: writes, reads, the queue counts and the modem lines.
#include "serialport.h"

#include "serialport_p.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace {

// While writeString waits for room in the transmit queue, it looks again
// after at most this long (or sooner, when an event arrives).
constexpr int kTxRoomCheckMs = 10;

}  // namespace

void SerialPort::writeString(const QByteArray &data)
{
    d->m_bytesTransferred = 0;
    if (!d->m_active) {
        d->report({SerialError::NotActive, 0});
        return;
    }
    if (d->m_waitOnTxFull) {
        if (data.size() > d->m_txQueueSize) {
            d->report({SerialError::StringTooLong, 0});
            return;
        }
        if (!d->waitForTxRoom(static_cast<int>(data.size())))
            return;
    }
    std::uint32_t written = 0;
    if (!d->m_handle.WriteFile(data.constData(), static_cast<std::uint32_t>(data.size()), written,
                               d->m_timeout)) {
        const SerialFault fault = d->lastFault(comm::Stage::Transfer);
        d->m_bytesTransferred = written;
        // A line that is gone fails every write from now on: the same single
        // report as a failing event wait, not one per write.
        if (fault.error == SerialError::LineLost)
            d->loseConnection(fault);
        else
            d->report(fault);  // a time-out is Pending, never shown
        return;
    }
    d->m_bytesTransferred = written;
}

bool SerialPort::Private::waitForTxRoom(int length)
{
    // Events are processed meanwhile (deliveries, timers and other handlers
    // run), but between two looks the thread sleeps until the next event or
    // a short timer. The wait ends after timeout() at most, like a write
    // that timed out.
    const QDeadlineTimer deadline(static_cast<qint64>(m_timeout));
    while (m_active && static_cast<int>(m_txQueueSize) - q->txWaiting() < length) {
        if (deadline.hasExpired()) {
            report(comm::FaultOf(SerialError::Pending));
            return false;
        }
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(
            static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, kTxRoomCheckMs)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!m_active) {
        // A line lost meanwhile has been reported already.
        if (!m_lineLost)
            report({SerialError::NotActive, 0});
        return false;
    }
    return true;
}

std::int32_t SerialPort::readChar(std::uint8_t &byte)
{
    if (!d->m_active) {
        d->report({SerialError::NotActive, 0});
        return 0;
    }
    std::uint8_t received = 0;
    std::uint32_t count = 0;
    // Reads complete at once with what has arrived; a failing read yields
    // nothing and is not reported (the event wait reports a dead line).
    if (!d->m_handle.ReadFile(&received, 1, count)) {
        d->m_bytesTransferred = 0;
        return 0;
    }
    d->m_bytesTransferred = count;
    if (count == 1) {
        byte = received;
        return 1;
    }
    return 0;
}

QByteArray SerialPort::read(int maxBytes)
{
    if (!d->m_active) {
        d->report({SerialError::NotActive, 0});
        return {};
    }
    QByteArray bytes(std::max(maxBytes, 0), Qt::Uninitialized);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::uint32_t got = 0;
    // Each read takes what the line has queued and completes at once; the
    // next one finds what reached the device meanwhile, until none has.
    while (got < size) {
        std::uint32_t count = 0;
        if (!d->m_handle.ReadFile(bytes.data() + got, size - got, count) || count == 0)
            break;
        got += count;
    }
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

void SerialPort::Private::updateComStat()
{
    std::uint32_t errors = 0;
    comm::COMSTAT stat;
    if (!m_handle.ClearCommError(errors, stat)) {
        const SerialFault fault = lastFault(comm::Stage::Transfer);
        if (fault.error == SerialError::LineLost)
            loseConnection(fault);  // the counts read 0 from now on
        else
            report(fault);
        return;  // the counts of the previous query stay
    }
    m_comStat = stat;  // line errors are discarded
}

std::int32_t SerialPort::rxWaiting()
{
    if (!d->m_active)
        return 0;
    d->updateComStat();
    return static_cast<std::int32_t>(d->m_comStat.cbInQue);
}

std::int32_t SerialPort::txWaiting()
{
    if (!d->m_active)
        return 0;
    d->updateComStat();
    return static_cast<std::int32_t>(d->m_comStat.cbOutQue);
}

void SerialPort::setModemLine(ModemLine line, bool state)
{
    if (!d->m_active) {
        d->report({SerialError::NotActive, 0});
        return;
    }
    std::uint32_t code = 0;  // refused by the layer
    if (line == ModemLine::Rts)
        code = state ? comm::SETRTS : comm::CLRRTS;
    else if (line == ModemLine::Dtr)
        code = state ? comm::SETDTR : comm::CLRDTR;
    d->m_handle.EscapeCommFunction(code);  // the result is ignored by design
}
