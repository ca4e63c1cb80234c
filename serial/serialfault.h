// What went wrong on a serial line, as one value that callers can test.
//
// The port layer below (the tty line, the network line, the Windows line)
// turns its own system codes into these values; nothing above serial/ sees
// a system code. Plain C++: the port layer builds without Qt.
#pragma once

#include <cstdint>

enum class SerialError : std::uint8_t {
    None,               // nothing has failed
    NotActive,          // an operation on a closed port: "The port is not active"
    StringTooLong,      // a write larger than the transmit queue: "String too long for Tx buffer"
    BadBaudRate,        // a rate outside the table: "Baudrate is not valid"
    Pending,            // a write not done in its time: merely pending, never shown
    NoDevice,           // the device named is not there
    AccessDenied,       // the user may not open the device
    Busy,               // another program holds the device
    NotSerialPort,      // the device is not a serial port
    BadDeviceName,      // the setting names no single device, or no valid tcp://HOST:PORT
    SettingsRefused,    // the device does not take the frame settings asked for
    FlowUnsupported,    // the flow control asked for does not exist on this system
    ConnectionRefused,  // nothing accepts connections at a network device's port
    HostNotFound,       // a network device's host name is unknown
    LookupTimedOut,     // a network device's host name found no answer in time
    Unreachable,        // a network device's host did not answer
    LineLost,           // the line went away: a hang-up, a pulled adapter, a closed connection
    System,             // any other failure of the system: its text says which
};

// A failure as the layer reports it: the value, and the system's own code
// behind it (0 for the values no system call causes), for its text.
struct SerialFault {
    SerialError error = SerialError::None;
    int systemCode = 0;
};
