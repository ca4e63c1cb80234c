// The session's link over the program's serial port.
#pragma once

#include "riglink.h"

class SerialPort;

class SerialLink : public RigLink {
    Q_OBJECT

public:
    explicit SerialLink(SerialPort *port, QObject *parent = nullptr);

    // Sets a port up for a CI-V line: 8 data bits, no parity check, and
    // writes that wait for room in the transmit queue.
    static void setUpPort(SerialPort &port);

    bool isOpen() const override;
    bool send(const QByteArray &frame) override;

    // The most bytes one receive event hands on.
    static constexpr int MaxBytesPerRead = 4096;

private:
    void readArrived();

    SerialPort *m_port;
    bool m_moreQueued = false;
};
