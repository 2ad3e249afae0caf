// The temporary working directory of a conversion.
#include "shell/run_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "planex_host.h"

namespace shell {

std::string absolute_path(const std::string &path) {
    return path.empty() ? path : planex_host::absolute_path(path);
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
    // What the module left here goes with the directory; a link's target is never touched.
    planex_host::remove_own_directory(path_);
}

}  // namespace shell
