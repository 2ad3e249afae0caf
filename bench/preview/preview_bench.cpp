// Converts drawings of growing size through planex.so, then draws each output as SVG, PNG
// and PDF, and prints the picture's time against the conversion's: the ratio must stay
// small and flat as the drawing grows (200 000 elements is the case that matters).
//
//   preview_bench [PLANEX_SO] [SETTINGS]    (defaults: planex.so beside this program and
//                                            the project's config/Config.vnt)
//   PREVIEW_BENCH_KEEP=1 keeps the files of the last size in $TMPDIR/planex-preview-bench.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "planex.h"
#include "platform/modules.h"
#include "platform/ui.h"
#include "preview/preview.h"

using namespace catia_builder;
namespace fs = std::filesystem;

// A sheet and two views, one at half scale and one turned; `elements` lines, points and
// circles spread over them.
static void write_drawing(const std::string &path, int elements) {
    Model m;
    DraftingBuilder d(m);
    CurvesBuilder c(m);
    ViewFrame sheet;
    sheet.x2 = 420;
    sheet.y2 = 297;
    d.drawing(sheet, 1);
    ViewFrame f;
    f.scale = 0.5;
    d.view(f, 2);
    d.view(rotated_frame(0.5), 3);
    for (int i = 0; i < elements; ++i) {
        int view = 1 + i % 3;
        double y = (i / 3) * 0.001;
        if (i % 5 == 0) {
            d.point(view, 1.0, y);
        } else if (i % 5 == 1) {
            c.circle(view, CircleParameters{20.0, y, 2.0, 0.0, 3.0});
        } else {
            double p[2] = {0.0, y}, q[2] = {100.0, y + 1.0};
            d.line(view, p, q);
        }
    }
    File file;
    file.add(m);
    file.write(path);
}

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char **argv) {
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string module_path = argc > 1 ? argv[1] : (self / "planex.so").string();
    std::string settings = argc > 2 ? argv[2] : (self / "../../config/Config.vnt").string();
    settings = fs::absolute(settings).string();
    ui_set_backend(UI_BACKEND_SCRIPT);

    std::string error;
    platform::Module *module = platform::module_load(module_path, &error);
    if (!module) {
        std::fprintf(stderr, "preview_bench: %s\n", error.c_str());
        return 1;
    }
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(module, "execute3"));

    fs::path dir = fs::temp_directory_path() / "planex-preview-bench";
    fs::create_directories(dir);
    fs::current_path(dir);
    std::printf("%10s %10s %10s %10s %10s %9s %9s %9s\n", "elements", "convert s", "svg s", "png s", "pdf s", "svg/conv",
                "png/conv", "pdf/conv");
    for (int n : {10000, 50000, 100000, 200000}) {
        write_drawing("big.model", n);
        planex_window controls[5] = {0, 0, 0, 0, 0};
        int cancel = 0;
        auto t0 = std::chrono::steady_clock::now();
        int result = execute3("big.model", "big.igs", settings.c_str(), 0, 1, -1, controls, &cancel);
        double convert = seconds_since(t0);
        if (result != 0) {
            std::printf("%10d  conversion failed (%d)\n", n, result);
            continue;
        }
        double times[3];
        const preview::Format formats[] = {preview::Format::svg, preview::Format::png, preview::Format::pdf};
        const char *names[] = {"big.svg", "big.png", "big.pdf"};
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            t0 = std::chrono::steady_clock::now();
            preview::RenderResult r = preview::render_iges("big.igs", names[k], formats[k]);
            times[k] = seconds_since(t0);
            if (!r.ok) {
                std::fprintf(stderr, "preview_bench: %s\n", r.error.c_str());
                ok = false;
            }
        }
        std::printf("%10d %10.3f %10.3f %10.3f %10.3f %9.2f %9.2f %9.2f%s\n", n, convert, times[0], times[1], times[2],
                    times[0] / convert, times[1] / convert, times[2] / convert, ok ? "" : "  (a picture failed)");
        std::fflush(stdout);
    }
    platform::module_unload(module);
    fs::current_path(fs::temp_directory_path());
    if (!std::getenv("PREVIEW_BENCH_KEEP")) fs::remove_all(dir);
    return 0;
}
