// The temporary working directory of a conversion.
#include "shell/run_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace shell {

std::string absolute_path(const std::string &path) {
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (!getcwd(here, sizeof here)) return path;
    std::string p = path;
    while (p.compare(0, 2, "./") == 0) p.erase(0, 2);
    return std::string(here) + "/" + p;
}

RunDirectory::RunDirectory() {
    char here[4096];
    if (!getcwd(here, sizeof here)) return;
    previous_ = here;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantshell-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) return;
    path_ = buffer.data();
    if (chdir(path_.c_str()) != 0) {
        rmdir(path_.c_str());
        path_.clear();
        return;
    }
    entered_ = true;
}

RunDirectory::~RunDirectory() {
    if (!entered_) return;
    if (chdir(previous_.c_str()) != 0) {
        // The launcher's directory is gone; the run directory is still removed below.
    }
    // A module writes plain files here; nothing deeper is expected, and nothing else is touched.
    std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(path_.c_str()), closedir);
    if (d) {
        std::vector<std::string> names;
        while (struct dirent *e = readdir(d.get())) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        for (const std::string &n : names) std::remove((path_ + "/" + n).c_str());
    }
    rmdir(path_.c_str());
}

}  // namespace shell
