#pragma once

#include <string>

// The interface language: English when the message file "morvex.mes" is found at start-up (in the current
// folder, else in the program folder), else Japanese.

// 1 when the English interface is active, 0 for Japanese.
extern int g_english;

// The message file found at start-up; empty when none (Japanese).
extern std::string g_message_file_path;

// Looks for "morvex.mes" and sets g_english.
void lang_open_message_file();
