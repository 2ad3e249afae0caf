// The settings reader: the input as the settings file of a conversion of a fixed model.
#include <cstdint>

#include "fuzz_common.h"
#include "planex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::initialise();
    const char *model = fuzz::fixed_model();
    fuzz::write_file("in.vnt", data, size);
    planex_window controls[5] = {0, 0, 0, 0, 0};
    int cancel = 0;
    execute3(model, "out.igs", "in.vnt", 0, 1, -1, controls, &cancel);
    return 0;
}
