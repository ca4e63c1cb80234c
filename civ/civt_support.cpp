#include "civt_support.h"

#include <stdexcept>
#include <string>

namespace {
// A pair 0 .. 99 becomes one byte whose hex digits are its decimal digits.
char PairToByte(int Pair)
{
    return static_cast<char>(((Pair / 10) << 4) | (Pair % 10));
}
}  // namespace

QByteArray IntToBcd(int Value)
{
    if (Value < 0 || Value > 9999)
        throw std::out_of_range("The value " + std::to_string(Value) +
                                " cannot be sent as a four-digit number (0 to 9999)");
    const int Low = Value % 100;
    const int High = (Value - Low) / 100;
    QByteArray Result;
    Result.append(PairToByte(High));
    Result.append(PairToByte(Low));
    return Result;
}

int BcdToInt(std::uint8_t First, std::uint8_t Second)
{
    return (First >> 4) * 1000 + (First & 0x0F) * 100 + (Second >> 4) * 10 + (Second & 0x0F);
}
