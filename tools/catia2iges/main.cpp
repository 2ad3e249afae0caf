// catia2iges: converts the models of CATIA files into IGES files through the converter
// module. The same program is the batch (what the user runs) and its workers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cluster.h"
#include "host.h"
#include "platform/ui.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

std::string self_path() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

bool is_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int usage_error(const std::string &why) {
    std::fprintf(stderr, "catia2iges: %s\nTry 'catia2iges --help'.\n", terminal_text(why).c_str());
    return EXIT_USAGE;
}

int worker_main(int argc, char **argv) {
    // catia2iges --worker MODULE INPUT OUTPUT SETTINGS MODEL WORKDIR [PICTURE-FORMAT [PROFILE]]
    if (argc < 8 || argc > 10) return usage_error("bad worker command line");
    if (chdir(argv[7]) != 0) {
        std::fprintf(stderr, "cannot enter the working directory %s\n", argv[7]);
        return 3;
    }
    // The batch reads our standard output as the progress protocol; whatever the module
    // itself prints goes with our diagnostics instead, so it cannot break a protocol line.
    int protocol = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0 || dup2(2, 1) < 0) return 3;
    return run_worker(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]), protocol, argc >= 9 ? argv[8] : "",
                      argc >= 10 ? argv[9] : "");
}

// The settings file and the module are no output either, and the report is none of the
// outputs and logs: by name or as the same file reached through a link.
bool same_file(const std::string &a, const std::string &b) {
    FileId x, y;
    return a == b || (file_id(a, &x) && file_id(b, &y) && x == y);
}

bool check_other_files(const std::vector<Job> &jobs, const std::string &report, const std::string &settings,
                       const std::string &module, std::string *error) {
    std::vector<std::pair<std::string, std::string>> written;  // what, path
    for (const Job &j : jobs)
        if (j.error.empty()) {
            written.push_back({"the output", j.output});
            written.push_back({"the log", j.log});
        }
    const std::string report_path = report.empty() ? std::string() : absolute_path(report);
    for (const auto &[what, path] : written) {
        for (const auto &[name, kept] : {std::pair<const char *, std::string>{"the settings file", settings},
                                         std::pair<const char *, std::string>{"the converter module", module}})
            if (same_file(path, kept)) {
                *error = what + " " + path + " would overwrite " + name + " " + kept;
                return false;
            }
        if (!report_path.empty() && same_file(path, report_path)) {
            *error = "the report " + report + " would be " + what + " " + path + "; give it a name of its own";
            return false;
        }
    }
    if (!report_path.empty() && (same_file(report_path, settings) || same_file(report_path, module))) {
        *error = "the report " + report + " would overwrite the settings file or the converter module";
        return false;
    }
    return true;
}

// --profile geometry: a copy of the settings file with the receiver profile's key set, in a
// folder of its own under the temporary folder; removed when the batch is done.
struct ProfileCopy {
    std::string folder, file;
    ~ProfileCopy() {
        if (!folder.empty()) remove_own_directory(folder);
    }
};

bool make_profile_copy(const std::string &temp, const std::string &settings, ProfileCopy *copy, std::string *error) {
    std::ifstream in(settings, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || in.bad()) {
        *error = "cannot read the settings file " + settings + ": " + system_reason(errno);
        return false;
    }
    std::string folder = temp + "/catia2iges-profile-XXXXXX";
    if (!mkdtemp(folder.data())) {
        *error = "cannot make a folder in " + temp + ": " + system_reason(errno);
        return false;
    }
    copy->folder = folder;
    copy->file = folder + "/" + file_part(settings);
    if (copy->file.size() > MAX_NAME) {
        *error = "the settings copy " + copy->file + " has a path too long for the converter (TMPDIR)";
        return false;
    }
    return write_file_atomic(copy->file, with_setting(text.str(), "[PROFIL RECEPTEUR]", "GEOMETRIE", "1"), error);
}

