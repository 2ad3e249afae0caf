// The model-access exports on the input as a model file: every model read, its layer-filter
// ring walked and each filter element read, then the model released.
#include <cstdint>

#include "fuzz_common.h"
#include "planex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::initialise();
    fuzz::write_file("in.model", data, size);
    int count = 0, err = 0;
    _gimnum("in.model", &count, &err);
    for (int model = 1; model <= count && model <= 3; ++model) {
        int number = model;
        _gimrea(&number, "in.model", nullptr, nullptr, nullptr, &err);
        if (err == 0) {
            int from = 0;
            // The ring is bounded by the module; the cap only keeps one input short.
            for (int steps = 0; steps < 256; ++steps) {
                int found = 0, end = 0, e = 0;
                _gisfil(nullptr, &from, &found, &end, &e);
                if (e != 0 || end || found == 0) break;
                int flags[256];
                int length = 0;
                char name[128];
                _girfil(nullptr, &found, flags, &length, name, &e);
                from = found;
            }
        }
        _free_catia_model();
    }
    return 0;
}
