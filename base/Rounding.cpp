/*
 * Reads the number at the start of typed text and scales one picture side to the other, both
 * giving 0 for input they cannot use.
 */
#include "base/Rounding.h"

#include <cstdlib>

namespace morvane
{

double leadingNumber(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int end = i;
    if (end < n && (text[end] == '+' || text[end] == '-')) ++end;
    auto isAsciiDigit = [&](int k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    int digits = 0;
    for (; isAsciiDigit(end); ++end)
        ++digits;
    // Digits on both sides of the dot share one count, so ".5" passes the check below and "-."
    // does not.
    if (end < n && text[end] == '.') {
        ++end;
        for (; isAsciiDigit(end); ++end)
            ++digits;
    }
    if (digits == 0) return 0.0;
    const QString number = text.mid(i, end - i);
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double proportionalSide(double typed, long long num, long long den)
{
    if (den <= 0 || num < 0 || !std::isfinite(typed)) return 0;
    constexpr double kExactLimit = 2147483648.0; // products of two such numbers fit 64 bits
    // A negative typed value needs the step down: -5 x 1 / 2 divides to -2 with a remainder, then
    // becomes -3.
    if (typed == std::trunc(typed) && std::fabs(typed) < kExactLimit && num < kExactLimit) {
        const long long product = static_cast<long long>(typed) * num;
        long long side = product / den;
        if (product % den != 0 && product < 0) --side; // toward minus infinity, as floor does
        return double(side);
    }
    // Fractions and numbers from 2147483648 up are worked in doubles, so large products may be
    // rounded before the floor.
    return std::floor(typed * double(num) / double(den));
}

} // namespace morvane
