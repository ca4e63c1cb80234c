// What went wrong on a serial line (serialfault.h), with the system's text
// for it. The text of a value is the system's text for the code that caused
// it, or the port's own text for the values that no system call causes.
#pragma once

#include "serialfault.h"

#include <QMetaType>
#include <QString>

// The text of a failure: the port's own for NotActive, StringTooLong and
// BadBaudRate, else the system's text for its code.
QString serialErrorText(const SerialFault &fault);

Q_DECLARE_METATYPE(SerialError)
