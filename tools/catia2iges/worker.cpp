// The worker: one conversion in the current directory, and the lines that tell the batch how
// it went. The run files (reports, error log, conversion report) stay for the batch to read.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "planex.h"
#include "platform/ui.h"

namespace host {

namespace {

// Set by SIGINT; the module reads it in its loops and between its phases and stops with 1.
// A lock-free atomic store is safe in a signal handler, and the module loads it atomically.
int cancel_word = 0;

void on_sigint(int) { __atomic_store_n(&cancel_word, 1, __ATOMIC_RELAXED); }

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

}  // namespace

int run_worker(const std::string &module, const std::string &input, const std::string &output,
               const std::string &settings, int model, int progress_fd, const std::string &preview,
               const std::string &profile) {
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

    ModuleHandle m(module);
    if (!m.ok()) {
        write_all(2, "cannot load the converter module " + module + ": " + m.error() + "\n");
        return 3;
    }
    auto execute3 = m.function<planex_execute3_fn>("execute3");
    if (!execute3) {
        write_all(2, "Error accessing procedure \"execute3\" in " + module + "\n");
        return 3;
    }

    planex_window controls[5];
    for (int s = 0; s < 5; ++s)
        controls[s] = ui_text_control_create(on_progress_text, reinterpret_cast<void *>(static_cast<intptr_t>(s)));

    // The module reopens standard error on its own error log for the run; keep ours.
    int saved_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
    int result = execute3(input.c_str(), output.c_str(), settings.c_str(), 0, model, -1, controls,
                          &cancel_word);
    // What the run's files buffered belongs in the log the batch assembles.
    std::fflush(nullptr);
    if (saved_stderr >= 0) {
        dup2(saved_stderr, 2);
        close(saved_stderr);
    }
    write_all(progress_fd, "R " + std::to_string(result) + "\n");
    // The pictures are drawn here, beside the other workers, not in the batch after them all.
    if (result == PLANEX_CONVERTED && !preview.empty() && !__atomic_load_n(&cancel_word, __ATOMIC_RELAXED))
        write_all(progress_fd, draw_previews(preview, output, profile));
    for (planex_window c : controls) ui_text_control_destroy(c);
    return 0;
}

}  // namespace host
