#pragma once

#include <string>
#include <string_view>
#include <vector>

// Starting other programs: always from an argument vector, never through a shell.

// Splits an option template into arguments: blanks and tabs separate them, a pair of double quotes groups
// blanks into one argument (the quotes themselves are dropped); nothing else is special.
std::vector<std::string> launch_split_arguments(std::string_view text);

// Replaces "%1" by p1 and "%2" by p2 inside each argument in one pass from left to right, so that a "%2"
// that arrives inside p1 is kept as it is.
std::vector<std::string> launch_substitute(const std::vector<std::string>& args, std::string_view p1,
                                           std::string_view p2);

// The program a name starts: the name itself when it holds a "/" and is an executable file, otherwise the
// first executable file of that name in the folders of PATH; "" when there is none.
std::string launch_find_program(std::string_view name);

// Starts argv[0] (looked up as launch_find_program does) with the arguments argv, detached: in its own
// session, standard input from /dev/null, never waited for and never left as a zombie. Returns false with
// the reason in *error when it could not be started (not found, not executable, exec failed).
bool launch_start(const std::vector<std::string>& argv, std::string* error = nullptr);

// Opens a file or URL in the desktop's default program ("xdg-open target").
bool launch_open_default(const std::string& target, std::string* error = nullptr);
