#include "seriallink.h"

#include "serialport.h"

SerialLink::SerialLink(SerialPort *port, QObject *parent) : RigLink(parent), m_port(port)
{
    connect(m_port, &SerialPort::rxData, this, &SerialLink::readArrived);
    connect(m_port, &SerialPort::lineLost, this, &RigLink::lost);
}

void SerialLink::setUpPort(SerialPort &port)
{
    port.setDataBits(SerialPort::DataBits::Eight);
    port.setCheckParity(false);
    port.setWaitOnTxFull(true);
}

bool SerialLink::isOpen() const
{
    return m_port->isActive();
}

bool SerialLink::send(const QByteArray &frame)
{
    if (!m_port->isActive())
        return false;
    m_port->writeString(frame);
    return m_port->bytesTransferred() == static_cast<std::uint32_t>(frame.size());
}

void SerialLink::readArrived()
{
    // What is there now, in one piece of at most MaxBytesPerRead. A line that
    // brings bytes faster than they are handled (a flood) would otherwise
    // keep this loop, and the memory it fills, growing for as long as the
    // flood lasts, with the event loop (timers, signals) shut out. The rest
    // is read from the event loop, after what waits there.
    const QByteArray bytes = m_port->isActive() ? m_port->read(MaxBytesPerRead) : QByteArray();
    if (bytes.size() == MaxBytesPerRead && !m_moreQueued) {
        m_moreQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_moreQueued = false;
                readArrived();
            },
            Qt::QueuedConnection);
    }
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}
