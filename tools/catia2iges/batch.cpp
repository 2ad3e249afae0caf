// The batch: lists the models of the input files through the module, then runs each
// conversion in a worker process of its own (a fresh module and a working directory of
// its own, so that the side files of two runs never meet), draws the progress line,
// prints one line per model and handles Ctrl-C.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host.h"
#include "module_abi.h"
#include "platform/modules.h"

namespace fs = std::filesystem;

namespace host {

// ---- listing ----

struct ModelLister {
    platform::Module *module = nullptr;
    gimnum_fn gimnum = nullptr;
    gimnam_fn gimnam = nullptr;
    free_catia_model_fn free_model = nullptr;
};

ModelLister *lister_open(const std::string &module, std::string *error) {
    std::string why;
    platform::Module *m = platform::module_load(module, &why);
    if (!m) {
        *error = "cannot load the converter module " + module + ": " + why;
        return nullptr;
    }
    auto *l = new ModelLister;
    l->module = m;
    l->gimnum = reinterpret_cast<gimnum_fn>(platform::module_symbol(m, "_gimnum"));
    l->gimnam = reinterpret_cast<gimnam_fn>(platform::module_symbol(m, "_gimnam"));
    l->free_model = reinterpret_cast<free_catia_model_fn>(platform::module_symbol(m, "_free_catia_model"));
    const char *missing = !platform::module_symbol(m, "execute3") ? "execute3"
                          : !l->gimnum                             ? "_gimnum"
                          : !l->gimnam                             ? "_gimnam"
                                                                   : nullptr;
    if (missing) {
        *error = std::string("Error accessing procedure \"") + missing + "\" in " + module;
        lister_close(l);
        return nullptr;
    }
    return l;
}

FileModels lister_list(ModelLister *l, const std::string &file) {
    FileModels fm;
    int count = 0, err = 0;
    l->gimnum(file.c_str(), &count, &err);
    if (err == 0 && count <= 0) err = -2;
    if (err != 0) {
        fm.err = err;
    } else {
        for (int n = 1; n <= count; ++n) {
            char name[MODEL_NAME_BUFFER] = {0};
            int number = n, name_err = 0;
            l->gimnam(&number, 0, name, &name_err);
            name[sizeof name - 1] = '\0';
            fm.models.push_back({n, name_err == 0 ? std::string(name) : std::string()});
        }
    }
    // The scan keeps the file open; thousands of files must not keep thousands open.
    if (l->free_model) l->free_model();
    return fm;
}

void lister_close(ModelLister *l) {
    if (!l) return;
    platform::module_unload(l->module);
    delete l;
}

// ---- running ----

namespace {

volatile sig_atomic_t interrupts = 0;
int wake_pipe[2] = {-1, -1};

void on_sigint(int) {
    int saved = errno;
    interrupts = interrupts + 1;
    if (wake_pipe[1] >= 0) {
        char c = 1;
        ssize_t n = write(wake_pipe[1], &c, 1);
        (void)n;
    }
    errno = saved;
}

using Clock = std::chrono::steady_clock;

// A worker's standard error is kept up to this size; more is cut.
constexpr size_t MAX_DIAGNOSTICS = 64 * 1024;

struct Running {
    Job *job;
    pid_t pid;
    int out_fd;  // worker's standard output: "P" and "R" lines, then the picture's
    int err_fd;  // worker's standard error
    std::string workdir;
    Clock::time_point start;
    std::string pending;  // an incomplete line from out_fd
    bool has_result = false;
    int result = 0;
    int processed = -1;
    int stage = -1;
    int percent = 0;
};

class Batch {
public:
    Batch(const std::string &self, const Options &o, const std::string &module,
          const std::string &settings, std::vector<Job> *jobs)
        : self_(self), options_(o), module_(module), settings_(settings), jobs_(*jobs) {
        show_progress_ = !o.quiet && isatty(2) == 1;
    }

    bool run();

private:
    bool spawn(Job &job);
    void read_output(Running &r);
    void read_errors(Running &r);
    void finish(Running &r, int status, bool killed);
    void refuse(Job &job);
    void print_result(const Job &job);
    void draw_progress(bool force);
    void clear_progress();

