// Where catia2iges finds its module and its default settings: from its own folder, so that
// a build tree and an installed tree (bin/, lib/planex/, share/planex/) both work without
// any environment.
#include <sys/stat.h>

#include "cluster.h"

namespace host {

namespace {

bool is_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `file` beside the program, else in the installed library folder; the one beside the
// program when neither exists, so that the loading error names a path.
std::string beside_or_installed(const std::string &self_dir, const char *file) {
    const std::string beside = self_dir + "/" + file;
    const std::string installed = self_dir + "/../lib/planex/" + file;
    if (is_file(beside)) return beside;
    if (is_file(installed)) return absolute_path(installed);
    return beside;
}

}  // namespace

std::string default_module(const std::string &self_dir) { return beside_or_installed(self_dir, "planex.so"); }

std::string preview_module(const std::string &self_dir) {
    return beside_or_installed(self_dir, "catia2iges_preview.so");
}

std::string default_settings(const std::string &self_dir) {
    // The installed file comes first: the build-tree guesses, taken from an installed
    // bin folder, would point outside the installation.
    const std::string candidates[] = {self_dir + "/../share/planex/Config.vnt",
                                      self_dir + "/../../config/Config.vnt",
#ifdef PLANEX_SOURCE_CONFIG
                                      PLANEX_SOURCE_CONFIG,
#endif
    };
    for (const std::string &p : candidates)
        if (is_file(p)) return absolute_path(p);
    return std::string();
}

}  // namespace host
