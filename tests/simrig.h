// The simulated rig that the end-to-end tests start from: contest texts in
// M1, M2 and M4, M3 empty, and every keyer setting away from its default.
#pragma once

#include "rigsim.h"

#include <string>

namespace rigfixture {

inline rigsim::DeviceOptions Rig(const std::string &model)
{
    rigsim::DeviceOptions d;
    d.model = model;
    d.memories = {"CQ TEST DE K1ABC", "TU 5NN", "", "QRZ?"};
    d.keySpeed = 28;
    d.numberStyle = 3;
    d.trigger = 2;  // M3: the simulator counts M1 as 0, the window as memory 1
    d.serialNumber = 1234;
    return d;
}

}  // namespace rigfixture
