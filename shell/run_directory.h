// A conversion runs in a temporary working directory of its own: the side files a module
// leaves in its current directory (reports, section files, intermediate files) never reach
// the user's folders, as the command-line host does it.
#pragma once
#include <string>

namespace shell {

// Enters a fresh directory under $TMPDIR (or /tmp) for its lifetime; on leaving, goes back
// to the directory it came from and removes what the run left there.
class RunDirectory {
public:
    RunDirectory();
    ~RunDirectory();
    RunDirectory(const RunDirectory &) = delete;
    RunDirectory &operator=(const RunDirectory &) = delete;
    // False when no directory could be made or entered (the run then stays where it is).
    bool entered() const { return entered_; }
    const std::string &path() const { return path_; }

private:
    std::string path_, previous_;
    bool entered_ = false;
};

// The path made absolute against the current directory ("" stays "").
std::string absolute_path(const std::string &path);

}  // namespace shell
