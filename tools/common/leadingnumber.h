#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

// The number at the start of a text, read the way the bit-rate box has
// always been read: blanks, tabs and line feeds anywhere are ignored, then
// a sign, digits, one decimal point and an exponent; reading stops at the
// first other character, and a text without a number gives 0. No locale:
// Qt sets LC_NUMERIC from the environment, which would bend strtod.
// Marlune and the encoder both read the bit rate this way, so the encoder
// gets the rate that Marlune accepted.
inline double leadingNumber(std::string_view text)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            s += c;

    const char *p = s.data();
    const char *end = p + s.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // from_chars would also take "inf" and "nan"; those are no numbers here.
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec == std::errc::result_out_of_range) {
        const std::string_view read(p, size_t(r.ptr - p));
        const size_t e = read.find_first_of("eE");
        value = (e != std::string_view::npos && e + 1 < read.size() && read[e + 1] == '-') ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}
