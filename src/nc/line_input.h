#pragma once

#include <string>
#include <vector>

#include "nc/nc_state.h"

// NC line input: delivers the program one text line at a time from the main file, subprogram files, in-memory
// subprograms or the look-ahead buffer; applies the controller's text replacements, the code check and
// optional block skip; keeps the line counters and decides the end of the program.
//
// NC files are bytes: only ASCII letters matter, a physical line is one block however long, LF and CRLF both
// end a line, a UTF-8 byte-order mark on a file's first line is skipped.

// Opens the main NC program for a run (remembers its folder for subprogram files; with "RUN TYPE" "MEMORY"
// indexes its subprograms, see nc_load_memory_program). False when it cannot be opened.
bool nc_open_program(const std::string& path);

// Closes the main program and every open subprogram file.
void nc_close_program();

// Reads the next line into g_nc_state.in.line; 1 when a line is available, 0 when none is given on this call
// (end of input, end of a subprogram file, a code-check alarm).
int nc_read_line();

// Whether the next line of the main program, read here and left to be read again, is a plain move: words
// of N, G0 to G3, X, Y, Z, I, J, K, R and F (capital letters, plain numbers) and blanks alone, with at least
// one of X, Y and Z. False at the program's end, on a subprogram level and before the first line.
bool nc_next_line_plain();

// 1 when the run stops before the line at hand (the look-ahead line when PRE READ holds lines).
int nc_check_stop();

// The stop decision for one line by the current stop mode.
int nc_check_stop_option(const std::string& line);

// 1 when the current line is switched off by optional block skip.
int nc_is_block_skipped();

// Applies the controller's REPLACE pairs to the line in place.
void nc_apply_replace_macros(std::string& line);

// Replaces old_length characters at position at by text.
void nc_replace_span(std::string& line, size_t at, size_t old_length, const std::string& text);

// CODE CHECK of one line; 1 when alarm 4 or 5 was raised (column and character kept in g_nc_state.in).
int nc_check_line_codes(const std::string& line, int* column);

// "RUN TYPE" "MEMORY": indexes the subprograms of the NC file (rebuilt only when the file changed).
void nc_load_memory_program();

// Index of O number in the in-memory subprograms, or -1.
int nc_find_subprogram(int number);

// Frees the in-memory program, closes the levels and clears the index (at exit and before the controller
// file is read again).
void nc_reset_program_buffers();

// Appends the current line and its number to the PRE READ buffer.
void nc_preread_append_line();

// Moves the PRE READ cursor on.
void nc_preread_advance();

// Opens a subprogram file at the next level: the first of names (each joined to the NC folder as given, an
// absolute name taken as it stands) that exists exactly, else the first with one case-insensitive match.
// False (and a warning) when none opens or four levels are already open. An empty shown_name shows the file
// name that opened.
bool nc_call_subprogram_file(const std::vector<std::string>& names, const std::string& shown_name);

// Enters the in-memory subprogram at index entry at the next level; false at the level limit.
bool nc_call_subprogram_memory(int entry, int number);

// Returns from the current subprogram level (M99, "RTS").
void nc_return_from_subprogram();

// The line counter of the current level (the main line count at level 0).
int nc_level_line();
