#include "bcd.h"

#include <stdexcept>
#include <string>

namespace {
constexpr int MaxBcdValue = 9999;  // four digits

// A pair 0..99 becomes one byte whose hex digits are its decimal digits.
char pairToByte(int pair)
{
    return static_cast<char>(((pair / 10) << 4) | (pair % 10));
}
}  // namespace

namespace civ {

QByteArray intToBcd(int value)
{
    if (value < 0 || value > MaxBcdValue)
        throw std::out_of_range("The value " + std::to_string(value) +
                                " cannot be sent as a four-digit number (0 to 9999)");
    QByteArray result;
    result.append(pairToByte(value / 100));
    result.append(pairToByte(value % 100));
    return result;
}

int bcdToInt(std::uint8_t first, std::uint8_t second)
{
    return (first >> 4) * 1000 + (first & 0x0F) * 100 + (second >> 4) * 10 + (second & 0x0F);
}

}  // namespace civ
