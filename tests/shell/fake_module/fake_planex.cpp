// A stand-in converter module for the launcher's tests: it exports what the launcher
// resolves and behaves as the file "fake.cfg" of the current directory says, one
// "key=value" per line:
//   models=N           the input holds N models (default 1)
//   names=A|B|C        their names
//   results=R1,R2,...  the result of each model's run (default 0)
//   config_name=NAME   Configuration_32 saves the settings under NAME
// Each run appends "model=<n> output=<path>" to "calls.txt", writes the output file, and
// like the real module leaves lect.rap, ecrit.rap and STDERR.VNT in the current directory.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "planex.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Behaviour {
    int models = 1;
    std::vector<std::string> names;
    std::vector<int> results;
    std::string config_name;
};

Behaviour read_behaviour() {
    Behaviour b;
    std::ifstream in("fake.cfg");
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
    if (FILE *f = std::fopen("calls.txt", "a")) {
        std::fprintf(f, "model=%d output=%s settings=%s\n", model, output, settings);
        std::fclose(f);
    }
    write(output, "IGES of model " + std::to_string(model) + "\n");
    write("lect.rap", "reading report\n");
    write("ecrit.rap", "writing report\n");
    write("STDERR.VNT", "error log\n");
    const size_t i = static_cast<size_t>(model - 1);
    return i < b.results.size() ? b.results[i] : 0;
}

FAKE_EXPORT int Configuration_32(char *settings, planex_window owner) {
    Behaviour b = read_behaviour();
    if (b.config_name.empty()) return 0;
    std::snprintf(settings, 255, "%s", b.config_name.c_str());
    return 1;
}