    const std::string &self_;
    const Options &options_;
    const std::string &module_;
    const std::string &settings_;
    std::vector<Job> &jobs_;
    std::vector<Running> running_;
    size_t done_ = 0;
    bool show_progress_;
    bool progress_drawn_ = false;
    Clock::time_point last_draw_{};
    const Running *latest_ = nullptr;
    bool stopped_ = false;  // the running workers were killed
};

std::string model_label(const Job &j) {
    std::string s = j.input;
    if (j.model > 0) {
        s += " model " + std::to_string(j.model);
        if (!j.model_name.empty()) s += " (" + j.model_name + ")";
    }
    return s;
}

void Batch::clear_progress() {
    if (progress_drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        progress_drawn_ = false;
    }
}

void Batch::draw_progress(bool force) {
    if (!show_progress_) return;
    Clock::time_point now = Clock::now();
    if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    std::string line = "[" + std::to_string(done_) + "/" + std::to_string(jobs_.size()) + "]";
    const Running *r = nullptr;
    for (const Running &x : running_)
        if (&x == latest_) r = &x;
    if (!r && !running_.empty()) r = &running_.front();
    if (r) {
        line += " " + model_label(*r->job) + ": ";
        if (r->stage < 0)
            line += "starting";
        else if (r->stage == 0)
            line += "inventory " + std::to_string(r->percent) + "%";
        else
            line += "drawing " + std::to_string(r->stage) + " " + std::to_string(r->percent) + "%";
        if (running_.size() > 1) line += " (+" + std::to_string(running_.size() - 1) + " running)";
    }
    struct winsize ws;
    size_t width = 80;
    if (ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width = ws.ws_col;
    if (line.size() > width - 1) line.resize(width - 1);
    std::fputs(("\r\033[K" + line).c_str(), stderr);
    std::fflush(stderr);
    progress_drawn_ = true;
}

void Batch::print_result(const Job &j) {
    clear_progress();
    bool ok = j.result && *j.result == 0;
    if (ok) {
        std::printf("ok      %s -> %s\n", model_label(j).c_str(), j.output.c_str());
    } else {
        std::string code = j.result ? " (result " + std::to_string(*j.result) + ")" : "";
        std::printf("FAILED  %s: %s%s\n", model_label(j).c_str(), j.message.c_str(), code.c_str());
        if (j.run) std::printf("        log: %s\n", j.log.c_str());
    }
    std::fflush(stdout);
    if (!j.diagnostics.empty()) {
        std::string d = j.diagnostics;
        if (d.back() != '\n') d += '\n';
        std::string indented = "        ";
        for (size_t i = 0; i < d.size(); ++i) {
            indented += d[i];
            if (d[i] == '\n' && i + 1 < d.size()) indented += "        ";
        }
        std::fputs(indented.c_str(), stderr);
        std::fflush(stderr);
    }
}

void Batch::refuse(Job &j) {
    j.run = false;
    j.message = j.error;
    ++done_;
    print_result(j);
}

bool Batch::spawn(Job &job) {
    std::string tmpl = (fs::temp_directory_path() / "catia2iges-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        job.message = std::string("cannot make a working directory: ") + std::strerror(errno);
        return false;
    }
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        job.message = std::string("cannot start a worker: ") + std::strerror(errno);
        fs::remove(tmpl);
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        job.message = std::string("cannot start a worker: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        fs::remove(tmpl);
        return false;
    }
    std::string model = std::to_string(job.model);
    std::vector<const char *> argv = {self_.c_str(), "--worker", module_.c_str(), job.input_abs.c_str(),
                                      job.output.c_str(), settings_.c_str(), model.c_str(),
                                      tmpl.c_str()};
    if (!options_.preview.empty()) argv.push_back(options_.preview.c_str());
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        job.message = std::string("cannot start a worker: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        fs::remove(tmpl);
        return false;
    }
    if (pid == 0) {
        // Own process group: a Ctrl-C at the terminal reaches the batch only, which passes
        // one cancel to each worker. A worker does not outlive the batch.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_BLOCK, &interrupt, nullptr);
        if (getppid() != parent) _exit(127);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(self_.c_str(), const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Running r;
    r.job = &job;
    r.pid = pid;
    r.out_fd = out[0];
    r.err_fd = err[0];
    r.workdir = tmpl;
    r.start = Clock::now();
    job.run = true;
    running_.push_back(r);
    return true;
}

void Batch::read_output(Running &r) {
    char buf[4096];
    ssize_t n = read(r.out_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        close(r.out_fd);
        r.out_fd = -1;
        return;
    }
    r.pending.append(buf, static_cast<size_t>(n));
    size_t start = 0, nl;
    while ((nl = r.pending.find('\n', start)) != std::string::npos) {
        std::string line = r.pending.substr(start, nl - start);
        start = nl + 1;
        int a = 0, b = 0;
        if (std::sscanf(line.c_str(), "P %d %d", &a, &b) == 2) {
            r.stage = a;
            r.percent = b;
            latest_ = &r;
        } else if (std::sscanf(line.c_str(), "R %d %d", &a, &b) == 2) {
            r.has_result = true;
            r.result = a;
            r.processed = b;
        } else if (r.has_result) {
            take_preview_line(line, r.job);
        }
    }
    r.pending.erase(0, start);
    if (r.pending.size() > 4096) r.pending.clear();  // no line of ours is that long
}

void Batch::read_errors(Running &r) {
    char buf[4096];
    ssize_t n = read(r.err_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        close(r.err_fd);
        r.err_fd = -1;
        return;
    }
    std::string &d = r.job->diagnostics;
    size_t room = d.size() < MAX_DIAGNOSTICS ? MAX_DIAGNOSTICS - d.size() : 0;
    d.append(buf, std::min(room, static_cast<size_t>(n)));
}

void Batch::finish(Running &r, int status, bool killed) {
    Job &j = *r.job;
    j.seconds = std::chrono::duration<double>(Clock::now() - r.start).count();
    if (r.has_result && !killed) {
        j.result = r.result;
        j.processed = r.processed;
        j.message = result_message(r.result);
        if (r.result == 0) j.entities = count_iges_entities(j.output);
        preview_missing(options_, &j);
    } else {
        if (killed)
            j.message = "stopped";
        else if (WIFSIGNALED(status))
            j.message = "the worker was stopped by signal " + std::to_string(WTERMSIG(status));
        else
            j.message = "the worker ended without a result (status " +
                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        std::remove(j.output.c_str());
        // A worker that died left its reports behind: they are what tells why.
        bool ok = true;
        if (!killed) j.processed = assemble_log(r.workdir + "/", j.log, &ok);
    }
    std::error_code ec;
    fs::remove_all(r.workdir, ec);
    ++done_;
    print_result(j);
}

bool Batch::run() {
    struct sigaction sa, old_int;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    sigaction(SIGINT, &sa, &old_int);
    // A closed standard output (a pager that quit) must not kill the batch mid-run.
    signal(SIGPIPE, SIG_IGN);

    interrupts = 0;
    size_t next = 0;
    int handled_interrupts = 0;
    running_.reserve(static_cast<size_t>(options_.jobs));
    while (true) {
        if (interrupts == 0) {
            while (next < jobs_.size() && running_.size() < static_cast<size_t>(options_.jobs)) {
                Job &j = jobs_[next++];
                if (!j.error.empty()) {
                    refuse(j);
                    continue;
                }
                if (!spawn(j)) {
                    ++done_;
                    print_result(j);
                }
            }
        }
        if (running_.empty()) break;
        draw_progress(false);

        std::vector<pollfd> fds;
        fds.push_back({wake_pipe[0], POLLIN, 0});
        for (Running &r : running_) {
            fds.push_back({r.out_fd, POLLIN, 0});
            fds.push_back({r.err_fd, POLLIN, 0});
        }
        int n = poll(fds.data(), fds.size(), 200);
        // Without poll the workers cannot be followed: stop them as a second Ctrl-C would.
        bool lost = n < 0 && errno != EINTR;
        if (lost) std::fprintf(stderr, "catia2iges: cannot wait for the workers: %s\n", std::strerror(errno));

        if (lost || interrupts != handled_interrupts) {
            char drain[64];
            while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
            if (handled_interrupts == 0 && !lost) {
                clear_progress();
                std::fprintf(stderr, "catia2iges: stopping: %zu conversion(s) finish their current step "
                                     "(Ctrl-C again to stop at once)\n", running_.size());
                for (Running &r : running_) kill(r.pid, SIGINT);
            }
            handled_interrupts = interrupts;
            if (lost || handled_interrupts >= 2) {
                for (Running &r : running_) kill(r.pid, SIGKILL);
                for (Running &r : running_) {
                    int status = 0;
                    while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
                    }
                    if (r.out_fd >= 0) close(r.out_fd);
                    if (r.err_fd >= 0) close(r.err_fd);
                    finish(r, status, true);
                }
                running_.clear();
                stopped_ = true;
                break;
            }
        }
        if (n <= 0) continue;

        for (size_t i = 0; i < running_.size(); ++i) {
            Running &r = running_[i];
            const pollfd &o = fds[1 + 2 * i], &e = fds[2 + 2 * i];
            if (r.out_fd >= 0 && (o.revents & (POLLIN | POLLHUP | POLLERR))) read_output(r);
            if (r.err_fd >= 0 && (e.revents & (POLLIN | POLLHUP | POLLERR))) read_errors(r);
        }
        // A worker whose pipes are both closed has ended.
        for (size_t i = 0; i < running_.size();) {
            Running &r = running_[i];
            if (r.out_fd >= 0 || r.err_fd >= 0) {
                ++i;
                continue;
            }
            int status = 0;
            while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (latest_ == &r) latest_ = nullptr;
            finish(r, status, false);
            running_.erase(running_.begin() + static_cast<long>(i));
            latest_ = nullptr;  // erase moved the others
        }
    }
    clear_progress();

    for (; next < jobs_.size(); ++next) {
        Job &j = jobs_[next];
        j.run = false;
        j.message = j.error.empty() ? "not run (stopped)" : j.error;
    }
    sigaction(SIGINT, &old_int, nullptr);
    if (wake_pipe[0] >= 0) {
        close(wake_pipe[0]);
        close(wake_pipe[1]);
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    return interrupts == 0 && !stopped_;
}

}  // namespace

bool run_batch(const std::string &self, const Options &options, const std::string &module,
               const std::string &settings, std::vector<Job> *jobs) {
    Batch b(self, options, module, settings, jobs);
    return b.run();
}

}  // namespace host
