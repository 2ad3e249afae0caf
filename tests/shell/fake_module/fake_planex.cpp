// A stand-in converter module for the launcher's tests: it exports what the launcher
// resolves and behaves as the file "fake.cfg" says, one "key=value" per line. The file
// and the call log are in $SHELL_FAKE_DIR (the test's folder; the launcher runs modules
// in a working directory of their own), else in the current directory:
//   models=N           the input holds N models (default 1)
//   names=A|B|C        their names
//   results=R1,R2,...  the result of each model's run (default 0)
//   config_name=NAME   Configuration_32 saves the settings under NAME
//   axes=A|B|C         the model's axis systems (default none)
//   plain=1            execute is called as the plain modules are, without a model number
//   result.FILE=R      the result of a plain execute of the module file FILE (a copy of
//                      this module under another name, e.g. tolquin.so)
//   progress=1         execute3 reports stage 0 at 50 and 100 and stage 1 at 30, 60 and 100
//                      (one drawing), reading the cancel word after each report
// Each run appends "model=<n> output=<path>" to "calls.txt", writes the output file, and
// like the real module leaves lect.rap, ecrit.rap, STDERR.VNT and fdir in the current
// directory.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "planex.h"
#include "platform/ui.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Behaviour {
    int models = 1;
    std::vector<std::string> names;
    std::vector<int> results;
    std::string config_name;
    std::vector<std::string> axes;
    bool plain = false;
    bool progress = false;
    std::vector<std::pair<std::string, int>> module_results;
};

std::string fake_file(const char *name) {
    const char *dir = std::getenv("SHELL_FAKE_DIR");
    return dir && *dir ? std::string(dir) + "/" + name : std::string(name);
}

Behaviour read_behaviour() {
    Behaviour b;
    std::ifstream in(fake_file("fake.cfg"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        std::stringstream s(value);
        std::string part;
        if (key == "models") b.models = std::stoi(value);
        if (key == "names")
            while (std::getline(s, part, '|')) b.names.push_back(part);
        if (key == "results")
            while (std::getline(s, part, ',')) b.results.push_back(std::stoi(part));
        if (key == "config_name") b.config_name = value;
        if (key == "axes")
            while (std::getline(s, part, '|')) b.axes.push_back(part);
        if (key == "plain") b.plain = value == "1";
        if (key == "progress") b.progress = value == "1";
        if (key.compare(0, 7, "result.") == 0) b.module_results.emplace_back(key.substr(7), std::stoi(value));
    }
    return b;
}

void write(const char *name, const std::string &text) {
    if (FILE *f = std::fopen(name, "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

int model_list[256];
bool axes_loaded = false;  // the axis-system table, as _gim3asnum leaves it

// The file name this copy of the module was loaded from.
std::string own_file_name() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&own_file_name), &info) || !info.dli_fname) return std::string();
    std::string path = info.dli_fname;
    return path.substr(path.rfind('/') + 1);
}

void log_call(const std::string &line) {
    if (FILE *f = std::fopen(fake_file("calls.txt").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void write_run_files(const char *output, const std::string &text) {
    write(output, text);
    write("lect.rap", "reading report\n");
    write("ecrit.rap", "writing report\n");
    write("STDERR.VNT", "error log\n");
    write("fdir", "section file\n");
}

int model_result(const Behaviour &b, int model) {
    const size_t i = static_cast<size_t>(model - 1);
    return i < b.results.size() ? b.results[i] : 0;
}

}  // namespace

FAKE_EXPORT int modeles_a_traiter(const char *input, const char *settings, int **list) {
    Behaviour b = read_behaviour();
    for (int i = 0; i < b.models && i < 256; ++i) model_list[i] = i + 1;
    *list = model_list;
    return b.models;
}

FAKE_EXPORT void _gimnum(const char *file_name, int *count, int *err) {
    *count = read_behaviour().models;
    *err = 0;
}

FAKE_EXPORT void _gimnam(int *number, int ignored, char *name, int *err) {
    Behaviour b = read_behaviour();
    const size_t i = static_cast<size_t>(*number - 1);
    name[0] = 0;
    *err = i < b.names.size() ? 0 : -2;
    if (i < b.names.size()) std::snprintf(name, 80, "%s", b.names[i].c_str());
}

FAKE_EXPORT int execute(const char *input, const char *output, const char *settings, planex_window window,
                        int model) {
    Behaviour b = read_behaviour();
    if (b.plain) {
        // Four arguments: there is no model number to read.
        const std::string me = own_file_name();
        log_call(me + " input=" + input + " output=" + output + " settings=" + settings);
        write_run_files(output, "output of " + me + "\n");
        for (const auto &r : b.module_results)
            if (r.first == me) return r.second;
        return 0;
    }
    log_call("model=" + std::to_string(model) + " output=" + output + " settings=" + settings);
    write_run_files(output, "IGES of model " + std::to_string(model) + "\n");
    return model_result(b, model);
}

FAKE_EXPORT int execute_repere(const char *input, const char *output, const char *settings, planex_window window,
                               int model, int axis) {
    Behaviour b = read_behaviour();
    // Like the real module: an axis index needs the table, and the run releases it.
    const bool known = axis < 0 || (axes_loaded && static_cast<size_t>(axis) < b.axes.size());
    axes_loaded = false;
    log_call("model=" + std::to_string(model) + " axis=" + std::to_string(axis) + " output=" + output);
    if (!known) return -3;
    write_run_files(output, "IGES of model " + std::to_string(model) + " in axis " + std::to_string(axis) + "\n");
    return model_result(b, model);
}

FAKE_EXPORT void _gim3asnum(const char *file_name, unsigned *count, int model, int *err) {
    Behaviour b = read_behaviour();
    log_call("gim3asnum model=" + std::to_string(model));
    axes_loaded = true;
    *count = static_cast<unsigned>(b.axes.size());
    *err = 0;
}

FAKE_EXPORT void _gim3asnam(int *index, int ignored, char *name, int *err) {
    Behaviour b = read_behaviour();
    const size_t i = static_cast<size_t>(*index);
    name[0] = 0;
    *err = axes_loaded && i < b.axes.size() ? 0 : -3;
    if (*err == 0) std::snprintf(name, 28, "%s", b.axes[i].c_str());
}

FAKE_EXPORT void _gim3asfre(void) {
    log_call("gim3asfre");
    axes_loaded = false;
}

FAKE_EXPORT int Configuration_32(char *settings, planex_window owner) {
    Behaviour b = read_behaviour();
    if (b.config_name.empty()) return 0;
    std::snprintf(settings, 255, "%s", b.config_name.c_str());
    return 1;
}

FAKE_EXPORT int execute3(const char *input, const char *output, const char *settings, planex_window window, int model,
                         int axis, const planex_window *controls, int *cancel) {
    Behaviour b = read_behaviour();
    log_call("model=" + std::to_string(model) + " output=" + output + " settings=" + settings);
    write_run_files(output, "IGES of model " + std::to_string(model) + "\n");
    if (b.progress) {
        static const struct {
            int stage, percent;
        } steps[] = {{0, 50}, {0, 100}, {1, 30}, {1, 60}, {1, 100}};
        for (const auto &s : steps) {
            ui_set_control_text(controls[s.stage], std::to_string(s.percent).c_str());
            ui_pump_messages();
            if (*cancel == 1) {
                log_call("cancelled after stage " + std::to_string(s.stage) + " at " + std::to_string(s.percent));
                return 1;
            }
        }
    }
    return model_result(b, model);
}
