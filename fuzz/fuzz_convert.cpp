// A whole conversion of the input as a model file: the model list and names, the axis
// systems, then execute3 with the project's settings.
#include <cstdint>

#include "fuzz_common.h"
#include "planex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::initialise();
    static const std::string settings = fuzz::default_settings();
    fuzz::write_file("in.model", data, size);

    int count = 0, err = 0;
    _gimnum("in.model", &count, &err);
    char name[128];
    for (int i = 1; i <= count && i <= 4; ++i) {
        int number = i;
        _gimnam(&number, 0, name, &err);
    }
    unsigned axes = 0;
    _gim3asnum("in.model", &axes, 1, &err);
    for (int i = 0; i < static_cast<int>(axes) && i < 4; ++i) {
        int index = i;
        _gim3asnam(&index, 0, name, &err);
    }
    _gim3asfre();

    planex_window controls[5] = {0, 0, 0, 0, 0};
    int cancel = 0;
    execute3("in.model", "out.igs", settings.c_str(), 0, 1, axes > 0 ? 0 : -1, controls, &cancel);
    return 0;
}
