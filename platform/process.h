// Starting a program without waiting for it.
#pragma once
#include <string>

namespace platform {

// Starts the program of a command line: words are separated by blanks, and a word in
// double quotes may hold blanks. The program is looked up in PATH when its name has no
// "/". Does not wait; false when it cannot be started.
bool process_start(const std::string &command_line);

// The desktop's opener, the viewer used until the user chooses another when it is installed.
constexpr const char *kDefaultViewer = "xdg-open";
// The path of a program found as process_start finds it ("" when there is none, or when
// the file is not executable).
std::string find_program(const std::string &name);
// Programs carry no extension here: the file pattern that shows them in a file dialog.
constexpr const char *kProgramPattern = "*";

}  // namespace platform
