// What the logger-file sources share that is no part of their interface.
#pragma once

#include <QRegularExpression>

namespace loggerkeys {

// A line of Not1MM's cwmacros.txt: page (R or S), key number, caption,
// message (the rest of the line).
const QRegularExpression &not1mmLinePattern();

}  // namespace loggerkeys
