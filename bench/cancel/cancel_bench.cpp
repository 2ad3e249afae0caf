// Asks a run to stop when the progress of a large drawing reaches a given percentage (in its
// decoding, from 4 to 50 %, or its writing, from 50 to 95 %) and prints how long the run
// took to return after that, and how long the whole run takes without a stop.
//
//   cancel_bench [ELEMENTS] [PLANEX_SO] [SETTINGS]   (defaults: 200000 lines, planex.so
//                                                     beside this program, config/Config.vnt)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catia_builder/drafting_elements.h"
#include "planex.h"
#include "platform/modules.h"
#include "platform/ui.h"

using namespace catia_builder;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int cancel = 0;
int stop_at = 101;  // percentage of the drawing's stage at which the host asks to stop
Clock::time_point asked;

void on_percent(void *stage, UiHandle, const char *text) {
    if (reinterpret_cast<intptr_t>(stage) == 1 && cancel == 0 && std::atoi(text) >= stop_at) {
        cancel = 1;
        asked = Clock::now();
    }
}

}  // namespace

int main(int argc, char **argv) {
    const int elements = argc > 1 ? std::atoi(argv[1]) : 200000;
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string module_path = argc > 2 ? argv[2] : (self / "planex.so").string();
    std::string settings = fs::absolute(argc > 3 ? argv[3] : (self / "../../config/Config.vnt").string()).string();
    ui_set_backend(UI_BACKEND_SCRIPT);

    std::string error;
    platform::Module *m = platform::module_load(module_path, &error);
    if (!m) {
        std::fprintf(stderr, "cannot load %s: %s\n", module_path.c_str(), error.c_str());
        return 1;
    }
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(m, "execute3"));
    fs::path work = fs::temp_directory_path() / "cancel_bench";
    fs::create_directories(work);
    fs::current_path(work);

    Model model;
    DraftingBuilder d(model);
    d.drawing(ViewFrame{}, 1);
    for (int i = 0; i < elements; ++i) {
        double p[2] = {0.0, i * 0.01}, q[2] = {10.0, i * 0.01 + 1.0};
        d.line(1, p, q);
    }
    File file;
    file.add(model);
    file.write("big.model");

    planex_window controls[5];
    for (int s = 0; s < 5; ++s)
        controls[s] = ui_text_control_create(on_percent, reinterpret_cast<void *>(static_cast<intptr_t>(s)));

    std::printf("%d lines\n", elements);
    for (int at : {101, 10, 30, 60, 90}) {
        stop_at = at;
        cancel = 0;
        Clock::time_point start = Clock::now();
        int result = execute3("big.model", "big.igs", settings.c_str(), 0, 1, -1, controls, &cancel);
        Clock::time_point end = Clock::now();
        if (at > 100)
            std::printf("  no stop:       run %.3f s, result %d\n", std::chrono::duration<double>(end - start).count(), result);
        else
            std::printf("  stop at %3d %%: returned %.1f ms after the request, result %d\n", at,
                        std::chrono::duration<double, std::milli>(end - asked).count(), result);
    }
    for (planex_window c : controls) ui_text_control_destroy(c);
    platform::module_unload(m);
    fs::current_path(self);
    fs::remove_all(work);
    return 0;
}
