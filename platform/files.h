// Finding files and the drives of the launcher's directory browsers. This system has one
// root: it is shown as the single pseudo-drive C, whose root directory is "/".
#pragma once
#include <string>
#include <vector>

namespace platform {

struct FileEntry {
    std::string name;
    bool directory;
};

// The entries of a directory whose names match a pattern: "dir/*.ext" (no directory part:
// the current directory). "*" and "?" are wildcards, letters match in either case, and
// "*.*" matches every name, with or without a dot. "." and ".." are listed as directories.
// A directory that cannot be listed gives no entries.
std::vector<FileEntry> find_files(const std::string &pattern);

// Bit n set for each drive letter 'A' + n that exists.
unsigned drive_mask();
// The root directory of a drive ("/" for the pseudo-drive; "" for a letter without drive).
std::string drive_root(char letter);
// The path separator of directory texts.
constexpr char kPathSeparator = '/';

bool file_exists(const std::string &path);
bool is_directory(const std::string &path);

}  // namespace platform
