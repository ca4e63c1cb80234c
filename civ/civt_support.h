// Packed-decimal (BCD) coding of the numbers that travel inside CI-V frames.
#pragma once

#include <QByteArray>
#include <cstdint>

// Two bytes carrying the four decimal digits of Value, most significant
// first: 1234 becomes 12 34. Throws std::out_of_range, naming the value,
// for anything outside 0 .. 9999 rather than sending a cut-off byte.
QByteArray IntToBcd(int Value);

// The number that two BCD bytes encode. Nibbles above 9 are not rejected:
// they count with their own value times the weight of their place.
int BcdToInt(std::uint8_t First, std::uint8_t Second);
