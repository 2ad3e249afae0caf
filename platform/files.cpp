// Finding files by pattern and the single pseudo-drive.
#include "platform/files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

namespace {
// Lists directory entries by wildcard, answers simple path queries, and maps drive letters onto
// the one root. The drive mask and the root lookup both derive from this letter, so they agree.
constexpr char kPseudoDrive = 'C';
}

std::vector<FileEntry> find_files(const std::string &pattern) {
    std::vector<FileEntry> out;
    const size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (name_pattern == "*.*") name_pattern = "*";
    std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) return out;
    while (struct dirent *e = readdir(d.get())) {
        const std::string name = e->d_name;
        // Hidden names are listed as any other: "." and ".." must be there for navigation.
        if (fnmatch(name_pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        bool is_dir = false;
        if (e->d_type == DT_DIR) {
            is_dir = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // Links and unknown types need a stat, which follows links: one leading to a directory
            // counts as a directory.
            is_dir = is_directory(dir + name);
        }
        out.push_back({name, is_dir});
    }
    return out;
}

// 'C' - 'A' is 2, giving the mask 4.
unsigned drive_mask() { return 1u << (kPseudoDrive - 'A'); }

std::string drive_root(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter == kPseudoDrive ? std::string("/") : std::string();
}

bool file_exists(const std::string &path) {
    struct stat st;
    // Directories count as well; a dangling link does not.
    return stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
