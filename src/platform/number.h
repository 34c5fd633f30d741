#pragma once

#include <string_view>

// Decimal-only number reading, independent of the process locale.
//
// The readers follow the C library's atof/atoi at the start of a text (leading white space, an optional sign,
// digits, a point, an exponent) but never accept hexadecimal, "inf" or "nan", which definition and NC files
// never meant. Text that holds no number reads as 0.

// The value of the decimal number at the start of text; 0 when there is none. *used (optional) gets the
// number of characters consumed including leading white space (0 when there is no number).
double num_atof(std::string_view text, int* used = nullptr);

// The integer at the start of text (atoi rules: no point, no exponent), clamped to the int range.
int num_atoi(std::string_view text, int* used = nullptr);

// Length of the decimal number (sign, digits, point, exponent) at the very start of text, without skipping
// white space; 0 when the text does not begin with a number.
int num_span(std::string_view text);
