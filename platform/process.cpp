// Starting programs with posix_spawn; finished ones are reaped at the next start, so a
// long-lived launcher leaves no zombies behind.
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char **environ;

namespace platform {

namespace {

std::vector<pid_t> started;

void reap_finished() {
    for (size_t i = 0; i < started.size();) {
        int status;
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

bool process_start(const std::string &command_line) {
    reap_finished();
    std::vector<std::string> words = split_words(command_line);
    if (words.empty()) return false;
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    started.push_back(pid);
    return true;
}

}  // namespace platform