std::string utc_now() {
    std::time_t t = std::time(nullptr);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The end of a batch: the models that failed or were warned of, again, with their reasons.
void print_summary(const std::vector<Job> &jobs, bool finished) {
    size_t counts[7] = {0};
    for (const Job &j : jobs) ++counts[static_cast<int>(j.status)];
    size_t converted = counts[static_cast<int>(Status::Ok)] + counts[static_cast<int>(Status::Warnings)];
    std::printf("%zu of %zu model%s converted", converted, jobs.size(), jobs.size() == 1 ? "" : "s");
    if (size_t n = counts[static_cast<int>(Status::Warnings)]) std::printf(", %zu with warnings", n);
    if (size_t n = counts[static_cast<int>(Status::NoDrafting)]) std::printf(", %zu without 2D drafting", n);
    if (size_t n = counts[static_cast<int>(Status::Kept)]) std::printf(", %zu kept", n);
    if (size_t n = counts[static_cast<int>(Status::Failed)]) std::printf(", %zu failed", n);
    if (size_t n = counts[static_cast<int>(Status::Cancelled)]) std::printf(", %zu cancelled", n);
    if (!finished) std::printf(", stopped (%zu not run)", counts[static_cast<int>(Status::NotRun)]);
    std::printf("\n");
    auto label = [](const Job &j) {
        std::string s = j.input;
        if (j.model > 0) s += " model " + std::to_string(j.model);
        return terminal_text(s);
    };
    bool any_failed = counts[static_cast<int>(Status::Failed)] + counts[static_cast<int>(Status::Cancelled)] > 0;
    if (any_failed) {
        std::printf("Not converted:\n");
        for (const Job &j : jobs)
            if (j.status == Status::Failed || j.status == Status::Cancelled)
                std::printf("  %s: %s\n", label(j).c_str(), terminal_text(j.reason).c_str());
    }
    if (counts[static_cast<int>(Status::Warnings)] > 0) {
        std::printf("Converted with warnings:\n");
        for (const Job &j : jobs)
            if (j.status == Status::Warnings) {
                std::string w;
                for (size_t i = 0; i < j.warnings.size() && i < 3; ++i) w += (i ? "; " : "") + j.warnings[i];
                if (j.warnings.size() > 3) w += "; ...";
                std::printf("  %s: %s\n", label(j).c_str(), terminal_text(w).c_str());
            }
    }
}


int batch_main(int argc, char **argv) {
    if (argc >= 2 && std::string(argv[1]) == "--worker") return worker_main(argc, argv);

    Options o;
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &o, &error))
        return usage_error(error);
    if (o.help) {
        std::fputs(help_text().c_str(), stdout);
        return EXIT_ALL_CONVERTED;
    }
    if (o.version) {
        std::fputs(version_text().c_str(), stdout);
        return EXIT_ALL_CONVERTED;
    }
    if (!o.merge_output.empty()) {
        std::vector<std::string> expected;
        if (!o.inputs_from.empty() && !read_input_list(o.inputs_from, &expected, &error))
            return usage_error(error);
        // The merged report replaces only a report (one of the shards' may be named).
        if (!check_report_path(o.merge_output, {}, &error)) return usage_error(error);
        return merge_reports(o.merge_output, o.inputs, expected);
    }
    if (!form_inputs(&o, &error)) return usage_error(error);
    BatchInfo info;
    info.started = utc_now();

    std::string self = self_path();
    std::string self_dir = directory_part(self);
    if (!self_dir.empty()) self_dir.pop_back();
    std::string module = o.module.empty() ? default_module(self_dir) : absolute_path(o.module);

    // A batch shows no windows: message boxes of the listing go to the terminal.
    ui_set_backend(UI_BACKEND_CONSOLE);

    std::vector<InputFile> inputs;
    if (!expand_inputs(o, &inputs, &error)) return usage_error(error);
    // A share may be empty (fewer inputs than tasks): that task converts nothing.
    if (o.shard_count > 0) inputs = shard_inputs(inputs, o.shard_index, o.shard_count);

    std::string settings, temp;
    if (!o.list) {
        settings = o.settings.empty() ? default_settings(self_dir) : absolute_path(o.settings);
        if (settings.empty()) return usage_error("no settings file found; give one with -c FILE.vnt");
        if (!is_file(settings)) return usage_error("settings file not found: " + o.settings);
        if (settings.size() > MAX_NAME)
            return usage_error("settings path too long for the converter (at most 254 characters)");
        if (!o.report.empty() && !check_report_path(o.report, inputs, &error)) return usage_error(error);
        if (!temporary_folder(&temp, &error)) return usage_error(error);
    }
    info.settings = settings;
    info.profile = o.profile;
    info.preview = o.preview;
    ModelLister *lister = lister_open(module, &error);
    if (!lister) {
        std::fprintf(stderr, "catia2iges: %s\n", terminal_text(error).c_str());
        return EXIT_SOME_FAILED;
    }
    // The module's own lines while it lists (it writes some on standard output) must not
    // mix with the results: they go to standard error with -v, else nowhere.
    std::fflush(stdout);
    int results_fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
    int aside = o.verbose ? 2 : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (results_fd >= 0 && aside >= 0) dup2(aside, 1);
    std::vector<FileModels> listed;
    for (const InputFile &in : inputs) {
        // A missing input fails as the module's scan would say: it cannot be opened.
        FileModels fm;
        if (is_file(in.path)) {
            fm = lister_list(lister, in.path);
        } else {
            fm.err = -1;
        }
        // The module says it cannot open the file; the system says why.
        if (fm.err == -1) {
            int fd = open(in.path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0)
                fm.why = system_reason(errno);
            else
                close(fd);
            if (fm.why.empty() && !is_file(in.path)) fm.why = "not a regular file";
        }
        listed.push_back(fm);
    }
    lister_close(lister);
    std::fflush(stdout);
    if (results_fd >= 0) {
        dup2(results_fd, 1);
        close(results_fd);
    }
    if (aside > 2) close(aside);

    if (o.list) {
        int status = EXIT_ALL_CONVERTED;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const FileModels &fm = listed[i];
            std::string name = terminal_text(inputs[i].path);
            if (fm.err != 0) {
                std::printf("%s: %s%s\n", name.c_str(), listing_sentence(fm.err).c_str(),
                            fm.why.empty() ? "" : (": " + fm.why).c_str());
                status = EXIT_SOME_FAILED;
                continue;
            }
            std::printf("%s: %zu model%s\n", name.c_str(), fm.models.size(), fm.models.size() == 1 ? "" : "s");
            for (const ModelInfo &m : fm.models) std::printf("  %d  %s\n", m.number, terminal_text(m.name).c_str());
        }
        return status;
    }

    std::vector<Job> jobs;
    if (!plan_jobs(o, inputs, listed, &jobs, &error)) return usage_error(error);
    if (!check_other_files(jobs, o.report, settings, module, &error)) return usage_error(error);
    if (!o.output.empty() && (o.output.back() == '/' || fs::is_directory(o.output) || o.recursive)) {
        std::error_code ec;
        fs::create_directories(o.output, ec);
        if (ec) return usage_error("cannot make the output directory " + o.output + ": " + ec.message());
    }

    EarlierResults earlier;
    if (o.resume) take_earlier_results(o.report, &jobs, &earlier, o.strict, o.preview);
    ProfileCopy profile;
    if (!o.profile.empty() && !make_profile_copy(temp, settings, &profile, &error)) {
        std::fprintf(stderr, "catia2iges: --profile %s: %s\n", o.profile.c_str(), terminal_text(error).c_str());
        return EXIT_SOME_FAILED;
    }
    bool finished = run_batch(self, o, module, profile.file.empty() ? settings : profile.file, temp, &jobs);
    put_back_earlier_results(&jobs, &earlier);
    print_summary(jobs, finished);

    int status = finished ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
    for (const Job &j : jobs)
        if (j.status == Status::Failed || j.status == Status::Cancelled || j.status == Status::NotRun)
            status = EXIT_SOME_FAILED;
    info.ended = utc_now();
    if (!o.report.empty() && !write_report(o.report, info, jobs, &error)) {
        std::fprintf(stderr, "catia2iges: %s\n", terminal_text(error).c_str());
        status = EXIT_SOME_FAILED;
    }
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    // Nothing may end the program without a word: what escapes is said and is a failure.
    try {
        return batch_main(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "catia2iges: %s\n", terminal_text(e.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "catia2iges: unexpected failure\n");
    }
    return EXIT_SOME_FAILED;
}
