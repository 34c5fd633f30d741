/*
 * Reads the number at the start of a text and ignores what follows it, whatever locale the process
 * has set. num_span measures a decimal number without leading blanks, num_atof converts the span
 * it finds, and num_atoi scans its digits itself. Both conversions skip leading blanks and count
 * them in used, which is 0 when there is no number.
 */
#include "platform/number.h"

#include <charconv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int skip_space(std::string_view text) {
  int i = 0;
  while (i < static_cast<int>(text.size()) && is_space(text[i])) ++i;
  return i;
}

}  // namespace

int num_span(std::string_view text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  // Digits on one side of the point are enough: "5." and ".5" count, a lone sign or point does
  // not.
  if (digits == 0) return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is taken only if it has a digit: "2e+3" gives 4, "2e+" gives 1.
    int j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && is_digit(text[j])) {
      while (j < n && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

double num_atof(std::string_view text, int* used) {
  const int start = skip_space(text);
  std::string_view rest = text.substr(start);
  const int len = num_span(rest);
  if (used) *used = len ? start + len : 0;
  if (len == 0) return 0.0;
  std::string_view body = rest.substr(0, len);
  bool negative = false;
  // from_chars does not accept a leading plus, so the sign is handled here.
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  double value = 0.0;
  auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value untouched on range errors: take the C locale's strtod result, with an
    // overflow kept finite so that no infinity reaches the callers.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminated string, which a view does not promise.
    std::string copy(body);
    value = strtod_l(copy.c_str(), nullptr, c_locale);
    if (std::isinf(value)) value = DBL_MAX;
  }
  return negative ? -value : value;
}

int num_atoi(std::string_view text, int* used) {
  const int n = static_cast<int>(text.size());
  int i = skip_space(text);
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  int digits = 0;
  while (i < n && is_digit(text[i])) {
    // Once past INT_MAX + 1 the value stops growing, so it cannot overflow yet is still clamped
    // below; the remaining digits still count in used.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
    ++i, ++digits;
  }
  if (used) *used = digits ? i : 0;
  if (digits == 0) return 0;
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
