#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Scanning of definition-file lines (tool, holder, controller, machine files and the offset write-back).
//
// A line keeps its newline. A scanning position is an index into the line owned by the caller; the functions
// move it as described. Numbers start at the first of "1234567890-." (so any other text, a "+" included, is
// skipped) and each further value of a statement follows a ",". A value whose "," is missing reads as 0 and
// leaves the position where it was.

// Advances pos over blanks and "=".
void parse_skip_blanks(int& pos, std::string_view line);

// Advances pos over blanks, tabs, "=" and full-width blanks (Shift-JIS 81 40 or UTF-8 E3 80 80).
void parse_skip_blanks_wide(int& pos, std::string_view line);

// Finds the first of "1234567890-.\n" at or after pos, moves pos there and stores the number read there
// (0 when that character is the newline). When there is none, stores 0 and leaves pos.
void parse_float(int& pos, std::string_view line, float& out);
void parse_double(int& pos, std::string_view line, double& out);

// Finds the next "," at or after pos; when found moves pos to it and continues as parse_float; otherwise
// stores 0 and leaves pos.
void parse_next_float(int& pos, std::string_view line, float& out);
void parse_next_double(int& pos, std::string_view line, double& out);

// Stores 0; finds the next ";" after pos and the first number character after it; reads that number (and
// moves pos to it) only when no "," lies between pos and the number.
void parse_semicolon_float(int& pos, std::string_view line, float& out);

// When a double quote follows pos and a second one follows it, name becomes the text between them, pos moves
// to the closing quote and the result is true. Otherwise name is cleared, pos moves to the next blank or tab
// (or the end of the line) and the result is false.
bool parse_quoted_name(int& pos, std::string_view line, std::string& name);

// 1 when a "%" occurs in text before the first "," (a "," must follow); else 0.
int parse_has_percent(std::string_view text);

// Index of the last occurrence of byte in text, skipping the second byte of every Shift-JIS double-byte
// character; -1 when absent.
int text_rfind_char_mb(std::string_view text, char byte);

// True when line holds keyword at pos, compared ignoring ASCII case over the keyword's length (a prefix test:
// test longer keywords before their prefixes).
bool parse_keyword_at(std::string_view line, int pos, std::string_view keyword);

// Reads one line (up to and including its "\n") from the file into line; a CR before the LF is dropped.
// Returns false at the end of the file when nothing was read.
bool read_text_line(std::FILE* file, std::string& line);
