// catia_example: writes an example CATIA model file with the test model builder.
//   catia_example [--ibm] [--positional] [--name NAME] OUTPUT
#include <cstdio>
#include <cstring>
#include <string>

#include "catia_builder/catia_builder.h"

using namespace catia_builder;

// Builds a small model in memory and writes it to the path given on the command line. The options
// are read first because the model is constructed from them. Header, settings, a layer filter and
// two views then go in, and a File takes the model and writes it. The exit status is 0 on success,
// 2 for bad arguments and 1 when adding to the file or writing it throws.
int main(int argc, char **argv) {
    Options o;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ibm")) {
            o.reals = Reals::ibm;
        } else if (!std::strcmp(argv[i], "--positional")) {
            o.positional = true;
        } else if (!std::strcmp(argv[i], "--name") && i + 1 < argc) {
            o.name = argv[++i];
        } else if (argv[i][0] == '-' || !output.empty()) {
            // Reached by an unknown option, a second output path, or "--name" as the last
            // argument, which has no value to take.
            std::fprintf(stderr, "usage: catia_example [--ibm] [--positional] [--name NAME] OUTPUT\n");
            return 2;
        } else {
            output = argv[i];
        }
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: catia_example [--ibm] [--positional] [--name NAME] OUTPUT\n");
        return 2;
    }

    Model m(o);
    m.header().unit = 1.0;
    SettingsElement s;
    s.pens = std::array<double, 6>{0.13, 0.18, 0.25, 0.35, 0.5, 0.7};
    std::array<int, 128> colours{};
    // Entry 35 gets colour_word(3, 2, 12): 35 % 16 = 3, 35 / 16 = 2 and 15 - 3 = 12.
    for (int k = 0; k < 128; ++k) colours[static_cast<std::size_t>(k)] = colour_word(k % 16, (k / 16) % 16, 15 - k % 16);
    s.colours = colours;
    s.block2 = std::array<double, 2>{1.0, 1.0};
    m.add_settings(s);
    std::array<std::uint8_t, 32> mask{};
    mask[0] = 0x80;
    m.add_layer_filter("ALL", mask);
    m.add_view(1);  // the drawing
    m.add_view(2);
    try {
        File f;
        f.add(m);
        f.write(output);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "catia_example: %s\n", e.what());
        return 1;
    }
    return 0;
}
