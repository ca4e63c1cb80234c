// SerialPort: the event thread's deliveries, run on the main thread, and the
// message receiver.
#include "serialport.h"

#include "serialport_p.h"

#include <QMetaMethod>

#include <chrono>

void SerialPort::Private::wakeThread()
{
    { std::lock_guard<std::mutex> lock(m_syncLock); }
    m_syncCond.notify_all();
}

void SerialPort::Private::synchronize(const Delivery &d)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_syncLock);
        m_pending = d;
        ticket = ++m_posted;
    }
    m_syncCond.notify_all();  // a close or destruction waiting on us serves it
    QMetaObject::invokeMethod(q, "serveDelivery", Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_syncLock);
    m_syncCond.wait(lock, [&] { return m_served >= ticket; });
}

void SerialPort::serveDelivery()
{
    d->serveDelivery();
}

void SerialPort::Private::serveDelivery()
{
    Delivery d;
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_syncLock);
        if (!m_pending)
            return;  // already run by a wait that serves deliveries
        d = *m_pending;
        m_pending.reset();
        ticket = m_posted;
    }
    // The event thread goes on when the delivery ends, also when a handler
    // throws.
    struct Done {
        Private *s;
        std::uint64_t ticket;
        ~Done()
        {
            --s->m_inDelivery;
            {
                std::lock_guard<std::mutex> lock(s->m_syncLock);
                s->m_served = ticket;
            }
            s->m_syncCond.notify_all();
        }
    };
    ++m_inDelivery;
    Done done{this, ticket};
    runDelivery(d);
}

void SerialPort::Private::runDelivery(const Delivery &d)
{
    // The port may have been closed (or closed and opened again) since the
    // event was taken.
    if (!m_active || d.openCount != m_openCount)
        return;
    switch (d.kind) {
    case Delivery::RxChar:
        ++m_rxDeliveries;
        if (m_rxEventMode == RxEventMode::Normal)
            emit q->rxData();
        else if (q->isSignalConnected(QMetaMethod::fromSignal(&SerialPort::message)))
            runMessageReceiver();
        break;
    case Delivery::TxEmpty:
        emit q->txEmpty();
        break;
    case Delivery::Cts:
        emit q->signalChanged(ModemSignal::Cts, m_ctsState);
        break;
    case Delivery::Dsr:
        emit q->signalChanged(ModemSignal::Dsr, m_dsrState);
        break;
    case Delivery::Rlsd:
        emit q->signalChanged(ModemSignal::Rlsd, m_rlsdState);
        break;
    case Delivery::Break:
        emit q->breakDetected();
        break;
    case Delivery::Ring:
        emit q->ring();
        break;
    case Delivery::WaitError:
        // The device failed under the wait. Waiting again would fail again
        // at once.
        loseConnection(d.fault);
        break;
    }
}

void SerialPort::Private::runMessageReceiver()
{
    // Cuts framed messages out of the received bytes. The state carries
    // over from one event to the next, and over a close and re-open. A
    // message's listener may close the port, or close and open it again:
    // the bytes taken from the line it closed go no further.
    while (m_active) {
        const std::uint32_t openCount = m_openCount;
        const QByteArray bytes = q->read(MessageReadBytes);
        if (bytes.isEmpty())
            break;
        for (const char c : bytes) {
            if (!m_active || m_openCount != openCount)
                break;
            takeMessageByte(c);
        }
    }
}

void SerialPort::Private::takeMessageByte(char c)
{
    if (m_rxMsgState == RxMessageState::Trailer) {
        m_rxMessage.append(c);
        if (--m_rxMsgRemaining == 0) {
            m_rxMsgState = RxMessageState::Complete;
            deliverMessage();
        }
    } else if (c == m_messageStartChar) {
        m_rxMsgState = RxMessageState::Collecting;
        m_rxMessage = QByteArray(1, c);
    } else if (c == m_messageEndChar) {
        if (m_rxMsgState == RxMessageState::Collecting) {
            m_rxMessage.append(c);
            if (m_messageAppendCount == 0) {
                m_rxMsgState = RxMessageState::Complete;
                deliverMessage();
            } else {
                m_rxMsgRemaining = m_messageAppendCount;
                m_rxMsgState = RxMessageState::Trailer;
            }
        }
    } else if (m_rxMsgState == RxMessageState::Collecting) {
        m_rxMessage.append(c);
    }
}

void SerialPort::Private::deliverMessage()
{
    if (!m_active)
        return;
    const QByteArray message = m_rxMessage;
    emit q->message(message);
}

bool SerialPort::Private::waitServingDeliveries(const std::function<bool()> &done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_syncLock);
    for (;;) {
        if (done())
            return true;
        if (m_pending) {
            lock.unlock();
            serveDelivery();
            lock.lock();
            continue;
        }
        if (timeoutMs < 0) {
            m_syncCond.wait(lock);
        } else if (m_syncCond.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (done())
                return true;
            if (!m_pending)
                return false;
        }
    }
}
