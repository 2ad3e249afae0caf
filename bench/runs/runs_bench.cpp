// Runs many conversions in one loaded module, as the launcher does over a day, and prints
// the process's resident memory along the way: every list a run fills (the module's, the
// platform's) must be emptied when the next run begins, so the figure stays flat.
//
//   runs_bench [RUNS]     (default 20000)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "catia_builder/drafting_plan.h"
#include "planex.h"
#include "platform/modules.h"
#include "platform/ui.h"

namespace cb = catia_builder;
namespace fs = std::filesystem;

namespace {

long status_kb(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(key), key) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 20000;
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string settings = fs::absolute(self / "../../config/Config.vnt").string();
    // No windows: message boxes go to standard error, the progress window is a record.
    ui_set_backend(UI_BACKEND_CONSOLE);
    std::string error;
    platform::Module *module = platform::module_load((self / "planex.so").string(), &error);
    if (!module) {
        std::fprintf(stderr, "runs_bench: %s\n", error.c_str());
        return 1;
    }
    auto execute = reinterpret_cast<planex_execute_fn>(platform::module_symbol(module, "execute"));
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(module, "execute3"));
    auto gimnum = reinterpret_cast<planex_gimnum_fn>(platform::module_symbol(module, "_gimnum"));
    auto free_model = reinterpret_cast<planex_free_catia_model_fn>(platform::module_symbol(module, "_free_catia_model"));

    fs::path dir = fs::temp_directory_path() / ("planex-runs-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        cb::Model m;
        cb::build_plan(m);
        cb::CurvesBuilder c(m);
        c.circle(1, cb::CircleParameters{0, 0, 5, 0, 3});
        // Elements that are not translated: each run names them in its lists.
        cb::DraftingBuilder d(m);
        for (int i = 0; i < 5; ++i) d.other(250, 0, 1);
        cb::File f;
        f.add(m);
        f.write("plan.model");
    }
    // The module's lines on standard output and error are not what is measured.
    int report = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    FILE *out = fdopen(report, "w");

    std::fprintf(out, "%8s %10s %10s\n", "runs", "RSS KB", "us/run");
    long first = 0;
    auto t0 = std::chrono::steady_clock::now();
    int failed = 0;
    for (int i = 1; i <= runs; ++i) {
        planex_window controls[5] = {0, 0, 0, 0, 0};
        int cancel = 0;
        int count = 0, err = 0;
        gimnum("plan.model", &count, &err);
        free_model();
        // Both progress protocols: the progress window (execute) and host controls (execute3).
        int r = (i % 2) ? execute("plan.model", "plan.igs", settings.c_str(), 0, 1)
                        : execute3("plan.model", "plan.igs", settings.c_str(), 0, 1, -1, controls, &cancel);
        if (r != 0) ++failed;
        if (i == 100) first = status_kb("VmRSS:");
        if (i == 1 || i == 100 || i == 1000 || i % 5000 == 0 || i == runs) {
            double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / i;
            std::fprintf(out, "%8d %10ld %10.0f\n", i, status_kb("VmRSS:"), us);
            std::fflush(out);
        }
    }
    long last = status_kb("VmRSS:");
    std::fprintf(out, "resident memory from run 100 to run %d: %+ld KB; failed runs: %d\n", runs, last - first, failed);
    platform::module_unload(module);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
