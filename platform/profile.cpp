// INI strings, read and written in the system's INI location.
#include "platform/profile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {

namespace {

// Reads and updates INI files line by line, and works out where they live. profile_path puts a
// bare file name under the configuration folder; reading and writing then share section_name and
// key_of to recognise lines, and same to compare names without case. A read streams the file and
// stops at the first match. A write loads all the lines, changes or inserts one, and replaces the
// file through a temporary one.
std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool same(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// "[name]" gives name; other lines give false.
bool section_name(const std::string &line, std::string &name) {
    std::string t = trim(line);
    // Text after the closing bracket is ignored, so "[Main] x" still names Main.
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

bool key_of(const std::string &line, std::string &key, std::string &value) {
    // Splits at the first equals sign: "a=b=c" gives the key "a" and the value "b=c". A line with
    // nothing before the sign is no entry.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return !key.empty();
}

// A missing file gives no lines, which lets profile_write create it. Only the line feed is
// removed; a carriage return stays in the line and is written back with it.
std::vector<std::string> read_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void make_folders(const std::string &path) {
    // Starts at index 1 to skip the root slash; "/a/b/c.ini" makes "/a" and "/a/b" but not the
    // last part. Results are ignored because mkdir also fails for folders that already exist.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
}

}  // namespace

namespace {
std::string config_home() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as unset, here and for HOME below.
    if (xdg && *xdg) return std::string(xdg) + "/";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/";
}
}  // namespace

std::string profile_path(const std::string &file) {
    if (file.find('/') != std::string::npos) return file;
    return config_home() + file;
}

std::string user_config_dir() { return config_home() + "planex/"; }

bool make_parent_folders(const std::string &path) {
    make_folders(path);
    const size_t slash = path.rfind('/');
    struct stat st;
    // make_folders reports nothing, so the outcome is checked here. A path with no folder, or
    // directly under the root, needs none made.
    return slash == std::string::npos || slash == 0 ||
           (stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string profile_read(const std::string &section, const std::string &key, const std::string &fallback,
                         size_t limit, const std::string &file) {
    std::ifstream in(profile_path(file), std::ios::binary);
    std::string line, name, k, v;
    bool inside = false;
    while (std::getline(in, line)) {
        if (section_name(line, name)) {
            // Set anew at each header, so a section that appears twice is searched in both places
            // and the first matching key wins.
            inside = same(name, section);
        } else if (inside && key_of(line, k, v) && same(k, key)) {
            return v.substr(0, limit);
        }
    }
    return fallback.substr(0, limit);
}

bool profile_write(const std::string &section, const std::string &key, const std::string &value,
                   const std::string &file) {
    const std::string path = profile_path(file);
    std::string clean = value.substr(0, value.find_first_of("\r\n"));
    std::vector<std::string> lines = read_lines(path);
    const std::string entry = key + "=" + clean;

    std::string name, k, v;
    // last_in_section is the header or the last line with text after it. With "[A]", "x=1", "" and
    // "[B]" it is 1, so a new entry goes in at index 2 and the blank line still separates the
    // sections.
    long section_at = -1, last_in_section = -1;
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (section_name(lines[i], name)) {
            if (section_at >= 0) break;  // past the end of our section
            if (same(name, section)) section_at = last_in_section = static_cast<long>(i);
        } else if (section_at >= 0) {
            if (key_of(lines[i], k, v) && same(k, key)) {
                lines[i] = entry;
                done = true;
            } else if (!trim(lines[i]).empty()) {
                last_in_section = static_cast<long>(i);
            }
        }
    }
    if (!done) {
        if (section_at >= 0) {
            lines.insert(lines.begin() + last_in_section + 1, entry);
        } else {
            // Sets the new section off with a blank line, unless the file is empty or already ends
            // with one.
            if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }

    make_folders(path);
    // Written beside and renamed, so a failed write never leaves half a file.
    const std::string temp = path + ".new";
    FILE *out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    bool ok = true;
    for (const std::string &l : lines) ok = ok && std::fprintf(out, "%s\n", l.c_str()) >= 0;
    // fclose runs even after a failed print; it flushes the buffer, so a full disk may show up
    // only here.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
