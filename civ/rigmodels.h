// The supported rigs and what each one offers. Every other place reads this
// table, so a new rig is one row in rigmodels.cpp.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The bytes that name a setting after 1A 05: one on the older rigs, two on
// the newer ones. Empty: the rig has no such setting.
struct SettingItem {
    constexpr SettingItem() = default;
    constexpr SettingItem(std::uint8_t code) : size(1), bytes{code, 0} {}
    constexpr SettingItem(std::uint8_t high, std::uint8_t low) : size(2), bytes{high, low} {}

    bool isEmpty() const { return size == 0; }
    QByteArray toBytes() const { return QByteArray(reinterpret_cast<const char *>(bytes), size); }
    bool operator==(const SettingItem &o) const { return toBytes() == o.toBytes(); }

    std::uint8_t size = 0;
    std::uint8_t bytes[2] = {0, 0};
};

struct RigModel {
    const char *name;               // "IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2"
    std::uint8_t id;                // the ID it answers the ID query with, also its default CI-V address
    int memoryCount;                // keyer memories M1..Mn
    int memoryLength;               // characters per memory
    bool hasKeySpeed;
    bool hasSerialNumberSettings;   // short number style, count-up trigger, current serial number
    SettingItem numberStyleItem;    // empty without the settings
    SettingItem triggerItem;
    SettingItem serialNumberItem;
    // The characters a memory takes; null: any printable ASCII (20..7E).
    const char *keyerCharacters = nullptr;
    // Lower case is sent as typed; otherwise it is sent in upper case.
    bool keepsLowerCase = false;
    // Other names of rigs that answer with the same ID and keep the same
    // memories, shown beside the name ("IC-7400").
    const char *alsoKnownAs = nullptr;

    // The name with the other names, as menus show it: "IC-746Pro / IC-7400".
    QString displayName() const;
};

namespace civ {

// In menu order.
const std::vector<RigModel> &rigModels();

// The row of that name, exact and case-sensitive; nullptr if unknown.
const RigModel *findRigModel(const QString &name);

// The line speeds the rigs offer, slowest first.
const std::vector<int> &supportedBaudRates();

// An ID as the address field and the ID list show it: two upper-case hex digits, "5C".
QString modelIdText(std::uint8_t id);
// The models that answer the ID query with this ID (several rigs may share
// one), in table order.
QStringList modelsWithId(std::uint8_t id);

}  // namespace civ
