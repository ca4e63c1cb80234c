#include "rigmodels.h"

namespace civ {

const std::vector<RigModel> &rigModels()
{
    // The IC-756 models keep 55 characters per memory, the IC-746 ones 50.
    // The IC-746Pro and the IC-756Pro2 have the three serial-number
    // settings, each rig at its own item codes.
    static const std::vector<RigModel> models = {
        // name          id    mems len  speed  serial  style trigger number
        {"IC-746",       0x56, 4,   50,  true,  false,  0x00, 0x00,   0x00},
        {"IC-746Pro",    0x66, 4,   50,  true,  true,   0x51, 0x52,   0x53},
        {"IC-756Pro",    0x5C, 4,   55,  true,  false,  0x00, 0x00,   0x00},
        {"IC-756Pro2",   0x64, 4,   55,  true,  true,   0x47, 0x48,   0x49},
    };
    return models;
}

const RigModel *findRigModel(const QString &name)
{
    for (const RigModel &model : rigModels()) {
        if (name == QLatin1String(model.name))
            return &model;
    }
    return nullptr;
}

const std::vector<int> &supportedBaudRates()
{
    static const std::vector<int> rates = {1200, 2400, 4800, 9600, 19200};
    return rates;
}

QString modelIdText(std::uint8_t id)
{
    return QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace civ

QStringList civ::modelsWithId(std::uint8_t id)
{
    QStringList names;
    for (const RigModel &m : rigModels())
        if (m.id == id)
            names << QString::fromLatin1(m.name);
    return names;
}
