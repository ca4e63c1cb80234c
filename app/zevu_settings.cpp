// The per-user settings: port, baud rate, rig model, CI-V address and the
// first ten entries of the message history.
#include "zevu.h"

#include "addressedit.h"
#include "civtext.h"

#include <QComboBox>
#include <QSettings>

#include <stdexcept>

namespace {
const char *const Organisation = "Marvek-soft";
const char *const Application = "icom-civ";
constexpr int StoredHistoryEntries = 10;
const int MenuBaudrates[] = {1200, 2400, 4800, 9600, 19200};
const char *const ModelNames[] = {"IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2"};

QString HistoryName(int i)
{
    return QStringLiteral("km%1").arg(i);
}

std::runtime_error SettingsError(const QString &Text)
{
    return std::runtime_error(Text.toStdString());
}

// Reads a text value; a missing one reads as empty text.
QString ReadString(const QSettings &s, const QString &Name)
{
    const QVariant v = s.value(Name);
    if (!v.isValid())
        return QString();
    if (v.typeId() != QMetaType::QString)
        throw SettingsError(QStringLiteral("Invalid data type for '%1' in %2").arg(Name, s.fileName()));
    return v.toString();
}

// Reads a whole number; a missing value or one that is not a whole number
// stops the load.
int ReadInteger(const QSettings &s, const QString &Name)
{
    const QVariant v = s.value(Name);
    if (!v.isValid())
        throw SettingsError(QStringLiteral("The setting '%1' is missing in %2").arg(Name, s.fileName()));
    // Read back from the file a number is a text; written in this run it is
    // still the number that was written.
    bool ok = false;
    int value = 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        value = v.toString().trimmed().toInt(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        value = v.toInt(&ok);
        break;
    default:
        break;
    }
    if (!ok)
        throw SettingsError(QStringLiteral("Invalid data type for '%1' in %2").arg(Name, s.fileName()));
    return value;
}

void CheckWritten(QSettings &s)
{
    s.sync();
    if (s.status() != QSettings::NoError)
        throw SettingsError(QStringLiteral("The settings could not be saved to %1").arg(s.fileName()));
}

}  // namespace

bool Tzevform::LoadSettings()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    if (s.status() != QSettings::NoError || s.childKeys().isEmpty())
        return false;

    // All five values are read before any is used: a file that fails half
    // way leaves the window as it was, and no value from it reaches the port.
    const QString portName = ReadString(s, QStringLiteral("port"));
    int baudrate = ReadInteger(s, QStringLiteral("speed"));
    int portNumber = ReadInteger(s, QStringLiteral("pnum"));
    QString modelName = ReadString(s, QStringLiteral("mod"));
    const int adr = ReadInteger(s, QStringLiteral("adr"));

    // Values the window cannot use fall back to the first-start defaults
    // instead of reaching the port or the model table.
    if (portNumber < 1 || portNumber > 8)
        portNumber = 1;
    if (std::find(std::begin(MenuBaudrates), std::end(MenuBaudrates), baudrate) == std::end(MenuBaudrates))
        baudrate = 9600;
    if (std::none_of(std::begin(ModelNames), std::end(ModelNames),
                     [&modelName](const char *m) { return modelName == QLatin1String(m); }))
        modelName = QStringLiteral("IC-756Pro");

    // The port's name always agrees with the port that is opened.
    FPortName = portName == QStringLiteral("COM%1").arg(portNumber) ? portName
                                                                    : QStringLiteral("COM%1").arg(portNumber);
    FBaudrate = baudrate;
    FPortNumber = portNumber;
    FModelName = modelName;
    FCivAddress = static_cast<std::uint8_t>(adr & 0xFF);
    edadr->SetText(QStringLiteral("%1").arg(FCivAddress, 2, 16, QLatin1Char('0')).toUpper());

    for (int i = 0; i < StoredHistoryEntries; ++i) {
        const QVariant v = s.value(HistoryName(i));
        const QString text = v.typeId() == QMetaType::QString ? TrimmedBlanks(v.toString()) : QString();
        if (!text.isEmpty())
            AddToHistory(text);
    }
    return true;
}

void Tzevform::SaveSettings()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    s.setValue(QStringLiteral("port"), FPortName);
    s.setValue(QStringLiteral("speed"), FBaudrate);
    s.setValue(QStringLiteral("pnum"), FPortNumber);
    s.setValue(QStringLiteral("mod"), FModelName);
    // The address is saved from the field, so what the user typed (or a
    // model change put there) is what the next start shows. A text that is
    // not hexadecimal stops here: the four values above are still saved.
    const QString adrText = edadr->Text();
    if (!IsHexNumber(adrText)) {
        CheckWritten(s);
        throw SettingsError(QStringLiteral("'%1' is not a valid hexadecimal CI-V address").arg(adrText));
    }
    s.setValue(QStringLiteral("adr"), adrText.toInt(nullptr, 16));
    const int n = qMin(cb1->count(), StoredHistoryEntries);
    for (int i = 0; i < n; ++i)
        s.setValue(HistoryName(i), cb1->itemText(i));
    CheckWritten(s);
}

void Tzevform::WriteEmptyStoredHistory()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    for (int i = 0; i < StoredHistoryEntries; ++i)
        s.setValue(HistoryName(i), QString());
    CheckWritten(s);
}
