// What the fuzz targets share.
#include "fuzz_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "catia_builder/drafting_texts.h"
#include "platform/ui.h"

namespace cb = catia_builder;

namespace fuzz {

void initialise() {
    static bool done = false;
    if (done) return;
    done = true;
    // Message boxes become lines on standard error; modal dialogs end at once.
    ui_set_backend(UI_BACKEND_CONSOLE);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("planex-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Left behind on exit: a fuzzer process ends by _exit on a crash, and the files of the
    // last input are what one wants to look at then.
}

void write_file(const char *name, const std::uint8_t *data, std::size_t size) {
    std::FILE *f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::string default_settings() { return PLANEX_SOURCE_DIR "/config/Config.vnt"; }

const char *fixed_model() {
    static bool written = false;
    if (!written) {
        written = true;
        cb::Model m;
        cb::DraftingBuilder d(m);
        d.drawing(cb::ViewFrame{}, 1);
        d.view(cb::rotated_frame(0.3), 2);
        for (int i = 0; i < 6; ++i) {
            double p[2] = {0.0, i * 1.5}, q[2] = {8.0, i * 1.5 + 2.0};
            d.line(1 + i % 2, p, q);
            d.point(1, i * 1.0, 0.5);
        }
        cb::CurvesBuilder c(m);
        c.circle(1, cb::CircleParameters{3, 3, 2, 0, 3});
        cb::CurveChain chain;
        chain.segments = {cb::CurveSegment({0, 1, 0.5, 0.25}, {0, 0.5, -0.5, 0.125})};
        c.curve(2, chain);
        cb::File f;
        f.add(m);
        f.write("fixed.model");
    }
    return "fixed.model";
}

}  // namespace fuzz
