#pragma once
// The program's whole-number rules: rounding to the nearest with halves to the even neighbour,
// integer division truncating toward zero, and reading the number at the start of a text.

#include <QString>
#include <cmath>

namespace morvane
{

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline long long roundHalfEven(double x)
{
    return static_cast<long long>(std::nearbyint(x));
}

// The decimal number at the start of a text, leading blanks skipped; 0 when there is none.
// "12ab" -> 12, " 3.5" -> 3.5, "abc" -> 0, "" -> 0.
double leadingNumber(const QString& text);

} // namespace morvane
