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

// floor(typed x num / den), the other side of a picture of proportion num : den. Whole numbers
// are worked in exact integers, so a proportion that comes out whole stays whole both ways
// (400 on a 200 x 150 picture gives 300, and 300 gives 400 back). 0 when den is not positive.
double proportionalSide(double typed, long long num, long long den);

} // namespace morvane
