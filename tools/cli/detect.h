// tolvane-cli detect: which rig answers on which device at which rate.
#pragma once

// Probes every serial device (and every device a COM port is mapped to) at
// every rate, with the ID query only; prints what answered. Returns the
// exit status: 0 when a rig answered, 2 when none did.
int detectRigs(bool json);
