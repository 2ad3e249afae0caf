// Starting programs with posix_spawn; finished ones are reaped at the next start, so a
// long-lived launcher leaves no zombies behind.
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <vector>

// Starts programs without waiting for them and looks programs up by name. process_start first
// collects children that have ended, splits the command line into words, spawns the first word
// with the rest as arguments, and records the new process id in a list that the next call goes
// through. POSIX leaves the declaration of environ to the program; it passes our environment to
// the child.
extern char **environ;

namespace platform {

namespace {

std::vector<pid_t> started;

void reap_finished() {
    for (size_t i = 0; i < started.size();) {
        int status;
        // Zero means the child still runs. A process id or an error both drop the entry, and the
        // last entry takes its place, so the index stays put to examine that one next.
        if (waitpid(started[i], &status, WNOHANG) != 0) {
            started[i] = started.back();
            started.pop_back();
        } else {
            ++i;
        }
    }
}

std::vector<std::string> split_words(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: view "my file" "" gives three words, the
    // last one empty.
    bool quoted = false, any = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += ch;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

}  // namespace

std::string find_program(const std::string &name) {
    auto runnable = [](const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
    const char *path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        // An empty PATH entry stands for the current directory, so "/bin:" tries "/bin" and then
        // ".".
        const std::string dir = end > at ? list.substr(at, end - at) : std::string(".");
        if (runnable(dir + "/" + name)) return dir + "/" + name;
        at = end + 1;
    }
    return std::string();
}

bool process_start(const std::string &command_line) {
    reap_finished();
    std::vector<std::string> words = split_words(command_line);
    if (words.empty()) return false;
    std::vector<char *> argv;
    // These pointers lead into the strings of words, which must stay unchanged until the spawn
    // returns.
    for (std::string &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawnp returns an error number rather than -1, hence the test against zero.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    started.push_back(pid);
    return true;
}

}  // namespace platform
