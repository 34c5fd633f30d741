#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// The batch log "morvex.log": appended entries that begin with the local time and a full-width colon.

// The log file while a logging batch run has it open; null otherwise (writers then skip logging).
extern std::FILE* g_log_file;

// Opens "morvex.log" in folder (empty: the current folder) for appending, creating one missing folder level;
// no message on failure (g_log_file stays null). Returns true when open.
bool log_open(std::string_view folder);

// Writes one entry "YYYY/MM/DD hh:mm:ss：text" with the local time; the text carries its own line end. The
// text is written as data, never used as a format; control characters other than its closing line end are
// written escaped ("\n", "\t", "\r", "\xHH"), so no text can begin another entry. An entry reaches the file
// in one write once it is whole: a text without its line end waits for the log_append that brings it. Does
// nothing when the log is not open.
void log_write(std::string_view text);

// Appends text (escaped as above) to the entry under way; with none, writes it as it stands. Nothing when the
// log is not open.
void log_append(std::string_view text);

// Closes the log when it is open; an entry still under way is ended with a line end first.
void log_close();

// The entry log_write writes for the given local time.
std::string log_format_entry(const std::tm& local_time, std::string_view text);
