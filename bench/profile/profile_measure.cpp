// What a geometry-only reader makes of a conversion with the geometry profile off and on:
// converts the bundled example and a sheet holding every annotation family, reads each
// output with Open CASCADE's IGES reader, and prints the shapes it transferred and the box
// around them.
//
//   profile_measure [PLANEX_SO] [SETTINGS]   (defaults: planex.so beside this program and
//                                            the project's config/Config.vnt)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catia_builder/drafting_sheet.h"
#include "iges_checker.h"
#include "planex.h"
#include "platform/modules.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

// The settings file with the profile key set to `on`.
std::string settings_with(const std::string &settings, bool on) {
    std::ifstream in(settings);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::string key = "\nGEOMETRIE=0";
    std::size_t at = s.find(key);
    if (at != std::string::npos && on) s.replace(at, key.size(), "\nGEOMETRIE=1");
    std::string name = on ? "on.vnt" : "off.vnt";
    std::ofstream(name) << s;
    return fs::absolute(name).string();
}

}  // namespace

int main(int argc, char **argv) {
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string module_path = argc > 1 ? argv[1] : (self / "planex.so").string();
    std::string settings = fs::absolute(argc > 2 ? argv[2] : (self / "../../config/Config.vnt").string()).string();
    std::string example = fs::absolute(self / "../../examples/plan.model").string();
    ui_set_backend(UI_BACKEND_SCRIPT);
    std::string error;
    platform::Module *module = platform::module_load(module_path, &error);
    if (!module) {
        std::fprintf(stderr, "profile_measure: %s\n", error.c_str());
        return 1;
    }
    auto execute3 = reinterpret_cast<planex_execute3_fn>(platform::module_symbol(module, "execute3"));
    fs::path dir = fs::temp_directory_path() / "planex-profile-measure";
    fs::create_directories(dir);
    fs::current_path(dir);
    catia_builder::write_annotated_sheet("sheet.model");

    std::printf("%-10s %-8s %8s  %s\n", "drawing", "profile", "shapes", "box (x min, y min) - (x max, y max)");
    const struct {
        const char *name, *path;
    } drawings[] = {{"example", example.c_str()}, {"annotated", "sheet.model"}};
    for (const auto &d : drawings) {
        for (bool on : {false, true}) {
            const std::string s = settings_with(settings, on);
            planex_window controls[5] = {0, 0, 0, 0, 0};
            int cancel = 0;
            int result = execute3(d.path, "out.igs", s.c_str(), 0, 1, -1, controls, &cancel);
            iges_checker::OcctShapes shapes = iges_checker::occt_shapes("out.igs");
            if (result != 0 || shapes.empty)
                std::printf("%-10s %-8s %8d  %s\n", d.name, on ? "on" : "off", shapes.shapes,
                            result != 0 ? "(run failed)" : "(nothing)");
            else
                std::printf("%-10s %-8s %8d  (%.1f, %.1f) - (%.1f, %.1f)\n", d.name, on ? "on" : "off", shapes.shapes,
                            shapes.x_min, shapes.y_min, shapes.x_max, shapes.y_max);
        }
    }
    platform::module_unload(module);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
