#pragma once

#include <string>
#include <string_view>

// Text encodings of files: UTF-8 inside the program; text read from files is UTF-8 when valid, otherwise
// Shift-JIS (CP932).

// True when the bytes form valid UTF-8.
bool utf8_valid(std::string_view bytes);

// The bytes as UTF-8: unchanged when valid UTF-8 (a leading byte-order mark removed), otherwise decoded from
// CP932; a byte sequence that cannot be decoded becomes "?".
std::string text_to_utf8(std::string_view bytes);
