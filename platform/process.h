// Starting a program without waiting for it.
#pragma once
#include <string>

namespace platform {

// Starts the program of a command line: words are separated by blanks, and a word in
// double quotes may hold blanks. The program is looked up in PATH when its name has no
// "/". Does not wait; false when it cannot be started.
bool process_start(const std::string &command_line);

// The text viewer used until the user chooses another.
constexpr const char *kDefaultViewer = "xdg-open";
// Programs carry no extension here: the file pattern that shows them in a file dialog.
constexpr const char *kProgramPattern = "*";

}  // namespace platform
