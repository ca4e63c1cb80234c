#include "seriallink.h"

#include "serialport.h"

SerialLink::SerialLink(SerialPort *port, QObject *parent) : RigLink(parent), m_port(port)
{
    m_port->onRxData = [this](SerialPort *) { readArrived(); };
    m_port->onLineLost = [this](SerialPort *) { emit lost(); };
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
    // Everything that is there now, in one piece; the port hands over the
    // next receive event only after this one has been handled.
    QByteArray bytes;
    std::uint8_t b = 0;
    while (m_port->isActive() && m_port->readChar(b) == 1)
        bytes.append(static_cast<char>(b));
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}
