// Converts drawings of growing size through planex.so and prints the time of each run, so
// that a cost growing faster than the drawing shows at once.
//
//   convert_bench [PLANEX_SO] [SETTINGS]    (defaults: planex.so beside this program and
//                                            the project's config/Config.vnt)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "catia_builder/drafting_elements.h"
#include "planex.h"
#include "platform/modules.h"
#include "platform/ui.h"

using namespace catia_builder;
namespace fs = std::filesystem;

// A sheet and two views; `elements` lines and points spread over them.
static void write_drawing(const std::string &path, int elements) {
    Model m;
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    ViewFrame f;
    f.scale = 2;
    d.view(f, 2);
    d.view(rotated_frame(0.5), 3);
    for (int i = 0; i < elements; ++i) {
        int view = 1 + i % 3;
        // The integer division gives three consecutive elements, one in each view, the same
        // height: elements 0 to 2 lie at y = 0, elements 3 to 5 at y = 0.01.
        double y = (i / 3) * 0.01;
        // One element in four is a point. As 3 and 4 share no factor, the points still reach all
        // the views: element 0 goes to view 1, element 4 to view 2, element 8 to view 3.
        if (i % 4 == 0) {
            d.point(view, 1.0, y);
        } else {
            double p[2] = {0.0, y}, q[2] = {10.0, y + 1.0};
            d.line(view, p, q);
        }
    }
    File file;
    file.add(m);
    file.write(path);
}

int main(int argc, char **argv) {
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string module_path = argc > 1 ? argv[1] : (self / "planex.so").string();
    std::string settings = argc > 2 ? argv[2] : (self / "../../config/Config.vnt").string();
    // Must come before the change of working directory below, after which a relative path would
    // lead elsewhere.
    settings = fs::absolute(settings).string();
    ui_set_backend(UI_BACKEND_SCRIPT);

    std::string error;
    platform::Module *module = platform::module_load(module_path, &error);
    if (!module) {
        std::fprintf(stderr, "convert_bench: %s\n", error.c_str());
        return 1;
    }
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(module, "execute3"));

    fs::path dir = fs::temp_directory_path() / "planex-convert-bench";
    fs::create_directories(dir);
    // The model and the output are named without a directory, so both land here.
    fs::current_path(dir);
    std::printf("%10s %12s %12s %14s\n", "elements", "seconds", "us/element", "output bytes");
    for (int n : {10000, 50000, 100000, 200000, 400000}) {
        // Written before the clock starts, so that building the model does not count in the run's
        // time.
        write_drawing("big.model", n);
        planex_window controls[5] = {0, 0, 0, 0, 0};
        int cancel = 0;
        auto t0 = std::chrono::steady_clock::now();
        int result = execute3("big.model", "big.igs", settings.c_str(), 0, 1, -1, controls, &cancel);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A cost in step with the drawing keeps the third column level: 0.5 s for 10000 elements
        // gives 50 us, and so does 5 s for 100000.
        std::printf("%10d %12.3f %12.2f %14ju%s\n", n, s, s * 1e6 / n, static_cast<uintmax_t>(fs::file_size("big.igs")),
                    result == 0 ? "" : "  (run failed)");
        std::fflush(stdout);
    }
    platform::module_unload(module);
    // Leaves the working directory before it is deleted.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
