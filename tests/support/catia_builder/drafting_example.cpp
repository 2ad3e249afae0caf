// drafting_example: writes the example plan (a drawing with views, points and lines) as a
// CATIA model file.
//   drafting_example [--ibm] [--name NAME] OUTPUT
#include <cstdio>
#include <cstring>
#include <string>

#include "catia_builder/drafting_plan.h"

using namespace catia_builder;

int main(int argc, char **argv) {
    Options o;
    o.name = "PLAN";
    std::string output;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ibm")) {
            o.reals = Reals::ibm;
        } else if (!std::strcmp(argv[i], "--name") && i + 1 < argc) {
            o.name = argv[++i];
        } else if (argv[i][0] == '-' || !output.empty()) {
            output.clear();
            break;
        } else {
            output = argv[i];
        }
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: drafting_example [--ibm] [--name NAME] OUTPUT\n");
        return 2;
    }
    try {
        Model m(o);
        build_plan(m);
        File f;
        f.add(m);
        f.write(output);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "drafting_example: %s\n", e.what());
        return 1;
    }
    return 0;
}
