// "Private profile" (INI) strings: bracketed sections of key=value lines. A file name
// without a directory lives in the system's INI location, $XDG_CONFIG_HOME (or ~/.config).
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Where the INI file of that name is read and written.
std::string profile_path(const std::string &file);
// The user's own folder of this product's files, $XDG_CONFIG_HOME/planex/ (or
// ~/.config/planex/), with its final "/". Not made here.
std::string user_config_dir();
// Makes the folders of a path that are missing; false when one cannot be made.
bool make_parent_folders(const std::string &path);

// The value of `key` in `section` (both compared without case, blanks round the value
// dropped), cut to at most `limit` characters; `fallback` when the file, the section or
// the key is absent.
std::string profile_read(const std::string &section, const std::string &key, const std::string &fallback,
                         size_t limit, const std::string &file);

// Sets `key` in `section`, keeping the other lines of the file; the file, its folder and
// the section are made when missing. A value is cut at its first line end. False when the
// file cannot be written.
bool profile_write(const std::string &section, const std::string &key, const std::string &value,
                   const std::string &file);

}  // namespace platform
