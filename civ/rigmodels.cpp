#include "rigmodels.h"

QString RigModel::displayName() const
{
    QString text = QString::fromLatin1(name);
    if (alsoKnownAs)
        text += QStringLiteral(" / ") + QString::fromLatin1(alsoKnownAs);
    return text;
}


namespace civ {

const std::vector<RigModel> &rigModels()
{
    // The IC-756 models keep 55 characters per memory, the IC-746 ones 50.
    // The IC-746Pro and the IC-756Pro2 have the three serial-number
    // settings, each rig at its own item codes. The IC-7400 answers with the
    // IC-746Pro's ID.
    //
    // The later rigs come from Icom's published CI-V references (each
    // row's sources are in docs/models.md): memories of 70 characters, a
    // keyer character table of their own, and no serial-number settings
    // here, since their item codes are not published where we could find them.
    static const char *const Keyer = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /?,.@^*";
    static const char *const KeyerLowerCase =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz /?,.@^*";
    static const std::vector<RigModel> models = {
        // name          id    mems len  speed  serial  style trigger number  characters  lower case  also
        {"IC-746",       0x56, 4,   50,  true,  false,  {},   {},     {}},
        {"IC-746Pro",    0x66, 4,   50,  true,  true,   0x51, 0x52,   0x53,   nullptr,    false,      "IC-7400"},
        {"IC-756Pro",    0x5C, 4,   55,  true,  false,  {},   {},     {}},
        {"IC-756Pro2",   0x64, 4,   55,  true,  true,   0x47, 0x48,   0x49},
        {"IC-7410",      0x80, 4,   70,  true,  false,  {},   {},     {},     KeyerLowerCase, true},
        {"IC-9100",      0x7C, 4,   70,  true,  false,  {},   {},     {},     KeyerLowerCase, true},
        {"IC-7700",      0x74, 4,   70,  false, false,  {},   {},     {},     Keyer},
        {"IC-705",       0xA4, 8,   70,  true,  false,  {},   {},     {},     Keyer},
        {"IC-7610",      0x98, 8,   70,  true,  false,  {},   {},     {},     Keyer},
        {"IC-7851",      0x8E, 8,   70,  false, false,  {},   {},     {},     Keyer},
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
    // The faster rates are those of the later rigs' USB CI-V ports.
    static const std::vector<int> rates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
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
