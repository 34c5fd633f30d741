#pragma once

#include <string>
#include <string_view>

// Small text helpers of the dialogs: a one-operator expression, digit grouping, extension lists.

// Reads the number that starts text (decimal-only, white space skipped) into *out. When an operator out of
// "-+*/" follows that number, the number after the operator is combined with it (a division by zero leaves
// the first value) and the result is 1; a plain number gives 0. "10-3" is 7, "-10-3" -13, "2*-3" -6, "8/0" 8,
// "-5" -5 and "1e-3" 0.001 (an exponent belongs to its number).
int eval_simple_expr(std::string_view text, double* out);

// The text with a "," after every third character from the right while more digits follow ("1234567"
// becomes "1,234,567"); a leading sign is not grouped.
std::string format_thousands(std::string_view text);

// 1 when enabled and the name ends (case-insensitively) with one of the ";"-separated items of list, else 0.
// Empty items never match.
int name_ends_with_suffix_list(bool enabled, std::string_view name, std::string_view list);

// printf into a string (C locale), as long as the text is.
std::string text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
