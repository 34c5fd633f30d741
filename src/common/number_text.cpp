/*
 * Text helpers for simple arithmetic, digit grouping, suffix matching and printf-style formatting;
 * they share no state.
 */
#include "common/number_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <cctype>

#include "platform/number.h"

// Evaluates at most one operator and returns 1 when it finds one; otherwise out holds the plain
// number. For "-5-3" the search begins after "-5", so the second minus is the operator and the
// result is -8.
int eval_simple_expr(std::string_view text, double* out) {
  *out = num_atof(text);
  const std::size_t start = text.find_first_of("1234567890-.\n");
  if (start == std::string_view::npos) return 0;
  // The operator is looked for after the number that starts there, so that its sign or exponent is never
  // taken for one; when no number starts there, right after its first character.
  const int span = num_span(text.substr(start));
  const std::size_t after = start + static_cast<std::size_t>(span > 0 ? span : 1);
  const std::size_t op = text.find_first_of("-+*/", after);
  if (op == std::string_view::npos) return 0;
  const double a = *out;
  const double b = num_atof(text.substr(op + 1));
  switch (text[op]) {
    case '+':
      *out = a + b;
      break;
    case '-':
      *out = a - b;
      break;
    case '*':
      *out = a * b;
      break;
    default:
      // Division by zero leaves the first number in out, and the return value is still 1.
      if (b != 0.0) *out = a / b;
      break;
  }
  return 1;
}

std::string format_thousands(std::string_view text) {
  std::size_t lead = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) lead = 1;
  const std::string_view digits = text.substr(lead);
  std::string out(text.substr(0, lead));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    const std::size_t left = digits.size() - i - 1;
    // A comma follows when a multiple of three characters remains: "-1234567" gives "-1,234,567".
    // Every character after the sign counts as a digit, so the text should be a whole number.
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

int name_ends_with_suffix_list(bool enabled, std::string_view name, std::string_view list) {
  if (!enabled) return 0;
  while (true) {
    const std::size_t semi = list.find(';');
    const std::string_view item = list.substr(0, semi);
    // Empty items, as in ".nc;;.txt", are passed over; otherwise they would match every name.
    if (!item.empty() && item.size() <= name.size()) {
      const std::string_view tail = name.substr(name.size() - item.size());
      bool equal = true;
      for (std::size_t i = 0; i < item.size() && equal; ++i)
        equal = std::tolower(static_cast<unsigned char>(tail[i])) ==
                std::tolower(static_cast<unsigned char>(item[i]));
      if (equal) return 1;
    }
    if (semi == std::string_view::npos) return 0;
    list.remove_prefix(semi + 1);
  }
}

std::string text_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It uses a copy because vsnprintf consumes its argument list, and
  // the second pass needs it from the start.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}
