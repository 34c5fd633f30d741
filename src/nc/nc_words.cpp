/*
 * Reads the numbers of NC words straight from a character range, without needing a terminating
 * zero. Both readers skip blanks, take one sign and stop at the first character that does not fit;
 * text without digits gives 0.
 */
#include "nc/nc_words.h"

#include <cstdint>

#include "platform/number.h"

namespace {

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// Exact: the digits form an integer below 2^53 divided by an exact power of ten, else the library reader.
double nc_parse_value(const char* b, const char* e) {
  const char* p = b;
  while (p < e && (*p == ' ' || *p == '\t')) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  uint64_t mant = 0;
  int digits = 0, frac = 0;
  bool any = false;
  // Leading zeros do not count as digits. Up to 15 significant digits stay below 2^53, so "-12.50"
  // becomes 1250 / 100 = 12.5 exactly and is then negated.
  while (p < e && *p >= '0' && *p <= '9') {
    if (mant || *p != '0') ++digits;
    mant = mant * 10 + static_cast<uint64_t>(*p - '0');
    any = true;
    ++p;
    if (digits > 15) return num_atof(std::string_view(b, static_cast<size_t>(e - b)));
  }
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') {
      if (mant || *p != '0') ++digits;
      mant = mant * 10 + static_cast<uint64_t>(*p - '0');
      ++frac;
      any = true;
      ++p;
      // The table of powers ends at 1e22, so more decimals must go to the library reader.
      if (digits > 15 || frac > 22) return num_atof(std::string_view(b, static_cast<size_t>(e - b)));
    }
  }
  if (!any) return 0.0;
  double v = static_cast<double>(mant) / kPow10[frac];
  return neg ? -v : v;
}

int nc_parse_int(const char* b, const char* e) {
  const char* p = b;
  while (p < e && (*p == ' ' || *p == '\t')) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  int64_t v = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    // Stops growing above 10^10, far inside 64 bits, while the remaining digits are still
    // consumed; the clamp below then applies.
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int>(v);
}
