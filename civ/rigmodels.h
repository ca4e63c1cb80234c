// The supported rigs and what each one offers. Every other place reads this
// table, so a new rig is one row in rigmodels.cpp.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct RigModel {
    const char *name;               // "IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2"
    std::uint8_t id;                // the ID it answers the ID query with, also its default CI-V address
    int memoryCount;                // keyer memories M1..Mn
    int memoryLength;               // characters per memory
    bool hasKeySpeed;
    bool hasSerialNumberSettings;   // short number style, count-up trigger, current serial number
    std::uint8_t numberStyleItem;   // item codes of command 1A 05 (0 without the settings)
    std::uint8_t triggerItem;
    std::uint8_t serialNumberItem;
};

namespace civ {

// In menu order.
const std::vector<RigModel> &rigModels();

// The row of that name, exact and case-sensitive; nullptr if unknown.
const RigModel *findRigModel(const QString &name);

// The line speeds the rigs offer, slowest first: 1200, 2400, 4800, 9600, 19200.
const std::vector<int> &supportedBaudRates();

// An ID as the address field and the ID list show it: two upper-case hex digits, "5C".
QString modelIdText(std::uint8_t id);
// The models that answer the ID query with this ID (several rigs may share
// one), in table order.
QStringList modelsWithId(std::uint8_t id);

}  // namespace civ
