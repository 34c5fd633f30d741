#pragma once

#include <string>

// The interface language: English when the message file "morvex.mes" is found at start-up, else Japanese.
// The message file also supplies the English captions of the main menu (in menu order) and the labels of
// the view command menu. No Qt here: the menu walk that consumes the captions lives in the shell.

// 1 when the English interface is active, 0 for Japanese.
extern int g_english;

// The message file found at start-up; empty when none (Japanese).
extern std::string g_message_file_path;

inline constexpr int kViewLabelCount = 21;       // slot 0 the view menu's title, 1..20 its buttons
inline constexpr int kToolParamLabelCount = 19;  // labels of the tool parameter panel

// The view command menu's labels: slot 0 the title, slots 1..20 a text of four characters followed by its
// accelerator suffix ("初期(&R)"); UTF-8.
extern std::string g_view_labels[kViewLabelCount];
// The tool parameter panel's labels (four characters each).
extern std::string g_tool_param_labels[kToolParamLabelCount];

// Looks for "morvex.mes" in the current folder, else in the program folder (exact name, else the one
// case-insensitive match), keeps it open for the readers below and sets g_english; g_message_file_path
// names it.
void lang_open_message_file();

// True while the message file is open.
bool lang_message_file_open();

// Closes the message file (when open).
void lang_close_message_file();

// The next line that does not begin with "#", a line feed or a carriage return, without its line end.
// False at the end of the file (line unchanged).
bool lang_read_text_line(std::string* line);

// The next caption and its level, skipping every line that begins neither with "[" nor with a blank:
//  "[text]" gives text, level 1 (a missing "]" costs no character of the text);
//  one blank, then text: level 2; two blanks, then text: level 3.
// Line ends are removed first. 0 at the end of the file (caption unchanged).
int lang_read_caption(std::string* caption);

// Reads the 21 label lines of the view command menu: the first line is the title, each following line
// gives its first four characters (padded with blanks) to the next button, whose accelerator suffix stays.
void lang_read_view_labels();

// Copies the English tool parameter labels over the slots that have one.
void lang_apply_tool_param_labels();

// The view label of a slot with its suffix; empty outside 0..20.
std::string lang_view_label(int slot);

// Japanese flag, default labels, file closed (tests).
void lang_reset();
