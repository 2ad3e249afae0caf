// The batch: lists the models of the input files through the module, then runs each
// conversion in a worker process of its own (a fresh module and a working directory of
// its own, so that the side files of two runs never meet), turns what each run left into
// the model's result (its outputs moved into place, its log, its warnings), draws the
// progress line, prints one line per model and stops on Ctrl-C, SIGTERM and SIGHUP.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "host.h"
#include "planex.h"

namespace fs = std::filesystem;

namespace host {

const char *const STAGING_PREFIX = ".c2i-";

// ---- listing ----

struct ModelLister {
    ModuleHandle module;
    planex_gimnum_fn gimnum = nullptr;
    planex_gimnam_fn gimnam = nullptr;
    planex_free_catia_model_fn free_model = nullptr;
};

// Large enough for any model name with its terminating NUL.
constexpr int MODEL_NAME_BUFFER = 256;

ModelLister *lister_open(const std::string &module, std::string *error) {
    auto l = std::make_unique<ModelLister>();
    l->module = ModuleHandle(module);
    if (!l->module.ok()) {
        *error = "cannot load the converter module " + module + ": " + l->module.error();
        return nullptr;
    }
    l->gimnum = l->module.function<planex_gimnum_fn>("_gimnum");
    l->gimnam = l->module.function<planex_gimnam_fn>("_gimnam");
    l->free_model = l->module.function<planex_free_catia_model_fn>("_free_catia_model");
    const char *missing = !l->module.symbol("execute3") ? "execute3"
                          : !l->gimnum                   ? "_gimnum"
                          : !l->gimnam                   ? "_gimnam"
                                                         : nullptr;
    if (missing) {
        *error = std::string("Error accessing procedure \"") + missing + "\" in " + module;
        return nullptr;
    }
    return l.release();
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

void lister_close(ModelLister *l) { delete l; }

// ---- running ----

namespace {

volatile sig_atomic_t interrupts = 0;
volatile sig_atomic_t last_signal = 0;
int wake_pipe[2] = {-1, -1};

void on_stop_signal(int sig) {
    int saved = errno;
    interrupts = interrupts + 1;
    last_signal = sig;
    if (wake_pipe[1] >= 0) {
        char c = 1;
        ssize_t n = write(wake_pipe[1], &c, 1);
        (void)n;
    }
    errno = saved;
}

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

using Clock = std::chrono::steady_clock;

// A worker's standard error is kept up to this size; more is cut.
constexpr size_t MAX_DIAGNOSTICS = 64 * 1024;
// How long running conversions are given to stop at their next check before they are
// killed: the module checks in every loop, so only a long read of one file takes longer.
constexpr std::chrono::milliseconds STOP_GRACE(900);

struct Running {
    Job *job;
    pid_t pid;
    int out_fd;  // worker's standard output: "P" and "R" lines, then the pictures'
    int err_fd;  // worker's standard error
    std::string workdir;  // the worker's working directory (in the temporary folder)
    std::string staging;  // where the module writes the outputs (in the output folder)
    Clock::time_point start;
    std::string pending;  // an incomplete line from out_fd
    bool has_result = false;
    int result = 0;
    std::vector<std::string> staged_pictures;  // drawn by the worker in the staging folder
    int stage = -1;
    int percent = 0;
};

std::string model_label(const Job &j) {
    std::string s = j.input;
    if (j.model > 0) {
        s += " model " + std::to_string(j.model);
        if (!j.model_name.empty()) s += " (" + j.model_name + ")";
    }
    return terminal_text(s);
}

// The file and the system's reason behind the module's "cannot open" line, when its
// diagnostics hold one: "cannot open /out/x.igs for writing: Permission denied".
std::string open_failure(const std::string &diagnostics) {
    const std::string key = "> impossible d'ouvrir ";
    size_t at = diagnostics.find(key);
    if (at == std::string::npos) return std::string();
    size_t name_start = at + key.size();
    size_t en = diagnostics.find(" en '", name_start);
    size_t eol = diagnostics.find('\n', name_start);
    if (en == std::string::npos || (eol != std::string::npos && en > eol)) return std::string();
    std::string name = diagnostics.substr(name_start, en - name_start);
    bool reading = diagnostics.compare(en + 5, 1, "r") == 0;
    // The module says which file; the system says why, asked the same question again.
    int why = 0;
    if (reading) {
        int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        else
            why = errno;
    } else {
        std::string dir = directory_part(name);
        if (access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
            why = errno;
        else if (access(name.c_str(), F_OK) == 0 && access(name.c_str(), W_OK) != 0)
            why = errno;
    }
    std::string text = "cannot open " + name + (reading ? " for reading" : " for writing");
    if (why) text += ": " + system_reason(why);
    return text;
}

class Batch {
public:
    Batch(const std::string &self, const Options &o, const std::string &module, const std::string &settings,
          const std::string &temp_folder, std::vector<Job> *jobs)
        : self_(self), options_(o), module_(module), settings_(settings), temp_(temp_folder), jobs_(*jobs) {
        show_progress_ = !o.quiet && isatty(2) == 1;
        // What no output may replace: the inputs and the settings file.
        FileId id;
        for (const Job &j : jobs_)
            if (file_id(j.input_abs, &id)) protected_.insert(id);
        if (file_id(settings_, &id)) protected_.insert(id);
    }

    bool run();

private:
    bool spawn(Job &job);
    bool prepare(Job &job, std::string *workdir, std::string *staging);
    void read_output(Running &r);
    void read_errors(Running &r);
    void finish(Running &r, int status, bool killed);
    void settle_outputs(Running &r, const ConversionReport &report);
    void settle_pictures(Running &r);
    void conclude(Job &job);
    void print_result(const Job &job);
    void draw_progress(bool force);
    void clear_progress();
    void kill_all();

    const std::string &self_;
    const Options &options_;
    const std::string &module_;
    const std::string &settings_;
    const std::string &temp_;
    std::vector<Job> &jobs_;
    std::vector<Running> running_;
    size_t done_ = 0;
    bool show_progress_;
    bool progress_drawn_ = false;
    Clock::time_point last_draw_{};
    const Running *latest_ = nullptr;
    bool stopping_ = false;  // a stop signal came: no more jobs, running ones cancelled
    Clock::time_point stop_deadline_{};
    std::set<FileId> protected_;  // the inputs and the settings file
};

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

// --strict: a warning is a failure, and a failure leaves no output.
void Batch::conclude(Job &j) {
    if (options_.strict && j.status == Status::Warnings) {
        j.status = Status::Failed;
        j.reason = "warnings with --strict: " + j.warnings.front();
        for (const std::string &o : j.outputs) std::remove(o.c_str());
        j.outputs.clear();
    }
}

void Batch::print_result(const Job &j) {
    clear_progress();
    std::string line = status_word(j.status, j.warnings.size());
    line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
    line += model_label(j);
    switch (j.status) {
        case Status::Ok:
        case Status::Warnings:
            if (!j.outputs.empty()) line += " -> " + terminal_text(j.outputs.front());
            if (j.outputs.size() > 1) line += " and " + std::to_string(j.outputs.size() - 1) + " more parts";
            if (j.status == Status::Warnings) {
                line += ": " + terminal_text(j.warnings.front());
                if (j.warnings.size() > 1) line += "; ...";
            }
            break;
        case Status::Kept:
            line += ": " + terminal_text(j.output) + " exists";
            break;
        default:
            if (!j.reason.empty()) line += ": " + terminal_text(j.reason);
            break;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    std::string err;
    std::string label = model_label(j);
    if (j.status == Status::Warnings)
        for (const std::string &w : j.warnings) err += "catia2iges: warning: " + label + ": " + terminal_text(w) + "\n";
    if (j.status == Status::Failed) {
        err += "catia2iges: error: " + label + ": " + terminal_text(j.reason) + "\n";
        if (j.log_written) err += "        log: " + terminal_text(j.log) + "\n";
    }
    err += preview_notes(j, label);
    // The module's own lines: on request, and always for a model that failed.
    if (!j.diagnostics.empty() && (options_.verbose || j.status == Status::Failed)) {
        // Line by line, each shown safe for the terminal and indented under the model.
        const std::string &d = j.diagnostics;
        for (size_t start = 0; start < d.size();) {
            size_t end = d.find('\n', start);
            if (end == std::string::npos) end = d.size();
            err += "        " + terminal_text(d.substr(start, end - start)) + "\n";
            start = end + 1;
        }
    }
    if (!err.empty()) {
        std::fputs(err.c_str(), stderr);
        std::fflush(stderr);
    }
}

// The folders of one run: the worker's working directory and, inside the output's folder,
// the folder the module writes into. False with the job failed and its reason.
bool Batch::prepare(Job &job, std::string *workdir, std::string *staging) {
    int fd = open(job.input_abs.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        job.reason = "cannot open the input file " + job.input + ": " + system_reason(errno);
        return false;
    }
    close(fd);
    std::string out_dir = directory_part(job.output);
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
        job.reason = "cannot make the output folder " + out_dir + ": " + ec.message();
        return false;
    }
    std::string s = out_dir + STAGING_PREFIX + "XXXXXX";
    if (!mkdtemp(s.data())) {
        job.reason = "cannot write into the output folder " + out_dir + ": " + system_reason(errno);
        return false;
    }
    std::string w = temp_ + "/catia2iges-XXXXXX";
    if (!mkdtemp(w.data())) {
        job.reason = "cannot make a working folder in " + temp_ + ": " + system_reason(errno);
        rmdir(s.c_str());
        return false;
    }
    *workdir = w;
    *staging = s;
    return true;
}

bool Batch::spawn(Job &job) {
    std::string workdir, staging;
    if (!prepare(job, &workdir, &staging)) {
        job.status = Status::Failed;
        return false;
    }
    auto fail = [&](const char *what) {
        job.status = Status::Failed;
        job.reason = std::string(what) + ": " + system_reason(errno);
        remove_own_directory(workdir);
        remove_own_directory(staging);
        return false;
    };
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return fail("cannot start a worker");
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return fail("cannot start a worker");
    }
    std::string model = std::to_string(job.model);
    std::string staged_output = staging + "/" + file_part(job.output);
    std::vector<const char *> argv = {self_.c_str(), "--worker", module_.c_str(), job.input_abs.c_str(),
                                      staged_output.c_str(), settings_.c_str(), model.c_str(),
                                      workdir.c_str()};
    if (!options_.preview.empty()) {
        argv.push_back(options_.preview.c_str());
        if (!options_.profile.empty()) argv.push_back(options_.profile.c_str());
    }
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        return fail("cannot start a worker");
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
        for (int sig : STOP_SIGNALS) signal(sig, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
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
    r.workdir = workdir;
    r.staging = staging;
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
        } else if (std::sscanf(line.c_str(), "R %d", &a) == 1) {
            r.has_result = true;
            r.result = a;
        } else if (r.has_result) {
            take_preview_line(line, r.job, &r.staged_pictures);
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

// Moves the parts of a converted model from the staging folder into place. Every part the
// module lists (or, without its report, the output it was given) that is there is moved;
// when one cannot be moved, those already moved are taken back out: the model failed.
void Batch::settle_outputs(Running &r, const ConversionReport &report) {
    Job &j = *r.job;
    std::vector<std::string> staged;
    if (report.present)
        for (const std::string &p : report.parts) staged.push_back(r.staging + "/" + file_part(p));
    else
        staged.push_back(r.staging + "/" + file_part(j.output));
    std::string final_dir = directory_part(j.output);
    for (const std::string &s : staged) {
        struct stat st;
        const std::string to = final_dir + file_part(s);
        const bool there = lstat(s.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        // The output is rightly absent when nothing was translated (the module removes a file
        // of no entity), or may be when there is no report to tell.
        if (!there && (!report.present || found_no_drafting(report) || (report.complete && report.written.empty())))
            continue;
        // A further part's name is known only now: it gets the checks the first had; a part
        // the converter reported as written must be there.
        std::string refusal;
        FileId id;
        struct stat existing;
        if (!there)
            refusal = "the output part " + to + " that the converter reported is missing";
        else if (file_id(to, &id) && protected_.count(id))
            refusal = "the output part " + to + " would overwrite an input or the settings file";
        else if (stat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
            refusal = "the output part " + to + " exists and is not a regular file";
        else if (!iges_file_complete(s))
            refusal = "the output " + to + " was cut short (no Terminate record): is the disk full?";
        int e = refusal.empty() ? move_into_place(s, to, options_.no_clobber) : 0;
        if (!refusal.empty() || e != 0) {
            for (const std::string &o : j.outputs) std::remove(o.c_str());
            j.outputs.clear();
            j.status = Status::Failed;
            if (!refusal.empty())
                j.reason = refusal;
            else
                j.reason = e == EEXIST ? "the output " + to + " exists and is kept (-n)"
                                       : "cannot put the output " + to + " in place: " + system_reason(e);
            return;
        }
        j.outputs.push_back(to);
    }
}

// Moves the pictures of a model's outputs into place beside them, once the model is known to
// keep its outputs; a picture that cannot be put there is said, not a failure of the model.
void Batch::settle_pictures(Running &r) {
    Job &j = *r.job;
    if (options_.preview.empty() || (j.status != Status::Ok && j.status != Status::Warnings)) return;
    for (const std::string &o : j.outputs) {
        const std::string name = file_part(strip_extension(o)) + "." + options_.preview;
        const std::string staged = r.staging + "/" + name, to = directory_part(o) + name;
        bool drawn = false;
        for (const std::string &p : r.staged_pictures) drawn = drawn || p == staged;
        if (!drawn) {
            if (j.preview_error.empty()) j.preview_error = "no picture of " + o + ": the worker ended before it was drawn";
            continue;
        }
        FileId id;
        struct stat existing;
        std::string refusal;
        if (file_id(to, &id) && protected_.count(id))
            refusal = "the picture " + to + " would overwrite an input or the settings file";
        else if (stat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
            refusal = "the picture " + to + " exists and is not a regular file";
        int e = refusal.empty() ? move_into_place(staged, to, false) : 0;
        if (refusal.empty() && e != 0) refusal = "cannot put the picture " + to + " in place: " + system_reason(e);
        if (refusal.empty())
            j.pictures.push_back(to);
        else if (j.preview_error.empty())
            j.preview_error = refusal;
    }
}

void Batch::finish(Running &r, int status, bool killed) {
    Job &j = *r.job;
    j.seconds = std::chrono::duration<double>(Clock::now() - r.start).count();
    ConversionReport report = read_conversion_report(r.workdir + "/" + PLANEX_CONVERSION_REPORT);
    // The log: what the run files tell, whatever the end of the run.
    std::string log_error;
    j.processed = assemble_log(r.workdir + "/", j.log, &log_error);
    j.log_written = log_error.empty();
    if (report.present) {
        j.read = report.read;
        j.entities = report.written;
        j.untranslated = untranslated_by_reason(report);
    }

    if (!r.has_result || killed) {
        if (killed || stopping_) {
            j.status = Status::Cancelled;
            j.reason = "stopped";
        } else {
            j.status = Status::Failed;
            if (WIFSIGNALED(status))
                j.reason = "the worker was stopped by signal " + std::to_string(WTERMSIG(status)) + " (" +
                           strsignal(WTERMSIG(status)) + ")";
            else
                j.reason = "the worker ended without a result (status " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        }
    } else {
        j.result = r.result;
        if (r.result == PLANEX_CANCELLED) {
            j.status = Status::Cancelled;
            j.reason = "cancelled";
        } else if (r.result != PLANEX_CONVERTED) {
            j.status = Status::Failed;
            j.reason = result_sentence(r.result);
            std::string detail = open_failure(j.diagnostics);
            if (detail.empty() && r.result == PLANEX_NO_SETTINGS) detail = "cannot open " + settings_;
            if (!detail.empty()) j.reason += " (" + detail + ")";
        } else {
            settle_outputs(r, report);
            if (j.status != Status::Failed) {
                // No entity written at all is no drafting too, whether or not the module
                // said so and left its file.
                bool nothing_written = report.complete && report.written.empty();
                if (found_no_drafting(report) || nothing_written || j.outputs.empty()) {
                    for (const std::string &o : j.outputs) std::remove(o.c_str());
                    j.outputs.clear();
                    j.status = Status::NoDrafting;
                    j.reason = "the model holds no 2D drafting to translate";
                } else {
                    j.warnings = warning_sentences(report);
                    if (report.present && !report.complete)
                        j.warnings.push_back("the converter's conversion report ends early: elements it did not "
                                             "translate may be missing from it");
                    if (!log_error.empty()) j.warnings.push_back(log_error);
                    j.status = j.warnings.empty() ? Status::Ok : Status::Warnings;
                    if (!report.present || report.written.empty()) {
                        // No report to count from: the files themselves.
                        j.entities.clear();
                        for (const std::string &o : j.outputs)
                            for (auto [type, count] : count_iges_entities(o)) j.entities[type].count += count;
                    }
                }
            }
        }
    }
    if (!log_error.empty() && j.status == Status::Failed) j.reason += "; " + log_error;
    conclude(j);
    settle_pictures(r);
    // A model without outputs has no pictures: what was drawn of it is not told either.
    if (j.outputs.empty()) {
        j.not_drawn.clear();
        j.preview_error.clear();
    }
    // Only the folders made for this run, and only what is in them, are removed.
    remove_own_directory(r.staging);
    remove_own_directory(r.workdir);
    ++done_;
    print_result(j);
}

void Batch::kill_all() {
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
}

bool Batch::run() {
    struct sigaction sa, old[3];
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    for (int i = 0; i < 3; ++i) sigaction(STOP_SIGNALS[i], &sa, &old[i]);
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
                    j.status = Status::Failed;
                    j.reason = j.error;
                    ++done_;
                    print_result(j);
                    continue;
                }
                if (j.status == Status::Kept) {
                    ++done_;
                    print_result(j);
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
        int timeout = 200;
        if (stopping_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stop_deadline_ - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(timeout, left)));
        }
        int n = poll(fds.data(), fds.size(), timeout);
        // Without poll the workers cannot be followed: stop them as a second signal would.
        bool lost = n < 0 && errno != EINTR;
        if (lost) std::fprintf(stderr, "catia2iges: cannot wait for the workers: %s\n", std::strerror(errno));

        if (lost || interrupts != handled_interrupts) {
            char drain[64];
            while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
            if (handled_interrupts == 0 && !lost) {
                clear_progress();
                std::fprintf(stderr, "catia2iges: %s: stopping %zu running conversion(s)%s\n",
                             strsignal(last_signal), running_.size(),
                             last_signal == SIGINT ? " (Ctrl-C again to stop at once)" : "");
                for (Running &r : running_) kill(r.pid, SIGINT);
                stopping_ = true;
                stop_deadline_ = Clock::now() + STOP_GRACE;
            }
            handled_interrupts = interrupts;
            if (lost || handled_interrupts >= 2) {
                kill_all();
                break;
            }
        }
        if (stopping_ && Clock::now() >= stop_deadline_) {
            // Given their chance to stop at a check: what is still running is stopped now.
            kill_all();
            break;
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
            finish(r, status, false);
            running_.erase(running_.begin() + static_cast<long>(i));
            latest_ = nullptr;  // erase moved the others
        }
    }
    clear_progress();

    for (; next < jobs_.size(); ++next) {
        Job &j = jobs_[next];
        j.run = false;
        j.status = j.error.empty() ? Status::NotRun : Status::Failed;
        j.reason = j.error.empty() ? "not run (stopped)" : j.error;
    }
    for (int i = 0; i < 3; ++i) sigaction(STOP_SIGNALS[i], &old[i], nullptr);
    if (wake_pipe[0] >= 0) {
        close(wake_pipe[0]);
        close(wake_pipe[1]);
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    return interrupts == 0;
}

}  // namespace

bool run_batch(const std::string &self, const Options &options, const std::string &module,
               const std::string &settings, const std::string &temp_folder, std::vector<Job> *jobs) {
    Batch b(self, options, module, settings, temp_folder, jobs);
    return b.run();
}

}  // namespace host
