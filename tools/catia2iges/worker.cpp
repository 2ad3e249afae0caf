// The worker: one conversion in the current directory, its log, and the lines that tell the
// batch how it went. Also the IGES entity count the batch reports.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host.h"
#include "module_abi.h"
#include "platform/modules.h"
#include "platform/ui.h"

namespace host {

namespace {

// Set by SIGINT; the module reads it between its phases and stops with result 1.
volatile int cancel_word = 0;

void on_sigint(int) { cancel_word = 1; }

void write_all(int fd, const std::string &s) {
    const char *p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

int progress_fd_ = -1;

// A host text control: the module writes the percentage of its stage as "%d".
void on_progress_text(void *user, UiHandle, const char *text) {
    int stage = static_cast<int>(reinterpret_cast<intptr_t>(user));
    long percent = std::strtol(text, nullptr, 10);
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    write_all(progress_fd_, "P " + std::to_string(stage) + " " + std::to_string(percent) + "\n");
}

// The count written after "Processed entities" in the error log's summary, or -1.
int processed_count(const std::string &error_log) {
    const char key[] = "Processed entities";
    size_t at = error_log.rfind(key);
    if (at == std::string::npos) return -1;
    size_t colon = error_log.find(':', at);
    if (colon == std::string::npos) return -1;
    const char *p = error_log.c_str() + colon + 1;
    char *end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || v < 0 || v > 2147483647L) return -1;
    return static_cast<int>(v);
}

bool read_whole(const char *name, std::string *text) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int assemble_log(const std::string &dir, const std::string &log, bool *ok) {
    static const char *const reports[] = {"lect.rap", "ecrit.rap", "STDERR.VNT"};
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    int processed = -1;
    for (const char *r : reports) {
        std::string name = dir + r, text;
        if (!read_whole(name.c_str(), &text)) continue;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (std::strcmp(r, "STDERR.VNT") == 0) processed = processed_count(text);
        std::remove(name.c_str());
    }
    out.close();
    *ok = static_cast<bool>(out);
    return processed;
}

std::map<int, int> count_iges_entities(const std::string &file) {
    std::map<int, int> counts;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    long directory_lines = 0;
    while (std::getline(in, line)) {
        if (line.size() < 73) continue;
        char section = line[72];
        if (section == 'P' || section == 'T') break;  // the directory is behind us
        if (section != 'D') continue;
        // A directory entry is two lines; its first line starts with the entity type.
        if (directory_lines++ % 2 != 0) continue;
        std::string field = line.substr(0, 8);
        size_t b = field.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        char *end = nullptr;
        long type = std::strtol(field.c_str() + b, &end, 10);
        while (*end == ' ') ++end;
        if (*end != '\0' || type < 0 || type > 9999) continue;
        ++counts[static_cast<int>(type)];
    }
    return counts;
}

int run_worker(const std::string &module, const std::string &input, const std::string &output,
               const std::string &settings, int model, int progress_fd, const std::string &preview) {
    progress_fd_ = progress_fd;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    // The batch starts us with SIGINT blocked, so that a cancel sent before the handler was
    // in place is not lost: it is delivered now and the run stops at its first check.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);

    // No windows in a batch: message boxes become "caption: text" lines on our standard
    // error, which the batch shows under the model's line.
    ui_set_backend(UI_BACKEND_CONSOLE);

    std::string error;
    platform::Module *m = platform::module_load(module, &error);
    if (!m) {
        write_all(2, "cannot load the converter module " + module + ": " + error + "\n");
        return 3;
    }
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(m, "execute3"));
    if (!execute3) {
        write_all(2, "Error accessing procedure \"execute3\" in " + module + "\n");
        platform::module_unload(m);
        return 3;
    }

    planex_window controls[5];
    for (int s = 0; s < 5; ++s)
        controls[s] = ui_text_control_create(on_progress_text, reinterpret_cast<void *>(static_cast<intptr_t>(s)));

    // The module reopens standard error on its own error log for the run; keep ours.
    int saved_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
    int result = execute3(input.c_str(), output.c_str(), settings.c_str(), 0, model, -1, controls,
                          const_cast<int *>(&cancel_word));
    // A cancelled run returns with its files still open; what they buffered belongs in the log.
    std::fflush(nullptr);
    if (saved_stderr >= 0) {
        dup2(saved_stderr, 2);
        close(saved_stderr);
    }

    bool log_ok = true;
    int processed = assemble_log("", log_name(output), &log_ok);
    if (!log_ok) write_all(2, "cannot write the log " + log_name(output) + "\n");
    if (result != 0) std::remove(output.c_str());
    write_all(progress_fd, "R " + std::to_string(result) + " " + std::to_string(processed) + "\n");
    // The picture is drawn here, beside the other workers, not in the batch after them all.
    if (result == 0 && !preview.empty()) {
        std::string notes;
        const std::string lines = draw_preview(preview, output, &notes);
        write_all(2, notes);
        write_all(progress_fd, lines);
    }

    for (planex_window c : controls) ui_text_control_destroy(c);
    // A cancelled run leaves the module's state to its unloading; the process ends here anyway.
    platform::module_unload(m);
    return 0;
}

}  // namespace host
