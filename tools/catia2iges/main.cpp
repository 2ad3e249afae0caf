// catia2iges: converts the models of CATIA files into IGES files through the converter
// module. The same program is the batch (what the user runs) and its workers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
    std::fprintf(stderr, "catia2iges: %s\nTry 'catia2iges --help'.\n", why.c_str());
    return EXIT_USAGE;
}

int worker_main(int argc, char **argv) {
    // catia2iges --worker MODULE INPUT OUTPUT SETTINGS MODEL WORKDIR [PICTURE-FORMAT]
    if (argc != 8 && argc != 9) return usage_error("bad worker command line");
    if (chdir(argv[7]) != 0) {
        std::fprintf(stderr, "cannot enter the working directory %s\n", argv[7]);
        return 3;
    }
    // The batch reads our standard output as the progress protocol; whatever the module
    // itself prints goes with our diagnostics instead, so it cannot break a protocol line.
    int protocol = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0 || dup2(2, 1) < 0) return 3;
    return run_worker(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]), protocol, argc == 9 ? argv[8] : "");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::string(argv[1]) == "--worker") return worker_main(argc, argv);

    Options o;
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &o, &error))
        return usage_error(error);
    if (o.help) {
        std::fputs(help_text().c_str(), stdout);
        return EXIT_ALL_CONVERTED;
    }
    if (!o.merge_output.empty()) {
        std::vector<std::string> expected;
        if (!o.inputs_from.empty() && !read_input_list(o.inputs_from, &expected, &error))
            return usage_error(error);
        return merge_reports(o.merge_output, o.inputs, expected);
    }
    if (!form_inputs(&o, &error)) return usage_error(error);

    std::string self = self_path();
    std::string self_dir = directory_part(self);
    if (!self_dir.empty()) self_dir.pop_back();
    std::string module = o.module.empty() ? default_module(self_dir) : absolute_path(o.module);

    // A batch shows no windows: message boxes of the listing go to the terminal.
    ui_set_backend(UI_BACKEND_CONSOLE);

    std::string settings;
    if (!o.list) {
        settings = o.settings.empty() ? default_settings(self_dir) : absolute_path(o.settings);
        if (settings.empty()) return usage_error("no settings file found; give one with -c FILE.vnt");
        if (!is_file(settings)) return usage_error("settings file not found: " + o.settings);
        if (settings.size() > MAX_NAME)
            return usage_error("settings path too long for the converter (at most 254 characters)");
    }
    ModelLister *lister = lister_open(module, &error);
    if (!lister) {
        std::fprintf(stderr, "catia2iges: %s\n", error.c_str());
        return EXIT_SOME_FAILED;
    }
    std::vector<FileModels> listed;
    for (const std::string &in : o.inputs) {
        // A missing input fails as the module's scan would say: it cannot be opened.
        if (is_file(in)) {
            listed.push_back(lister_list(lister, in));
        } else {
            FileModels missing;
            missing.err = -1;
            listed.push_back(missing);
        }
    }
    lister_close(lister);

    if (o.list) {
        int status = EXIT_ALL_CONVERTED;
        for (size_t i = 0; i < o.inputs.size(); ++i) {
            const FileModels &fm = listed[i];
            if (fm.err != 0) {
                std::printf("%s: cannot list the models (error %d)\n", o.inputs[i].c_str(), fm.err);
                status = EXIT_SOME_FAILED;
                continue;
            }
            std::printf("%s: %zu model%s\n", o.inputs[i].c_str(), fm.models.size(),
                        fm.models.size() == 1 ? "" : "s");
            for (const ModelInfo &m : fm.models) std::printf("  %d  %s\n", m.number, m.name.c_str());
        }
        return status;
    }

    std::vector<Job> jobs;
    if (!plan_jobs(o, listed, &jobs, &error)) return usage_error(error);
    if (!o.output.empty() && (o.output.back() == '/' || fs::is_directory(o.output))) {
        std::error_code ec;
        fs::create_directories(o.output, ec);
        if (ec) return usage_error("cannot make the output directory " + o.output + ": " + ec.message());
    }

    EarlierResults earlier;
    if (o.resume) take_earlier_results(o.report, &jobs, &earlier, o.preview);
    bool finished = run_batch(self, o, module, settings, &jobs);
    put_back_earlier_results(&jobs, &earlier);

    size_t converted = 0;
    for (const Job &j : jobs)
        if (j.result && *j.result == 0) ++converted;
    size_t not_run = 0;
    for (const Job &j : jobs)
        if (!j.run && j.error.empty()) ++not_run;
    std::printf("%zu of %zu model%s converted", converted, jobs.size(), jobs.size() == 1 ? "" : "s");
    if (!finished) std::printf(", stopped (%zu not run)", not_run);
    std::printf("\n");

    int status = converted == jobs.size() ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
    if (!o.report.empty() && !write_report(o.report, jobs, &error)) {
        std::fprintf(stderr, "catia2iges: %s\n", error.c_str());
        status = EXIT_SOME_FAILED;
    }
    return status;
}
