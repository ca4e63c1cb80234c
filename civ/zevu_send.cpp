// Composing CI-V command frames and sending them to the rig.
#include "zevu.h"

#include "Serial4.h"
#include "addressedit.h"

#include <stdexcept>

namespace {
constexpr char Preamble = '\xFE';
constexpr char EndOfMessage = '\xFD';
constexpr char ControllerAddress = '\xE0';
}  // namespace

bool Tzevform::SendCommand(std::uint8_t Address, const QByteArray &Body)
{
    if (!Serial1->Active())
        return false;
    FGotOk = false;
    FGotNg = false;
    QByteArray frame;
    frame.reserve(Body.size() + 5);
    frame.append(Preamble);
    frame.append(Preamble);
    frame.append(static_cast<char>(Address));
    frame.append(ControllerAddress);
    frame.append(Body);
    frame.append(EndOfMessage);
    Serial1->WriteString(frame);
    return Serial1->BytesTransferred() == static_cast<std::uint32_t>(frame.size());
}

int Tzevform::GetCivAddress() const
{
    return ParseCivAddress(edadr->Text());
}

int Tzevform::ParseCivAddress(const QString &Text)
{
    const int address = CivAddressOf(Text);
    if (address < 0)
        throw std::invalid_argument(("'" + Text + "' is not a valid hexadecimal CI-V address").toStdString());
    return address;
}

int Tzevform::CivAddressOf(const QString &Text)
{
    if (Text.isEmpty())
        return 0;
    // Blanks and control characters at the end are dropped; anywhere else
    // they make the text invalid, like any character that is no hex digit.
    QString digits = Text;
    while (!digits.isEmpty() && digits.back().unicode() <= 0x20)
        digits.chop(1);
    if (!IsHexNumber(digits))
        return -1;
    return static_cast<int>(digits.toUInt(nullptr, 16) & 0xFF);
}

bool Tzevform::IsHexNumber(const QString &Text)
{
    if (Text.isEmpty() || Text.size() > 8)
        return false;
    for (QChar c : Text) {
        const char16_t u = c.toUpper().unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

QByteArray Tzevform::SerialItemBody(int Setting) const
{
    QByteArray body("\x1A\x05", 2);
    body.append(static_cast<char>(SerialItemCode(Setting)));
    return body;
}

std::uint8_t Tzevform::SerialItemCode(int Setting) const
{
    // The IC-756Pro2 numbers the three serial-number settings 47 to 49,
    // the other rig that has them 51 to 53.
    const std::uint8_t first = FModelName == QLatin1String("IC-756Pro2") ? 0x47 : 0x51;
    return static_cast<std::uint8_t>(first + Setting);
}
