// Packed-decimal (BCD) coding of the numbers that travel inside CI-V frames:
// key speed and serial number, four decimal digits in two bytes.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace civ {

// Two bytes carrying the four decimal digits of value, most significant pair
// first: 1234 becomes 12 34. Throws std::out_of_range, naming the value, for
// anything outside 0..9999 rather than sending a cut-off number.
QByteArray intToBcd(int value);

// The number that two BCD bytes encode. Nibbles above 9 are not rejected:
// they count with their own value times the weight of their place, so
// 00 0A is 10 and 0A 00 is 1000.
int bcdToInt(std::uint8_t first, std::uint8_t second);

}  // namespace civ
