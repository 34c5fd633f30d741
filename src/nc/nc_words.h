#pragma once

#include <cstring>

// NC number words: a word's text runs from the character after its letter up to the next ASCII letter, "("
// or the line end "\n". Only ASCII letters count as letters; every other byte is part of the text.

inline bool nc_is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ASCII upper case; every other byte unchanged.
inline char nc_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// End of the word text that starts at b (e: the end of the line).
inline const char* nc_word_end(const char* b, const char* e) {
  while (b < e) {
    char c = *b;
    if (nc_is_letter(c) || c == '(' || c == '\n') break;
    ++b;
  }
  return b;
}

// Whether the word text holds a decimal point.
inline bool nc_has_point(const char* b, const char* e) {
  return std::memchr(b, '.', static_cast<size_t>(e - b)) != nullptr;
}

// The decimal value at the start of the word text (blanks, sign, digits, point, digits); 0 when there is
// none. Correctly rounded; never hexadecimal, infinite or NaN.
double nc_parse_value(const char* b, const char* e);

// The integer at the start of the word text (atoi rules), clamped to the int range.
int nc_parse_int(const char* b, const char* e);
